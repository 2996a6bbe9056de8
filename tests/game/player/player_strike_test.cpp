// Strikes and grab-and-throw: a throw scores the combo step's points as many
// times over as the gauge has quarters, a target that gives no score is
// thrown without points, a held-only enemy is grabbed without a throw, an
// enemy that cannot be held is not grabbed; the strike rows alternate;
// character 5's combo runs out with its timer.
#include "game/player/player_strike.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "game/core/anim_call.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/score.h"
#include "game/data/objdata.h"
#include "game/player/player_services.h"
#include "game/player/player_states.h"
#include "game/player/player_weapons.h"
#include "game/world/hits.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/player/strike_scripts.h"
#include "tests/support/progdata_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

constexpr int kBank = 27, kPopupBank = 21;

// The seized task the thrower hands over, kept by the stand-in body.
TaskRef gSeized = 0;
int gBodies = 0;
void bodyStep(TASK* t) {
  if (t->step != bodyStep) return;
  gSeized = *Task_work<TaskRef>(t);
  ++gBodies;
  t->step = core_test::noStep;
}
void targetStep(TASK* t) { Hit_regist(t); }

class Strike : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    kz6test::ProgDataFixture f;
    // Every row plays its own animation (row r's is r + 1).
    std::vector<std::string> scripts(112, "hold");
    for (int row = 0; row < 111; ++row) scripts[static_cast<size_t>(row + 1)] = player_test::strikeRowScript(row);
    f.scripts[kBank] = scripts;
    f.scripts[kPopupBank] = std::vector<std::string>(320, "hold");
    f.motionRows.clear();
    for (int r = 0; r < 111; ++r) {
      const std::string m = absent_.count(r) ? "0" : std::to_string(r + 1);
      f.motionRows += m + " " + m + " " + m + " 0 0 0 0 0 0 0\n";  // conditions 0-2
    }
    std::string map = " -";
    for (int m = 1; m <= 112; ++m) map.append(" ").append(std::to_string(m));
    for (int c = 0; c < 6; ++c) f.motionMaps += std::to_string(c) + map + "\n";
    ASSERT_EQ(f.install(), "");
    banksLoaded({kBank, kPopupBank});
    floorLayer();
    Anim_call_table_init();
    Hit_page_toggle = 0;
    Hit_reset();
    Game_Work.frameStamp = 1;
    for (int n = 0; n < 2; ++n) Score_clear(n);
    Player_sounds_heard().clear();
    gPlayerStrikeLinks.Thrown_enemy_task = bodyStep;
    gSeized = 0;
    gBodies = 0;
  }
  void TearDown() override {
    gPlayerStrikeLinks.Thrown_enemy_task = nullptr;
    for (int bank : {kBank, kPopupBank}) Obj_bank_row_clear(bank);
    Prog_data().clear();
    PlayerTest::TearDown();
  }
  // Player 1 as the character standing at x 100 on the floor.
  static void start(uint8_t character) {
    onFloor(character, kBank);
    w(0)->gauge_enabled = 1;
    Player_pad[0].pressed = Player_pad[0].held = 0;
    Player_stand(p(0));
  }
  // An enemy of the kind class 16 px in front, registering its box.
  TASK* enemy(uint8_t kindClass, uint8_t attackFlags = 0) {
    defs_.push_back(HIT_DEF{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr});  // a key blows reach
    TASK* t = Task_make(&Object_Parent, targetStep, 0, "enemy");
    Obj_set_pos(t, 116, 8);
    t->hitDef = &defs_.back();
    t->hitPoints = 100;
    t->kindClass = kindClass;
    t->attackFlags = attackFlags;
    return t;
  }
  // One stage frame under player 1's held and pressed buttons.
  static void frame(uint16_t input) {
    frameStart();
    Hit_frame();
    Player_pad[0].pressed = Player_pad[0].held = input;
    runPass();
  }
  static uint32_t score() {
    uint32_t v = 0;
    for (int i = kScoreBytes - 1; i >= 0; --i) v = v << 8 | Game_Work.score[0][i];
    return v;
  }
  static int heard(int16_t sound) {
    const auto& s = Player_sounds_heard();
    return static_cast<int>(std::count(s.begin(), s.end(), sound));
  }
  static uint32_t motion() { return p(0)->anime.number; }
  static constexpr uint16_t kAsk = kModifier | kUp | kFire;

  std::deque<HIT_DEF> defs_;
  std::set<int> absent_;  // rows that exist for no condition
};

// Without a grab row the special move is the special attack.
class SpecialMove : public Strike {
 protected:
  void SetUp() override {
    absent_ = {33};
    Strike::SetUp();
  }
};

TEST_F(Strike, AThrowScoresTheComboStepTimesTheGaugesDoubling) {
  struct Case {
    const char* what;
    uint8_t combo;
    uint16_t gauge;
    uint8_t attackFlags;
    uint32_t points;  // packed decimal
    uint8_t comboAfter;
  } cases[] = {
      {"first throw", 0, 0, 0, 0x1000, 1},
      {"fourth throw, half a gauge", 3, 0x2000, 0, 0x32000, 4},    // 8000 four times
      {"fifth throw fills the gauge", 4, 0x3C00, 0, 0x256000, 4},  // 16000 sixteen times
      {"no score", 2, 0x1000, 0x80, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(5);
    Score_clear(0);
    Player_sounds_heard().clear();
    TASK* e = enemy(1, c.attackFlags);
    frame(0);
    w(0)->state_b7 = c.combo;
    w(0)->gauge = c.gauge;
    frame(kAsk);
    EXPECT_EQ(w(0)->state_b9, 3);
    EXPECT_EQ(motion(), 34u);  // the grab row
    EXPECT_EQ(score(), c.points);
    EXPECT_EQ(w(0)->state_b7, c.comboAfter);
    EXPECT_EQ(heard(36), c.points ? 1 : 0);
    EXPECT_EQ(w(0)->state_b8, c.points ? 45 : 0);
    EXPECT_EQ(p(0)->hitDef, nullptr);
    EXPECT_EQ(w(0)->invuln_timer, 43);  // 44, and this frame's update
    EXPECT_EQ(p(0)->message[0], 0);
    // The body takes the enemy either way, and is let go at the grab's end.
    frame(0);
    EXPECT_EQ(gBodies, 1);
    EXPECT_EQ(Task_from(gSeized), e);
    EXPECT_EQ(p(0)->message[0], 1);
    EXPECT_EQ(motion(), 35u);  // the release row
    Task_kill(e);
    gBodies = 0;
  }
}

TEST_F(Strike, TheFollowThroughPlaysFiveTimesUnlessCutShort) {
  // Left alone: the release row once, the follow-through row five times,
  // then the stand; the combo timer is 30 from the follow-through on.
  start(5);
  TASK* e = enemy(1);
  frame(0);
  frame(kAsk);
  frame(0);
  ASSERT_EQ(motion(), 35u);
  int release = 0, follow = 0;
  while (motion() == 35u && release < 50) frame(0), ++release;
  EXPECT_EQ(w(0)->state_b8, 30);
  EXPECT_EQ(w(0)->state_b9, 0);
  while (motion() == 36u && follow < 200) frame(0), ++follow;
  EXPECT_EQ(follow, 5 * release + 1);  // the stand starts in the frame after the last play's end
  EXPECT_EQ(motion(), 40u);
  Task_kill(e);

  // A cut press once the row allows it stands at once.
  start(5);
  e = enemy(1);
  frame(0);
  frame(kAsk);
  frame(0);
  int cut = 0;
  while (motion() == 35u && cut < 50) frame(kFire), ++cut;
  EXPECT_GT(cut, 1);  // not before the row allows it
  EXPECT_LT(cut, release);
  EXPECT_EQ(motion(), 40u);
  EXPECT_EQ(w(0)->state_b8, 30);
  Task_kill(e);
}

TEST_F(Strike, TheGrabDependsOnTheEnemysKindClass) {
  struct Case {
    uint8_t kindClass;
    uint8_t holdKind;  // 0: no grab
    int bodies;
  } cases[] = {{1, 3, 1}, {5, 3, 1}, {7, 2, 0}, {0, 0, 0}, {6, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.kindClass});
    start(5);
    w(0)->state_b7 = 3;
    TASK* e = enemy(c.kindClass);
    frame(0);
    frame(kAsk);
    EXPECT_EQ(w(0)->state_b9, c.holdKind);
    // The grab row; without a grab the special is lost and the strike
    // check that follows strikes.
    EXPECT_EQ(motion(), c.holdKind ? 34u : 32u);
    // The special asked is spent, grab or none.
    EXPECT_FALSE(w(0)->flags_c & kSpecialAsked);
    // A held-only enemy ends the combo.
    EXPECT_EQ(w(0)->state_b7, c.holdKind == 2 ? 0 : c.holdKind == 3 ? 4 : 3);
    frame(0);
    EXPECT_EQ(gBodies, c.bodies);
    Task_kill(e);
    gBodies = 0;
  }
}

TEST_F(Strike, StrikeRowsAlternateAndOnlyCharactersFourAndFiveAsk) {
  // The modifier counts as an enemy in reach: fire strikes, alternating the
  // rows; the strike's end stands again.
  start(0);
  for (uint32_t row : {31u, 32u, 31u}) {
    frame(kModifier | kFire);
    EXPECT_EQ(motion(), row + 1);
    frame(0);
    frame(0);
    EXPECT_EQ(motion(), 40u);
  }
  // Up and fire with the modifier asks the special move of 4 and 5 only.
  for (uint8_t character = 0; character < 6; ++character) {
    SCOPED_TRACE(int{character});
    start(character);
    w(0)->flags_b &= static_cast<uint8_t>(~kPadRead);
    w(0)->flags_c |= kModifierHeld;
    Player_special_ask(p(0), kUp | kFire);
    EXPECT_EQ((w(0)->flags_c & kSpecialAsked) != 0, character == 4 || character == 5);
    Player_special_ask(p(0), kFire);
    EXPECT_FALSE(w(0)->flags_c & kSpecialAsked);
  }
}

TEST_F(Strike, CharacterFivesComboRunsOutWithItsTimer) {
  struct Case {
    uint8_t character, timer;
    int frames;
    uint8_t combo, timerAfter;
  } cases[] = {
      {5, 45, 44, 3, 1}, {5, 45, 45, 0, 0},  {5, 45, 60, 0, 0},  // rests at 0
      {5, 0, 10, 3, 0},  {4, 45, 60, 3, 45},                     // character 4 keeps both
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.character} << " " << c.frames);
    start(c.character);
    w(0)->state_b7 = 3;
    w(0)->state_b8 = c.timer;
    for (int i = 0; i < c.frames; ++i) Player_special_ask(p(0), 0);
    EXPECT_EQ(w(0)->state_b7, c.combo);
    EXPECT_EQ(w(0)->state_b8, c.timerAfter);
  }
}

TEST_F(SpecialMove, ItWalksWhileHoldingByItsSubSteps) {
  struct Step {
    uint16_t input;
    uint32_t motion;  // of the row played
  };
  struct Case {
    bool facingLeft;
    Step steps[5];
  } cases[] = {
      // Right first: toward on row 40; left: away on row 40; right: toward
      // on row 41; let go: the stand row 39 again.
      {false, {{kRight, 41}, {kLeft, 41}, {kRight, 42}, {kRight, 42}, {0, 40}}},
      // Facing left, left first: toward on row 41; right: away on 41; left:
      // toward on 40; let go.
      {true, {{kLeft, 42}, {kRight, 42}, {kLeft, 41}, {kLeft, 41}, {0, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.facingLeft);
    start(4);
    if (c.facingLeft) p(0)->drawFlags |= kMirrored;
    frame(kAsk);
    EXPECT_EQ(w(0)->state_b9, 1);
    EXPECT_EQ(w(0)->body_class, 7);
    EXPECT_EQ(motion(), 40u);
    EXPECT_EQ(w(0)->upper_anim.number, 37u);  // the upper body plays the special row 36
    // Until the script allows it the body stands still.
    const int32_t x = p(0)->posLink->absX;
    frame(kRight);
    EXPECT_EQ(p(0)->posLink->absX, x);
    EXPECT_EQ(motion(), 40u);
    w(0)->anim_vars[2] = 1;  // the cancel flag
    for (const Step& s : c.steps) {
      frame(s.input);
      EXPECT_EQ(motion(), s.motion) << s.input;
    }
    // The facing never changes, and the walk moved the body.
    EXPECT_EQ((p(0)->drawFlags & kMirrored) != 0, c.facingLeft);
    EXPECT_NE(p(0)->posLink->absX, x);
    // A jump ends it.
    frame(kJump);
    EXPECT_NE(w(0)->body_class, 7);
  }
}

}  // namespace
