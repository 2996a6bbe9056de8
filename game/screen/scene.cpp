// The scene sequencer's list of codes and its step.
#include "game/screen/scene.h"

#include <initializer_list>

#include "game/core/background.h"
#include "game/core/input.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/task.h"
#include "game/screen/charsel.h"
#include "game/screen/menutex.h"
#include "game/screen/scene_registry.h"
#include "game/screen/screen_kit.h"
#include "game/screen/screen_links.h"
#include "game/screen/select.h"
#include "glue/frameshell.h"
#include "glue/kit_files.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

// Runs the front end as a walk through a list of scene codes. Scene_exec fills the list on first
// use, looks up the row for the code at Scene_step, prepares the display, runs that screen's frame
// and answers a query about where the sequence stands. A finished screen calls Scene_next, which
// picks the following step and skips or jumps where the mode, the credits or an end code ask for
// it. Scene_kind mirrors the current code and is brought up to date after the step moves here.
int32_t Scene_list[kSceneListSize];
uint8_t Scene_list_variant = 0;
uint8_t Scene_tex_flag = 0;
int32_t Scene_debug_cursor = 0;

namespace {

// The three lists agree at steps 0 to 6 and 18 to 21 and at the last one. The fixed steps used in
// answer and Scene_next rely on this, so a change to one list must keep those positions.
constexpr int32_t kVariants[3][kSceneListSize] = {
    {99, 16, 11, 4, 0, 5, 13, 100, 0, 1, 2, 8, 15, 6, 200, 0, 0, 0, 14, 7, 5, 13, 100, 0, 0, 0, 0, 12},
    {99, 16, 11, 4, 0, 5, 13, 17, 100, 10, 18, 1, 2, 17, 8, 15, 6, 200, 14, 7, 5, 13, 17, 100, 0, 0, 0, 12},
    {99, 16, 11, 4, 0, 5, 13, 100, 0, 10, 18, 1, 2, 8, 15, 6, 200, 0, 14, 7, 5, 13, 100, 0, 0, 0, 0, 12},
};
// The last step, which holds the debug menu's own code in each variant until the menu overwrites
// it.
constexpr int kDebugStep = 27;
// The first step of the logo and title run; code 10 or 1 stands here, depending on the variant.
constexpr int kAttractStart = 9;

bool gListFilled = false;
// The code whose screen last ran, for the log's line at each new screen.
int32_t gLoggedCode = -1;

struct DebugRow {
  const char* label;
  int32_t code;
};
const DebugRow kDebugRows[16] = {
    {"", 0},
    {"EXIT(GAME START)         ", 16},
    {"==NONE==                 ", 9},
    {"VOXA LOGO                ", 10},
    {"QRB FENWICKS LOGO        ", 1},
    {"TITLE                    ", 2},
    {"COINCHECKTITLE           ", 11},
    {"MODE SELECT              ", 3},
    {"CHARACTER SELECT         ", 4},
    {"GAME OVER                ", 5},
    {"SCORE RANK               ", 6},
    {"SCORE RANK 2             ", 13},
    {"MISSION ALLOVER          ", 14},
    {"STAFF ROLL               ", 7},
    {"RATING                   ", 17},
    {"ADXLOGO                  ", 18},
};

int32_t codeAt(int32_t step) { return step >= 0 && step < kSceneListSize ? Scene_list[step] : 0; }

void kindSync() { Scene_kind = Scene_current(); }

void beforeScreen(SceneOp op) {
  switch (op) {
    case SceneOp::kNone: break;
    case SceneOp::kFadeOff: Pal_fade(0, 0, 0, 0); break;
    case SceneOp::kBackground0: gScreenKit.setBackgroundColor(0, 0, 0); break;
    case SceneOp::kBackgroundDraw: {
      // One value for the three channels gives a grey.
      const uint32_t c = Scene_background_color();
      gScreenKit.setBackgroundColor(c, c, c);
      break;
    }
    case SceneOp::kCaptionsOn: screen_link::Credit_msg_on(); break;
    case SceneOp::kCaptionsOff: screen_link::Credit_msg_off(); break;
    case SceneOp::kTextClear: screen_link::Fix_clear(); break;
    case SceneOp::kTextBlack: screen_link::Fix_fill_black(); break;
  }
}

bool stepIn(std::initializer_list<int32_t> steps) {
  for (int32_t s : steps)
    if (Scene_step == s) return true;
  return false;
}

// 255 stands for yes, but queries 0 and 3 ask the negative: they give 255 while the code is not
// the demo or not play. Queries 4 and 5 go by step, because the same code can stand at several
// steps, as game over does at 5 and 20.
int32_t answer(uint8_t query) {
  const int32_t code = Scene_current();
  switch (query) {
    case 0: return code == kSceneDemo ? 0 : 255;
    case 1: return code == kSceneScoreRank || code == kSceneScoreRank2 ? 255 : 0;
    case 2: return code == kSceneCoinCheckTitle ? 255 : 0;
    case 3: return code == kScenePlay ? 0 : 255;
    case 4: return stepIn({5, 6, 18, 19, 20, 21}) ? 255 : 0;
    case 5: return stepIn({7, 22, 23, 24, 25}) ? 255 : 0;
    default: return 0;
  }
}

}  // namespace

// The hand-over from the front end to the game's own pictures.
void Scene_hand_over(int32_t step) {
  // The step moves first, then texture set 0 is released. Clearing the flag makes Scene_exec load
  // the set again at the next screen that needs it.
  Scene_step = step;
  njSetPaletteMode(0);
  Scene_tex_flag = 0;
  MenuTex_release(Menu_tex_set(0));
  Bg_tex_init();
}

int32_t Scene_current() { return codeAt(Scene_step); }

uint32_t Scene_background_color() { return Argb_background(Base_draw_color); }

void Scene_init_list() {
  // Filling just once also keeps a code that the debug menu has put into the last step.
  if (!gListFilled) {
    const int variant = Scene_list_variant == 0 ? 0 : Scene_list_variant == 1 ? 1 : 2;
    for (int i = 0; i < kSceneListSize; ++i) Scene_list[i] = kVariants[variant][i];
    gListFilled = true;
  }
  adxfSyncReads = 1;
}

int32_t Scene_exec(uint8_t query) {
  Scene_init_list();
  // The step may have been set from outside since the last call, so Scene_kind is brought into
  // line before anything else runs.
  kindSync();
  Select_late_join();
  if (Scene_current() != gLoggedCode) {
    gLoggedCode = Scene_current();
    logPrintf("Scene_exec : code %d at step %d, flip %d\n", gLoggedCode, Scene_step,
              static_cast<int>(displayFlipCount()));
    // A task lost by a demo shows as a smaller pool at the next title.
    if (gLoggedCode == kSceneTitle) logPrintf("Scene_exec : title with %d free tasks\n", int(Task_free_count));
  }
  // The row is looked up once and kept for the frame: a screen that moves the step on does not
  // make the next screen run until the next call.
  const SceneScreen* screen = Scene_screen(Scene_current());
  if (screen && screen->texSet0 && Scene_tex_flag == 0) {
    MenuTex_load_set(Menu_tex_set(0), 0);
    Scene_tex_flag = 1;
  }
  if (screen) {
    // These run on each frame of the screen, not just on its first, so they have to bear
    // repeating.
    for (SceneOp op : screen->before) beforeScreen(op);
    if (screen->frame) screen->frame();
  }
  // The screen's frame may have moved the step, and the answer below goes by the new one.
  kindSync();
  return answer(query);
}

int32_t Scene_next(int32_t, MENU_SPRITE* list) {
  const int32_t code = Scene_current();
  if (code == kSceneCharSelect) {
    // Step 1 holds the hand-over to play.
    Scene_step = 1;
    gScreenKit.setBackgroundColor(0, 0, 0);
  } else if (code == kSceneCoinCheckTitle) {
    // Step 6 holds the second score rank screen.
    Scene_step = 6;
  } else {
    ++Scene_step;
    const int32_t n = codeAt(Scene_step);
    // Mode 1 has no staff roll: from step 18 it goes straight to game over at step 20. n keeps the
    // skipped code, so the tests below do not look at step 20.
    if (n == kSceneStaffRoll && Play_mode == 1) ++Scene_step;
    // With either of these credit bits set the score rank is passed over. In variant 0 that leads
    // from step 5 to step 7, an end code, and so on to step 9.
    if (n == kSceneScoreRank2 && (screen_link::Credit_state() & 3)) {
      ++Scene_step;
      if (codeAt(Scene_step) == kSceneGameOverEnd) Scene_step = kAttractStart;
    }
    if (n == kSceneGameOverEnd || n == kSceneAttractEnd) Scene_step = kAttractStart;
  }
  // A screen that the debug menu started at the last step has no step after it.
  if (Scene_step < 0 || Scene_step >= kSceneListSize) Scene_step = kAttractStart;
  // Hides the finished screen's sprites up to the end mark; entries with a negative state keep it.
  if (list)
    for (int i = 0; i < kMenuHideCap && list[i].state != kMenuEnd; ++i)
      if (list[i].state >= 0) list[i].state = kMenuHidden;
  njClearFade();
  njResetDrawState();
  gScreenKit.setBlendFactor(0, 8);
  gScreenKit.setBlendFactor(1, 6);
  kindSync();
  // Score_rank stores this 0 as its own state, which makes it set itself up afresh next time.
  return 0;
}

void Scene_reset_all() {
  // Every mode change takes the board configuration's list variant again.
  uint8_t config[5] = {};
  sxaGetSystemConfig(config);
  Scene_list_variant = config[1] == 0 ? 0 : config[1] == 1 ? 1 : 2;
  for (int i = 0; Scene_leave_steps[i]; ++i) Scene_leave_steps[i]();
  // Set after the leave steps, because Score_rank_leave moves the step through Scene_next.
  Scene_step = kAttractStart;
  kindSync();
}

void Scene_debug_menu() {
  if (Port_input[0].pressed & screen_link::Ok_button(0)) {
    // The choice replaces the menu's own code at the last step, so the next Scene_exec runs that
    // screen in its place. Row 0 is blank and changes nothing.
    if (Scene_debug_cursor > 0) Scene_list[kDebugStep] = kDebugRows[Scene_debug_cursor].code;
  }
  const uint32_t repeat = Port_input[0].repeat;
  if (repeat & 1) Scene_debug_cursor = Menu_cursor_step(Scene_debug_cursor, 0, 15, 0, -1, true);
  if (repeat & 2) Scene_debug_cursor = Menu_cursor_step(Scene_debug_cursor, 0, 15, 0, 1, true);
  njPrintDebugText(1 << 16 | 2, "MENU SELECT");
  njPrintDebugText(1 << 16 | 3, " 1=ok up=next down=back ");
  njPrintDebugText(1 << 16 | 4, " 3=reset 4=credit 5=start");
  for (int i = 1; i < 16; ++i) njPrintDebugText(3 << 16 | static_cast<uint32_t>(6 + i), "%s", kDebugRows[i].label);
  njPrintDebugText(1 << 16 | static_cast<uint32_t>(6 + Scene_debug_cursor), ">");
}

void Scene_state_reset() {
  for (int32_t& c : Scene_list) c = 0;
  gListFilled = false;
  // No scene has code -1, so the first screen after a reset is logged.
  gLoggedCode = -1;
  Scene_list_variant = 0;
  Scene_tex_flag = 0;
  Scene_debug_cursor = 0;
  Scene_step = 0;
  Scene_kind = 0;
}
