// The start of a life: the fields, the condition by stretch, the bank, the
// protection, the hidden player of kind 0, and the common entries.
#include "game/player/player_start.h"

#include <gtest/gtest.h>

#include "game/common/wrap.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/player/player_states.h"
#include "game/world/obj_move.h"
#include "game/world/world_links.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;
using world_test::art;
using world_test::setLayer;

// Only the address of this byte is used: it gives each bank row of the fixture a texture pointer
// that is not null.
const uint8_t kLoaded[1] = {1};

// Holds one player 52 pixels above a flat floor in a stage that is not yet running, so each test
// can tell an entry that drops the player from one that leaves it hanging.
class StartTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    // The rows cover both banks the first test expects, 29 and 35. Each is cleared before its
    // pointer is set, so nothing from an earlier test remains in it.
    for (int b = 27; b < 39; ++b) {
      Obj_bank_row_clear(b);
      Obj_Bank_Table[b].textureData = kLoaded;
    }
    std::string floor;
    for (int c = 0; c < 60; ++c) floor += "## ";
    floor_ = floor;
    // One row of solid cells at row 0 has its top at y 8, so a player started at y 60 that lands
    // reads exactly 8.
    setLayer(0, art({floor_.c_str()}), 0, 0);
    fresh(0, 2);
    Pos_init(p(0)->posLink, &Map_frame, 100, 60);
    // Set again for each test because the value is static and the protection test leaves it at 1.
    gMode = 2;
    gCoreHooks.Play_mode = [] { return gMode; };
    Stage_flags = 0;
  }
  void TearDown() override {
    // The bank table is global, so the rows must not keep pointing at this file's byte for later
    // tests.
    for (int b = 27; b < 39; ++b) Obj_bank_row_clear(b);
    Stage_flags = 0;
    PlayerTest::TearDown();
  }
  // The step is read from the task on each call, so a state installed in one frame is the one that
  // runs in the next.
  static void frame() {
    world_test::WorldTest::frameStart();
    p(0)->step(p(0));
  }
  static inline uint32_t gMode = 2;
  std::string floor_;
};

TEST_F(StartTest, TheStartResetsBindsTheStretchesBankAndCondition) {
  struct Case {
    uint16_t flags;
    uint16_t bank;
    uint8_t condition;
  } cases[] = {{0, 29, Condition_for(5, 0, 0)}, {0x08, 29, Condition_for(3, 0, 0)}, {0x40, 35, Condition_for(4, 0, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    fresh(0, 2);
    Scroll_state.scrollFlags = c.flags;
    PLAYER_WORK* pw = w(0);
    // Dirty values go in first, so that the zeros checked below prove the reset cleared them.
    pw->flags_a = 0xFF;
    pw->pad_seen = 0x10;
    p(0)->drawFlags2 |= kKilled;
    Player_start_reset(p(0));
    EXPECT_EQ(p(0)->bankNumber, c.bank);
    EXPECT_EQ(pw->condition, c.condition);
    EXPECT_EQ(pw->form, Condition_form(c.condition));
    EXPECT_EQ(pw->flags_a, 0);
    EXPECT_EQ(pw->pad_seen, 0);
    EXPECT_EQ(pw->upper_routine, UpperRoutine::Player_substate);
    EXPECT_EQ(pw->turn_mode, 1);
    EXPECT_EQ(p(0)->drawFlags2 & kKilled, 0);
    EXPECT_EQ(p(0)->drawPriority, static_cast<int16_t>(kDrawPriority));
    EXPECT_EQ(p(0)->attackFlags & 1, 1);
    // The character's palette in both slots, the second blending to 0.
    EXPECT_EQ(Pal_node(p(0)->slotList[0]).palette, 4);
    EXPECT_EQ(Pal_node(p(0)->slotList[1]).palette, 4);
    EXPECT_EQ(Pal_node(p(0)->slotList[1]).target, 0);
    EXPECT_EQ(p(0)->palSlot, p(0)->slotList[0]);
  }
}

TEST_F(StartTest, KindZeroHidesAndEveryOtherKindIsProtected) {
  Player_start_reset(p(0));
  Player_start_enter(p(0), 0);
  EXPECT_EQ(w(0)->flags_b & kAbsent, kAbsent);
  EXPECT_EQ(p(0)->step, Player_idle_step);
  EXPECT_EQ(w(0)->invuln_timer, 0);
  EXPECT_EQ(Player_ready_check(0), 255);  // an absent player counts as ready
  // The first pass follows the kind 0 entry with no fresh player between, so it also shows that
  // the absent flag does not outlast a new start.
  for (uint32_t mode : {2u, 1u}) {
    gMode = mode;
    Player_start_reset(p(0));
    Player_start_enter(p(0), 6);
    // 180 or 120, less the stand's first update.
    EXPECT_EQ(w(0)->invuln_timer, mode == 1 ? 179 : 119);
    EXPECT_EQ(w(0)->flags_b & kAbsent, 0);
  }
}

TEST_F(StartTest, GroundReadyDropsAndStands) {
  Player_start_reset(p(0));
  Player_start_enter(p(0), 6);
  // No frame has been run since the entry, so the fall from 60 to 8 happens inside the entry call
  // itself.
  EXPECT_EQ(Int16of(p(0)->posLink->absY), 8);  // dropped onto the floor
  EXPECT_EQ(w(0)->state_b1, 255);
  EXPECT_EQ(w(0)->state_b2, 255);
  EXPECT_EQ(w(0)->body_class, kClassStand);
  // Not dropped where the stretch holds the player up.
  Scroll_state.scrollFlags = 0x80;
  // The first entry left the player at y 8; it is lifted back to 60 so that staying up can be told
  // from having dropped.
  Pos_init(p(0)->posLink, &Map_frame, 100, 60);
  Player_start_reset(p(0));
  Player_start_enter(p(0), 6);
  EXPECT_EQ(Int16of(p(0)->posLink->absY), 60);
}

TEST_F(StartTest, HeldReadyBlinksAndHoldsThePadUntilTheStageStarts) {
  Player_start_reset(p(0));
  Player_start_enter(p(0), 5);
  EXPECT_EQ(w(0)->flags_a & kBlink, kBlink);
  EXPECT_EQ(Pad_override_get(0), Pad_hold_until_start);
  // Called directly while the stage is not running, the hold gives no input and stays installed.
  EXPECT_EQ(Pad_hold_until_start(p(0)), 0);
  EXPECT_EQ(Pad_override_active(0), 255);
  Stage_flags = kStageRunning;
  // The call that removes the hold still returns 0, so the pad's own input can get through only on
  // a later read.
  EXPECT_EQ(Pad_hold_until_start(p(0)), 0);
  EXPECT_EQ(Pad_override_active(0), 0);  // removed once the stage runs
  // Kind 4 drops first.
  Stage_flags = 0;
  Player_start_reset(p(0));
  Player_start_enter(p(0), 4);
  EXPECT_EQ(Int16of(p(0)->posLink->absY), 8);
  EXPECT_EQ(Pad_override_get(0), Pad_hold_until_start);
}

TEST_F(StartTest, TheDefaultEntryWaitsForTheStartThenEntersAsKindThree) {
  for (uint16_t kind : {2, 21, 27, 40}) {
    SCOPED_TRACE(kind);
    Stage_flags = 0;
    // The previous pass ends with the pad held and the stage running; both are undone so that each
    // kind starts out waiting.
    Pad_override_clear(0);
    fresh(0, 2);
    Pos_init(p(0)->posLink, &Map_frame, 100, 60);
    Player_start_reset(p(0));
    Player_start_enter(p(0), kind);
    for (int k = 0; k < 3; ++k) frame();
    EXPECT_EQ(Int16of(p(0)->posLink->absY), 60);  // waiting
    EXPECT_EQ(w(0)->state_b1, 0);
    Stage_flags = kStageRunning;
    // A single frame is enough for the wait to end, the drop to happen and the stand to begin.
    frame();
    // Dropped, and without row 0 kind 3 goes on as kind 4: held, standing.
    EXPECT_EQ(Int16of(p(0)->posLink->absY), 8);
    EXPECT_EQ(w(0)->state_b1, 255);
    EXPECT_EQ(w(0)->flags_a & kBlink, kBlink);
    EXPECT_EQ(w(0)->body_class, kClassStand);
  }
}

}  // namespace
