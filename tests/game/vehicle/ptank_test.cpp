// The player tank as scenario rows: a player boards it, the rider's pad
// drives its states frame by frame, and key frames show the state, the
// speeds, the shells and the hit points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_seat.h"
#include "game/player/player_states.h"
#include "game/vehicle/ride.h"
#include "game/vehicle/tank_shell.h"
#include "game/vehicle/vehicle_kit.h"
#include "game/world/geo_obj.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;
using world_test::art;
using world_test::px;

// One bit per button, so a row can hold several at once: kDown | kBomb is 0x42, and 0 is a
// released pad.
constexpr uint16_t kRight = 0x8, kLeft = 0x4, kDown = 0x2, kJump = 0x20, kBomb = 0x40, kAttack = 0x80;

// A target of the enemies' side that registers its damage box every frame.
const HIT_DEF kSoldierBody{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
// The position is brought up to date first, so the box is registered where the soldier stands in
// this frame.
void soldierStep(TASK* t) {
  Pos_update(t);
  t->hitDef = &kSoldierBody;
  Hit_regist(t);
}

// An enemy's shot on the tank, every frame while it lives.
const ATTACK_DEF kShot{{-40, 0, 80, 60}, 13, 28, 1, 1, nullptr};
// It attacks for as long as the task lives, so a test that wants a single volley has to kill the
// shooter itself.
void shooterStep(TASK* t) {
  Pos_update(t);
  Hit_attack(t, &kShot);
}

// gtest calls SetUp and TearDown once around a test body. The table tests also call both for each
// row to get a fresh world, then SetUp once more after the last row so that the closing TearDown
// has a world to take down. SetUp must therefore bear being called twice in a row, as happens
// before the first row.
class PtankTest : public VehicleTest {
 protected:
  // Player 1 (the character) boards a tank of the entry at x and stands in
  // it, idle.
  TASK* boarded(TaskFn fn = Ptank_Task, uint8_t character = 0, int16_t x0 = 100) {
    fresh(0, character);
    p(0)->drawFlags2 = 0;
    w(0)->invuln_timer = 0;
    TASK* t = tankAt(x0, fn);
    // The tank runs a frame before the player is dropped over it from y 40.
    frame();
    falling(0, x0, 40);
    // The wait is capped at 20 frames, so a boarding that fails shows up in the check below
    // instead of hanging the test. That check does not abort, and the caller still gets the tank.
    for (int f = 0; f < 20 && stepOf(t) != "Ptank_idle"; ++f) frame();
    EXPECT_EQ(stepOf(t), "Ptank_idle");
    return t;
  }
  // Pos_update runs at once so that the absolute position holds before the task's first step. The
  // 30 hit points are a default a test may overwrite.
  static TASK* spawn(TaskFn step, int16_t x, int16_t y, const char* name) {
    TASK* s = Task_make(&Object_Parent, step, 0, name);
    Pos_init(s->posLink, &Map_frame, x, y);
    Pos_update(s);
    s->hitPoints = 30;
    return s;
  }
};

// The second row starts at y 90 and falls 70 px a frame, so it is near y 20 a frame later:
// boarding has to look at the path between the two positions, not just at where the player ends
// up.
TEST_F(PtankTest, APlayerFallingThroughTheBoxWithinAFrameBoardsOneStandingInItDoesNot) {
  struct Case {
    const char* name;
    int16_t y;
    int32_t vy;
    bool ledge;  // the player stands inside the box
    bool boards;
  } cases[] = {
      {"falling into the box", 40, -px(1), false, true},
      {"through the whole box within a frame", 90, -px(70), false, true},
      {"standing on a ledge in the box", 28, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Declared inside the loop because the ledge task is handed a pointer to its map; it has to
    // outlive every frame of the row.
    world_test::Solid ledge;
    world_test::makeSolid(ledge, art({"## ## ## ##"}), -2, -1);
    TASK* under = nullptr;
    if (c.ledge) {
      // The step does nothing, so the ledge stays exactly where spawn put it.
      under = spawn([](TASK*) {}, 100, 28, "ledge");
      GeoObj_set(under, &ledge.map);
      player::Player_stand(p(0));
    }
    TASK* t = tankAt(100);
    frame();
    if (c.ledge) {
      Pos_init(p(0)->posLink, &Map_frame, 100, 28);
      Pos_update(p(0));
      // Grounded is set by hand so that the row begins with a player already standing, not one
      // dropping in.
      p(0)->drawFlags |= player::kGrounded;
    } else {
      falling(0, 100, c.y);
      // Set after falling, which puts the player in the air; the row's own speed has to be the
      // last one written.
      p(0)->posLink->vy = c.vy;
    }
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(stepOf(t) == "Ptank_boarding", c.boards);
    EXPECT_EQ(seated(), c.boards);
    TearDown();
  }
  SetUp();
}

// Speeds are 16.16 fixed point: 0x2A000 is 2.625 px a frame and 0x40000 is 4. The sign is the
// direction on the map, while the animation follows the facing, so a tank facing left plays the
// forward drive, 86, at a negative speed.
TEST_F(PtankTest, DrivingRunsAtTheLooksSpeedAndBrakesToIdle) {
  struct Case {
    const char* name;
    TaskFn fn;
    uint16_t pad;
    int32_t speed;
    uint32_t anim;  // the continuing drive's
  } cases[] = {
      {"normal, forward", Ptank_Task, kRight, 0x2A000, 86},
      {"normal, backward", Ptank_Task, kLeft, -0x2A000, 88},
      {"heavy", Ptank_HP_Task, kRight, 0x40000, 86},
      {"facing left, forward", Ptank_L_Task, kLeft, -0x2A000, 86},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* t = boarded(c.fn);
    const int16_t x0 = Int16of(t->posLink->absX);
    EXPECT_EQ(run(t, c.pad, 10), std::vector<std::string>({c.speed > 0 ? "Ptank_drive_plus" : "Ptank_drive_minus"}));
    EXPECT_EQ(t->groundSpeed, c.speed);
    EXPECT_EQ(t->anime.number, c.anim);
    // Ten frames at 0x2A000 make 26.25 px, but the positions read are whole pixels, hence the
    // tolerance of 1.
    EXPECT_NEAR(Int16of(t->posLink->absX) - x0, 10 * c.speed / 65536.0, 1.0);
    EXPECT_EQ(Int16of(p(0)->posLink->absX), Int16of(t->posLink->absX)) << "the rider rides along";
    EXPECT_EQ(run(t, 0, 8), std::vector<std::string>({"Ptank_brake", "Ptank_idle"}));
    EXPECT_EQ(t->groundSpeed, 0);
    TearDown();
  }
  SetUp();
}

TEST_F(PtankTest, TheCannonFiresTheRecordsBombsEvery24FramesAndNothingWithout) {
  TASK* t = boarded();
  // A reference to the live record, so the later checks see each shot counted off without fetching
  // it again.
  const PCHR_RIDE& r = *Pchr_ride_record(0);
  EXPECT_EQ(r.bombs, 10);
  EXPECT_EQ(run(t, kBomb, 1), std::vector<std::string>({"Ptank_recoil"}));
  EXPECT_EQ(r.bombs, 9);
  EXPECT_EQ(alive("PTNK_SHELL_TASK"), 1);
  EXPECT_EQ(alive("CANN_FIRE_TASK"), 1);
  EXPECT_EQ(tw(t)->cooldown, 23) << "24, and this frame counted";
  // Pressed again and again: nothing until the cooldown has run.
  int fired = 0;
  for (int f = 1; f <= 24; ++f) {
    // The button is released on odd frames so that each even frame is a new press. The press on
    // frame 22 still falls within the cooldown; the one on frame 24 is the first that fires.
    frame(f % 2 ? 0 : kBomb);
    if (r.bombs < 9 && fired == 0) fired = f;
  }
  EXPECT_EQ(fired, 24) << "the next shell 24 frames after the first";
  // The hard shells of kind 5 go straight.
  Pchr_ride_record(0)->bombKind = kBombHardShell;
  // Thirty idle frames outlast the 24 of the cooldown; without them the next press would be
  // ignored.
  run(t, 0, 30);
  run(t, kBomb, 1);
  EXPECT_EQ(alive("PTNK_HARD_SHELL_TASK"), 1);
  // Without bombs the cannon stays silent.
  run(t, 0, 30);
  Pchr_ride_record(0)->bombs = 0;
  // Counted as a baseline, since shells fired earlier may still be in flight.
  const int shells = alive("PTNK_SHELL_TASK") + alive("PTNK_HARD_SHELL_TASK");
  EXPECT_EQ(run(t, kBomb, 1), std::vector<std::string>({"Ptank_idle"}));
  EXPECT_EQ(alive("PTNK_SHELL_TASK") + alive("PTNK_HARD_SHELL_TASK"), shells);
}

TEST_F(PtankTest, CrouchedItThrowsTheRidersGrenadesSixFramesApart) {
  TASK* t = boarded();
  EXPECT_EQ(run(t, kDown, 8), std::vector<std::string>({"Ptank_crouching", "Ptank_crouched"}));
  EXPECT_EQ(tw(t)->crouch, 7);
  EXPECT_EQ(Pchr_ride_bomb_flag_get(0), 0) << "fully down, the HUD shows the rider's grenades";
  // These are the rider's own grenades, kept apart from the cannon's bombs in the ride record.
  const uint8_t before = w(0)->bombs;
  int thrown = 0;
  for (int f = 0; f < 12; ++f) {
    // Down stays held throughout and the bomb button is pressed on even frames. The presses on
    // frames 2 and 4 come too early, so the second grenade leaves on frame 6 and a third could not
    // before frame 12.
    frame(f % 2 ? kDown : kDown | kBomb);
    thrown = before - w(0)->bombs;
    if (f < 6) {
      EXPECT_EQ(thrown, 1) << f;
    }
  }
  EXPECT_EQ(thrown, 2);
  EXPECT_EQ(run(t, 0, 5), std::vector<std::string>({"Ptank_stand_up", "Ptank_idle"}));
}

TEST_F(PtankTest, ItJumpsTakesOffAndLands) {
  TASK* t = boarded();
  const std::vector<std::string> steps = run(t, kJump, 1);
  EXPECT_EQ(steps, std::vector<std::string>({"Ptank_jump"}));
  int16_t top = 0;
  std::vector<std::string> seen;
  for (int f = 0; f < 60; ++f) {
    frame();
    // The ground is at y 8, so a top above 40 means a rise of more than 32 px.
    top = std::max(top, Int16of(t->posLink->absY));
    if (seen.empty() || seen.back() != stepOf(t)) seen.push_back(stepOf(t));
  }
  EXPECT_EQ(seen, std::vector<std::string>({"Ptank_jump", "Ptank_airborne", "Ptank_landing", "Ptank_idle"}));
  EXPECT_GT(top, 40);
  EXPECT_EQ(Int16of(t->posLink->absY), 8);
}

// A full tank has 48 hit points: three hits at 16 each, or six at 8.
TEST_F(PtankTest, EachHitCosts16Or8AndNoneWhileProtected) {
  struct Case {
    const char* name;
    uint8_t character;
    uint32_t debug;
    int lost;
  } cases[] = {
      {"character 0", 0, 0, 16},
      {"character 1", 1, 0, 8},
      {"a busy rider", 0, 0x80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* t = boarded(Ptank_Task, c.character);
    // Set only after boarding, so the flag bears on the hits and not on getting in.
    Debug_flags = c.debug;
    frame();
    TASK* s = spawn(shooterStep, 100, 8, "shooter");
    run(t, 0, 3);
    Task_kill(s);
    EXPECT_EQ(48 - t->hitPoints, c.lost);
    // A row that lost nothing never starts flashing, so it has no protection to test.
    if (c.lost) {
      // Flashing after the hit: the next shots take nothing.
      TASK* again = spawn(shooterStep, 100, 8, "shooter");
      run(t, 0, 20);
      Task_kill(again);
      EXPECT_EQ(48 - t->hitPoints, c.lost);
    }
    // A global, put back here so that the next row boards with the flags clear.
    Debug_flags = 0;
    TearDown();
  }
  SetUp();
}

TEST_F(PtankTest, OutOfHitPointsItBurnsThenExplodesTakingItsRiderWhileTheTimeRuns) {
  struct Case {
    const char* name;
    bool timeRuns;
    const char* rider;  // the rider's step after the explosion
  } cases[] = {
      {"the stage time running", true, "Player_death"},  // with damage type 7
      {"the time stopped", false, "Player_hop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TASK* t = boarded();
    if (!c.timeRuns) Stage_flags &= static_cast<uint8_t>(~kStageTime);
    // Taken while the tank lives: once it has exploded, the reference can still be asked whether
    // the task exists, while the bare pointer no longer tells.
    const TaskRef ref = Task_ref(t);
    // Exactly one hit of character 0's 16, so the first shot brings the tank to zero.
    t->hitPoints = 16;
    Pchr_ride_record(0)->hp = 16;
    TASK* s = spawn(shooterStep, 100, 8, "shooter");
    run(t, 0, 2);
    Task_kill(s);
    EXPECT_EQ(t->hitPoints, 0);
    std::vector<std::string> seen = run(t, 0, 110);
    // The closing dash is what the run records once the tank is gone.
    EXPECT_EQ(seen, std::vector<std::string>({"Ptank_hit", "Ptank_burning", "-"}));
    EXPECT_EQ(Vehicle_linked(ref), nullptr) << "the tank is gone";
    EXPECT_EQ(alive("TANK_EXP_TASK"), 1);
    frame();
    // rfind from position 0 finds the name only at the very start, so this is a prefix test.
    EXPECT_EQ(step().rfind(c.rider, 0), 0u) << step();
    TearDown();
  }
  SetUp();
}

TEST_F(PtankTest, ABurningTanksRiderMayJumpOutAndTheFireEndsIn96Frames) {
  TASK* t = boarded();
  t->hitPoints = 16;
  TASK* s = spawn(shooterStep, 100, 8, "shooter");
  run(t, 0, 2);
  Task_kill(s);
  run(t, 0, 8);
  ASSERT_EQ(stepOf(t), "Ptank_burning");
  frame(kJump);
  frame();
  EXPECT_FALSE(seated()) << "the rider jumped out";
  const TaskRef ref = Task_ref(t);
  // The two frames already run since the tank was seen burning are counted in.
  int frames = 2;
  while (Vehicle_linked(ref) && frames < 200) {
    frame();
    ++frames;
  }
  EXPECT_LE(frames, 98);
  EXPECT_EQ(alive("TANK_EXP_TASK"), 1);
}

TEST_F(PtankTest, TheChargeThrowsTheRiderOutAndBlowsUpOnTheFirstThingItMeets) {
  struct Case {
    const char* name;
    bool soldier;  // one stands 60 px ahead
    bool wall;     // a wall 80 px ahead
    int16_t most;  // frames it may run
  } cases[] = {
      {"the first body", true, false, 40},
      {"a wall", false, true, 60},
      {"off the screen", false, false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.wall) {
      std::string row, top;
      for (int col = 0; col < 60; ++col) {
        row += "## ";
        // Cells are 8 px wide, so columns 22 and 23 put the wall at x 176 to 191, ahead of a tank
        // starting at 100. Four such rows over the floor row make it 32 px high.
        top += col >= 22 && col < 24 ? "## " : ".. ";
      }
      world_test::setLayer(0, art({top.c_str(), top.c_str(), top.c_str(), top.c_str(), row.c_str()}), 0, 0);
    }
    TASK* t = boarded();
    TASK* soldier = c.soldier ? spawn(soldierStep, 160, 8, "soldier") : nullptr;
    const TaskRef ref = Task_ref(t);
    frame(kAttack);
    EXPECT_EQ(stepOf(t), "Ptank_charge");
    // The rider's hop shows one frame after the charge begins.
    frame();
    EXPECT_EQ(step(), "Player_hop") << "the rider hops out";
    int frames = 0;
    // The row's limit also ends the loop, so a tank that never blows up fails the check below.
    while (Vehicle_linked(ref) && frames < c.most) {
      frame();
      ++frames;
    }
    EXPECT_EQ(Vehicle_linked(ref), nullptr) << "blown up within " << c.most << " frames";
    if (soldier) {
      EXPECT_TRUE(soldier->drawFlags2 & 0x80) << "the soldier is killed";
    }
    TearDown();
  }
  SetUp();
}

// The blast of the charge reaches below the tank as well as above it: a
// soldier beside it dies, one 300 pixels up lives.
TEST_F(PtankTest, TheChargeBlastCatchesWhatStandsBesideTheTank) {
  TASK* t = boarded();
  TASK* beside = spawn(soldierStep, 200, 8, "soldier");
  TASK* above = spawn(soldierStep, 60, 308, "soldier");
  // Far above spawn's 30, so that a weak hit is not enough to kill and the flag checked at the end
  // speaks for the blast.
  above->hitPoints = 500;
  beside->hitPoints = 500;
  const TaskRef ref = Task_ref(t);
  frame(kAttack);
  int frames = 0;
  while (Vehicle_linked(ref) && frames < 200) {
    frame();
    ++frames;
  }
  EXPECT_EQ(Vehicle_linked(ref), nullptr);
  EXPECT_TRUE(beside->drawFlags2 & 0x80) << "beside: killed";
  EXPECT_FALSE(above->drawFlags2 & 0x80) << "300 px up: alive";
}

}  // namespace
