// The enemy layer: states stored for the next frame or entered at once and
// their trace lines, the animation exchange, the screen helpers under a moved
// camera, the end of a task that has left the view, the item drop, named
// effects, flight rows, probes that leave no trace, palette cycling and
// blinking, the spawn-word check, the solid shapes' mirror, and the registry
// of every id the vehicle, alien and later families serve.
#include <cstring>
#include <sstream>

#include "game/core/anim_call.h"
#include "game/core/anime.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/data/anim_calls.h"
#include "game/enemy/enemy_anim.h"
#include "game/enemy/geo_mirror.h"
#include "game/enemy_vehicle/bird.h"
#include "game/enemy_vehicle/tk250.h"
#include "game/enemy_vehicle/tk255.h"
#include "game/enemy_vehicle/tk271.h"
#include "game/enemy_vehicle/tk328.h"
#include "game/enemy_vehicle/tk33.h"
#include "game/enemy_vehicle/tk51.h"
#include "game/enemy_vehicle/tk61.h"
#include "game/enemy_vehicle/tk75.h"
#include "game/later_enemy/ouen_baz.h"
#include "game/later_enemy/ouen_hei.h"
#include "game/later_enemy/ouen_shi.h"
#include "game/later_enemy/saikutu.h"
#include "game/later_enemy/tk21.h"
#include "game/later_enemy/tk213.h"
#include "game/later_enemy/tk251.h"
#include "game/later_enemy/tk252.h"
#include "game/world/debug_spawn.h"
#include "game/world/effects.h"
#include "game/world/item.h"
#include "game/world/obj_move.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy;

// Run counts of stateA, stateB and stateC, in that order. They are globals because a state is a
// plain function with nowhere else to report; SetUp zeroes them so that one test's counts do not
// carry into the next.
int gRuns[3];
void stateA(TASK*) { ++gRuns[0]; }
void stateB(TASK*) { ++gRuns[1]; }
// Besides counting, it swaps the task's step for the idle one. That gives the test a step to
// recognise after Enemy_enter, and keeps later frames from counting a second run.
void stateC(TASK* t) {
  ++gRuns[2];
  t->step = soldier_test::noStep;
}
// Stores two states in one run, so the second must replace the first. The stores also replace this
// function as the task's step, which is why it does not run again on the next frame.
void twoStores(TASK* t) {
  Enemy_next(t, stateA);
  Enemy_next(t, stateB);
}

// A family whose formatter appends " fam " and the task's work byte 0. The number comes from the
// task itself, so a trace line shows whose bytes were read: byte 9 ends the line with " fam 9".
const EnemyFamily kTestFamily{true, [](TASK* t, std::string& out) { out += " fam " + std::to_string(t->work[0]); }};

class LayerTest : public EnemyTest {
 protected:
  // The base SetUp comes first, as it builds the world and starts the recorder.
  void SetUp() override {
    EnemyTest::SetUp();
    for (int& r : gRuns) r = 0;
  }
  // Picks a task's trace line by its object id, so tasks told apart this way need different ids.
  // The first match is returned, and "" when there is none.
  static std::string lineOf(const TASK* t) {
    std::istringstream in(soldier::Soldier_trace_lines());
    char id[16];
    // The id is printed in hex with a space on either side, so a search for 0x5 does not stop at
    // 0x51. The cast to 16 bits keeps a negative id to four digits; without it the sign would
    // spread to eight and be cut short by the buffer.
    std::snprintf(id, sizeof id, " E %X ", static_cast<unsigned>(static_cast<uint16_t>(t->objectId)));
    for (std::string l; std::getline(in, l);)
      if (l.find(id) != std::string::npos) return l;
    return "";
  }
};

// The first frame runs twoStores, which leaves stateB stored but not run; the second frame runs
// stateB. The name of the state is already reported after the first frame, when it is stored, not
// when it first runs.
TEST_F(LayerTest, TheLastStoredStateRunsNextFrameAndAnEnteredOneRunsAtOnce) {
  TASK* t = Task_make(&Object_Parent, twoStores, 0, "enemy");
  t->objectId = 0x51;
  step();
  EXPECT_EQ(gRuns[0] + gRuns[1], 0) << "a stored state waits for the next frame";
  EXPECT_EQ(state(t), "stateB");
  step();
  EXPECT_EQ(gRuns[0], 0);
  EXPECT_EQ(gRuns[1], 1);

  // No step() comes between this call and the checks, so the count of 1 can only come from stateC
  // running inside Enemy_enter.
  Enemy_enter(t, stateC);
  EXPECT_EQ(gRuns[2], 1) << "entered at once";
  EXPECT_EQ(state(t), "stateC");
  EXPECT_EQ(t->step, soldier_test::noStep) << "the entry stored its own per-frame step";
}

// Two tasks store a state the same way, but one has a family set. The family goes on before
// Enemy_next, because the trace line is written out when the state is stored.
TEST_F(LayerTest, TraceLinesCarryHitPointsAndTheFamilysFieldsOnlyForItsTasks) {
  TASK* own = Task_make(&Object_Parent, soldier_test::noStep, 0, "own");
  own->objectId = 0x51;
  own->hitPoints = 137;
  own->work[0] = 9;
  Enemy_family_set(own, &kTestFamily);
  Enemy_next(own, stateA);
  TASK* plain = Task_make(&Object_Parent, soldier_test::noStep, 0, "plain");
  plain->objectId = 0x52;
  plain->hitPoints = 50;
  Enemy_next(plain, stateB);
  const std::string a = lineOf(own), b = lineOf(plain);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a.find(" stateA "), std::string::npos) << a;
  // The suffix " hp 137 fam 9" is 13 characters with its leading space, so this checks that the
  // line ends there, with the hit points before the family's own text.
  EXPECT_EQ(a.compare(a.size() - 13, 13, " hp 137 fam 9"), 0) << a;
  EXPECT_EQ(b.find(" hp "), std::string::npos) << "no family: the soldiers' fields alone: " << b;
  // A record reused by another task does not inherit the family.
  Task_kill(own);
  TASK* again = Task_make(&Object_Parent, soldier_test::noStep, 0, "again");
  EXPECT_EQ(Enemy_family_of(again), nullptr);
}

TEST_F(LayerTest, TheAnimationExchangeBindsWorkBytesAndItsZeroDropsTheDamageBox) {
  // Bank 84's animation 5 reads variable 3, writes variable 1 and clears the
  // damage variable 4 when variable 3 is 7.
  std::map<int, std::vector<std::string>> banks = enemyBanks();
  // A second install over the one SetUp made, with the helicopters' banks and two added scripts.
  // Animation 5 sets variable 1 to 42, then switches on variable 3: the value 7 leads to animation
  // 6, another value holds.
  kz6test::ProgDataFixture f;
  f.levels = demoSection("Level_Table");
  f.scripts = banks;
  f.scripts[84][5] = "set8 1 42 switch 3 1 7 6 hold";
  f.scripts[84][6] = "set8 4 0 hold";
  ASSERT_EQ(f.install(), "");
  // The bank row still has the table pointer taken at SetUp's install, so it is fetched again;
  // otherwise the task would not be sure to play the scripts just added.
  Obj_Bank_Table[84].animTable = Obj_anime_table(84);
  // Two pairs of animation variable and work byte, then the number of pairs, then the damage
  // variable: variable 3 goes with byte 10, variable 1 with byte 11, and a zero in variable 4
  // drops the box.
  const AnimBinding binding{{{3, 10}, {1, 11}}, 2, 4};
  // Static, because the tasks keep a pointer to it and stay in the pool after the loop's scope is
  // left.
  static const HIT_DEF kBox{2, 2, nullptr, 0, 0, {0, 0, 8, 8}, nullptr};
  for (const uint8_t v : {uint8_t{3}, uint8_t{7}}) {
    SCOPED_TRACE(v);
    TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "anim");
    Obj_set(t, 84);
    Anime_set(t, 5, 256);
    t->hitDef = &kBox;
    t->work[10] = v;
    // The first pass leaves 42 in variable 1. Writing 99 over it means that the 42 found in byte
    // 11 on the second pass was set by this run of the script.
    Game_Work.animeVars[1] = 99;
    Enemy_anime_exec(t, binding);
    EXPECT_EQ(t->work[11], 42) << "variable 1 read back into its byte";
    EXPECT_EQ(t->work[10], v);
    // The zero in variable 4 is written by animation 6, where the switch leads, so the case of 7
    // gets a second run before its box is looked at.
    if (v == 7) Enemy_anime_exec(t, binding);
    // One check for both passes: the box must be gone for 7 and still be there for 3.
    EXPECT_EQ(t->hitDef == nullptr, v == 7);
  }
  // Drawn at a priority of its own, the task keeps its own.
  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "grouped");
  Obj_set(t, 84);
  Anime_set(t, 2, 256);
  t->drawPriority = 0x1234;
  // The draw is given 0x0100 while the task holds 0x1234, so a priority that was lent for the draw
  // and not put back would show in the next check.
  Enemy_draw_grouped(t, 0x0100, binding);
  EXPECT_EQ(t->drawPriority, 0x1234);
}

TEST_F(LayerTest, ScreenPositionsAreWholePixelsLessTheCameraAndTheViewKeepsItsEdges) {
  struct Case {
    int32_t x, y;
    int16_t cx, cy;
    int16_t sx, sy;
  };
  // Positions carry 16 bits of fraction, and the fraction must round down. In the first row 1100
  // and 0xFFFF of fraction is still 1100, less 1000 gives 100. In the second, y is just above -3
  // and stays -3, so -3 + 20 = 17; rounding toward zero would give 18.
  const Case cases[] = {
      {px(1100) + 0xFFFF, px(50), 1000, 0, 100, 50},
      {px(900), px(-3) + 1, 1000, -20, -100, 17},
      {px(40), px(240), 0, 0, 40, 240},
  };
  for (const Case& c : cases) {
    camera(c.cx, c.cy);
    TASK* t = mover(c.x, c.y);
    EXPECT_EQ(Screen_x(t), c.sx);
    EXPECT_EQ(Screen_y(t), c.sy);
  }
  // Screen y grows upward here: the bottom edge is 0 and the top 240, in a view 320 wide.
  EXPECT_EQ(View_left(), 0);
  EXPECT_EQ(View_right(), 320);
  EXPECT_EQ(View_bottom(), 0);
  EXPECT_EQ(View_top(), 240);
  EXPECT_EQ(View_centre_x(), 160);
}

// Moves first and tests afterwards, so the check sees this frame's position. The box is a 16 px
// square centred on the task, which is why a task must be a further 8 px out before it is wholly
// off the view.
void leavingStep(TASK* t) {
  Pos_move(t);
  static const int16_t kBox[4] = {-8, -8, 16, 16};
  Enemy_off_screen_end(t, kBox);
}

TEST_F(LayerTest, AnOffScreenTaskEndsInItsDirectionUntilSeenAndAtAnyEdgeOnceSeen) {
  // Coming in from the left while moving right: out to the left behind it,
  // yet it lives; once inside, leaving upward ends it.
  camera(1000, 0);
  // Map x 960 under a camera at 1000 is screen x -40. At 4 px a frame, five frames bring it to
  // -20, where the box's right edge is at -12 and still outside; twelve more bring it to 28, well
  // inside.
  TASK* t = mover(px(960), px(120));
  t->step = leavingStep;
  t->posLink->vx = px(4);
  // A reference is kept rather than the pointer alone, because the record may go to another task
  // once this one ends; alive() asks through the reference.
  const TaskRef r = Task_ref(t);
  run(5);
  EXPECT_TRUE(alive(r)) << "moving away from the side it is out on";
  EXPECT_FALSE(Enemy_mark(t, kMarkSeen));
  run(12);
  ASSERT_TRUE(alive(r));
  EXPECT_TRUE(Enemy_mark(t, kMarkSeen));
  // The sideways speed is cleared so that the task leaves by the top alone. From y 120 at 20 px a
  // frame it is at 260 after seven frames, its lower edge at 252 and past the top edge of 240.
  t->posLink->vx = 0;
  t->posLink->vy = px(20);
  run(8);
  EXPECT_FALSE(alive(r)) << "beyond the top once seen";

  // Never seen, it ends when it moves out on the side it is out on.
  TASK* u = mover(px(960), px(120));
  u->step = leavingStep;
  u->posLink->vx = px(-4);
  const TaskRef ru = Task_ref(u);
  run(2);
  EXPECT_FALSE(alive(ru));
}

// The first of the seven words is the kind: 22 gives an item and 0 gives none. A refused drop
// answers &DummyTask rather than null, so callers compare with that.
TEST_F(LayerTest, AnItemDropsOnceWithItsWordsAndKindZeroDropsNothing) {
  TASK* t = mover(px(100), px(60));
  const uint16_t words[7] = {22, 5, 0, 0, 3, 0, 7};
  TASK* item = Enemy_drop_item(t, words, 0, 8);
  ASSERT_NE(item, &DummyTask);
  EXPECT_EQ(item->step, Item_Task);
  EXPECT_EQ(item->parent, &Object_Parent);
  // The last two arguments shift the item from the task: 60 + 8 = 68.
  EXPECT_EQ(Int16of(item->posLink->absY), 68);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(reinterpret_cast<uint16_t*>(item->work)[i], words[i]) << i;
  EXPECT_EQ(Enemy_drop_item(t, words, 0, 8), &DummyTask) << "once per task";
  const std::vector<EnemyEvent> items = events(EnemyEvent::kItem);
  // Two calls have been made by now but one event is recorded, so a refused drop leaves no event
  // behind.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].words[6], 7);
  const uint16_t none[7] = {0, 5, 0, 0, 3, 0, 0};
  // A new task is made for this and the next refusal, since the first one has already dropped its
  // item and would be refused for that reason whatever the words or the pool.
  EXPECT_EQ(Enemy_drop_item(mover(0, 0), none, 0, 0), &DummyTask);
  // The pool short of its reserve of 64: no item.
  poolPressure(40);
  EXPECT_EQ(Enemy_drop_item(mover(0, 0), words, 0, 0), &DummyTask);
}

// fatalOf gives back the message of a fatal error, or "" when the call returned normally. The last
// check also wants the missing name in the message, so that a misspelt effect can be found from
// the log.
TEST_F(LayerTest, NamedEffectsResolveAndAMissingNameIsFatal) {
  EXPECT_EQ(Enemy_effect("EFECT_BOMB5X7"), Effect_by_name("EFECT_BOMB5X7")->function);
  EXPECT_NE(kz6test::fatalOf([] { Enemy_effect("HIBANA_TASK"); }), "") << "made by its own name, not listed";
  EXPECT_NE(kz6test::fatalOf([] { Enemy_effect("EFECT_NOT_THERE"); }).find("EFECT_NOT_THERE"), std::string::npos);
}

TEST_F(LayerTest, FlightRowsRiseToTheirHeightAndLandAtTheirDistance) {
  struct Case {
    FlightRow row;
    Flight flight;
  };
  // A row is frames, height and distance. For {32, 48, 64} the speeds are vx = 2 * 64 / 32 = 4, vy
  // = 4 * 48 / 32 = 6 and gravity = -2 * 6 / 32 = -0.375, or -0x6000 in 16-bit fractions. The top
  // comes after half the frames, 16, when x has gone 4 * 16 = 64. In the second row the gravity of
  // -0.2 is cut to -0x3333.
  const Case cases[] = {
      {{32, 48, 64}, {0x40000, 0x60000, -0x6000}},
      {{20, 10, -30}, {-0x30000, 0x20000, -0x3333}},
      {{0, 8, 8}, {0x100000, 0x200000, -0x400000}},  // no frames counts as one
  };
  for (const Case& c : cases) {
    const Flight f = Enemy_flight(c.row);
    EXPECT_EQ(f.vx, c.flight.vx);
    EXPECT_EQ(f.vy, c.flight.vy);
    EXPECT_EQ(f.gravity, c.flight.gravity);
  }
  // Flown frame by frame, the apex lies within one frame's rise above the
  // height.
  const Flight f = Enemy_flight({32, 48, 64});
  int32_t y = 0, vy = f.vy, top = 0;
  // The position is moved before the speed is lowered, so each frame uses the speed it began with
  // and the flight overshoots a little: after 16 frames y is 6 * 16 - 0.375 * 120 = 51, between
  // the bounds of 48 and 54.
  for (int i = 0; i < 32; ++i) {
    y += vy;
    vy += f.gravity;
    top = std::max(top, y);
  }
  EXPECT_GE(top, px(48));
  EXPECT_LE(top, px(48) + f.vy);
}

TEST_F(LayerTest, AProbeScopePutsBackWhatMovesOverAPitAndIntoAWallWrote) {
  // A floor with a pit at cells 10-13 and a wall at cells 20-21.
  world_test::setLayerCells(0, 0, 0, 40, 6, [](int c, int r) -> uint16_t {
    if (r == 0) return c >= 10 && c <= 13 ? 0 : 5;
    return c >= 20 && c <= 21 ? 5 : 0;
  });
  struct Case {
    int16_t x;
    int32_t vx, vy;
  };
  // Cells are 8 px wide, so the pit spans x 80 to 111 and the wall starts at 160. The first task
  // walks off the edge at 80, the second runs into the wall, and the third starts over the pit and
  // falls.
  const Case cases[] = {{76, px(12), 0}, {150, px(12), 0}, {100, 0, px(-40)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TASK* t = mover(px(c.x), px(8));
    // Comes before the copies below, so that they hold a task the map check has already visited
    // and what the scope must restore is that state.
    Obj_map_check(t);
    // Distinct nonzero values, so that a field which was cleared instead of restored would fail
    // its check.
    t->basePriority = 0x8800;
    t->drawPriority = 0x1111;
    t->hitStrength = 3;
    // Copying the task copies its posLink pointer but not the position behind it, hence the second
    // copy.
    const TASK before = *t;
    const TASK_POS pos = *t->posLink;
    {
      // The scope lives in a block of its own because the fields are put back when it is
      // destroyed; the comparisons have to stand after the closing brace. The test speeds are set
      // inside it, so they must be undone as well.
      Probe_scope scope(t);
      t->posLink->vx = c.vx;
      t->posLink->vy = c.vy;
      for (int i = 0; i < 4; ++i) Obj_move_gravity(t);
      // Guards the checks that follow: had the task not moved, they would pass with nothing
      // restored.
      EXPECT_TRUE(t->posLink->absX != pos.absX || t->posLink->absY != pos.absY) << "the move did move";
    }
    // Compares the whole position record, so the speeds and the fractions of a pixel must come
    // back too.
    EXPECT_EQ(std::memcmp(t->posLink, &pos, sizeof pos), 0);
    EXPECT_EQ(t->drawFlags, before.drawFlags);
    EXPECT_EQ(t->drawFlags2, before.drawFlags2);
    EXPECT_EQ(t->groundAttr, before.groundAttr);
    EXPECT_EQ(t->groundAngle, before.groundAngle);
    EXPECT_EQ(t->basePriority, before.basePriority);
    EXPECT_EQ(t->drawPriority, before.drawPriority);
    EXPECT_EQ(t->hitStrength, before.hitStrength);
  }
}

// Three palettes are held, and the cycle moves on when the frame number is a multiple of 4. Frames
// 1 to 3 still show 102, the last one set; frame 4 goes to 100, frame 8 to 101, and frame 12 is
// back at 102.
TEST_F(LayerTest, PalettesCycleThroughTheHeldSlotsAndBlinkingShowsEvenFrames) {
  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "pal");
  Pal_set(t, 100, 1);
  Pal_set(t, 101, 1);
  Pal_set(t, 102, 1);
  ASSERT_EQ(t->slotsHeld, 3);
  std::vector<uint16_t> seen;
  for (int f = 1; f <= 12; ++f) {
    // The frame number is set by hand and no frame is run, so nothing but Enemy_pal_cycle changes
    // the palette.
    Frame_counter = static_cast<uint16_t>(f);
    Enemy_pal_cycle(t, 4);
    seen.push_back(Pal_node(t->palSlot).palette);
  }
  EXPECT_EQ(seen, (std::vector<uint16_t>{102, 102, 102, 100, 100, 100, 100, 101, 101, 101, 101, 102}));
  // The frame number is still 12 from the loop, an even one; there a blink turned on sets bit 0x08
  // and a blink turned off clears it.
  Enemy_blink(t, true);
  EXPECT_EQ(t->drawFlags2 & 0x08, 0x08);
  Enemy_blink(t, false);
  EXPECT_EQ(t->drawFlags2 & 0x08, 0);
}

// The arguments after the task are the word's index, its value, the lowest and highest allowed,
// the fallback, and the caller's flag that a report was made. The flag belongs to the caller, so
// "once" means once for each flag.
TEST_F(LayerTest, ASpawnWordOutOfRangeKeepsItsFallbackAndIsLoggedOnce) {
  TASK* t = mover(0, 0);
  t->objectId = 0x52;
  bool noted = false;
  EXPECT_EQ(Enemy_word_in_range(t, 1, 2, 0, 2, 2, &noted), 2);
  // The value 2 is both in range and the fallback, so the result alone cannot tell the two apart;
  // the untouched flag shows that the word was accepted.
  EXPECT_FALSE(noted);
  EXPECT_EQ(Enemy_word_in_range(t, 1, 7, 0, 2, 2, &noted), 2);
  EXPECT_EQ(Enemy_word_in_range(t, 1, -1, 0, 2, 2, &noted), 2);
  int lines = 0;
  // Matched from the start of the line and with the value 7 in it, so this counts the report made
  // by the first bad word.
  for (const std::string& l : kz6test::logLines()) lines += l.find("enemy 0x52: word 1 = 7 out of range") == 0;
  EXPECT_EQ(lines, 1);
}

// The missile jeep's wreck as its design prints both forms.
TEST(GeoMirror, TheWreckMirrorsToItsPrintedPlusXRows) {
  // Six cells to a row, three rows. Mirroring reverses each row and swaps paired cells, here 60
  // with 61, while 88, 92 and 93 stay as they are: 60 92 92 61 88 88 becomes 88 88 60 92 92 61.
  constexpr std::array<uint8_t, 18> kMinus = {60, 92, 92, 61, 88, 88, 93, 88, 88, 88, 61, 88, 93, 88, 88, 88, 88, 61};
  constexpr std::array<uint8_t, 18> kPlus = {88, 88, 60, 92, 92, 61, 88, 60, 88, 88, 88, 93, 60, 88, 88, 88, 88, 93};
  // Checked while compiling, so a wrong mirror stops the build. Mirroring twice must give the
  // first form again, which holds when the swaps go both ways.
  static_assert(Geo_mirror<6, 3>(kMinus) == kPlus);
  static_assert(Geo_mirror<6, 3>(Geo_mirror<6, 3>(kMinus)) == kMinus);
  // A single row with another pair, 32 and 33: reversed it reads 5 88 33 32, and the swap turns
  // the end into 32 33.
  constexpr std::array<uint8_t, 4> kHalf = {32, 33, 88, 5};
  static_assert(Geo_mirror<4, 1>(kHalf) == std::array<uint8_t, 4>{5, 88, 32, 33});
  // constinit demands that both forms be worked out at compile time, and static gives the object
  // the fixed address that its shapes need, as they point into its own cell arrays.
  static constinit Geo_shape<6, 3> wreck(kMinus, -3, 0, -3, 0x8000);
  EXPECT_EQ(wreck.facing(false)->cells, wreck.minusCells.data());
  EXPECT_EQ(wreck.facing(true)->cells, wreck.plusCells.data());
  EXPECT_EQ(wreck.plus.highBits, 0x8000);
  EXPECT_EQ(wreck.plus.width, 6);
  EXPECT_TRUE(std::equal(kPlus.begin(), kPlus.end(), wreck.plus.cells));
}

// Every id the vehicle, alien and later families serve: the built ones spawn
// their main task, the rest the stand-in that logs it once.
TEST_F(LayerTest, EachIdOfTheFamiliesSpawnsItsTaskOrLogsThatItIsNotBuilt) {
  // First and last id of each range, both included. The order does not matter, since each id is
  // looked up on its own.
  const std::vector<std::pair<int, int>> ranges = {
      {0x1a, 0x27}, {0x28, 0x29}, {0x33, 0x34}, {0x35, 0x3a}, {0x3b, 0x42}, {0x43, 0x44}, {0x45, 0x45}, {0x55, 0x57},
      {0x46, 0x46}, {0x47, 0x4a}, {0x51, 0x54}, {0x58, 0x5a}, {0x5b, 0x5b}, {0x85, 0x85}, {0x5c, 0x5c}, {0x5d, 0x5d},
      {0x8b, 0x8b}, {0x5e, 0x5f}, {0x60, 0x60}, {0x86, 0x87}, {0x61, 0x62}, {0x68, 0x69}, {0x6b, 0x6c}, {0x71, 0x71},
      {0x83, 0x83}, {0x75, 0x78}, {0x79, 0x79}, {0xaf, 0xaf}, {0x7a, 0x7b}, {0x7c, 0x7c}, {0x7d, 0x7d}, {0x7e, 0x7e},
      {0x7f, 0x7f}, {0x80, 0x80}, {0x81, 0x81}, {0xab, 0xae}, {0x82, 0x82}, {0x84, 0x84}, {0x90, 0x90}, {0x91, 0x92},
      {0x93, 0x93}, {0xa6, 0xa9}, {0xaa, 0xaa}, {0xb0, 0xb2}, {0xb8, 0xbb},
  };
  std::map<int, TaskFn> built = {{0x51, enemy_vehicle::Tk254a_Task},
                                 {0x52, enemy_vehicle::Tk254b_Task},
                                 {0x53, enemy_vehicle::Tk254c_Task},
                                 {0x54, enemy_vehicle::Tk254d_Task}};
  // The bazooka soldiers and the paratroopers.
  const TaskFn bazooka[] = {enemy_vehicle::Tk61a_Task,   enemy_vehicle::Tk61_Task_1b, enemy_vehicle::Tk61_Task_1c,
                            enemy_vehicle::Tk61_Task_1d, enemy_vehicle::Tk61_Task_1e, enemy_vehicle::Tk61_Task_1f,
                            enemy_vehicle::Tk61_Task_20, enemy_vehicle::Tk61_Task_21, enemy_vehicle::Tk61_Task_22,
                            enemy_vehicle::Tk61_Task_23, enemy_vehicle::Tk61_Task_24, enemy_vehicle::Tk61_Task_25,
                            enemy_vehicle::Tk61ff_Task,  enemy_vehicle::Tk61_Task_27, enemy_vehicle::Tk62a_Task,
                            enemy_vehicle::Tk62_Task_29};
  // The array is in id order from 0x1a, sixteen entries up to 0x29, so a task's place in it
  // decides its id; adding or removing one shifts those after it.
  for (int id = 0x1a; id <= 0x29; ++id) built[id] = bazooka[id - 0x1a];
  built[0x84] = later_enemy::Ouen_Hei_Task;
  // The miners, the armed vehicle and the gunner.
  const std::map<int, TaskFn> later = {{0x58, later_enemy::Tk21a_Task},    {0x59, later_enemy::Tk21b_Task},
                                       {0x5a, later_enemy::Tk21c_Task},    {0x61, later_enemy::Tk213_Task},
                                       {0x62, later_enemy::Tk213z_Task},   {0x68, later_enemy::Saikutu_A_Task},
                                       {0x69, later_enemy::Saikutu_B_Task}};
  // insert leaves an id that is already in the map alone, unlike the assignments in the loops
  // below, which replace it.
  built.insert(later.begin(), later.end());
  for (const auto& [id, task] : std::map<int, TaskFn>{{0x3b, enemy_vehicle::Tk51_Task},
                                                      {0x3c, enemy_vehicle::Tk51p_Task},
                                                      {0x3d, enemy_vehicle::Tk51_Task},
                                                      {0x3e, enemy_vehicle::Tk51_Task},
                                                      {0x3f, enemy_vehicle::Tk51b_Task},
                                                      {0x40, enemy_vehicle::Tk51b_Task},
                                                      {0x41, enemy_vehicle::Tk51b_Task},
                                                      {0x42, enemy_vehicle::Tk51b_Task},
                                                      {0x46, enemy_vehicle::Tk250_Task},
                                                      {0x47, later_enemy::Tk252_00_Task},
                                                      {0x48, later_enemy::Tk252_45_Task},
                                                      {0x49, later_enemy::Tk252_00n45_Task},
                                                      {0x4a, later_enemy::Tk252_Search_Task},
                                                      {0xa6, later_enemy::Tk251m_Task},
                                                      {0xa7, later_enemy::Tk251m_Stand_Task},
                                                      {0xa8, later_enemy::Tk251m_React_Task},
                                                      {0xa9, later_enemy::Tk251m_Patrol_Task}})
    built[id] = task;
  // The ids 0x51 to 0x54 come again with the tasks they already have, so assigning them once more
  // changes nothing.
  for (const auto& [id, task] : std::map<int, TaskFn>{{0x45, enemy_vehicle::Tk75_Task},
                                                      {0x55, enemy_vehicle::Tk75b_Task},
                                                      {0x56, enemy_vehicle::Tk75c_Task},
                                                      {0x57, enemy_vehicle::Tk75d_Task},
                                                      {0x51, enemy_vehicle::Tk254a_Task},
                                                      {0xb8, enemy_vehicle::Bird_A_Task},
                                                      {0xb9, enemy_vehicle::Bird_B_Task},
                                                      {0xba, enemy_vehicle::Bird_C_Task},
                                                      {0xbb, enemy_vehicle::Bird_D_Task},
                                                      {0x52, enemy_vehicle::Tk254b_Task},
                                                      {0x53, enemy_vehicle::Tk254c_Task},
                                                      {0x54, enemy_vehicle::Tk254d_Task},
                                                      {0x33, enemy_vehicle::Tk271_Task},
                                                      {0x34, enemy_vehicle::Tk33_Task},
                                                      {0x35, enemy_vehicle::Tk255_Park_Task},
                                                      {0x36, enemy_vehicle::Tk255_Pass_Task},
                                                      {0x37, enemy_vehicle::Tk255_Gunner_Pass_Task},
                                                      {0x38, enemy_vehicle::Tk255_Jump_Task},
                                                      {0x39, enemy_vehicle::Tk255_Task},
                                                      {0x3a, enemy_vehicle::Tk255_Rider_Platform_Task},
                                                      {0x6b, enemy_vehicle::tk328_task},
                                                      {0x6c, enemy_vehicle::tk330_task},
                                                      {0x71, enemy_vehicle::tk329_a_task},
                                                      {0x83, enemy_vehicle::tk329_b_task}})
    built[id] = task;
  std::vector<int> standIns;
  for (const auto& [first, last] : ranges)
    for (int id = first; id <= last; ++id) {
      const auto b = built.find(id);
      if (b != built.end()) {
        EXPECT_EQ(Enemy_task_of(static_cast<uint16_t>(id)), b->second) << id;
        continue;
      }
      standIns.push_back(id);
      // Spawned twice, so that a single log line below proves the repeat was held back.
      spawnId(static_cast<uint16_t>(id), 100, 100, {});
      spawnId(static_cast<uint16_t>(id), 100, 100, {});
    }
  step();
  for (int id : standIns) {
    char text[48];
    std::snprintf(text, sizeof text, "Enemy_Task_Table 0x%x not built", id);
    int n = 0;
    // The text runs on past the id to " not built", so a shorter id cannot match the line of a
    // longer one that begins with the same digits.
    for (const std::string& l : kz6test::logLines()) n += l.find(text) == 0;
    EXPECT_EQ(n, 1) << text;
  }
  // The debug rows of the built ones, with their default words.
  struct Row {
    int row;
    TaskFn task;
    std::vector<int16_t> words;
  };
  // Row number in the debug list, the task it must start and its default words in order. When a
  // default word changes in the list, its row here has to change with it.
  const Row rows[] = {{45, enemy_vehicle::Tk75_Task, {0, 1, 128, 0, 0, 15, 0, 0, 0, 0}},
                      {47, enemy_vehicle::Tk254a_Task, {128, 0, 0, 0, 1, 128}},
                      {48, enemy_vehicle::Tk254b_Task, {128, 0, 0, 10, 1, 144}},
                      {49, enemy_vehicle::Tk254c_Task, {128, 1, 5, 0}},
                      {50, enemy_vehicle::Tk254d_Task, {128, 20, 24, 20, 3, 60, 20}},
                      {42, enemy_vehicle::Tk61a_Task, {1, 1, 1, 1, 1}},
                      {43, enemy_vehicle::Tk61ff_Task, {144, 1, 1, 1, 1}},
                      {44, enemy_vehicle::Tk62a_Task, {144, 1, 1, 1, 1}},
                      {69, later_enemy::Saikutu_A_Task, {0, -1, 3, 150, 100, 0}},
                      {70, later_enemy::Saikutu_A_Task, {0, -1, 3, 150, 100, 0, -1}},
                      {71, later_enemy::Saikutu_B_Task, {0, -1, 3, 100, 1, 0, 4, 200, 200, 0}},
                      {72, later_enemy::Saikutu_B_Task, {0, -1, -1, 40, 1, 0, 1, 200, 200, 0}},
                      {82, later_enemy::OuenShi_Up_Task, {1, 1}},
                      {83, later_enemy::OuenBaz_Up_Task, {1}},
                      {84, later_enemy::Tk213_Task, {0, 160, 0, 2, 1, 1}},
                      {85, later_enemy::Tk213z_Task, {1, 160, 0, 2, 1, 0}},
                      {86, later_enemy::Tk213_Death_Fall_Task, {1, 160, 0, 2, 1, 1}},
                      {88, later_enemy::Tk21a_Task, {0, 1, 2, 0, 4, 0}},
                      {89, later_enemy::Tk21b_Task, {0, 0, 2, 1, 4, 0}},
                      {90, later_enemy::Tk21c_Task, {1, 1, 2, 0, 4, 0}},
                      {96, later_enemy::Ouen_Hei_Task, {1, 5, 10, 100, 5, 0}},
                      {97, later_enemy::Ouen_Korosu_Tama_Task, {0, 256, 10}},

                      {40, enemy_vehicle::Tk51p_Task, {0, 0, 1}},
                      {46, enemy_vehicle::Tk250_Task, {256, 0, 32, 144, 0, 0}},
                      {100, later_enemy::Tk252_00_Task, {1, 100, 150}},
                      {101, later_enemy::Tk252_45_Task, {1, 100, 150}},
                      {102, later_enemy::Tk252_00n45_Task, {1, 100, 150}},
                      {103, later_enemy::Tk252_Search_Task, {0, 100, 400}},
                      {117, later_enemy::Tk251m_Task, {0, 256, 1, 64, 384}},
                      {51, enemy_vehicle::Tk271_Task, {20, 0, 1536, 4, 240, 4, 5, 1, 128, 1, 1}},
                      {52, enemy_vehicle::Tk33_Task, {0, 0, 2, 0, 2}},
                      {61, enemy_vehicle::Tk255_Task, {50, 150, 0, 5}},
                      {62, enemy_vehicle::tk328_task, {30, 50, 0}},
                      {63, enemy_vehicle::tk330_task, {0, 10}},
                      {64, enemy_vehicle::tk329_a_task, {100, 1, 100, 0, 0, 0, 0, 0, 0}},
                      {65, enemy_vehicle::tk329_b_task, {100, 1, 100, 0, 0, 0, 0, 0, 0}},
                      {66, enemy_vehicle::Bird_A_Task, {100, 200}},
                      {67, enemy_vehicle::Bird_B_Task, {0, 30}},
                      {68, enemy_vehicle::Bird_D_Task, {1}}};
  for (const Row& r : rows) {
    EXPECT_EQ(Debug_enemy_task(r.row), r.task);
    std::vector<int16_t> words;
    // The words stop at the end mark, and the comparison below covers their number as well as
    // their values. A -1 is an ordinary word, as at the end of row 70, not the mark.
    for (int16_t w : Debug_Enemy_List[r.row].params) {
      if (w == kDebugParamEnd) break;
      words.push_back(w);
    }
    EXPECT_EQ(words, r.words) << r.row;
  }
  // Row 193 takes one operand byte and the others here none.
  for (uint32_t row : {115u, 116u, 117u, 170u, 187u, 188u, 189u, 190u, 191u, 192u, 193u, 194u, 195u}) {
    EXPECT_TRUE(Anim_call_built(row)) << row;
    EXPECT_EQ(Anim_call_operand_bytes(row), row == 193 ? 1 : 0) << row;
  }
  // The miners', vehicle's and gunner's rows: 154 with its signed byte, the
  // rest bare.
  for (uint32_t call = 151; call <= 182; call = call == 154 ? 171 : call + 1) {
    // The loop steps from 154 straight to 171, so it covers 151 to 154 and 171 to 182; row 170 is
    // looked at in the loop above.
    EXPECT_TRUE(Anim_call_built(call)) << call;
    EXPECT_EQ(Anim_call_operand_bytes(call), call == 154 ? 1 : 0) << call;
  }
  for (uint32_t call : {enemy_vehicle::kGunCall, enemy_vehicle::kCannonItemCall, enemy_vehicle::kCannonShotCall,
                        enemy_vehicle::kCannonPiecesCall, later_enemy::kIgniteCall, 127u, 128u, 141u, 142u, 143u, 144u,
                        145u, 146u, 147u, 148u, 149u, 150u}) {
    EXPECT_TRUE(Anim_call_built(call)) << call;
    EXPECT_EQ(Anim_call_operand_bytes(call), 0) << call;
  }
}

}  // namespace
}  // namespace enemy_test
