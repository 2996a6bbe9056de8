// The scene sequencer: a list of 28 scene codes, filled once from one of
// three variants, and the step that points into it. The core's system task
// calls Scene_exec once per frame in its front-end phases and sets
// Scene_step directly; each screen, when it has finished, moves the step on
// through Scene_next.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"

constexpr int kSceneListSize = 28;

// Scene codes that the sequencer itself acts on.
enum SceneCode : int32_t {
  kScenePublisherLogo = 1,
  kSceneTitle = 2,
  kSceneModeSelect = 3,
  kSceneCharSelect = 4,
  kSceneGameOver = 5,
  kSceneScoreRank = 6,
  kSceneStaffRoll = 7,
  kSceneToDemo = 8,
  kSceneNone = 9,
  kSceneDistributorLogo = 10,
  kSceneCoinCheckTitle = 11,
  kSceneDebugMenu = 12,
  kSceneScoreRank2 = 13,
  kSceneAllOver = 14,
  kSceneDemo = 15,
  kSceneToPlay = 16,
  kSceneRating = 17,
  kSceneAdxLogo = 18,
  kScenePlay = 99,
  kSceneGameOverEnd = 100,
  kSceneAttractEnd = 200,
};

extern int32_t Scene_list[kSceneListSize];
// The game's list-variant byte, read once by the first Scene_init_list
// (0 variant 0, 1 variant 1, any other value variant 2).
extern uint8_t Scene_list_variant;
// Non-zero while texture set 0 is loaded for the logo and title screens.
extern uint8_t Scene_tex_flag;
extern int32_t Scene_debug_cursor;

void Scene_init_list();
int32_t Scene_exec(uint8_t query);
int32_t Scene_next(int32_t state, MENU_SPRITE* list);
void Scene_reset_all();
void Scene_debug_menu();
// The code at the current step (0 for a step outside the list).
int32_t Scene_current();
// The grey of the logo and score screens' background.
uint32_t Scene_background_color();

// Back to the state at program start (tests).
void Scene_state_reset();
