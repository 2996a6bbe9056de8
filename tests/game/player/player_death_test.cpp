// The player's deaths on a floor: the sequence each damage type, water below,
// stretch and gore setting lead to, with its palettes and motion row; the
// corpse's and the off-screen end's 30 frames; the return to form 0.
#include "game/player/player_death.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/objbank.h"
#include "game/core/palette.h"
#include "game/core/random.h"
#include "game/core/scroll.h"
#include "game/data/objdata.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/world/obj_move.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/progdata_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;
using world_test::px;

// Only the address matters: it gives the bank row a textureData that is not null.
const uint8_t kLoaded[1] = {1};
constexpr int kBank = 27;
constexpr int16_t kFloorTop = 8;
// The two literals join into one string, hence one row of cells; the space that ends the first
// keeps the pattern even across the join.
const char* const kFloor =
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## "
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##";

// What the hooks record or answer is kept in globals, because their lambdas capture nothing. SetUp
// resets the sprays and the water; a test that turns the water on sets the surface or depth
// itself.
int gSprays = 0;
bool gWater = false;
int32_t gSurfaceY = 0;
int gDepth = 0;

// A player world with a floor, one scripted bank and hooks for water and blood. Each death
// animation carries the number of its motion row, so the animation a task shows tells which row
// its death chose.
class DeathTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Pal_init();
    Scroll_state.scrollFlags = 0;
    Main_data[12] = 1;  // gore shown
    gSprays = 0;
    gWater = false;
    gPlayerDeathLinks = PlayerDeathLinks{};
    // Counts the spray and makes no task for it.
    gPlayerDeathLinks.P_Chisibuki_make = [](TASK*) { ++gSprays; };
    // A return of 0 means no water and leaves the outputs alone; 255 means that the surface
    // position was written.
    gCoreHooks.Water_surface_below = [](TASK*, int32_t* x, int32_t* y) -> uint8_t {
      if (!gWater) return 0;
      *x = 0;
      *y = gSurfaceY;
      return 255;
    };
    // Motion m plays animation m; rows 91-98 give motions 91-98 in every
    // condition; the death animations end after `deathFrames` frames.
    kz6test::ProgDataFixture f;
    std::vector<std::string> scripts(120, "hold");
    // The wait is twice kDeathFrames because the animation uses up two units a frame: 20 units
    // last the 10 frames that the corpse test counts.
    for (int a = 91; a <= 98; ++a) scripts[a] = "wait " + std::to_string(2 * kDeathFrames) + " end";
    f.scripts[kBank] = scripts;
    f.motionRows.clear();
    for (int r = 0; r < 111; ++r) {
      const std::string m = r >= 91 && r <= 98 ? std::to_string(r) : "0";
      // The nine equal columns give a row the same motion in every condition, so the condition
      // cannot alter the expected animation.
      f.motionRows += m + " " + m + " " + m + " " + m + " " + m + " " + m + " " + m + " " + m + " " + m + " 0\n";
    }
    std::string map = "0 -";
    for (int m = 1; m <= 112; ++m) map.append(" ").append(std::to_string(m));
    f.motionMaps = map + "\n";
    // The install has to come before Obj_anime_table below, which looks up the bank's scripts in
    // this data.
    ASSERT_EQ(f.install(), "");
    Obj_bank_row_clear(kBank);
    Obj_Bank_Table[kBank].textureData = kLoaded;
    Obj_Bank_Table[kBank].animTable = Obj_anime_table(kBank);
    world_test::setLayer(0, world_test::art({kFloor}), 0, 0);
  }
  void TearDown() override {
    // The bank row goes first, since its animation table was taken from the program data cleared
    // next.
    Obj_bank_row_clear(kBank);
    Prog_data().clear();
    // The gore setting and scroll flags are globals and would carry over into later tests.
    Main_data[12] = 0;
    Scroll_state.scrollFlags = 0;
    PlayerTest::TearDown();
  }
  static constexpr int kDeathFrames = 10;

  // Player 1, character 0, on the floor or in the air at x, its step the death.
  static TASK* dying(bool ground, TaskFn entry, int16_t x = 100) {
    // Resets the player's work, so a test sets condition, form or weapon after this call.
    fresh(0);
    TASK* t = p(0);
    t->bankNumber = kBank;
    t->animTable = Obj_Bank_Table[kBank].animTable;
    Pos_init(t->posLink, &Map_frame, x, ground ? kFloorTop : 100);
    Map_opt_player(t);
    // Sets or clears kGrounded from the map, which the death needs to tell floor from air; the
    // check below makes sure that the position gave the state asked for.
    Obj_map_check(t);
    EXPECT_EQ((t->drawFlags & kGrounded) != 0, ground);
    t->step = entry;
    return t;
  }
  // The palettes in the order the task holds them, repeats included: the gold death holds 2408
  // twice.
  static std::vector<uint16_t> palettes(const TASK* t) {
    std::vector<uint16_t> v;
    for (int k = 0; k < t->slotsHeld; ++k) v.push_back(Pal_node(t->slotList[k]).palette);
    return v;
  }
  // A frame as the root task runs it: released palettes come back.
  static void frame() {
    // Forgetting the steps before the pass makes Player_step_ran tell of this frame only, and
    // Pal_step before it lets the pass take slots released earlier.
    world_test::WorldTest::frameStart();
    Player_steps_forget();
    Pal_step();
    runPass();
  }
};

// A step receives nothing but its task, so the damage type is written here, just before the death
// reads it.
void killedBy6(TASK* t) {
  t->hitStrength = 6;
  Player_death(t);
}
void killedBy(TASK* t);
// The damage type killedBy hands over; set before the frame that runs it.
uint8_t gDamage = 0;
void killedBy(TASK* t) {
  t->hitStrength = gDamage;
  Player_death(t);
}

// Runs all 6 * 2 * 3 * 2 = 72 combinations. On the floor the damage type decides, with the gore
// setting for type 7, and water and stretch must change nothing. In a pit only water makes the
// stretch matter.
TEST_F(DeathTest, DamageWaterStretchAndGoreChooseTheSequenceItsPalettesAndRow) {
  struct Expect {
    const char* sequence;
    std::vector<uint16_t> palettes;
    uint32_t animation;
  };
  const Expect thrownGround{"Player_death_thrown", {886}, 91}, thrownAir{"Player_death_thrown", {886}, 92},
      gore{"Player_death_gore", {86}, 94}, bleed{"Player_death_bleed", {886}, 93},
      tint{"Player_death_tint", {886, 83, 81}, 95}, gold{"Player_death_gold", {2408, 2408}, 95},
      sink{"Player_death_sink", {310}, 96}, water{"Player_death_water", {886, 886}, 97};
  // Not a damage type: it selects Player_pit_fall as the entry, which sets its own damage, so
  // gDamage goes unread.
  const int kPit = -1;
  for (int damage : {2, 7, 8, 23, 6, kPit})
    for (bool inWater : {false, true})
      for (uint16_t stretch : {uint16_t{2}, uint16_t{0x800}, uint16_t{0x10}})
        for (bool shown : {true, false}) {
          Main_data[12] = shown ? 1 : 0;
          Scroll_state.scrollFlags = stretch;
          gWater = inWater;
          const bool pit = damage == kPit;
          gSurfaceY = px(120);
          gDamage = static_cast<uint8_t>(damage);
          TASK* t = dying(!pit, pit ? Player_pit_fall : killedBy);
          gSprays = 0;
          // The first frame runs the death entry, which chooses a sequence; the second runs that
          // sequence, so its name can be read.
          frame();
          frame();
          const Expect* e = &thrownGround;
          if (pit) {
            // With water, stretch 2 sinks and 0x10 floats, while 0x800 gives gore, or the plain
            // throw in the air when gore is off.
            e = !inWater                    ? &thrownAir
                : stretch == 2              ? &sink
                : stretch == 0x800 && shown ? &gore
                : stretch == 0x800          ? &thrownAir
                                            : &water;
          } else if (damage == 2) {
            e = &bleed;
          } else if (damage == 7) {
            e = shown ? &gore : &thrownGround;
          } else if (damage == 8) {
            e = &tint;
          } else if (damage == 23) {
            e = &gold;
          }
          const std::string c = "damage " + std::to_string(damage) + (inWater ? " water" : " dry") + " stretch " +
                                std::to_string(stretch) + (shown ? " gore" : " no gore");
          EXPECT_STREQ(Player_step_ran(0), e->sequence) << c;
          EXPECT_EQ(palettes(t), e->palettes) << c;
          EXPECT_EQ(t->animeLink->number, e->animation) << c;
          EXPECT_EQ(gSprays, e == &bleed ? 1 : 0) << c;
          EXPECT_TRUE(t->drawFlags2 & kKilled) << c;
          // Compared as unsigned, since 0xE0EC is above the largest signed 16-bit value.
          EXPECT_EQ(static_cast<uint16_t>(t->drawPriority), 0xE0EC) << c;
          EXPECT_EQ(t->hitDef, nullptr) << c;
        }
}

TEST_F(DeathTest, TheEntryFacesTheHitGivesTheStartWeaponAndCriesOnce) {
  for (uint8_t side : {uint8_t{0}, uint8_t{0x80}}) {
    TASK* t = dying(true, killedBy6);
    t->hitDirection = side;
    // Any weapon but 0 would do: the death has to bring it back to 0.
    Player_give_weapon(0, 3);
    Player_sounds_heard().clear();
    frame();
    EXPECT_EQ(t->drawFlags & kMirrored, side ? 0 : 1) << "struck from the right it faces right";
    EXPECT_EQ(w(0)->weapon, 0);
    EXPECT_EQ(Player_sounds_heard(), std::vector<int16_t>{87});
    // The jump throws it away from the hit, 2 px a frame (less the first
    // frame's 1/32).
    frame();
    EXPECT_EQ(t->posLink->vx > 0, side == 0);
  }
}

TEST_F(DeathTest, APitFallFacesByTheRaw16Point16X) {
  // The 0 case is raised to 159 raw units, still below one pixel, and must give direction 0; 1
  // pixel is 65536 units and gives 255. Whole pixels alone would not show that the test is on the
  // raw value.
  for (int16_t x : {0, 1, 100}) {
    TASK* t = dying(false, Player_pit_fall, x);
    t->posLink->absX = x == 0 ? 159 : t->posLink->absX;  // 159/65536 of a pixel
    // Called directly, with no frame in between, so that it reads the absX just written.
    Player_pit_fall(t);
    EXPECT_EQ(t->hitDirection, x == 0 ? 0 : 255) << x;
    EXPECT_EQ(t->hitStrength, kPitFallDamage);
    EXPECT_EQ(t->hitPoints, 0);
  }
}

TEST_F(DeathTest, TheCorpseBlinksThirtyFramesThenTheTaskEnds) {
  TASK* t = dying(true, nullptr);
  gDamage = 2;  // the bleed: it stays where it fell
  t->step = killedBy;
  frame();
  int frames = 0;
  // Waits for the flag that marks the corpse; the limit of 100 turns a missing flag into a failure
  // and not a hang.
  while (!(t->drawFlags2 & 0x08) && frames < 100) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, kDeathFrames);
  int corpse = 0;
  while (Task_alive(t) && corpse < 100) {
    frame();
    // The frame that ends the task is not counted, so 30 is the number of frames in which the
    // corpse ran and lived on.
    if (Task_alive(t)) {
      EXPECT_STREQ(Player_step_ran(0), "Player_death_bleed_corpse");
      if (corpse == 0) {
        EXPECT_NE(Player_trace_lines().find(" P 1 Player_death_bleed_corpse "), std::string::npos);
      }
      ++corpse;
    }
  }
  EXPECT_EQ(corpse, 30);
}

TEST_F(DeathTest, ADyingPlayerThatLeavesTheViewEndsThirtyFramesLater) {
  TASK* t = dying(true, killedBy6, 300);
  frame();
  frame();
  ASSERT_STREQ(Player_step_ran(0), "Player_death_thrown");
  // The player stands near x 300, so moving the view's right edge from 320 to 280 leaves it
  // outside without its having to travel.
  Camera_x = px(-40);  // the view now ends at x 280
  frame();
  EXPECT_STREQ(Player_step_ran(0), "Player_death_thrown");  // it left in this frame
  int off = 0;
  // The step changes one frame after the player leaves, so the count starts with the next frame.
  for (frame(); Task_alive(t) && off < 100; frame()) {
    EXPECT_STREQ(Player_step_ran(0), "Player_death_thrown_offscreen");
    ++off;
  }
  EXPECT_EQ(off, 30);
  Camera_x = 0;
}

TEST_F(DeathTest, EveryFormReturnsToFormZeroAtTheDeath) {
  for (uint8_t condition : {uint8_t{3}, uint8_t{5}, uint8_t{7}}) {
    TASK* t = dying(true, killedBy6);
    // Written after dying(), whose reset would undo it; the form is derived so that it agrees with
    // the condition.
    w(0)->condition = w(0)->next_condition = condition;
    w(0)->form = Condition_form(condition);
    frame();
    EXPECT_EQ(w(0)->form, 0) << "condition " << int(condition);
    EXPECT_EQ(w(0)->next_condition, 0) << "condition " << int(condition);
    EXPECT_STREQ(Player_step_ran(0), "Player_death");
    frame();
    EXPECT_STREQ(Player_step_ran(0), "Player_death_thrown");
    (void)t;
  }
}

TEST_F(DeathTest, AKilledSkyPlayerDiesThroughTheUpdateInFormZero) {
  // Here the step is the normal update and only kKilled is set, so the update itself must notice
  // the kill and lead into the death.
  TASK* t = dying(true, Player_update);
  w(0)->condition = w(0)->next_condition = 7;
  w(0)->form = 3;
  t->hitStrength = 6;
  t->drawFlags2 |= kKilled;
  frame();
  EXPECT_EQ(w(0)->form, 0);
  frame();
  EXPECT_STREQ(Player_step_ran(0), "Player_death_thrown");
}

TEST_F(DeathTest, TheDeepWaterOfAPiranhaStretchEndsOffScreenOrSinksDeeper) {
  Scroll_state.scrollFlags = 0x10;
  gWater = true;
  // The surface stays the depth above the body.
  gCoreHooks.Water_surface_below = [](TASK* t, int32_t* x, int32_t* y) -> uint8_t {
    *x = 0;
    *y = static_cast<int32_t>(static_cast<uint32_t>(t->posLink->absY) + static_cast<uint32_t>(px(gDepth)));
    return 255;
  };
  bool offScreen = false, deeper = false;
  // Tries seeds until both outcomes have been seen, and the last check fails if 39 seeds do not
  // show both. Depth 39 must go on floating; at 40 a draw whose low two bits are 0 ends off
  // screen, and the other three values sink deeper.
  for (uint16_t seed = 1; seed < 40 && !(offScreen && deeper); ++seed)
    for (int depth : {39, 40}) {
      gDepth = depth;
      Rand_init(seed);
      TASK* t = dying(false, Player_pit_fall);
      frame();  // the death
      // Peeked after the death's frame, so this is the next number to be drawn. It matches the
      // decision only while nothing draws during the 15 floating frames.
      const uint16_t draw = world_test::peekRand(1)[0];
      for (int f = 0; f < 15; ++f) frame();  // floating
      ASSERT_STREQ(Player_step_ran(0), "Player_death_water");
      EXPECT_EQ(t->animeLink->number, 97u);
      frame();  // the first frame of sinking decides
      frame();
      if (depth == 39) {
        EXPECT_STREQ(Player_step_ran(0), "Player_death_water");
      } else if ((draw & 3) == 0) {
        EXPECT_STREQ(Player_step_ran(0), "Player_death_water_offscreen");
        offScreen = true;
      } else {
        for (int f = 0; f < 20; ++f) frame();
        EXPECT_EQ(t->animeLink->number, 98u);  // after 20 frames of waiting
        deeper = true;
      }
      // Takes the task out of its death before the next round reuses the player.
      Task_restart(t, player_test::stand);
    }
  EXPECT_TRUE(offScreen && deeper);
}

}  // namespace
