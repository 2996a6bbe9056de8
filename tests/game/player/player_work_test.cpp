// Player records: the work area's bytes as other tasks read them, reset and
// restart for a new game and life, the condition table, the queries.
#include "game/player/player_work.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/core/stage.h"
#include "game/data/hit_def.h"
#include "game/player/player_services.h"
#include "game/world/item_links.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

// The same memory is used as a record and as plain bytes, so the field offsets are a contract: the
// animation variables start at byte 4 and the two switches lie at 9 and 10. Inserting or resizing
// a field before them would break the tasks that read by offset.
TEST_F(PlayerTest, TheWorkAreaIsReadByByte) {
  uint8_t* bytes = p(0)->work;
  // Bytes 4-5 as one little-endian word: 384 gives variable 1 = 1.
  const uint16_t word = 384;
  // 384 is 0x180, stored as 0x80 and then 0x01. The copy uses the machine's own byte order, so the
  // expected values hold on a little-endian one.
  std::memcpy(bytes + 4, &word, 2);
  EXPECT_EQ(w(0)->anim_vars[0], 0x80);
  EXPECT_EQ(w(0)->anim_vars[1], 1);
  // The camera-follow switches the moves read at 9 and 10.
  w(0)->state_b1 = 255;
  w(0)->state_b2 = 7;
  EXPECT_EQ(bytes[9], 255);
  EXPECT_EQ(bytes[10], 7);
  EXPECT_EQ(p(0)->workSize, kPlayerWorkSize);
}

// Player_reset sets up a new game and ends in the state of a restart, so both sets of fields are
// checked after one call.
TEST_F(PlayerTest, ResetGivesTheCharactersTheirGrenadesSlotsAndHitPoints) {
  struct Case {
    uint8_t character;
    uint8_t bombs;
    int16_t hp;
    uint8_t slot1;
    int16_t ammo1;
  };
  // Character 2 starts with double grenades. Character 3 starts with weapon 5 in slot 1, its 100
  // rounds raised by half to 150.
  const Case cases[] = {{0, 10, 0, 0, 0}, {2, 20, 0, 0, 0}, {3, 10, 0, 5, 150}, {4, 10, 10000, 0, 0}};
  for (const Case& c : cases) {
    w(0)->character = c.character;
    // A leftover gauge and cleared flags make sure that the empty gauge and the absent flag seen
    // below come from the reset.
    w(0)->gauge = 99;
    w(0)->flags_b = 0;
    Player_reset(p(0));
    EXPECT_EQ(w(0)->bombs, c.bombs) << int{c.character};
    EXPECT_EQ(p(0)->hitPoints, c.hp);
    EXPECT_EQ(w(0)->max_hp, c.hp);
    EXPECT_EQ(w(0)->slot_weapon[0], 0);
    EXPECT_EQ(w(0)->slot_ammo[0], -1);
    EXPECT_EQ(w(0)->slot_weapon[1], c.slot1);
    EXPECT_EQ(w(0)->slot_ammo[1], c.ammo1);
    EXPECT_EQ(w(0)->shot_limit, -1);
    // The live count is that of slot 0, where -1 means unlimited. This holds for character 3 too,
    // whose extra weapon waits in slot 1.
    EXPECT_EQ(w(0)->ammo, -1);
    EXPECT_EQ(w(0)->bomb_kind, 1);
    // The restart: killed and absent until started, gauge empty and enabled.
    EXPECT_EQ(p(0)->drawFlags2, kKilled);
    EXPECT_NE(w(0)->flags_b & kAbsent, 0);
    EXPECT_EQ(w(0)->gauge, 0);
    EXPECT_EQ(w(0)->gauge_enabled, 1);
    EXPECT_EQ(p(0)->step, Player_control_Task);
  }
  // A grenade pick-up gives character 4 only 5.
  w(0)->character = 4;
  // Half of the usual 10. The halving applies to pick-ups only, since the reset above gave this
  // character the full 10.
  EXPECT_EQ(Player_bomb_amount(p(0)), 5);
}

// With play mode 1 the starting weapon is 5, or 10 for character 3. Slot 1 stays empty even for
// character 3, who otherwise finds weapon 5 there.
TEST_F(PlayerTest, TheEasierPlayModeStartsWithWeaponFiveOrTen) {
  gCoreHooks.Play_mode = [] { return uint32_t{1}; };
  for (uint8_t c : {0, 3}) {
    w(0)->character = c;
    Player_reset(p(0));
    EXPECT_EQ(w(0)->weapon, c == 3 ? 10 : 5);
    EXPECT_EQ(w(0)->slot_weapon[1], 0);
  }
}

// The reset must leave a player on the idle task untouched, so the grenade count set here
// survives.
TEST_F(PlayerTest, AnIdlePlayerIsNotReset) {
  Task_restart(p(1), Task_idle);
  w(1)->bombs = 3;
  Player_reset(p(1));
  EXPECT_EQ(w(1)->bombs, 3);
}

// The event, the weapon's class and the current form together select the next condition.
// Player_condition_next only records it, and Player_condition_commit makes it current and derives
// the form from it. For example, event 4 with weapon 5 in form 2 gives condition 8, which changes
// the form to 3.
TEST_F(PlayerTest, ConditionEventsFollowTheTableAndCommitTheForm) {
  struct Case {
    uint8_t event, weapon, form, condition;
  };
  // Weapon 0 class 0, 5 class 1, 18 class 2.
  const Case cases[] = {{0, 0, 2, 5}, {0, 5, 0, 1}, {0, 18, 1, 4}, {3, 0, 0, 5},  {3, 18, 3, 6},
                        {4, 5, 2, 8}, {5, 0, 1, 3}, {5, 18, 3, 1}, {6, 18, 2, 1}, {1, 0, 0, 3}};
  for (const Case& c : cases) {
    w(0)->weapon = c.weapon;
    w(0)->form = c.form;
    // Cleared so that a condition committed by the previous row cannot pass for this one's.
    w(0)->condition = 0;
    EXPECT_EQ(Player_condition_next(p(0), c.event), c.condition == 0 ? 0 : 255);
    Player_condition_commit(p(0));
    EXPECT_EQ(w(0)->condition, c.condition) << int{c.event} << " " << int{c.weapon} << " " << int{c.form};
    EXPECT_EQ(w(0)->form, Condition_form(c.condition));
  }
  EXPECT_EQ(Condition_form(8), 3);
  EXPECT_EQ(Condition_form(4), 1);
}

TEST_F(PlayerTest, TheGaugeFillsInThirtyTwosUntilFullAndThenHolds) {
  w(1)->gauge_enabled = 1;
  Player_gauge_add(2, 10);  // any non-zero number is player 2
  // 10 units of 32 each.
  EXPECT_EQ(w(1)->gauge, 320);
  // A sum past 16 bits fills it instead of wrapping.
  Player_gauge_add(1, 0xFFFF);
  EXPECT_EQ(w(1)->gauge, kGaugeFull);
  // Filling the gauge starts this timer, and while it runs nothing can be added.
  EXPECT_EQ(w(1)->gauge_full_timer, 150);
  w(1)->gauge = 5;
  Player_gauge_add(1, 1);  // full time: nothing
  EXPECT_EQ(w(1)->gauge, 5);
  // With the timer stopped, only the disabled gauge can be what blocks the next addition.
  w(1)->gauge_full_timer = 0;
  Player_gauge_enable(1, 0);
  Player_gauge_add(1, 1);
  EXPECT_EQ(w(1)->gauge, 5);
  // The core reaches it through its slot.
  Player_gauge_enable(0, 1);
  hook::Player_gauge_add(0, 2);
  EXPECT_EQ(hook::Player_gauge(0), 64);
  EXPECT_EQ(w(0)->gauge, 64);
}

// The queries read a player number in two ways, and 2 is where they differ. Numbers 0 and 3 give
// the same player under both. Swapping one rule for the other would make a caller that passes 2
// get the wrong player.
TEST_F(PlayerTest, PlayerNumbersSelectByLowBitOrByNonZero) {
  w(0)->weapon = 1;
  w(1)->weapon = 2;
  w(0)->form = 0;
  w(1)->form = 3;
  // 2: player 1 by the low bit, player 2 by non-zero.
  EXPECT_EQ(Player_weapon_of(2), 1);
  EXPECT_EQ(Player_form_get(2), 3);
  EXPECT_EQ(Player_weapon_of(3), 2);
  // The items reach it through their slot.
  EXPECT_EQ(Player_weapon_get(3), 2);
  EXPECT_EQ(Player_form_get(0), 0);
}

// The items' pick-up box is the player's damage bounds, none without them.
TEST_F(PlayerTest, TheItemsTakeThePlayersDamageBoundsForItsBody) {
  // The box starts 12 to the left and is 24 wide, so it is centred on the player. All four values
  // must come through unchanged.
  const HIT_DEF body{4, 1, nullptr, 0, 0, {-12, 0, 24, 40}, nullptr};
  p(0)->hitDef = &body;
  p(1)->hitDef = nullptr;
  TASK* task = nullptr;
  HIT_BOX box{};
  ASSERT_TRUE(Player_body_get(0, &task, &box));
  EXPECT_EQ(task, p(0));
  EXPECT_EQ(box.x, -12);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.w, 24);
  EXPECT_EQ(box.h, 40);
  // Without a hit definition there is no box, yet the task is still handed back.
  EXPECT_FALSE(Player_body_get(1, &task, &box));
  EXPECT_EQ(task, p(1));
  // The definition lives on this test's stack, so the player must not keep pointing to it after
  // the test ends.
  p(0)->hitDef = nullptr;
}

// 255 means there is nothing to wait for. Only a player in play, killed and not absent gives 0. An
// idle player is ready and does not count as absent either.
TEST_F(PlayerTest, ReadyCheckWaitsOnlyForALiveKilledPlayer) {
  w(0)->flags_b = 0;
  p(0)->drawFlags2 = 0;
  EXPECT_EQ(Player_ready_check(0), 255);
  p(0)->drawFlags2 = kKilled;
  EXPECT_EQ(Player_ready_check(0), 0);
  w(0)->flags_b = kAbsent;  // no route point: not waited for
  EXPECT_EQ(Player_ready_check(0), 255);
  EXPECT_EQ(Player_absent(0), 255);
  Task_restart(p(1), Task_idle);
  EXPECT_EQ(Player_ready_check(1), 255);
  EXPECT_EQ(Player_absent(1), 0);
}

// 0 lets the player in and -1 refuses. Positive vy is upwards, so a rising player is refused, as
// is one on the ground, while one at the top of its jump or falling may enter.
TEST_F(PlayerTest, EnterCheckSeatsOnlyAFallingOrTopmostPlayer) {
  Stage_flags = kStageActive;
  p(0)->drawFlags2 = 0;
  struct Case {
    int32_t vy;
    uint8_t drawFlags;
    int expected;
  };
  const Case cases[] = {{-0x10000, 0, 0}, {0, 0, 0}, {0x10000, 0, -1}, {0, kGrounded, -1}};
  for (const Case& c : cases) {
    p(0)->posLink->vy = c.vy;
    p(0)->drawFlags = c.drawFlags;
    EXPECT_EQ(Player_enter_check(0), c.expected) << c.vy;
  }
  // Back to the state accepted above, so the refusals that follow come from the killed flag and
  // then from the inactive stage alone.
  p(0)->posLink->vy = 0;
  p(0)->drawFlags = 0;
  p(0)->drawFlags2 = kKilled;
  EXPECT_EQ(Player_enter_check(0), -1);
  p(0)->drawFlags2 = 0;
  Stage_flags = 0;
  EXPECT_EQ(Player_enter_check(0), -1);
}

// Player 1 is locked and protected whether or not player 2 is in play. The result tells only about
// player 2: 0 when idle, 255 otherwise.
TEST_F(PlayerTest, LockBothTellsWhetherPlayerTwoLives) {
  Task_restart(p(1), Task_idle);
  EXPECT_EQ(Player_lock_both(), 0);
  EXPECT_NE(w(0)->flags_b & kLocked, 0);
  EXPECT_NE(p(0)->drawFlags2 & kProtected, 0);
  uint8_t blink = 0, phase = 0;
  // Removes the protection that the lock set, so the busy answer rests on the lock itself.
  p(0)->drawFlags2 = 0;
  EXPECT_EQ(Player_busy_get(0, &blink, &phase), 255);
  Player_unlock_both();
  EXPECT_EQ(Player_busy_get(0, &blink, &phase), 0);
  Task_restart(p(1), player_test::stand);
  EXPECT_EQ(Player_lock_both(), 255);
}

}  // namespace
