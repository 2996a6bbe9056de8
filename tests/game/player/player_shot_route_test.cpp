// The shots on the shot routine's road: each weapon's shot task made by the
// animation routine that fires it, with its look, its sound and the muzzle
// flash of the weapons that have one.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/player/player_bullet.h"
#include "game/player/player_rocket.h"
#include "game/player/player_shot.h"
#include "game/player/player_special.h"
#include "tests/game/player/shot_fixture.h"

namespace {

using namespace player;
using shot_test::ShotTest;

// Sends each listed weapon through Player_shot_make and checks the shot task that comes out. A
// case gives a fresh player the weapon, makes one shot, then runs one frame so that the shot sets
// its bank and animation and plays its sound. Flash and shot are told apart by name and by order,
// as the shot is the newest object. The task system is rebuilt after every case.
class ShotRoute : public ShotTest {
 protected:
  void SetUp() override {
    // Added before the base set-up runs, so the list is complete when it starts; these are the
    // banks the flame, runner, bounder and shell rows expect.
    banks_.insert(banks_.end(), {12, 13, 15, 17});
    ShotTest::SetUp();
  }
};

TEST_F(ShotRoute, TheShotRoutineMakesEachWeaponsShot) {
  struct Case {
    uint8_t weapon;
    TaskFn task;
    uint16_t bank;
    uint32_t animation;
    // A value of -1 means that no sound is checked for the weapon.
    int16_t sound;
    bool flash;
  } cases[] = {
      {0, Pshot_default, 7, 3, 105, false},       {16, Pshot_default, 7, 3, 105, false},
      {17, Pshot_default, 7, 3, 105, false},      {5, Pshot_rapid, 8, 6, 102, false},
      {18, Pshot_rapid, 8, 6, 102, false},        {10, Pshot_rapid_strong, 8, 10, 102, false},
      {19, Pshot_burst, 1, 43, -1, false},        {2, Pshot_blast, 11, 2, 104, false},
      {7, Pshot_blast_large, 11, 6, 104, false},  {3, Pshot_rocket, 9, 12, 103, true},
      {8, Pshot_rocket_strong, 9, 24, 103, true}, {12, Pshot_homing, 14, 2, 103, true},
      {4, Pshot_flame, 12, 3, 101, false},        {9, Pshot_flame_alt, 12, 14, 101, false},
      {13, Pshot_runner, 13, 3, 99, true},        {14, Pshot_bounder, 15, 2, 99, true},
      {15, Pshot_shell, 17, 2, 110, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.weapon});
    fresh(0);
    Pos_init(p(0)->posLink, &Map_frame, 100, 50);
    p(0)->attackFlags = 1;
    ASSERT_EQ(Player_give_weapon(0, c.weapon), 255);
    // Counted before the shot, so only a flash made by this call shows in the difference.
    const int flashes = countNamed("Pwpn_Fire_Task");
    Player_shot_make(p(0), 0, 16, 10);
    TASK* shot = Object_Parent.next;  // the newest, made after the flash
    ASSERT_STREQ(shot->name, "shot_func");
    EXPECT_EQ(shot->step, c.task);
    EXPECT_EQ(shot->attackFlags, 1);
    EXPECT_EQ(countNamed("Pwpn_Fire_Task") - flashes, c.flash ? 1 : 0);
    // Cleared after the shot is made, so the sound must come from the frame below, and just once.
    Player_sounds_heard().clear();
    frame();
    EXPECT_EQ(shot->bankNumber, c.bank);
    EXPECT_EQ(shot->anime.number, c.animation);
    if (c.sound >= 0) {
      EXPECT_EQ(std::count(heard().begin(), heard().end(), c.sound), 1);
    }
    Task_init();
    // Task_init wipes the task lists, so the two base tasks need their empty steps again before
    // the next case can run frames.
    Task_restart(&Head, core_test::noStep);
    Task_restart(&System_Task, core_test::noStep);
  }
}

}  // namespace
