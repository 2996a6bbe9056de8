// The update's own pieces: gauge drain, protection (the frame that ends the
// invulnerability included), a weapon running dry, the switch, the tail.
#include "game/player/player_update.h"

#include <gtest/gtest.h>

#include "game/core/shared.h"
#include "game/player/player_weapons.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

// Calls the update's steps one at a time on player 1's task and work instead of running a whole
// pass, so each expectation shows the effect of a single step. Debug_flags is a global that
// several steps consult, so it is zeroed before and after each test.
class UpdateTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    Debug_flags = 0;
    fresh(0);
    p(0)->drawFlags2 = 0;
    // Two different values, so that palSlot tells which of the two slots the blink picked.
    p(0)->slotList[0] = 3;
    p(0)->slotList[1] = 9;
    Player_sounds_heard().clear();
  }
  void TearDown() override {
    Debug_flags = 0;
    PlayerTest::TearDown();
  }
};

// One step takes 16 off the gauge (40 to 24), and a true second argument leaves it alone. A full
// gauge holds while its timer runs: with 2 on the timer the first call keeps it full and the
// second empties it in one go. Debug bit 0x10000 stops the drain.
TEST_F(UpdateTest, TheGaugeDrainsUnlessTheStageAdvancesAndEmptiesAfterItsFullTime) {
  w(0)->gauge = 40;
  Player_gauge_step(p(0), false);
  EXPECT_EQ(w(0)->gauge, 24);
  Player_gauge_step(p(0), true);
  EXPECT_EQ(w(0)->gauge, 24);
  w(0)->gauge = kGaugeFull;
  w(0)->gauge_full_timer = 2;
  Player_gauge_step(p(0), false);
  EXPECT_EQ(w(0)->gauge, kGaugeFull);
  Player_gauge_step(p(0), false);
  EXPECT_EQ(w(0)->gauge, 0);
  w(0)->gauge = 40;
  Debug_flags = 0x10000;
  Player_gauge_step(p(0), false);
  EXPECT_EQ(w(0)->gauge, 40);
}

TEST_F(UpdateTest, InvulnerabilityDiscardsDamageUpToTheFrameThatEndsIt) {
  w(0)->invuln_timer = 3;
  w(0)->flags_a = kBlink;
  std::vector<uint8_t> slots;
  for (int frame = 0; frame < 4; ++frame) {
    // Set again on every turn because a protected step wipes both the damage and the killed bit.
    p(0)->hitStrength = 2;
    p(0)->drawFlags2 = kKilled;
    Player_protect_step(p(0));
    // The call that takes the timer from 1 to 0 (frame 2) still protects; frame 3 is the first to
    // let the damage of 2 stand.
    const bool protectedNow = frame < 3;
    EXPECT_EQ(p(0)->hitStrength, protectedNow ? 0 : 2) << frame;
    EXPECT_EQ(p(0)->drawFlags2 & kKilled, protectedNow ? 0 : kKilled) << frame;
    slots.push_back(p(0)->palSlot);
  }
  // Blinking: the second slot every other frame; the end clears the blink.
  EXPECT_EQ(slots, (std::vector<uint8_t>{3, 9, 3, 3}));
  EXPECT_EQ(w(0)->flags_a & kBlink, 0);
  // The protected bit of the last frame discards this frame's damage once.
  p(0)->drawFlags2 = kProtected;
  p(0)->hitStrength = 2;
  Player_protect_step(p(0));
  EXPECT_EQ(p(0)->hitStrength, 0);
  EXPECT_EQ(p(0)->drawFlags2 & kProtected, 0);
}

TEST_F(UpdateTest, LockDebugAndOverridesProtectToo) {
  const std::function<void()> ways[] = {[] { Player_work(Player_task_get(0))->flags_b |= kLocked; },
                                        [] { Debug_flags = 0x80; }, [] { Pad_override_idle(0); }};
  for (const auto& way : ways) {
    // All the sources of protection are reset first, so that only the one set by way() can account
    // for the result.
    fresh(0);
    Debug_flags = 0;
    Pad_override_clear(0);
    p(0)->drawFlags2 = 0;
    w(0)->flags_b = 0;
    way();
    p(0)->hitStrength = 2;
    Player_protect_step(p(0));
    EXPECT_EQ(p(0)->hitStrength, 0);
    EXPECT_NE(p(0)->drawFlags2 & kProtected, 0);
  }
}

TEST_F(UpdateTest, AWeaponRunningDryGivesWayToTheNextSlot) {
  // Slot 1 dry while slot 2 holds a weapon: that weapon moves up and is taken.
  Player_give_weapon(0, 5);
  Player_give_weapon(0, 2);  // slot 1: 2, slot 2: 5
  w(0)->ammo = 0;
  // Drops whatever the set-up requested, since the list is compared whole below.
  Player_sounds_heard().clear();
  Player_ammo_out_step(p(0));
  EXPECT_EQ(w(0)->slot, 1);
  EXPECT_EQ(w(0)->slot_weapon[1], 5);
  EXPECT_EQ(w(0)->slot_weapon[2], 0);
  EXPECT_EQ(w(0)->weapon, 5);
  EXPECT_EQ(w(0)->ammo, 100);
  EXPECT_EQ(Player_sounds_heard(), std::vector<int16_t>{9});
  // Dry again with slot 2 empty: back to slot 0.
  w(0)->ammo = 0;
  Player_ammo_out_step(p(0));
  EXPECT_EQ(w(0)->slot, 0);
  EXPECT_EQ(w(0)->weapon, 0);
  EXPECT_EQ(w(0)->slot_weapon[1], 0);
}

TEST_F(UpdateTest, TheSwitchButtonStepsTheWeaponUnlessAHoldRuns) {
  Player_give_weapon(0, 5);
  Player_pad[0].pressed = kWeaponSwitch;
  w(0)->state_b9 = 1;
  Player_switch_step(p(0));
  EXPECT_EQ(w(0)->slot, 1);
  w(0)->state_b9 = 0;
  // The tail clears this bit too; clearing it here lets the second call act on the press that is
  // still set.
  w(0)->flags_b &= static_cast<uint8_t>(~kPadRead);
  Player_switch_step(p(0));
  EXPECT_EQ(w(0)->slot, 0);
  EXPECT_EQ(w(0)->flash_timer, 6);
}

TEST_F(UpdateTest, TheTailDoomsVanishesAndCountsItsTimers) {
  w(0)->flags_b = kDoomed | kPadRead;
  w(0)->no_grenade_timer = 2;
  w(0)->pad_off_timer = 1;
  // Starts at 0 so that the 0xFFFF below must come from the tail.
  w(0)->pad_seen_mask = 0;
  Player_update_tail(p(0));
  EXPECT_EQ(p(0)->step, Player_death);
  EXPECT_NE(p(0)->drawFlags2 & kKilled, 0);
  EXPECT_EQ(p(0)->hitStrength, 6);
  EXPECT_EQ(w(0)->no_grenade_timer, 1);
  EXPECT_EQ(w(0)->pad_off_timer, 0);
  // The timer has just reached 0, yet its last count still blanks the pad.
  EXPECT_EQ(Player_pad[0].enable, 0);  // the next frame blanked
  EXPECT_EQ(w(0)->pad_seen_mask, 0xFFFF);
  EXPECT_EQ(w(0)->flags_b & kPadRead, 0);
  // The step is Player_death by now, so the vanish has to replace it.
  w(0)->flags_c = kVanish;
  Player_update_tail(p(0));
  EXPECT_EQ(p(0)->step, Player_vanish);
}

}  // namespace
