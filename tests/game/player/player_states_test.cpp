// The lower-body states on a floor: walking and its release, jumps and
// falls with their landing, the conditions without a row of their own, and
// the crouch family (buffered actions, the knife rows, the drop, the morph).
#include "game/player/player_states.h"

#include <gtest/gtest.h>

#include <set>

#include "game/common/ease.h"
#include "game/common/wrap.h"
#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/stage.h"
#include "game/data/hit_def.h"
#include "game/data/objdata.h"
#include "game/data/player_motion.h"
#include "game/player/player_anim.h"
#include "game/player/player_hit.h"
#include "game/player/player_move.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/world/obj_move.h"
#include "game/world/world_links.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;
using world_test::art;
using world_test::px;
using world_test::setLayer;

const uint8_t kLoaded[1] = {1};
constexpr int kBank = 27;
// Animations of bank 27 (a wait of 2 is one frame at normal speed): 0 holds
// for ever, 1 plays 4 frames and reports its end in the 4th, 2 is a 6-frame
// action whose cut point comes in its 3rd.
const std::vector<std::string> kScripts = {"hold", "wait 8 end", "wait 4 set8 0 1 wait 8 end"};
// Rows whose motion holds, and the crouching actions.
const std::set<int> kHeldRows = {6, 9, 39, 40, 41, 43, 44};
const std::set<int> kActionRows = {15, 16, 17, 18, 19, 20, 21, 29, 30, 37, 38};
// Rows that no condition has unless a test gives them: the jump and landing
// alternatives, and the idle poses (so that standing stays standing).
const std::set<int> kAbsentRows = {11, 42, 45, 22, 23, 24, 25, 28};

// Row r plays motion r + 1 in conditions 0-4.
constexpr uint16_t motionOf(uint32_t row) { return static_cast<uint16_t>(row + 1); }

class StatesTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    install({});
    floorLayer();
    TASK* t = p(0);
    fresh(0);
    bind();
    // What the start gives: the default upper body.
    Player_work(t)->upper_routine = UpperRoutine::Player_substate;
    Pos_init(t->posLink, &Map_frame, 100, 8);
    Map_opt_player(t);
    Obj_map_check(t);  // on the ground
  }
  void TearDown() override {
    Obj_bank_row_clear(kBank);
    Prog_data().clear();
    PlayerTest::TearDown();
  }
  // The program data with the rows of `extra` given in conditions 0-4 too.
  void install(const std::set<int>& extra) {
    kz6test::ProgDataFixture f;
    f.scripts[kBank] = kScripts;
    f.motionRows.clear();
    for (int r = 0; r < 111; ++r) {
      const bool has = !kAbsentRows.count(r) || extra.count(r);
      const std::string m = has ? std::to_string(motionOf(r)) : "0";
      f.motionRows += m + " " + m + " " + m + " " + m + " " + m + " 0 0 0 0 0\n";
    }
    std::string map = "0 -";
    for (int m = 1; m <= 112; ++m) {
      const int row = m - 1;
      map += kHeldRows.count(row) ? " 0" : kActionRows.count(row) ? " 2" : " 1";
    }
    f.motionMaps = map + "\n";
    ASSERT_EQ(f.install(), "");
    Obj_bank_row_clear(kBank);
    Obj_Bank_Table[kBank].textureData = kLoaded;
    Obj_Bank_Table[kBank].animTable = Obj_anime_table(kBank);
    bind();
  }
  static void bind() {
    TASK* t = p(0);
    t->bankNumber = kBank;
    t->animTable = Obj_Bank_Table[kBank].animTable;
  }
  // One frame of player 1 under the input word.
  static void frame(uint16_t input) {
    world_test::WorldTest::frameStart();
    Player_pad[0].pressed = Player_pad[0].held = input;
    TASK* t = p(0);
    t->step(t);
  }
  // An entry called outside a frame, its first step reading `input`.
  static void entered(void (*entry)(TASK*), uint16_t input) {
    Player_pad[0].pressed = Player_pad[0].held = input;
    Player_work(p(0))->flags_b &= static_cast<uint8_t>(~kPadRead);
    entry(p(0));
  }
  static uint8_t cancel() { return Player_work(p(0))->anim_vars[2]; }
  static uint32_t motion() { return p(0)->animeLink->number; }
  static int x() { return Int16of(p(0)->posLink->absX); }
  static int32_t y16() { return p(0)->posLink->absY; }
  static bool grounded() { return (p(0)->drawFlags & kGrounded) != 0; }
};

TEST_F(StatesTest, WalkingMovesThreePixelsAFrameAndItsReleaseStandsOrSettles) {
  // Released in the frame after n frames of walking: within the walk's first
  // five frames (n up to 4) the player stands at once, later it settles.
  for (int n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    Pos_init(p(0)->posLink, &Map_frame, 100, 8);
    Obj_map_check(p(0));
    Player_stand(p(0));
    frame(0);  // the upper body goes idle
    for (int k = 0; k < n; ++k) frame(kRight);
    EXPECT_EQ(motion(), motionOf(kRowWalk));
    EXPECT_EQ(x(), 100 + 3 * n);
    frame(0);
    EXPECT_EQ(motion(), motionOf(n <= 4 ? kRowStand : kRowSettle));
    EXPECT_EQ(x(), 100 + 3 * n);
    // The settle row plays its four frames; the stand follows.
    for (int k = 0; k < 3; ++k) frame(0);
    EXPECT_EQ(motion(), motionOf(n <= 4 ? kRowStand : kRowSettle));
    frame(0);
    EXPECT_EQ(motion(), motionOf(kRowStand));
  }
  // Form 1 walks 2.5 pixels a frame.
  Player_work(p(0))->form = 1;
  Pos_init(p(0)->posLink, &Map_frame, 100, 8);
  Player_stand(p(0));
  for (int k = 0; k < 4; ++k) frame(kRight);
  EXPECT_EQ(x(), 110);
}

TEST_F(StatesTest, AVerticalJumpRisesByTheArithmeticRecurrenceAndLands) {
  Player_stand(p(0));
  frame(0);
  // The expected flight: each frame the speed moves 1/32 of the way to -22
  // pixels (an arithmetic shift), then the body moves by it.
  int32_t vy = 0xA9800, y = px(8);
  std::vector<int32_t> ys;
  while (true) {
    vy += (-0x160000 - vy) >> 5;
    if (y + vy <= px(8)) break;
    y += vy;
    ys.push_back(y);
  }
  frame(kJump);
  EXPECT_EQ(motion(), motionOf(kRowJumpUp));
  EXPECT_FALSE(grounded());
  ASSERT_EQ(y16(), ys[0]);
  for (size_t k = 1; k < ys.size(); ++k) {
    frame(0);
    ASSERT_EQ(y16(), ys[k]) << k;
    EXPECT_EQ(motion(), motionOf(kRowJumpUp));
  }
  frame(0);  // the landing frame
  EXPECT_TRUE(grounded());
  EXPECT_EQ(y16(), px(8));
  frame(0);  // the land state from the next frame: the settle row
  EXPECT_EQ(motion(), motionOf(kRowSettle));
  EXPECT_EQ(Player_work(p(0))->body_class, kClassWhole);
}

TEST_F(StatesTest, AForwardJumpKeepsItsRowSixtyFramesThenFalls) {
  // A high start so that the jump does not land within the 60 frames, the
  // stage's clamp off.
  World_links().xClamp = World_links().yClamp = 255;
  Pos_init(p(0)->posLink, &Map_frame, 100, 4000);
  Player_fall(p(0));
  EXPECT_EQ(motion(), motionOf(kRowJumpUp));
  Player_jump_fwd(p(0));
  EXPECT_EQ(Player_work(p(0))->body_class, kClassJumpFwd);
  for (int k = 1; k < 60; ++k) {
    frame(kRight);
    ASSERT_EQ(motion(), motionOf(kRowJumpFwd)) << k;
  }
  // Frame 60 installed the fall; it plays row 43 and keeps it.
  const int32_t x0 = p(0)->posLink->absX;
  frame(kRight);
  EXPECT_EQ(motion(), motionOf(kRowJumpUp));
  EXPECT_GT(p(0)->posLink->absX, x0);  // steered right
  frame(kRight);
  EXPECT_EQ(motion(), motionOf(kRowJumpUp));
  EXPECT_EQ(Player_work(p(0))->body_class, kClassAir);
}

TEST_F(StatesTest, ConditionsWithoutEntriesFallBackOrSkipOptionalRows) {
  install({kRowFidget});
  struct Case {
    uint8_t condition;
    uint16_t stand;
    bool fidget;
  } cases[] = {{0, motionOf(kRowStand), true},
               {4, motionOf(kRowStand), true},
               {5, motionOf(kRowStand), false},
               {8, motionOf(kRowStand), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    Player_work(p(0))->condition = c.condition;
    EXPECT_EQ(Player_row_motion(p(0), kRowStand), c.stand);
    EXPECT_EQ(Player_anim_has(p(0), kRowFidget) != 0, c.fidget);
    EXPECT_EQ(Player_anim_has(p(0), kRowFidget2), 0);  // no entry in any condition
  }
  // A motion the character's map lacks selects none: the row does not exist.
  EXPECT_EQ(Player_motion_of(p(0), 200), kNoMotionAnim);
  Player_work(p(0))->character = 1;  // no map at all
  Player_work(p(0))->condition = 0;
  EXPECT_EQ(Player_anim_has(p(0), kRowStand), 0);
  Player_anim_by_cond(p(0), kRowStand);
  EXPECT_EQ(p(0)->animeLink->position, kNoScript);
}

TEST_F(StatesTest, StandingIdleFidgetsOnceTheCounterPassesThirty) {
  install({kRowFidget});
  Player_stand(p(0));
  int posed = -1;
  for (int k = 0; k < 5000 && posed < 0; ++k) {
    frame(0);
    if (motion() == motionOf(kRowFidget)) posed = k;
  }
  // The chance grows with the counter, so it happens, but never before 31.
  ASSERT_GT(posed, 30);
  EXPECT_EQ(Player_work(p(0))->body_class, kClassWhole);
  for (int k = 0; k < 4; ++k) frame(0);
  EXPECT_EQ(motion(), motionOf(kRowStand));
}

TEST_F(StatesTest, TheCrouchGoesDownIdlesRisesAndBuffersItsActions) {
  Player_stand(p(0));
  frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchDown));
  EXPECT_EQ(Player_work(p(0))->posture, kPostureCrouch);
  for (int k = 0; k < 3; ++k) frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchDown));
  frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchIdle));
  // Fire: the pistol's crouching row; fire pressed again before the cut
  // point is buffered, and once the script allows the cut the shot starts
  // over (its cut flag cleared again).
  frame(kDown | kFire);
  EXPECT_EQ(motion(), motionOf(15));
  frame(kDown | kFire);
  EXPECT_EQ(cancel(), 0);
  frame(kDown);  // the script's cut point
  EXPECT_EQ(cancel(), 1);
  frame(kDown);
  EXPECT_EQ(motion(), motionOf(15));
  EXPECT_EQ(cancel(), 0);
  // Unpressed, the six frames run out into the idle after firing.
  for (int k = 0; k < 5; ++k) frame(kDown);
  EXPECT_EQ(motion(), motionOf(15));
  frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchFired));
  // A throw ends in the idle after throwing.
  frame(kDown | kGrenade);
  EXPECT_EQ(motion(), motionOf(kRowCrouchThrow));
  for (int k = 0; k < 6; ++k) frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchThrown));
  // A shot cut short by the weapon switch, and by running dry, idles at once.
  frame(kDown | kFire);
  frame(kDown | kWeaponSwitch);
  EXPECT_EQ(motion(), motionOf(kRowCrouchFired));
  // Releasing down rises.
  frame(0);
  EXPECT_EQ(motion(), motionOf(kRowRise));
  EXPECT_EQ(Player_work(p(0))->posture, kPostureStand);
}

TEST_F(StatesTest, CrouchingKnivesAlternateTheirRows) {
  install({});
  Player_crouch_idle(p(0), kRowCrouchIdle);
  std::vector<uint32_t> rows;
  for (int k = 0; k < 4; ++k) {
    // The modifier held: melee reach and the low knife pair.
    Player_work(p(0))->flags_a |= kMelee;
    Player_crouch_fire(p(0));
    rows.push_back(motion() - 1);
  }
  EXPECT_EQ(rows, (std::vector<uint32_t>{30, 29, 30, 29}));
  Player_work(p(0))->flags_c |= kModifierHeld;
  rows.clear();
  for (int k = 0; k < 2; ++k) {
    Player_work(p(0))->flags_a |= kMelee;
    Player_work(p(0))->flags_c |= kModifierHeld;
    Player_crouch_fire(p(0));
    rows.push_back(motion() - 1);
  }
  EXPECT_EQ(rows, (std::vector<uint32_t>{38, 37}));
  // Out of reach: the weapon's row, by weapon kind.
  EXPECT_EQ(Crouch_fire_row(5), 19u);
  EXPECT_EQ(Crouch_fire_row(18), 20u);
  EXPECT_EQ(Crouch_fire_row(19), 29u);
  EXPECT_EQ(Crouch_fire_row(7), 16u);
}

TEST_F(StatesTest, TheGroundGoneUnderACrouchDropsSixteenPixelsAtOnce) {
  entered(Player_crouch_idle6, kDown);
  frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchIdle));
  setLayer(0, art({".. .."}), 0, 0);  // the floor gone
  World_links().xClamp = World_links().yClamp = 255;
  Pos_init(p(0)->posLink, &Map_frame, 100, 200);
  p(0)->drawFlags &= static_cast<uint8_t>(~kGrounded);
  frame(kDown);
  // 16 pixels down, then the fall's first frame with its own small speed.
  const int32_t fallen = px(200) - y16();
  EXPECT_GE(fallen, px(16));
  EXPECT_LT(fallen, px(17));
  EXPECT_EQ(motion(), motionOf(kRowJumpUp));
  EXPECT_EQ(Player_work(p(0))->body_class, kClassAir);
}

TEST_F(StatesTest, TheMorphStandsInItsLowBoxAndEndsInTheIdleAfterFiring) {
  entered(Player_crouch_morph, kDown);
  EXPECT_EQ(p(0)->hitDef, &kMorphBox);
  EXPECT_EQ(kMorphBox.key, 6);
  EXPECT_EQ(kMorphBox.sideFlags, 1);
  EXPECT_EQ(kMorphBox.bounds.x, -8);
  EXPECT_EQ(kMorphBox.bounds.w, 19);
  EXPECT_EQ(kMorphBox.bounds.h, 14);
  EXPECT_EQ(motion(), kMotionMorph);
  // Fire does nothing during the morph.
  frame(kDown | kFire);
  EXPECT_EQ(motion(), kMotionMorph);
  frame(kDown);
  frame(kDown);  // the 4th frame ends the motion
  EXPECT_EQ(motion(), kMotionMorph);
  frame(kDown);
  EXPECT_EQ(motion(), motionOf(kRowCrouchFired));
}

TEST_F(StatesTest, TheWeaponResetArmsThePistolAndCrouches) {
  Player_give_weapon(0, 5);
  ASSERT_EQ(Player_work(p(0))->weapon, 5);
  Players_in_play_mask = 1;
  EXPECT_EQ(Player_weapon_reset(0), 255);
  EXPECT_EQ(Player_work(p(0))->weapon, 0);
  EXPECT_EQ(Player_work(p(0))->slot_weapon[1], 0);
  EXPECT_EQ(Player_work(p(0))->ammo, -1);
  EXPECT_EQ(p(0)->step, Player_crouch);
  Players_in_play_mask = 0;
  EXPECT_EQ(Player_weapon_reset(0), 0);
}

}  // namespace

namespace {

TEST_F(StatesTest, BelowThePitLineAFallingPlayerIsLostButNotARisingOne) {
  World_links().xClamp = World_links().yClamp = 255;
  setLayer(0, art({".. .."}), 0, 0);
  Scroll_state.pitOffset = 0;  // the line at the camera's y, 0
  struct Case {
    int32_t vy;
    uint8_t off;
    bool lost;
  } cases[] = {{0, 0, true}, {px(3), 0, false}, {0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vy);
    fresh(0);
    bind();
    Pit_line_off = c.off;
    Pos_init(p(0)->posLink, &Map_frame, 100, -40);
    p(0)->posLink->vy = c.vy;
    entered(Player_fall, 0);
    // (The terrain move marks its own pit fall: only the update's check is
    // looked at here.)
    EXPECT_EQ(p(0)->step == Player_pit_fall, c.lost);
    if (c.lost) {
      EXPECT_EQ(p(0)->drawFlags2 & kKilled, kKilled);
    }
  }
  Pit_line_off = 0;
}

}  // namespace

namespace {

TEST_F(StatesTest, AnAbsorbedHitInFormZeroKnocksBackAndWigglingRecoversFaster) {
  struct Case {
    bool wiggle;
    uint16_t recovery;
    int frames;  // frames of the reaction before the recovery
  } cases[] = {{false, 111, 31}, {true, 112, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wiggle);
    fresh(0, 4);
    bind();
    Player_work(p(0))->upper_routine = UpperRoutine::Player_substate;
    Pos_init(p(0)->posLink, &Map_frame, 100, 8);
    Obj_map_check(p(0));
    Player_stand(p(0));
    p(0)->drawFlags2 = 0;  // as the start leaves it
    p(0)->hitPoints = 5;
    p(0)->hitStrength = 2;
    p(0)->hitDirection = 0x80;  // from the right
    frame(0);
    EXPECT_EQ(p(0)->step, Player_hit_survive);
    EXPECT_EQ(p(0)->hitPoints, 0);
    frame(0);                                   // the reaction's entry
    EXPECT_LT(p(0)->posLink->vx, 0);            // thrown left
    EXPECT_EQ(p(0)->drawFlags & kMirrored, 0);  // facing right, towards the hit
    EXPECT_EQ(Player_work(p(0))->invuln_timer, 59);
    int k = 1;
    for (; k < 60 && motion() != c.recovery; ++k) frame(c.wiggle ? ((k & 1) ? kLeft : kRight) : 0);
    EXPECT_EQ(motion(), c.recovery);
    EXPECT_EQ(k, c.frames + 1);
    // The recovery's end stands (landing first when it came in the air).
    int j = 0;
    for (; j < 60 && motion() != motionOf(kRowStand); ++j) frame(0);
    EXPECT_LT(j, 60);
  }
  EXPECT_EQ(Div_away(33, 32), 2);
  EXPECT_EQ(Div_away(-33, 32), -2);
  EXPECT_EQ(Div_away(64, 32), 2);
}

}  // namespace
