// Tests of the hit pages and damage.
#include "game/world/hits.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/core/anime.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/objbank.h"
#include "game/core/score.h"
#include "game/data/objdata.h"
#include "game/world/obj_service.h"
#include "game/world/ride.h"
#include "tests/game/world/hits_fixture.h"

namespace {

using hits_test::HitsWorldTest;
using hits_test::px;

// Box fields are x offset, y offset, width and height from the object's position. At (100, 50),
// where most tests place a victim, this body spans x 92 to 108 and y 50 to 66.
constexpr HIT_BOX kBody{-8, 0, 16, 16};
// Closes a box list. A list handed to HIT_DEF carries no length, so an array without this entry
// has no end mark.
constexpr HIT_BOX kEnd{kHitBoxEnd, kHitBoxEnd, kHitBoxEnd, kHitBoxEnd};

// The last field, the box list, is null here, so the body itself is the target. Sides is a bit
// mask: 1 is side 0, 2 is side 1 and 3 is both.
HIT_DEF victimDef(uint16_t key, uint16_t sides, const uint16_t* factors = nullptr, uint8_t fixed = 0,
                  uint8_t mode = 0) {
  return HIT_DEF{key, sides, factors, fixed, mode, kBody, nullptr};
}

// The 8 by 8 box is centred on the attacker in x, so an attacker at 100 covers 96 to 104. The
// default effect of 3 is the value the tests later expect in the victim's hitStrength.
ATTACK_DEF attackDef(uint16_t damage, uint16_t type = 1, uint8_t effect = 3, uint8_t sides = 2) {
  return ATTACK_DEF{{-4, 0, 8, 8}, type, effect, sides, damage, nullptr};
}

struct GaugeCall {
  int n;
  uint16_t value;
};
// Kept at namespace scope because the stub lambda that fills it captures nothing. SetUp must empty
// it, or calls counted in one test would show up in the next.
std::vector<GaugeCall> gGauge;

class Hits : public HitsWorldTest {
 protected:
  void SetUp() override {
    HitsWorldTest::SetUp();
    gGauge.clear();
    gCoreHooks.Player_gauge_add = [](int n, uint16_t v) { gGauge.push_back({n, v}); };
    gCoreHooks.Player_gauge = [](int) { return uint16_t{0}; };
    // Scores live in the global Game_Work, so points earned in an earlier test would otherwise
    // upset the exact score checks.
    for (int n = 0; n < 2; ++n) Score_clear(n);
  }

  // A victim of the definition with the hit points.
  static TASK* victimAt(int16_t x, int16_t y, const char* name, const HIT_DEF* def, int16_t hp) {
    TASK* t = object(x, y, name);
    // The task holds this pointer and no copy, so a definition must live as long as its victim can
    // still be registered or struck. The looped tests kill the victim before their local
    // definition goes out of scope.
    t->hitDef = def;
    t->hitPoints = hp;
    return t;
  }

  // The victim registers in one frame; the attack comes in the next.
  uint16_t strike(TASK* attacker, TASK* victim, const ATTACK_DEF& a) {
    Hit_regist(victim);
    // The frame step swaps the two hit pages: the one just filled becomes the one attacks are
    // tested against. Without it the attack would find nothing.
    nextFrame();
    return Hit_attack(attacker, &a);
  }
};

// Player 1's score as a number.
uint32_t score1() {
  // Each score byte holds two decimal digits, one per nibble, with the lowest pair at index 0. For
  // 500, byte 1 is 0x05 and byte 0 is 0x00: 5, then 5 * 100 + 0 = 500.
  uint32_t v = 0;
  for (int i = 4; i >= 0; --i) v = v * 100 + (Game_Work.score[0][i] >> 4) * 10 + (Game_Work.score[0][i] & 15);
  return v;
}

// Each row runs one strike and checks everything it leaves behind. With sides 3 against a damage
// of 10 the loss is 20, so 100 becomes 80; with the 128 factor, 5 * 128 / 256 drops to 2, leaving
// 98. A returned key of 0 does not prove a miss, as the last row shows, so hitStrength is what
// tells a hit from a miss.
TEST_F(Hits, DamageRulesTable) {
  static const uint16_t kHalf13[] = {256, 13, 128, kFactorEnd};
  static const uint16_t kImmune1[] = {256, 1, 0, kFactorEnd};
  struct Case {
    const char* what;
    HIT_DEF def;
    uint8_t cut;
    int16_t hp;
    ATTACK_DEF attack;
    int16_t hpAfter;
    uint8_t strength;
    bool killed;
    uint16_t topKey;
  } cases[] = {
      {"sides 0 and 1 count the damage twice", victimDef(3, 3), 0, 100, attackDef(10), 80, 3, false, 3},
      {"fixed damage replaces a non-zero damage", victimDef(3, 2, nullptr, 16), 0, 100, attackDef(1), 84, 3, false, 3},
      {"fixed damage leaves a damage of 0", victimDef(3, 2, nullptr, 16), 0, 100, attackDef(0), 100, 3, false, 3},
      {"a factor of 128 halves, dropping the rest", victimDef(3, 2, kHalf13), 0, 100, attackDef(5, 13), 98, 3, false,
       3},
      {"a factor of 0 touches nothing", victimDef(3, 2, kImmune1), 0, 100, attackDef(50), 100, 0, false, 0},
      {"a cut of 50 on 5 takes 3", victimDef(3, 2), 50, 100, attackDef(5), 97, 3, false, 3},
      {"damage equal to the hit points kills", victimDef(3, 2), 0, 10, attackDef(10), 0, 3, true, 3},
      {"one less leaves 1", victimDef(3, 2), 0, 10, attackDef(9), 1, 3, false, 3},
      {"effect 28 records the type's low byte", victimDef(3, 2), 0, 100, attackDef(1, 13, 28), 99, 13, false, 3},
      {"a key of 0 is still hit", victimDef(0, 2), 0, 100, attackDef(4), 96, 3, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The tasks and pages are set up afresh for each row, so a victim from the row before cannot
    // take the hit or become the top-key victim.
    Task_init();
    Task_restart(&Head, hits_test::noStep);
    Hit_reset();
    TASK* victim = object(100, 50, "victim");
    TASK* attacker = object(100, 50, "attacker");
    victim->hitDef = &c.def;
    victim->hitPoints = c.hp;
    victim->damageCut = c.cut;
    // A newly created task holds -1 here, as the last test shows. Starting from 0 lets the check
    // below tell an untouched victim (0) from a flashing one (6).
    victim->flashCount = 0;
    EXPECT_EQ(strike(attacker, victim, c.attack), c.topKey);
    EXPECT_EQ(victim->hitPoints, c.hpAfter);
    EXPECT_EQ(victim->hitStrength, c.strength);
    EXPECT_EQ((victim->drawFlags2 & 0x80) != 0, c.killed);
    EXPECT_EQ(Hit_victim_top_key, c.strength ? victim : nullptr);
    EXPECT_EQ(Hit_victim_min_hp, c.strength ? victim : nullptr);
    EXPECT_EQ(victim->flashCount, c.strength ? 6 : 0);
  }
  // Hit effect 28 on damage type 13 is an explosive hit.
  TASK* t = object(0, 0);
  t->hitStrength = 13;
  EXPECT_EQ(Dmg_is_explosive(t), 255);
  t->hitStrength = 11;
  EXPECT_EQ(Dmg_is_explosive(t), 0);
}

TEST_F(Hits, CreditGoesToTheAttackingPlayersGaugeAndScore) {
  const HIT_DEF def = victimDef(6, 2);  // class 0, which damage type 2 reaches
  TASK* victim = object(100, 50, "victim");
  TASK* attacker = object(100, 50, "shot");
  victim->hitDef = &def;
  victim->hitPoints = 100;
  // Bit 0 marks player 1's attack, which the gauge hook reports as player index 0. The struck
  // victim carries the credit as 0x04 within the 0x0C bits.
  attacker->attackFlags = 1;  // player 1's
  strike(attacker, victim, attackDef(6, 2));
  ASSERT_EQ(gGauge.size(), 1u);
  EXPECT_EQ(gGauge[0].n, 0);
  EXPECT_EQ(gGauge[0].value, 6);
  EXPECT_EQ(score1(), 500u);  // type 2 scores 500 on every damaging hit
  EXPECT_EQ(victim->attackFlags & 0x0C, 0x04);

  // No score for a victim marked so; the gauge still counts.
  Hit_no_score(victim);
  victim->hitStrength = 0;
  strike(attacker, victim, attackDef(6, 1));
  EXPECT_EQ(score1(), 500u);
  EXPECT_EQ(gGauge.size(), 2u);

  // A victim of key 0 credits nothing.
  const HIT_DEF plain = victimDef(0, 2);
  victim->hitDef = &plain;
  // Drops the credit bits left by the earlier hits. The totals must then stay at two gauge calls
  // and 500 points.
  victim->attackFlags = 0;
  strike(attacker, victim, attackDef(6, 1));
  EXPECT_EQ(gGauge.size(), 2u);
  EXPECT_EQ(score1(), 500u);
}

TEST_F(Hits, AKillMarksTheBlastGridUnlessTheAttackCanHitPlayers) {
  const HIT_DEF def = victimDef(3, 3);
  TASK* attacker = object(100, 50, "bomb");
  struct Case {
    uint8_t sides;
    uint8_t blast;  // at the attacker's screen point after the kill
  } cases[] = {{3, 0}, {2, 255}};
  // The order of the cases matters. Nothing clears the blast grid between them, so the case that
  // expects 0 has to run before the one that leaves 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sides);
    TASK* victim = victimAt(100, 50, "victim", &def, 1);
    strike(attacker, victim, attackDef(5, 1, 3, c.sides));
    EXPECT_TRUE(victim->drawFlags2 & 0x80);
    EXPECT_EQ(Blast_get(100, 50), c.blast);
  }
}

TEST_F(Hits, AKilledVictimRecordsTheHitButKeepsItsHitPoints) {
  const HIT_DEF def = victimDef(3, 2);
  TASK* victim = object(100, 50, "victim");
  TASK* attacker = object(100, 50, "shot");
  victim->hitDef = &def;
  victim->hitPoints = 40;
  // Bit 0x40 shields the hit points but not the bookkeeping: strength and top key are still
  // recorded, while the victim is left out of the pick by hit points, so Hit_victim_max_hp stays
  // null.
  victim->drawFlags2 |= 0x40;  // takes no hit points
  strike(attacker, victim, attackDef(5));
  EXPECT_EQ(victim->hitPoints, 40);
  EXPECT_EQ(victim->hitStrength, 3);
  EXPECT_EQ(Hit_victim_top_key, victim);
  EXPECT_EQ(Hit_victim_max_hp, nullptr);
}

TEST_F(Hits, ARegistrationIsHitOnlyInTheNextFrame) {
  const HIT_DEF def = victimDef(3, 2);
  TASK* victim = object(100, 50, "victim");
  TASK* attacker = object(100, 50, "shot");
  victim->hitDef = &def;
  victim->hitPoints = 100;
  const ATTACK_DEF a = attackDef(1);
  EXPECT_EQ(Hit_regist(victim), 0);
  EXPECT_EQ(Hit_attack(attacker, &a), 0);  // frame N: the page being filled is not tested
  nextFrame();
  EXPECT_EQ(Hit_attack(attacker, &a), 3);  // frame N+1
  EXPECT_EQ(victim->hitPoints, 99);
  EXPECT_EQ(Hit_regist(victim), 1);  // hit: it sees its hit strength
  nextFrame();
  // One step would only bring up the page filled during the Hit_regist call above. After the
  // second, the tested page belongs to a frame in which nobody registered.
  nextFrame();  // no registration in the frame before
  EXPECT_EQ(Hit_attack(attacker, &a), 0);
  EXPECT_EQ(Hit_attack(attacker, nullptr), 0);
}

TEST_F(Hits, SingleHitModeTakesNoSecondHitUntilTheVictimClearsItsStrength) {
  const HIT_DEF def = victimDef(3, 2, nullptr, 0, 1);
  TASK* victim = victimAt(100, 50, "victim", &def, 100);
  TASK* first = object(100, 50, "first");
  TASK* second = object(100, 50, "second");
  const ATTACK_DEF a = attackDef(10);
  strike(first, victim, a);
  // No frame passes between the two attacks, so the registration is still on the tested page. Only
  // the non-zero strength left by the first hit keeps the second one out: 100 goes to 90 and stays
  // there.
  Hit_attack(second, &a);
  EXPECT_EQ(victim->hitPoints, 90);
  victim->hitStrength = 0;
  Hit_attack(second, &a);
  EXPECT_EQ(victim->hitPoints, 80);
}

// Attacker and victim share one position in each case, so their boxes overlap and a miss can only
// come from the side mask, the class or a refused registration. In the last case the body runs
// from y -17 to -1, wholly under the screen's bottom edge.
TEST_F(Hits, TheBroadPhaseSelectsBySideClassRowAndColumn) {
  struct Case {
    const char* what;
    uint16_t key, sides;
    int16_t x, y;
    ATTACK_DEF attack;
    bool hit;
  } cases[] = {
      {"side 1 against an attack on side 1", 3, 2, 100, 50, attackDef(1, 1, 3, 2), true},
      {"side 1 against an attack on side 0 only", 3, 2, 100, 50, attackDef(1, 1, 3, 1), false},
      {"type 2 hits class 0 (key 6)", 6, 2, 100, 50, attackDef(1, 2), true},
      {"type 2 misses class 1 (key 4)", 4, 2, 100, 50, attackDef(1, 2), false},
      {"type 5 hits class 1", 5, 2, 100, 50, attackDef(1, 5), true},
      {"type 1 misses class 1", 4, 2, 100, 50, attackDef(1, 1), false},
      {"type 1 hits class 2", 9, 2, 100, 50, attackDef(1, 1), true},
      {"a victim past the page's right edge is not registered", 3, 2, 488, 50, attackDef(1), false},
      {"a victim left of -160 is not registered", 3, 2, -170, 50, attackDef(1), false},
      {"a victim below the screen is not registered", 3, 2, 100, -17, attackDef(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hit_reset();
    const HIT_DEF def = victimDef(c.key, c.sides);
    TASK* victim = victimAt(c.x, c.y, "victim", &def, 100);
    TASK* attacker = object(c.x, c.y, "shot");
    strike(attacker, victim, c.attack);
    EXPECT_EQ(victim->hitPoints != 100, c.hit);
    Task_kill(victim);
    Task_kill(attacker);
  }
}

// The comparison is uneven: the attack's left edge may equal the victim's right edge, but its
// right edge must go beyond the victim's left. At 89 the attack spans 85 to 93, and 93 is past 92,
// so it hits; at 88 it ends exactly on 92 and misses.
TEST_F(Hits, TheFarEdgeOfTheVictimTouchesTheFarEdgeOfTheAttackDoesNot) {
  const HIT_DEF def = victimDef(3, 2);  // x 92 to 108 at position 100
  struct Case {
    int16_t attackerX;
    bool hit;
  } cases[] = {
      {112, true},   // attack box 108-116: its near edge on the victim's far edge
      {113, false},  // one pixel right
      {88, false},   // attack box 84-92: its far edge on the victim's near edge
      {89, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attackerX);
    Hit_reset();
    TASK* victim = victimAt(100, 50, "victim", &def, 100);
    TASK* attacker = object(c.attackerX, 50, "shot");
    strike(attacker, victim, attackDef(1));
    EXPECT_EQ(victim->hitPoints == 99, c.hit);
    Task_kill(victim);
    Task_kill(attacker);
  }
}

TEST_F(Hits, TheNarrowPhaseUsesTheVictimsPreviousPositionAndItsBoxList) {
  // The bounds span both boxes; only the boxes of the list are hit.
  static const HIT_BOX kTwo[] = {{-20, 0, 8, 8}, {12, 0, 8, 8}, kEnd};
  // At position 100 the bounds cover 80 to 120 and the listed boxes 80 to 88 and 112 to 120. The
  // attack at 100 covers 96 to 104, inside the bounds but between the boxes, so it misses.
  const HIT_DEF def{3, 2, nullptr, 0, 0, {-20, 0, 40, 8}, kTwo};
  TASK* victim = victimAt(100, 50, "victim", &def, 100);
  TASK* gap = object(100, 50, "gap");
  TASK* right = object(116, 50, "right");
  const ATTACK_DEF a = attackDef(1);
  Hit_regist(victim);
  nextFrame();
  Hit_attack(gap, &a);
  EXPECT_EQ(victim->hitPoints, 100);
  // The victim moved away this frame; the attack still meets it where it was.
  Pos_init(victim->posLink, &Map_frame, 100, 50);
  // At 300 the bounds would start at 280, far from the attack's 112 to 120. A hit therefore shows
  // that the previous position was used.
  victim->posLink->x = px(300);
  Pos_update(victim);
  Hit_attack(right, &a);
  EXPECT_EQ(victim->hitPoints, 99);
  // The hit point: half the screen point between the boxes' edges.
  EXPECT_EQ(victim->lastHitPoint & 0xFF, (112 + 8 / 2) / 2 & 0xFF);
  EXPECT_EQ(victim->lastHitPoint >> 8, (50 + 8 / 2) / 2);
}

// With equal keys a later visit replaces an earlier one, so the winner reveals the visiting order.
// Groups are walked upward and the slots within a group downward: 8 beats 15 in their shared
// group, while 9 beats 3 from a higher group.
TEST_F(Hits, EqualKeysGoToTheSlotVisitedLater) {
  const HIT_DEF def = victimDef(9, 2);
  struct Case {
    int slotA, slotB;
    int winner;  // which of the two slots
  } cases[] = {
      {0, 1, 0},  // within a group the higher slot comes first
      {3, 9, 9},  // the higher group comes later
      {8, 15, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slotA << " and " << c.slotB);
    Task_init();
    Task_restart(&Head, hits_test::noStep);
    Hit_reset();
    // Fixes which page is filled first, because the slot check below reads hitPage[0].
    Hit_page_toggle = 0;
    TASK* attacker = object(100, 50, "shot");
    TASK* chosen[2] = {};
    // Slots are handed out in order of registration, so reaching slot 9 means filling 0 to 8
    // first. The fillers stand at x 300, out of reach of the attack at 100.
    for (int slot = 0; slot <= c.slotB; ++slot) {
      const bool used = slot == c.slotA || slot == c.slotB;
      TASK* t = victimAt(used ? 100 : 300, 50, "victim", &def, 10);
      Hit_regist(t);
      ASSERT_EQ(t->hitPage[0], slot);
      if (slot == c.slotA) chosen[0] = t;
      if (slot == c.slotB) chosen[1] = t;
    }
    nextFrame();
    const ATTACK_DEF a = attackDef(1, 1, 2);
    EXPECT_EQ(Hit_attack(attacker, &a), 9);
    EXPECT_EQ(Hit_victim_top_key, chosen[c.winner == c.slotA ? 0 : 1]);
  }
}

TEST_F(Hits, TheSixtyFifthRegistrationIsDroppedAndStaleSlotsAreSkipped) {
  const HIT_DEF def = victimDef(3, 2);
  std::vector<TASK*> victims;
  for (int i = 0; i < 65; ++i) {
    TASK* t = victimAt(100, 50, "victim", &def, 10);
    Hit_regist(t);
    victims.push_back(t);
  }
  EXPECT_EQ(victims[63]->hitPage[0], 63);
  // 255 means no slot. A page holds 64 entries, so the last victim keeps its 10 points although it
  // stands in the attack's path.
  EXPECT_EQ(victims[64]->hitPage[0], 255);
  EXPECT_EQ(Hit_pages[0].count, 64);
  // Slot 0's task goes; slot 1's registers again in another frame's slot.
  Task_kill(victims[0]);
  // A slot counts only while its task still names it in hitPage. Slot 1 is now stale and skipped,
  // and slot 7 still belongs to victims[7], which must lose exactly one point.
  victims[1]->hitPage[0] = 7;
  nextFrame();
  TASK* attacker = object(100, 50, "shot");
  const ATTACK_DEF a = attackDef(1);
  Hit_attack(attacker, &a);
  EXPECT_EQ(victims[1]->hitPoints, 10);
  EXPECT_EQ(victims[2]->hitPoints, 9);
  EXPECT_EQ(victims[7]->hitPoints, 9);
  EXPECT_EQ(victims[64]->hitPoints, 10);
}

TEST_F(Hits, KillAllSparesSideZeroAloneAndTheImmune) {
  // Pairs type 25, the one a kill-all strikes with, with a factor of 0. That is how a victim opts
  // out of it.
  static const uint16_t kImmune25[] = {256, 25, 0, kFactorEnd};
  const HIT_DEF enemy = victimDef(3, 2), player = victimDef(0, 1), immune = victimDef(3, 2, kImmune25),
                rider = victimDef(0, 3);
  TASK* e = object(100, 50, "enemy");
  TASK* p = object(100, 50, "player");
  TASK* i = object(100, 50, "immune");
  TASK* r = object(100, 50, "rider");
  e->hitDef = &enemy;
  p->hitDef = &player;
  i->hitDef = &immune;
  r->hitDef = &rider;
  for (TASK* t : {e, p, i, r}) t->hitPoints = 50;
  Hit_kill_all();
  EXPECT_EQ(Hit_regist(e), 0);  // the request waits for the frame
  nextFrame();
  EXPECT_EQ(Hit_regist(e), 1);
  EXPECT_EQ(e->hitStrength, 25);
  EXPECT_EQ(e->hitPoints, 0);
  EXPECT_TRUE(e->drawFlags2 & 0x80);
  // The kill happens inside Hit_regist and the victim takes no slot on the new page. This is why
  // the spared player, registered after two killed objects, still gets slot 0 below.
  EXPECT_EQ(e->hitPage[1], 255);
  EXPECT_EQ(Hit_regist(r), 1);
  EXPECT_EQ(Hit_regist(p), 0);
  EXPECT_EQ(Hit_regist(i), 0);
  EXPECT_EQ(p->hitPage[1], 0);
  EXPECT_EQ(i->hitPoints, 50);
  nextFrame();
  TASK* late = object(100, 50, "late");
  late->hitDef = &enemy;
  EXPECT_EQ(Hit_regist(late), 0);  // the latch lasted one frame
}

// A request takes effect at the next frame step and holds for that whole frame. Reading it does
// not use it up, so several objects can ask, and Hit_reset drops a request that is still waiting.
TEST_F(Hits, EraseAnswersThroughoutTheNextFrame) {
  Obj_erase_req();
  EXPECT_EQ(Obj_erase_get(), 0);
  nextFrame();
  EXPECT_EQ(Obj_erase_get(), 1);
  EXPECT_EQ(Obj_erase_get(), 1);
  nextFrame();
  EXPECT_EQ(Obj_erase_get(), 0);
  Obj_erase_req();
  Hit_reset();
  nextFrame();
  EXPECT_EQ(Obj_erase_get(), 0);
}

TEST_F(Hits, TheDebugButtonKillsAllWhileAPlayerPlays) {
  const HIT_DEF enemy = victimDef(3, 2);
  TASK* e = object(100, 50, "enemy");
  e->hitDef = &enemy;
  // The button stays pressed for the rest of the test while the other two conditions, the debug
  // flag and a running player 2 task, are added one at a time. Only the frame with all three
  // triggers the kill.
  Port_input[1].pressed = 0x80;
  nextFrame();
  EXPECT_EQ(Hit_regist(e), 0);  // the debug flag is off
  Debug_flags = 0x100;
  nextFrame();
  EXPECT_EQ(Hit_regist(e), 0);  // player 2 is not in play
  Task_restart(&Player_Tasks[1], hits_test::noStep);
  nextFrame();
  EXPECT_EQ(Hit_regist(e), 1);
}

TEST_F(Hits, TheFrameStepsTheRideTableAndBlastGridAndResetClearsThem) {
  static const RIDE_BOX kCrate{0, 0, {-8, 0, 16, 16}};
  TASK* crate = object(100, 50, "crate");
  ASSERT_NE(Ride_regist(crate, &kCrate), kRideNone);
  TASK* bomb = object(100, 50, "bomb");
  Blast_mark(bomb);
  ASSERT_EQ(Blast_get(100, 50), 255);
  // The frame draws the live ride boxes in the debug view and decays the grid
  // a band of cells at a time, so every cell has halved within a round.
  Debug_flags = 0x4000;
  nextFrame();
  ASSERT_EQ(queuedBoxes().size(), 1u);
  EXPECT_EQ(queuedBoxes()[0].colour, 0xFF00FF00u);
  Debug_flags = 0;
  // Starts at 1 because the frame stepped for the debug view already decayed the first band of 16
  // cells. After the full round the marked cell has been halved once, from 255 to 128.
  for (int f = 1; f < kBlastColumns * kBlastRows / 16; ++f) nextFrame();
  EXPECT_EQ(Blast_get(100, 50), 128);
  Hit_reset();
  EXPECT_EQ(Blast_get(100, 50), 0);
  EXPECT_EQ(Ride_Table[crate->rideSlot & 0x1FFF].box, nullptr);
  EXPECT_EQ(Hit_pages[0].count, 0);
  EXPECT_EQ(Hit_pages[1].count, 0);
}

TEST_F(Hits, DebugViewsDrawTheBodiesAndTheAttacks) {
  static const HIT_BOX kOne[] = {{-2, 2, 4, 4}, kEnd};
  const HIT_DEF def{3, 2, nullptr, 0, 0, kBody, kOne};
  TASK* victim = object(100, 50, "victim");
  victim->hitDef = &def;
  Debug_flags = 0x40 | 0x20;
  // Queued boxes are in screen space, so the camera's 20 pixels come off x: 100 - 20 - 8 = 72. Y
  // stays at 50.
  Camera_x = px(20);
  Hit_regist(victim);
  std::vector<QueuedBox> boxes = queuedBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].colour, 0xFF0000FFu);
  EXPECT_EQ(boxes[0].x, 100 - 20 - 8);
  EXPECT_EQ(boxes[0].y, 50);
  EXPECT_EQ(boxes[0].h, 16);
  EXPECT_EQ(boxes[1].colour, 0xFFFFFF00u);
  // These differ only in effect, 1 against 2, and that picks the colour. No frame has passed since
  // the registration, so neither attack can hit anything, yet both boxes are drawn.
  const ATTACK_DEF weak = attackDef(1, 1, 1), strong = attackDef(1, 1, 2);
  Hit_attack(victim, &weak);
  Hit_attack(victim, &strong);
  boxes = queuedBoxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[2].colour, 0xFFFFFFFFu);
  EXPECT_EQ(boxes[3].colour, 0xFFFF0000u);
}

TEST_F(Hits, TheHitByteNamesWhereTheHitCameFrom) {
  const HIT_DEF def = victimDef(3, 2);
  TASK* victim = victimAt(100, 50, "victim", &def, 100);
  // The shot flies to the left into the victim from its right.
  TASK* shot = object(110, 50, "shot");
  Hit_regist(victim);
  nextFrame();
  shot->posLink->x = px(104);
  Pos_update(shot);
  Pos_update(victim);
  const ATTACK_DEF a = attackDef(1);
  Hit_attack(shot, &a);
  // The top two bits tell the side the hit came from and the low bits the direction of travel in
  // sixteenths of a turn. Moving left is angle 128 of 256, so 128 / 16 = 8 and the byte is 0xC8.
  EXPECT_EQ(victim->hitDirection, 0xC0 | 128 / 16);
  // From below, moving up.
  victim->hitStrength = 0;
  TASK* rising = object(100, 60, "rising");
  rising->posLink->y = px(52);
  Pos_update(rising);
  // Toggling the stamp between the updates makes 52 the previous y and 56 the current one, an
  // upward move. A full nextFrame would also swap the pages and lose the victim's registration.
  Pos_stamp_toggle();
  rising->posLink->y = px(56);
  Pos_update(rising);
  Hit_attack(rising, &a);
  EXPECT_EQ(victim->hitDirection, 0x40 | 64 / 16);
}

TEST_F(Hits, PlayerTouchMeetsThePlayersBoundingBox) {
  // Static because its address is left in the global player task. Hit_player_touch reads the
  // definition straight from that task, so nothing here registers or steps a frame.
  static const HIT_DEF kPlayer{0, 1, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
  TASK* grabber = object(100, 50, "grabber");
  TASK* player = &Player_Tasks[0];
  Pos_init(player->posLink, &Map_frame, 120, 50);
  const HIT_BOX reach{0, 0, 16, 8};
  EXPECT_EQ(Hit_player_touch(grabber, &reach, 0), 0);  // no definition yet
  player->hitDef = &kPlayer;
  EXPECT_EQ(Hit_player_touch(grabber, &reach, 0), 255);  // 100-116 meets 112-128
  grabber->drawFlags |= 1;                               // facing left: 84-100
  EXPECT_EQ(Hit_player_touch(grabber, &reach, 0), 0);
  EXPECT_EQ(Hit_player_touch(grabber, &reach, 1), 0);  // player 2 has none
}

TEST_F(Hits, AnimationHitBoxSetsTakeTheProgramDataDefinitions) {
  kz6test::ProgDataFixture f;
  f.hitDefs = "4 2 0 0  -8 0 16 16\n6 2 0 0  -8 0 16 16  boxes 20 0 4 4\n";
  f.scripts[3] = {"hitbox 0 hold", "hitbox 1 hold"};
  // Entry n names the definition row for hit box set n. The order is reversed on purpose, so a set
  // number mistaken for a row number would pick the wrong definition.
  f.hitSets[3] = {1, 0};
  ASSERT_EQ(f.install(), "");
  static const uint8_t kLoaded[1] = {1};
  Obj_bank_row_clear(3);
  OBJ_BANK_ROW& row = Obj_Bank_Table[3];
  row.textureData = kLoaded;
  row.animTable = Obj_anime_table(3);
  row.hitTable = Obj_hit_list(3);
  TASK* victim = object(100, 50, "victim");
  victim->hitPoints = 100;
  Obj_set(victim, 3);
  Anime_set(victim, 0, 256);
  Anime_exec(victim);
  ASSERT_NE(victim->hitDef, nullptr);
  EXPECT_EQ(victim->hitDef, Hit_def_get(1u));
  // Set 0 names row 1: only its box at +20 can be hit.
  TASK* body = object(100, 50, "at the body");
  // Row 1's listed box covers 120 to 124 and this attack 118 to 126. The attack at 100 lies over
  // the row's body, 92 to 108, but misses, since a list takes the body's place as the target.
  TASK* box = object(122, 50, "at the box");
  const ATTACK_DEF a = attackDef(1);
  Hit_regist(victim);
  nextFrame();
  EXPECT_EQ(Hit_attack(body, &a), 0);
  EXPECT_EQ(Hit_attack(box, &a), 6);
  EXPECT_EQ(victim->hitPoints, 99);
  Anime_set(victim, 1, 256);
  Anime_exec(victim);
  EXPECT_EQ(victim->hitDef, Hit_def_get(0u));
  // The bank table is global and this row points at data set up for this test, so it is emptied
  // before another test can use it.
  Obj_bank_row_clear(3);
}

TEST_F(Hits, TheCreationHookClearsTheHitFields) {
  TASK* t = object(0, 0);
  const HIT_DEF def = victimDef(3, 2);
  t->hitDef = &def;
  // Fields are dirtied first so that the checks show a real reset. The empty marks are 255, -1 and
  // 0xFFFF because 0 is a valid page slot.
  t->hitPage[0] = 4;
  t->flashCount = 3;
  t->rideSlot = 9;
  Task_clear(t);
  EXPECT_EQ(t->hitDef, nullptr);
  EXPECT_EQ(t->hitPage[0], 255);
  EXPECT_EQ(t->hitPage[1], 255);
  EXPECT_EQ(t->flashCount, -1);
  EXPECT_EQ(t->rideSlot, 0xFFFF);
  EXPECT_EQ(t->spawnGroup, 255);
}

}  // namespace
