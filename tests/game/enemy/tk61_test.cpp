// The bazooka soldiers (ids 0x1a-0x27) as scenario rows under a camera at
// (1000, 0) over the flat floor: the aim by variant, target and facing (aim
// index, firing animation, muzzle, the barrel's goal, the turn-about of a
// barrel past the vertical), the shells (a muzzle in a wall, water then a
// wall, the life), facing at spawn, the distance rows, the six turns that
// lift the volley's gates, the chasing soldier's aim lines, steps and walls,
// the prone leap box, the walk-ins (a blocked walk, the kneeling volley of
// one that fires two, the prone one that flees as a common soldier), the
// hopper's rows, the train rider's maker contract and the deaths.
#include "game/enemy_vehicle/tk61.h"

#include <algorithm>

#include "game/enemy/bazooka.h"
#include "game/soldier/tk01_work.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "game/world/world_links.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;
constexpr int16_t kFloor = 8;

class Tk61Test : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  void TearDown() override {
    soldier::gSoldierWater.Water_blast_0 = nullptr;
    EnemyTest::TearDown();
  }
  static TK61_WORK* w(TASK* t) { return Task_work<TK61_WORK>(t); }
  // A soldier of the id at screen x, standing on the floor, with its words
  // and level column.
  static TASK* soldierAt(uint16_t id, int16_t sx, std::initializer_list<int16_t> words, uint8_t column = 0,
                         int16_t y = kFloor) {
    TASK* t = spawnId(id, static_cast<int16_t>(kCamX + sx), y, words);
    t->levelColumn = column;
    return t;
  }
  // The states the task enters, each once per entry, over at most `frames`.
  std::vector<std::string> states(TASK* t, int frames) {
    const TaskRef r = Task_ref(t);
    std::vector<std::string> seen;
    for (int f = 0; f < frames && alive(r); ++f) {
      step();
      if (!alive(r)) break;
      const std::string s = state(t);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
    }
    return seen;
  }
  static bool has(const std::vector<std::string>& seen, const std::string& s) {
    return std::find(seen.begin(), seen.end(), s) != seen.end();
  }
  static std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + " ";
    return s;
  }
  bool until(TASK* t, const std::string& s, int limit) {
    const TaskRef r = Task_ref(t);
    return runUntil([&] { return !alive(r) || state(t) == s; }, limit) >= 0 && alive(r) && state(t) == s;
  }
  // The task and what it made, gone.
  void discard(TASK* t) {
    if (t->step != Task_idle) {
      Task_kill_children(t);
      Task_kill(t);
    }
    run(2);
  }
  // The first of the `wanted` states a chasing soldier of level column 4
  // enters before its first aim (its cooldown of 60 outlasts the chase
  // pause of 30), "" none; the player placed at (dx, dy) from it once its
  // first frame's run has moved it.
  std::string decisionOf(uint16_t id, std::initializer_list<int16_t> words, int16_t dx, int16_t dy,
                         std::initializer_list<const char*> wanted) {
    TASK* t = soldierAt(id, 200, words, 4);
    playerAt(0, kCamX + 200, kFloor);
    step();
    playerAt(0, static_cast<int16_t>(x(t) + dx), static_cast<int16_t>(y(t) + dy));
    std::string first;
    std::vector<std::string> seen;
    for (int f = 0; f < 70 && first.empty() && state(t) != "Tk61_aim"; ++f) {
      step();
      for (const char* s : wanted)
        if (state(t) == s) first = s;
      if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
    }
    if (first.empty()) {
      EXPECT_EQ(state(t), "Tk61_aim") << "the volley ends the look: " << joined(seen);
    }
    discard(t);
    return first;
  }
  static int16_t x(const TASK* t) { return Int16of(t->posLink->absX); }
  static int16_t y(const TASK* t) { return Int16of(t->posLink->absY); }
  static bool facesRight(const TASK* t) { return t->drawFlags & 1; }
  // Cells of layer 0 as the floor and whatever `more` adds, 8-px cells from
  // the stage's origin (row 0 the floor).
  static void terrain(const std::function<uint16_t(int, int)>& more) {
    world_test::setLayerCells(0, 0, 0, 400, 40, [&](int c, int r) -> uint16_t { return r == 0 ? 5 : more(c, r); });
  }
};

// ---- the bazooka's aim, by variant, target and facing ----

TEST_F(Tk61Test, AnAmbushSoldierAimsRoundedToItsStepsFiresItsRowAndTurnsAboutPastTheVertical) {
  struct Row {
    uint16_t id;      // 0x1a: 4 directions, 0x1b: 8, 0x1c: 16
    int16_t sx;       // the soldier's screen x (160 or less faces right)
    int16_t dx, dy;   // the player from the soldier
    uint8_t aim;      // the shell's
    uint32_t anim;    // the firing animation
    int16_t mx, my;   // the muzzle: the smoke from the soldier
    uint8_t goal;     // the barrel's, half-steps
    bool rightAfter;  // the facing once lowered
  };
  const Row rows[] = {
      {0x1c, 240, -100, 100, 6, 54, -14, 50, 4, false},   // up-left, 16 directions
      {0x1c, 100, 100, 100, 2, 54, 14, 50, 4, true},      // up-right, facing right
      {0x1a, 240, -100, 100, 8, 56, -28, 30, 0, false},   // 4 directions round to the horizontal
      {0x1b, 240, -100, -60, 10, 59, -26, 14, 2, false},  // below the horizontal
      {0x1c, 240, 0, -100, 12, 61, -12, 8, 6, true},      // straight down: the low barrel's middle
      {0x1c, 100, 0, -100, 12, 61, 12, 8, 6, false},      // and facing right: the row's one change
      {0x1c, 240, 0, 100, 4, 52, 0, 56, 8, true},         // straight up: past the vertical
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + " " + std::to_string(r.dx) + "," + std::to_string(r.dy));
    TASK* t = soldierAt(r.id, r.sx, {0, 0, 1});
    playerAt(0, static_cast<int16_t>(kCamX + r.sx + r.dx), static_cast<int16_t>(kFloor + r.dy));
    ASSERT_TRUE(until(t, "Tk61_shot", 200));
    ASSERT_EQ(live("Tk61_Canon_Task").size(), 1u);
    TASK* shell = live("Tk61_Canon_Task").front();
    TASK* smoke = live("Tk61_Canonsmk_Task").front();
    EXPECT_EQ(Task_work<enemy::BAZOOKA_SHELL_WORK>(shell)->aim, r.aim);
    EXPECT_EQ(t->anime.number, r.anim);
    EXPECT_EQ(x(smoke) - x(t), r.mx);
    EXPECT_EQ(y(smoke) - y(t), r.my);
    EXPECT_EQ(w(t)->elevation, r.goal) << "the volley fires at the goal";
    ASSERT_TRUE(until(t, "Tk61_recover", 100));
    EXPECT_EQ(facesRight(t), r.rightAfter);
    discard(t);
    playerOut(0);
  }
}

TEST_F(Tk61Test, AShellBurstsInAWallAtTheMuzzleEndsQuietlyInWaterAndLives150Frames) {
  // A muzzle inside a wall: the shell bursts on its first run, unheard.
  terrain([](int c, int r) -> uint16_t { return c == (kCamX + 200) / 8 && r < 10 ? 5 : 0; });
  playerAt(0, kCamX + 100, kFloor);
  TASK* t = soldierAt(0x1c, 212, {0, 0, 1});
  ASSERT_TRUE(until(t, "Tk61_shot", 200));
  EXPECT_TRUE(live("Tk61_Canon_Task").empty());
  EXPECT_EQ(madeCount("EFECT_BOMB3X4"), 1);
  EXPECT_EQ(std::count(sounds().begin(), sounds().end(), 77), 0);
  Task_kill(t);
  // Water, then the wall: the shell ends without a burst.
  soldier::gSoldierWater.Water_blast_0 = [](TASK* s) -> uint8_t { return Int16of(s->posLink->absX) < kCamX + 250; };
  TASK* u = soldierAt(0x1c, 290, {0, 0, 1});
  ASSERT_TRUE(until(u, "Tk61_shot", 200));
  ASSERT_EQ(live("Tk61_Canon_Task").size(), 1u);
  const TaskRef shell = Task_ref(live("Tk61_Canon_Task").front());
  ASSERT_GE(runUntil([&] { return !alive(shell); }, 100), 0);
  EXPECT_EQ(madeCount("EFECT_BOMB3X4"), 1) << "no second burst";
  Task_kill(u);
  soldier::gSoldierWater.Water_blast_0 = nullptr;
  terrain([](int, int) -> uint16_t { return 0; });
  // In the open, followed by the view, a shell bursts at its 150th frame.
  TASK* s = Task_make(&Object_Parent, enemy::Tk61_Canon_Task, 0, "Tk61_Canon_Task");
  Pos_init(s->posLink, &Map_frame, kCamX + 160, 100);
  Task_work<enemy::BAZOOKA_SHELL_WORK>(s)->aim = 8;
  const TaskRef r = Task_ref(s);
  int frames = 0;
  for (; frames < 200 && alive(r); ++frames) {
    camera(static_cast<int16_t>(x(s) - 160), 0);
    step();
  }
  EXPECT_EQ(frames, 151) << "its first run, then 150";
  EXPECT_EQ(madeCount("EFECT_BOMB3X4"), 2);
}

TEST_F(Tk61Test, AnEnemyShellHitsAPlayerForTen) {
  playerAt(0, kCamX + 100, kFloor);
  Player_Tasks[0].hitPoints = 50;
  TASK* t = soldierAt(0x1c, 240, {0, 0, 1});
  ASSERT_TRUE(until(t, "Tk61_shot", 200));
  const TaskRef shell = Task_ref(live("Tk61_Canon_Task").front());
  ASSERT_GE(runUntil([&] { return !alive(shell); }, 100), 0);
  EXPECT_EQ(Player_Tasks[0].hitPoints, 40);
  EXPECT_EQ(Player_Tasks[0].hitStrength, 9);
}

// ---- facing, distances, turns ----

TEST_F(Tk61Test, ASoldierAtScreenX160FacesRightAndAt161Left) {
  for (const auto& [sx, right] : {std::pair{160, true}, {161, false}}) {
    TASK* t = soldierAt(0x1a, static_cast<int16_t>(sx), {0, 0, 1});
    step();
    EXPECT_EQ(facesRight(t), right) << sx;
    discard(t);
  }
}

TEST_F(Tk61Test, DistanceRowsMakeAChasingSoldierWalkCloseOrDodge) {
  struct Row {
    int16_t row, dx;
    const char* first;  // close walk or dodge, "" neither
  };
  const Row rows[] = {
      {0, 0, "Tk61_dodge"},  {0, -1, ""},  {1, -20, "Tk61_close_walk"},
      {1, -5, "Tk61_dodge"}, {1, -40, ""}, {3, -50, "Tk61_close_walk"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.row) + " " + std::to_string(r.dx));
    // Level column 4: the cooldown (60) outlasts the chase pause (30), so
    // only the distances move it before its first volley.
    const std::string first = decisionOf(0x1c, {1, 0, r.row}, r.dx, 0, {"Tk61_close_walk", "Tk61_dodge"});
    EXPECT_EQ(first, r.first);
  }
}

TEST_F(Tk61Test, SixTurnsWithoutAVolleyLetTheNextComeOutsideTheEngageBox) {
  // An ambush soldier with the smallest engage box, the player level 200
  // px off: never in the box. The player steps behind it at every stand.
  TASK* t = soldierAt(0x1c, 200, {0, 3, 1});
  playerAt(0, kCamX + 400, kFloor);
  int turns = 0, aimsAt = -1;
  for (int f = 0; f < 400 && aimsAt < 0; ++f) {
    step();
    if (state(t) == "Tk61_turn" && w(t)->turns > turns) turns = w(t)->turns;
    if (state(t) == "Tk61_stand" && turns < 6) {
      const int16_t side = facesRight(t) ? -200 : 200;
      playerAt(0, static_cast<int16_t>(x(t) + side), kFloor);
    }
    if (state(t) == "Tk61_aim") aimsAt = turns;
  }
  EXPECT_EQ(aimsAt, 6) << "the volley came after the sixth turn, not before";
}

TEST_F(Tk61Test, AChasingSoldierFiresAtANonLevelTargetOnlyOnAnAimLine) {
  struct Row {
    int16_t dx, dy;
    bool fires;
  };
  // 16 directions: straight up (64) is a line, 78 is not; level always fires.
  const Row rows[] = {{0, 100, true}, {-36, 100, false}, {-60, 10, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.dx) + "," + std::to_string(r.dy));
    TASK* t = soldierAt(0x1c, 200, {1, 0, 0});
    // The player keeps its place from the soldier wherever it walks.
    bool aimed = false;
    std::vector<std::string> seen;
    for (int f = 0; f < 150 && !aimed; ++f) {
      playerAt(0, static_cast<int16_t>(x(t) + r.dx), static_cast<int16_t>(y(t) + r.dy));
      seen = states(t, 1);
      aimed = state(t) == "Tk61_aim";
    }
    EXPECT_EQ(aimed, r.fires);
    discard(t);
  }
}

TEST_F(Tk61Test, AChasingSoldierJumpsAStepItCanClimbAndTurnsBackFromAWall) {
  struct Row {
    int rows;  // the obstacle's height in cells
    const char* after;
  };
  for (const Row& r : {Row{2, "Tk61_step_jump"}, Row{5, "Tk61_walk_back"}}) {
    SCOPED_TRACE(r.rows);
    terrain([&](int c, int row) -> uint16_t { return c < (kCamX + 240) / 8 && row <= r.rows ? 5 : 0; });
    // Outside its engage box and too far to run to, the target makes it
    // walk forward into the step.
    TASK* t = soldierAt(0x1c, 280, {1, 3, 1}, 4);
    playerAt(0, kCamX + 20, static_cast<int16_t>(kFloor + 8 * r.rows));
    const std::vector<std::string> seen = states(t, 200);
    EXPECT_TRUE(has(seen, "Tk61_walk_forward")) << joined(seen);
    EXPECT_TRUE(has(seen, r.after)) << joined(seen);
    if (r.rows == 2) {
      EXPECT_GE(y(t), kFloor + 16) << "up on the step";
    }
    discard(t);
  }
}

TEST_F(Tk61Test, AProneSoldierLeapsBackFromAPlayerInItsLeapBox) {
  struct Row {
    int16_t dx, dy;
    bool leaps;
  };
  const Row rows[] = {{-19, 0, true},   {19, 0, true},    {-21, 0, false},  {-10, 47, true},
                      {-10, 49, false}, {-10, -16, true}, {-10, -17, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.dx) + "," + std::to_string(r.dy));
    EXPECT_EQ(decisionOf(0x23, {1, 0, 0}, r.dx, r.dy, {"Tk61_leap_back"}) == "Tk61_leap_back", r.leaps);
  }
}

TEST_F(Tk61Test, AProneVariantLiesDownToFireAtAPlayerCrouchingAtItsLevel) {
  // The player crouches (down held) on the ground at the soldier's y.
  playerAt(0, kCamX + 100, kFloor);
  Player_Tasks[0].drawFlags |= 0x80;
  Player_Tasks[0].work[1] = 0;
  World_links().padHeld[0] = 0x2;
  TASK* t = soldierAt(0x23, 240, {0, 0, 1});
  std::vector<std::string> seen = states(t, 200);
  EXPECT_TRUE(has(seen, "Tk61_prone_aim")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk61_prone_volley")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk61_prone_get_up")) << joined(seen);
  EXPECT_GE(madeCount("Tk61_Canon_Lr_Task"), 1);
  discard(t);
  // Standing, it gets the standing volley.
  World_links().padHeld[0] = 0;
  TASK* u = soldierAt(0x23, 240, {0, 0, 1});
  seen = states(u, 200);
  EXPECT_FALSE(has(seen, "Tk61_prone_aim")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk61_volley")) << joined(seen);
}

// ---- walking in ----

TEST_F(Tk61Test, AWalkInBlockedFifteenFramesArrivesWhereItStands) {
  terrain([](int c, int r) -> uint16_t { return c == (kCamX + 250) / 8 && r < 10 ? 5 : 0; });
  // 0x20 from the left edge towards screen x 300, a wall at 250.
  TASK* t = soldierAt(0x20, -20, {300, 1, 1});
  ASSERT_TRUE(until(t, "Tk61_walk_in", 5));
  int blocked = 0;
  while (state(t) == "Tk61_walk_in" && blocked < 40) {
    step();
    blocked += (t->drawFlags2 & 1) != 0;
  }
  step();
  EXPECT_EQ(state(t), "Tk61_stand") << "it arrives, ending standing";
  EXPECT_EQ(blocked, 15);
  EXPECT_LT(x(t), kCamX + 250);
}

TEST_F(Tk61Test, AKneelingVolleyOfOneShotFiresTwoShells) {
  // 0x25 walks in to screen x 220 and crouches; one shot a volley.
  TASK* t = soldierAt(0x25, 320, {220, 0, 1, 1});
  playerAt(0, kCamX + 100, kFloor);
  ASSERT_TRUE(until(t, "Tk61_crouch", 200));
  EXPECT_LE(std::abs(x(t) - (kCamX + 220)), 4);
  ASSERT_TRUE(until(t, "Tk61_kneel_volley", 200));
  const int before = madeCount("Tk61_Canon_Task");
  ASSERT_TRUE(until(t, "Tk61_kneel_down", 200));
  EXPECT_EQ(madeCount("Tk61_Canon_Task") - before, 2);
  for (TASK* shell : live("Tk61_Canon_Task")) EXPECT_EQ(Task_work<enemy::BAZOOKA_SHELL_WORK>(shell)->aim, 8);
  ASSERT_TRUE(until(t, "Tk61_crouch", 40));
}

TEST_F(Tk61Test, AProneWalkInDivesFiresLyingAndFleesAsACommonSoldierWhenAPlayerComesClose) {
  TASK* t = soldierAt(0x26, 320, {220, 1, 1, 1});
  playerAt(0, kCamX + 60, kFloor);
  const TaskRef r = Task_ref(t);
  std::vector<std::string> seen = states(t, 260);
  EXPECT_TRUE(has(seen, "Tk61_dive")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk61_prone")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk61_prone_shot")) << joined(seen);
  EXPECT_GE(madeCount("Tk61_Canon_Lr_Task"), 1) << "lying, straight ahead";
  // The player comes within 48 px: it gets up, drops the bazooka and runs.
  playerAt(0, static_cast<int16_t>(x(t) - 40), kFloor);
  seen = states(t, 40);
  EXPECT_TRUE(has(seen, "Tk61_get_up_flee")) << joined(seen);
  ASSERT_TRUE(alive(r));
  EXPECT_EQ(t->objectId, 0x0c);
  EXPECT_EQ(t->bankNumber, 25);
  EXPECT_EQ(madeCount("Tk61_Drop_Bzkr_Task"), 1);
  EXPECT_NE(soldier::Soldier_trace_lines().find(" E C Tk01_flee_run "), std::string::npos)
      << soldier::Soldier_trace_lines();
}

// ---- the hopper ----

TEST_F(Tk61Test, TheHopperTakesItsHopRowByLevelColumn) {
  struct Row {
    uint8_t column;
    int32_t vy, vx;
  };
  const Row rows[] = {{0, 0x44444, 0x11111}, {1, 0x55555, 0x22222}, {2, 0x44444, 0x11111}, {5, 0x44444, 0x11111}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.column);
    TASK* t = soldierAt(0x27, 250, {0, 0, 1}, r.column);
    step();
    EXPECT_EQ(state(t), "Tk61_hop");
    EXPECT_EQ(t->posLink->vx, -r.vx) << "forward, facing left";
    EXPECT_EQ(w(t)->gravity, Tk61_hop_row(r.column == 1 ? 1 : 0).gravity);
    // The first frame moved it once and then took the gravity.
    EXPECT_EQ(t->posLink->vy, r.vy + w(t)->gravity);
    discard(t);
  }
}

TEST_F(Tk61Test, TheHopperHopsLandsAndFiresAtARangeOfPlayers) {
  TASK* t = soldierAt(0x27, 250, {0, 0, 1});
  playerAt(0, kCamX + 60, kFloor);
  const std::vector<std::string> seen = states(t, 300);
  EXPECT_TRUE(has(seen, "Tk61_hop_landing")) << joined(seen);
  EXPECT_TRUE(has(seen, "Tk61_hop_shot")) << joined(seen);
  EXPECT_GE(madeCount("Tk61_Canon_Task"), 1);
}

// ---- the train's rider ----

TEST_F(Tk61Test, TheTrainsRiderKeepsItsMakersPriorityAndFightsAsAnAmbushSoldierOfEightDirections) {
  TASK* car = Task_make(&Object_Parent, soldier_test::noStep, 0, "car");
  Pos_init(car->posLink, &Map_frame, kCamX + 240, 60);
  car->levelColumn = 2;
  TASK* t = Task_make_child(&Object_Parent, Tk61b_Train_Task, 16, "Tk61b_Train_Task");
  Obj_copy_pos(car, t, 0, 10);
  TK61_WORK* tw = w(t);
  tw->words[0] = 0;
  tw->words[1] = 0;
  tw->words[2] = 1;
  tw->train = 1;
  enemy::Enemy_priority(t, 0x801);
  playerAt(0, kCamX + 100, kFloor);
  step();
  EXPECT_EQ(t->basePriority, 0x801);
  EXPECT_EQ(y(t), kFloor) << "dropped onto the ground below";
  EXPECT_FALSE(facesRight(t)) << "right half of the view";
  EXPECT_EQ(tw->aimMask, 0xE0);
  EXPECT_EQ(tw->flags & kTk61Chase, 0);
  EXPECT_EQ(tw->distanceRow, 1);
  const std::vector<std::string> seen = states(t, 200);
  EXPECT_TRUE(has(seen, "Tk61_shot")) << joined(seen);
  EXPECT_FALSE(has(seen, "Tk61_run")) << "it never chases";
  EXPECT_EQ(t->basePriority, 0x801);
}

// ---- deaths ----

TEST_F(Tk61Test, AKilledSoldierDropsItsBazookaAndDiesAsASoldierByTheHitsKind) {
  TASK* t = soldierAt(0x1c, 200, {0, 0, 1});
  run(3);
  attacker(kCamX + 200, kFloor + 16, {-4, -4, 8, 8}, 2, 5, 2, 1);
  run(3);
  EXPECT_EQ(madeCount("Tk61_Drop_Bzkr_Task"), 1);
  EXPECT_EQ(t->objectId, 0x0c) << "a dying soldier";
  EXPECT_EQ(t->hitDef, nullptr);
  TASK* drop = live("Tk61_Drop_Bzkr_Task").front();
  EXPECT_EQ(drop->objectId, 0x1a);
  EXPECT_EQ(drop->bankNumber, 80);
  EXPECT_EQ(drop->drawFlags2 & 0x08, 0x08) << "it blinks";
  const TaskRef d = Task_ref(drop);
  ASSERT_GE(runUntil([&] { return !alive(d); }, 100), 0) << "it lands and ends";
}

}  // namespace
}  // namespace enemy_test
