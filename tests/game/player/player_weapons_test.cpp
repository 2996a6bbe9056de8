// Player services: weapons through the three slots, grenades, ammunition and
// the shot counts, each with the sounds it requests (none on a refusal); the
// movement aids.
#include "game/player/player_weapons.h"

#include <gtest/gtest.h>

#include <functional>

#include "game/core/shared.h"
#include "game/player/player_move.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

// Clears the debug flags on both sides of each test because they are global and the shot test sets
// one. A flag left behind would let later tests shoot with no ammunition.
class ServicesTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Debug_flags = 0;
    for (int n = 0; n < 2; ++n) fresh(n);
    // Cleared last, so a test starts with an empty list whatever the two fresh players requested.
    Player_sounds_heard().clear();
  }
  void TearDown() override {
    Debug_flags = 0;
    PlayerTest::TearDown();
  }
};

using Sounds = std::vector<int16_t>;

// Runs a table of calls. Each row prepares player 1, makes one call, then compares the result, the
// exact list of sounds requested and, where given, the record afterwards. A result of 0 goes with
// an empty list in every row.
TEST_F(ServicesTest, EachServiceAsksItsSoundAndNoneWhenItRefuses) {
  struct Case {
    const char* what;
    // May itself give weapons or switch slots. The sounds this causes are dropped before the call
    // under test.
    std::function<void(PLAYER_WORK&)> before;
    std::function<uint8_t()> call;
    uint8_t result;
    Sounds sounds;
    // Null where the result and the sounds are the whole check, so the loop tests it before
    // calling.
    std::function<void(const PLAYER_WORK&)> after;
  };
  auto none = [](PLAYER_WORK&) {};
  // Captures the weapon number by value, since the parameter is gone by the time the returned
  // closure runs.
  auto give = [](uint8_t k) { return [k] { return Player_give_weapon(0, k); }; };
  // Receives the kind that Player_bomb_add reports. The rows capture it by reference, so it has to
  // outlive the loop below.
  uint8_t kind = 0;
  // The character rows show the scaling of amounts. Weapon 2 brings 10 rounds, and character 3
  // gets 10 + 5 = 15. Of 3 grenades, character 4 gets 3 / 2 = 1, rounded down, and character 2
  // gets 3 x 2 = 6.
  const Case cases[] = {
      {"a new weapon goes to slot 1 and is current",
       none,
       give(5),
       255,
       {9},
       [](const PLAYER_WORK& w) {
         EXPECT_EQ(w.slot, 1);
         EXPECT_EQ(w.slot_weapon[1], 5);
         EXPECT_EQ(w.weapon, 5);
         EXPECT_EQ(w.ammo, 100);
         EXPECT_EQ(w.shot_limit, -1);
         EXPECT_EQ(w.next_condition, 1);  // class 1, form 0
       }},
      {"the weapon held is refilled with sound 57",
       [](PLAYER_WORK&) { Player_give_weapon(0, 5), Player_sounds_heard().clear(); },
       give(5),
       255,
       {57},
       [](const PLAYER_WORK& w) {
         // The 100 rounds held plus 100 given. Both the live count and the slot's stored count
         // must show the sum.
         EXPECT_EQ(w.ammo, 200);
         EXPECT_EQ(w.slot_ammo[1], 200);
       }},
      {"a refill stops at 999",
       [](PLAYER_WORK& w) { Player_give_weapon(0, 5), w.ammo = 950, Player_sounds_heard().clear(); },
       give(5),
       255,
       {57},
       [](const PLAYER_WORK& w) {
         // 950 + 100 would be 1050, so the sum is cut to 999. The call still succeeds because some
         // rounds were taken.
         EXPECT_EQ(w.ammo, 999);
         EXPECT_EQ(w.slot_ammo[1], 999);
       }},
      {"a full weapon refuses",
       [](PLAYER_WORK& w) { Player_give_weapon(0, 5), w.ammo = 999, Player_sounds_heard().clear(); },
       give(5),
       0,
       {},
       [](const PLAYER_WORK& w) { EXPECT_EQ(w.ammo, 999); }},
      {"a third weapon pushes slot 1 into slot 2",
       [](PLAYER_WORK&) { Player_give_weapon(0, 5), Player_give_weapon(0, 2), Player_sounds_heard().clear(); },
       give(4),
       255,
       {10},
       [](const PLAYER_WORK& w) {
         // Weapon 5 went to slot 1 first, then weapon 2 pushed it to slot 2. Weapon 4 now pushes
         // weapon 2 there, and weapon 5 is lost.
         EXPECT_EQ(w.slot_weapon[1], 4);
         EXPECT_EQ(w.slot_weapon[2], 2);
         EXPECT_EQ(w.shot_limit, 1);
       }},
      {"taking a weapon while slot 2 is current empties slot 1 first",
       [](PLAYER_WORK& w) {
         Player_give_weapon(0, 5), Player_give_weapon(0, 2);  // slot 1 weapon 2, slot 2 weapon 5
         Player_weapon_next(Player_task_get(0));              // slot 2 current
         // Changes only the live count of the current slot. The stored count of slot 2 is brought
         // up to date when the player leaves that slot.
         w.ammo = 42;
       },
       give(4),
       255,
       {10},
       [](const PLAYER_WORK& w) {
         EXPECT_EQ(w.slot, 1);
         EXPECT_EQ(w.weapon, 4);
         EXPECT_EQ(w.slot_weapon[1], 4);
         EXPECT_EQ(w.slot_ammo[1], 10);
         EXPECT_EQ(w.slot_weapon[2], 5) << "the weapon of slot 2 stays";
         // The live 42 was written back to slot 2 before weapon 4 became current. Without that
         // step the slot would keep an outdated count.
         EXPECT_EQ(w.slot_ammo[2], 42);
       }},
      {"kind 20 refuses", none, give(20), 0, {}, [](const PLAYER_WORK& w) { EXPECT_EQ(w.weapon, 0); }},
      {"character 3 gets half again",
       [](PLAYER_WORK& w) { w.character = 3; },
       give(2),
       255,
       {8},
       [](const PLAYER_WORK& w) { EXPECT_EQ(w.ammo, 15); }},
      {"grenades of a kind",
       none,
       [] { return Player_bomb_give(0, 2); },
       255,
       {19},
       [](const PLAYER_WORK& w) {
         EXPECT_EQ(w.bomb_kind, 2);
         EXPECT_EQ(w.bombs, 20);
       }},
      {"grenade kind 4 only vehicles take", none, [] { return Player_bomb_give(0, 4); }, 0, {}, nullptr},
      {"grenades at 99 refuse",
       [](PLAYER_WORK& w) { w.bombs = 99; },
       [] { return Player_bomb_give(0, 1); },
       0,
       {},
       nullptr},
      {"character 4 adds half",
       [](PLAYER_WORK& w) { w.character = 4, w.bombs = 0; },
       [&kind] { return Player_bomb_add(0, 3, &kind); },
       255,
       {17},
       [](const PLAYER_WORK& w) { EXPECT_EQ(w.bombs, 1); }},
      {"character 2 adds double",
       [](PLAYER_WORK& w) { w.character = 2, w.bombs = 0; },
       [&kind] { return Player_bomb_add(0, 3, &kind); },
       255,
       {17},
       [](const PLAYER_WORK& w) { EXPECT_EQ(w.bombs, 6); }},
      {"ammunition at 998 reaches 999",
       [](PLAYER_WORK& w) { w.ammo = 998; },
       [] { return Player_ammo_add(0, 10); },
       255,
       {17},
       [](const PLAYER_WORK& w) { EXPECT_EQ(w.ammo, 999); }},
      {"ammunition at 999 refuses",
       [](PLAYER_WORK& w) { w.ammo = 999; },
       [] { return Player_ammo_add(0, 10); },
       0,
       {},
       nullptr},
      {"unlimited ammunition refuses", none, [] { return Player_ammo_add(0, 10); }, 0, {}, nullptr},
      {"the voice",
       [](PLAYER_WORK& w) { w.character = 4; },
       [] { return Player_voice(Player_task_get(0)), uint8_t{255}; },
       255,
       {159},
       nullptr},
  };
  for (const Case& c : cases) {
    // A fresh player for each row keeps weapons, ammunition and character from carrying over into
    // the next.
    fresh(0);
    c.before(*w(0));
    Player_sounds_heard().clear();
    EXPECT_EQ(c.call(), c.result) << c.what;
    // Compares the whole list, so an extra or repeated request fails as well as a missing one.
    EXPECT_EQ(Player_sounds_heard(), c.sounds) << c.what;
    if (c.after) c.after(*w(0));
  }
  // A player not in play takes nothing.
  Task_restart(p(1), Task_idle);
  // Player 2 now runs the idle task, which is what takes it out of play. Each service must return
  // 0 for it and request nothing.
  Player_sounds_heard().clear();
  EXPECT_EQ(Player_give_weapon(1, 5), 0);
  EXPECT_EQ(Player_bomb_give(1, 1), 0);
  EXPECT_EQ(Player_ammo_add(1, 1), 0);
  EXPECT_TRUE(Player_sounds_heard().empty());
}

// Switching goes 0, 1, 2 and back to 0, passing over a slot with no rounds. The result is the
// sound of the weapon switched to: 9 for weapon 5, the same number that giving it requests.
TEST_F(ServicesTest, WeaponNextStepsThroughSlotsWithAmmunition) {
  Player_give_weapon(0, 5);  // slot 1, current
  Player_give_weapon(0, 2);  // slot 1 now 2, 5 moved to slot 2
  ASSERT_EQ(w(0)->slot, 1);
  // Only the live count changes here, so finding 3 in slot 1 later proves that the switch stored
  // it.
  w(0)->ammo = 3;
  // 1 -> 2 (weapon 5): the old slot keeps its live ammunition.
  EXPECT_EQ(Player_weapon_next(p(0)), 9);
  EXPECT_EQ(w(0)->slot, 2);
  EXPECT_EQ(w(0)->slot_ammo[1], 3);
  EXPECT_EQ(w(0)->weapon, 5);
  EXPECT_EQ(w(0)->flash_timer, 6);
  // 2 -> 0, then 0 -> 1 skipping nothing; with slot 1 run dry, 0 -> 2.
  EXPECT_EQ(Player_weapon_next(p(0)), 0);  // weapon 0 has no sound
  EXPECT_EQ(w(0)->slot, 0);
  EXPECT_EQ(w(0)->weapon, 0);
  // Slot 0 is current, so the stored count decides whether slot 1 can be chosen. At 0 it is passed
  // over, and slot 2 with weapon 5 is next.
  w(0)->slot_ammo[1] = 0;
  Player_weapon_next(p(0));
  EXPECT_EQ(w(0)->slot, 2);
}

// A shot is accepted only for the current weapon, below its limit of living shots and with rounds
// left. Player_throw_done reports a shot as ended and makes room for another.
TEST_F(ServicesTest, ShotsCountAgainstTheLiveLimitAndTheAmmunition) {
  Player_give_weapon(0, 2);             // limit 1, 10 rounds
  EXPECT_EQ(Player_shot_use(0, 5), 0);  // not the current weapon
  EXPECT_EQ(Player_shot_use(0, 2), 255);
  EXPECT_EQ(w(0)->ammo, 9);
  EXPECT_EQ(Player_shot_use(0, 2), 0);  // its shot still lives
  Player_throw_done(0);
  // The earlier shot has just been reported as ended, so the coming refusal can only be due to the
  // empty weapon.
  w(0)->ammo = 0;
  EXPECT_EQ(Player_shot_use(0, 2), 0);
  // This debug bit lets a shot through with no rounds left. The count then stays at 0 instead of
  // dropping below it.
  Debug_flags = 0x800;
  Player_throw_done(0);
  EXPECT_EQ(Player_shot_use(0, 2), 255);
  EXPECT_EQ(w(0)->ammo, 0);
  // Grenades in flight.
  Player_grenade_in(0);
  // Two grenades in flight are enough to refuse another throw, and one of them ending allows it
  // again.
  Player_grenade_in(0);
  EXPECT_EQ(Player_can_throw(0), 0);
  Player_grenade_out(0);
  EXPECT_EQ(Player_can_throw(0), 255);
  Player_grenade_out(0);
  // One call more than there are grenades: two went in and this is the third out. The count must
  // stop at 0, or later throws would be counted wrongly.
  Player_grenade_out(0);
  EXPECT_EQ(w(0)->live_grenades, 0);
}

// The area decides what running out of time does: in area 3 the player is doomed with hit strength
// 6, in area 20 it is set to vanish. An idle player is left alone.
TEST_F(ServicesTest, TimeUpDoomsOrVanishes) {
  Task_restart(p(1), Task_idle);
  w(1)->flags_b = 0;
  Game_Work.area = 3;
  Player_time_up_both();
  EXPECT_NE(w(0)->flags_b & kDoomed, 0);
  EXPECT_EQ(p(0)->hitStrength, 6);
  EXPECT_EQ(w(1)->flags_b & kDoomed, 0);
  Game_Work.area = 20;
  Player_time_up_both();
  EXPECT_NE(w(0)->flags_c & kVanish, 0);
  // The area is global, so it is put back for the tests that follow.
  Game_Work.area = 0;
}

// Each call moves a speed by a fraction of its distance to a target. From rest, vy gains 1/32 of
// -0x160000, which is -0xB000, and vx gains 1/4 of 0x40000, which is 0x10000.
TEST_F(ServicesTest, AirControlEasesByShiftsAndTurnsOnFire) {
  TASK* t = p(0);
  t->posLink->vy = 0;
  t->posLink->vx = 0;
  t->drawFlags2 = 0;
  Player_air_control(t, kRight);
  EXPECT_EQ(t->posLink->vy, -0x160000 >> 5);
  EXPECT_EQ(t->posLink->vx, 0x40000 >> 2);
  Player_air_control(t, 0);  // released: 1/32 towards 0, arithmetic
  EXPECT_EQ(t->posLink->vx, 0x10000 - (0x10000 >> 5));
  t->drawFlags2 = 1;  // against a wall: no steering
  t->posLink->vx = -0x100;
  Player_air_control(t, kLeft);
  // The left key is ignored and the speed eases to 0 by a quarter: -0x100 + 0x40 = -0xC0. With the
  // keys released in free air it would lose only 1/32.
  EXPECT_EQ(t->posLink->vx, -0x100 + (0x100 >> 2));
  // A pending turn happens at once with fire.
  w(0)->flags_a = kTurnRequest;
  t->drawFlags = 0;
  Player_air_control(t, kLeft | kFire);
  // The player now faces left, and the request is used up so that it cannot turn the player a
  // second time.
  EXPECT_EQ(t->drawFlags & kMirrored, kMirrored);
  EXPECT_EQ(w(0)->flags_a & kTurnRequest, 0);
}

TEST_F(ServicesTest, SpeedsJumpAndTurns) {
  TASK* t = p(0);
  Player_ground_speed_walk(t, kLeft);
  EXPECT_EQ(t->groundSpeed, -0x30000);
  // Left and right together cancel out, so the speed is 0 and neither key wins.
  Player_ground_speed_slow(t, kLeft | kRight);
  EXPECT_EQ(t->groundSpeed, 0);
  w(0)->form = 1;
  Player_ground_speed_mid(t, kRight);
  EXPECT_EQ(t->groundSpeed, 0x28000);
  // Character 4 in form 0 with no hit points left is slow too.
  w(0)->form = 0;
  w(0)->character = 4;
  t->hitPoints = 0;
  EXPECT_EQ(Player_speed_get(t).ground1, 0x28000);
  t->hitPoints = 10000;
  EXPECT_EQ(Player_speed_get(t).ground1, 0x30000);
  // The jump: from 0, except on ground attribute 8.
  t->posLink->vy = 0x5000;
  t->groundAttr = 0;
  Player_jump_start(t);
  // The old 0x5000 is replaced, not added to. Attribute 8 below keeps it, giving 0xA9800 + 0x5000.
  EXPECT_EQ(t->posLink->vy, 0xA9800);
  t->posLink->vy = 0x5000;
  t->groundAttr = 8;
  Player_jump_start(t);
  EXPECT_EQ(t->posLink->vy, 0xA9800 + 0x5000);
  // Turning.
  const std::tuple<uint8_t, uint8_t, uint8_t> turns[] = {
      {0, kTurnRequest, 0}, {1, kTurnRequest, 1}, {2, kTurnRequest, 2}, {2, 0, 0}};
  // Mode 0 ignores a request, mode 1 reports it without turning, and mode 2 turns the player at
  // once and returns 2. With no request, mode 2 does nothing either.
  for (auto [mode, flags, expected] : turns) {
    w(0)->turn_mode = mode;
    w(0)->flags_a = flags;
    t->drawFlags = 0;
    EXPECT_EQ(Player_turn_check(t), expected) << int{mode};
    EXPECT_EQ(t->drawFlags & kMirrored, expected == 2 ? kMirrored : 0);
  }
}

}  // namespace
