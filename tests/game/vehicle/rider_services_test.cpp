// What a rider's pick-ups and the HUD make of the vehicle: weapons taken as
// shells, grenades into the tank's bombs, repairs, and what the HUD shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/player/player_weapons.h"
#include "game/player/player_work.h"
#include "game/vehicle/ride.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace {

using namespace vehicle;
using vehicle_test::VehicleTest;

class RiderServicesTest : public VehicleTest {
 protected:
  // Player 1 (the character) in a tank, standing.
  TASK* inTank(uint8_t character = 0) {
    fresh(0, character);
    p(0)->drawFlags2 = 0;
    w(0)->invuln_timer = 0;
    TASK* t = tankAt(100);
    frame();
    falling(0, 100, 40);
    for (int f = 0; f < 20 && stepOf(t) != "Ptank_idle"; ++f) frame();
    EXPECT_EQ(stepOf(t), "Ptank_idle");
    player::Player_sounds_heard().clear();
    return t;
  }
  static bool heard(int16_t sound) {
    const auto& h = player::Player_sounds_heard();
    return std::find(h.begin(), h.end(), sound) != h.end();
  }
};

TEST_F(RiderServicesTest, ASeatedPickUpBecomesShellsOfAVehicleThatTakesThem) {
  // The stand-in vehicle of kind 5 takes the rockets' family as shells.
  fresh(0, 0);
  p(0)->drawFlags2 = 0;
  TASK* v = vehicleAt(100, 8);
  Task_work<seat_test::STUB_VEHICLE_WORK>(v)->kind = 5;
  falling(0, 100, 30);
  frame();
  frame();
  ASSERT_TRUE(seated());
  EXPECT_EQ(player::Player_give_weapon(0, 2), 255);
  EXPECT_EQ(Pchr_ride_record(0)->shellKind, 2);
  EXPECT_EQ(Pchr_ride_record(0)->shells, 10);
  EXPECT_EQ(w(0)->weapon, 0) << "the rider keeps his gun";
  EXPECT_EQ(player::Player_ammo_get(0), 10) << "the HUD counts the shells";
  EXPECT_EQ(player::Player_give_weapon(0, 2), 255);
  EXPECT_EQ(Pchr_ride_record(0)->shells, 20) << "a refill";
}

TEST_F(RiderServicesTest, TheTankTakesNoShellsThePickUpIsTheRiders) {
  inTank();
  EXPECT_EQ(player::Player_give_weapon(0, 3), 255);
  EXPECT_EQ(w(0)->weapon, 3);
  EXPECT_EQ(player::Player_ammo_get(0), -1) << "riding, the HUD shows the vehicle's (none)";
}

TEST_F(RiderServicesTest, GrenadesGoIntoTheTanksBombsDoubledForCharacterOne) {
  struct Case {
    uint8_t character;
    int16_t added;
  } cases[] = {{0, 10}, {1, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.character));
    SetUp();
    inTank(c.character);
    const uint8_t own = w(0)->bombs;
    uint8_t kind = 0;
    EXPECT_EQ(player::Player_bomb_add(0, 10, &kind), 255);
    EXPECT_EQ(Pchr_ride_record(0)->bombs, 10 + c.added);
    EXPECT_EQ(w(0)->bombs, own) << "the rider's grenades stay";
    EXPECT_TRUE(heard(17));
    // A box of hard shells changes the tank's shell kind.
    EXPECT_EQ(player::Player_bomb_give(0, 5), 255);
    EXPECT_EQ(Pchr_ride_record(0)->bombKind, 5);
    EXPECT_TRUE(heard(21));
    uint8_t shownKind = 0, shown = 0;
    player::Player_bomb_show(0, &shownKind, &shown);
    EXPECT_EQ(shownKind, 5);
    EXPECT_EQ(shown, Pchr_ride_record(0)->bombs);
    TearDown();
  }
  SetUp();
}

TEST_F(RiderServicesTest, ARepairFillsTheTankUpToItsMaximum) {
  TASK* t = inTank();
  t->hitPoints = 40;
  Pchr_ride_record(0)->hp = 40;
  EXPECT_EQ(player::Player_repair(0, 20), 255);
  EXPECT_TRUE(heard(17));
  frame();
  EXPECT_EQ(t->hitPoints, 48);
  player::Player_sounds_heard().clear();
  EXPECT_EQ(player::Player_repair(0, 20), 0) << "already whole";
  EXPECT_FALSE(heard(17));
}

}  // namespace
