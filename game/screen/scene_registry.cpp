// The screens by scene code and the frame draw's lists.
#include "game/screen/scene_registry.h"

#include "game/core/shared.h"
#include "game/screen/allover.h"
#include "game/screen/charsel.h"
#include "game/screen/logos.h"
#include "game/screen/menutex.h"
#include "game/screen/middleware_logo.h"
#include "game/screen/scene.h"
#include "game/screen/score_rank.h"
#include "game/screen/select.h"
#include "game/screen/staff_roll.h"
#include "glue/kit_draw.h"

// Ties each scene code to its preparation steps, its frame function and the sprite lists to draw,
// so that the sequencer and the draw pass work from one table. Scene_exec fetches a row through
// Scene_screen and runs it; MenuSprite_draw_frame later fetches the row for the code then current,
// which is already the next screen's if the step moved in between. Codes 0, 15, 99, 100 and 200
// have no row here, so nothing runs or draws for them.
void Scene_hand_over(int32_t step);

namespace {

using Op = SceneOp;
constexpr Op kF = Op::kFadeOff, kB0 = Op::kBackground0, kBD = Op::kBackgroundDraw, kOn = Op::kCaptionsOn;
constexpr Op kOff = Op::kCaptionsOff, kClr = Op::kTextClear, kBlk = Op::kTextBlack;

// The steps in the second column run in the order written, and unused places are kNone. The lists
// are drawn in order too, so a later one comes after the first.
const SceneScreen kScreens[] = {
    {kScenePublisherLogo, {kF, kBD, kOff, kClr}, Scene_publisher_logo, {{Publisher_logo_list, 0}}, nullptr, true},
    {kSceneTitle, {kF, kB0, kOn, kClr}, Scene_title, {{Title_list, 0}}, nullptr, true},
    {kSceneModeSelect, {kB0}, Scene_char_select, {{Select_list, 0}, {Spark_list, 0}}, nullptr, false},
    {kSceneCharSelect, {kB0}, Scene_char_select, {{Select_list, 2}, {Spark_list, 2}}, nullptr, false},
    {kSceneGameOver, {kF, kOff, kClr}, Scene_game_over, {{Game_over_list, 0}}, nullptr, true},
    {kSceneScoreRank,
     {kF, kBD},
     [] { return Scene_score_rank(Play_mode, 0); },
     {{Score_rank_list, 0}, {Score_rank_cells, 1}},
     Score_graph_draw,
     true},
    {kSceneStaffRoll, {kB0, kOn, kClr}, Scene_staff_roll, {{Staff_roll_list, 0}}, nullptr, false},
    {kSceneToDemo,
     {kB0, kOff, kBlk},
     [] {
       // The demo's code follows this one in each variant, for example at steps 11 and 12 of
       // variant 0.
       Scene_hand_over(Scene_step + 1);
       return int32_t{0};
     },
     {},
     nullptr,
     false},
    {kSceneNone, {}, nullptr, {}, nullptr, true},
    {kSceneDistributorLogo, {kF, kBD, kOff, kClr}, Scene_distributor_logo, {{Distributor_logo_list, 0}}, nullptr, true},
    {kSceneCoinCheckTitle, {kF, kB0, kOn, kClr}, Scene_coin_check_title, {{Title_list, 0}}, nullptr, true},
    {kSceneDebugMenu,
     {kF},
     [] {
       Scene_debug_menu();
       return int32_t{0};
     },
     {},
     nullptr,
     false},
    {kSceneScoreRank2,
     {kF, kBD},
     [] { return Scene_score_rank(Play_mode, 1); },
     {{Score_rank_list, 0}, {Score_rank_cells, 1}},
     Score_graph_draw,
     true},
    {kSceneAllOver, {kF, kOn, kB0}, Scene_all_over, {{All_over_list, 0}}, nullptr, false},
    {kSceneToPlay,
     {},
     [] {
       // Step 0 holds the play code, which has no row, so the front end falls silent.
       Scene_hand_over(0);
       return int32_t{0};
     },
     {},
     nullptr,
     false},
    {kSceneRating, {kOff, kClr, kB0}, Scene_rating, {{Rating_list, 0}}, nullptr, true},
    {kSceneAdxLogo, {kF, kBD, kOff, kClr}, Scene_adx_logo, {{Sound_logo_list, 0}}, nullptr, true},
};

// Rows and count belong together and change together in Scene_screens_replace.
const SceneScreen* gRows = kScreens;
int gCount = sizeof kScreens / sizeof kScreens[0];

}  // namespace

const SceneScreen* Scene_screen(int32_t code) {
  for (int i = 0; i < gCount; ++i)
    if (gRows[i].code == code) return &gRows[i];
  return nullptr;
}

// The rows are not copied, so they must outlive their use here. With null the count is ignored.
void Scene_screens_replace(const SceneScreen* rows, int count) {
  gRows = rows ? rows : kScreens;
  gCount = rows ? count : static_cast<int>(sizeof kScreens / sizeof kScreens[0]);
}

// Score_rank_leave does more than tidy up: it also switches Play_mode and calls Scene_next. A new
// entry has to go before the null, which ends the loop in Scene_reset_all.
void (*const Scene_leave_steps[])() = {Distributor_logo_leave, Publisher_logo_leave,   Title_leave,
                                       Score_rank_leave,       Coin_check_title_leave, Game_over_leave,
                                       Adx_logo_leave,         Rating_leave,           nullptr};

void MenuSprite_draw_frame() {
  const SceneScreen* screen = Scene_screen(Scene_current());
  if (!screen) return;
  for (const SceneListDraw& d : screen->lists) {
    if (!d.list) continue;
    // The mode is shared by all drawing, so it is set for one list and put back to 0 straight
    // after; otherwise the score rank cells' mode 1 would carry over into the graph.
    sprite3DMode = d.mode;
    MenuSprite_draw_list(d.list);
    sprite3DMode = 0;
  }
  if (screen->after) screen->after();
}
