// The screens by scene code: what the sequencer does before a screen's frame,
// the frame, the sprite lists the frame draw shows, and whether the code
// needs texture set 0. The sequencer and the frame draw reach the screens
// only through this table.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

enum class SceneOp : uint8_t {
  kNone,
  kFadeOff,         // Pal_fade(0, 0, 0, 0)
  kBackground0,     // njSetBackgroundColor 0
  kBackgroundDraw,  // the grey of the draw colour
  kCaptionsOn,
  kCaptionsOff,
  kTextClear,
  kTextBlack,
};

struct SceneListDraw {
  MENU_SPRITE* list = nullptr;  // null: none
  int32_t mode = 0;             // the port layer's 3D sprite mode while it is drawn
};

struct SceneScreen {
  int32_t code = 0;
  SceneOp before[4] = {};
  int32_t (*frame)() = nullptr;  // null: nothing runs
  SceneListDraw lists[2] = {};
  void (*after)() = nullptr;  // drawn after the lists (the score graph)
  bool texSet0 = false;       // the logo and title screens' texture set
};

// The code's row, or null for a code without one (nothing runs or draws).
const SceneScreen* Scene_screen(int32_t code);
// Tests put their own rows in place of the screens' (null: the screens').
void Scene_screens_replace(const SceneScreen* rows, int count);
// The leave steps that Scene_reset_all runs, in order, ended by null.
extern void (*const Scene_leave_steps[])();
