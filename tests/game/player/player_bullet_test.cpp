// The bullets: direction indices, tables by character, strike results,
// seeded glances, the entry splash and the spark, the screen edges, the
// pass-through gun, the vehicle gun's table and the parried burst.
#include "game/player/player_bullet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/random.h"
#include "game/core/render.h"
#include "game/player/player_shot.h"
#include "tests/game/player/shot_fixture.h"

namespace {

using namespace player;
using shot_test::px;
using shot_test::ShotTest;

// Views the task's work area as bullet fields. The pointer is good only while the task lives, so
// tests that expect the bullet to end hold a TaskRef and ask Task_from first.
BULLET_WORK* bw(TASK* t) { return Task_work<BULLET_WORK>(t); }

// The shot fixture with two helpers: one that sweeps away hit effects between cases, and one that
// fires through the players' own shot maker, so slots and ammo are counted as in play. Tests that
// call shot() instead get a bullet that holds no slot.
class Bullet : public ShotTest {
 protected:
  static void clearHits() {
    // Task_kill's result goes back into x, so the walk carries on from the task it returns and not
    // from the one just removed.
    for (TASK* x = Head.next; x != &Head; x = x->next)
      if (std::string(x->name) == "BUL_HIT_TASK") x = Task_kill(x);
  }
  // Player n's shot of the weapon as the players' scripts make it, then placed
  // at (x, y) with the direction before it first runs.
  static TASK* fired(int n, uint8_t weapon, uint8_t direction, int16_t x, int16_t y) {
    // Order matters: the weapon decides which shot Player_shot_make builds, and direction and
    // position must be written before the first frame, when the bullet works out its indices and
    // velocity from them.
    Player_give_weapon(n, weapon);
    Player_shot_make(p(n), 0, 0, 0);
    TASK* t = Object_Parent.next;  // the newest child
    // A shot refused for want of a slot makes no task, and the newest child would then be
    // something else; the name check catches that before the work area is written to.
    EXPECT_STREQ(t->name, "shot_func");
    t->work[0] = direction;
    Obj_set_pos(t, x, y);
    return t;
  }
};

// Player n's score as a number.
uint32_t scoreOf(int n) {
  // The score is five bytes, lowest pair of digits first, one decimal digit in each half. Reading
  // from byte 4 down, {0x00, 0x02, 0, 0, 0} gives 2 at byte 1, then 2 * 100 + 0 = 200.
  uint32_t v = 0;
  for (int i = 4; i >= 0; --i) v = v * 100 + (Game_Work.score[n][i] >> 4) * 10 + (Game_Work.score[n][i] & 15);
  return v;
}

// The finer indices follow the same rule as dir16, with 8 and 4 as divisors. Direction 100 has bit
// 5 set: (100 + 7) / 8 = 13 and (100 + 3) / 4 = 25. Direction 31 has it clear: 31 / 8 = 3 and 31 /
// 4 = 7. For 250, dir32 wraps as dir16 does, (250 + 7) / 8 = 32 to 0, while dir64 stays at 63.
TEST_F(Bullet, IndicesVelocityAndBoxFollowTheDirection) {
  struct Case {
    uint8_t direction, dir16, dir32, dir64;
    HIT_BOX box;
  } cases[] = {
      {0, 0, 0, 0, {-16, -2, 20, 4}},    {31, 1, 3, 7, {-16, -8, 18, 11}},  // bit 5 clear: truncated
      {32, 2, 4, 8, {-13, -13, 14, 17}},                                    // bit 5 set: rounded up
      {33, 3, 5, 9, {-8, -16, 7, 20}},   {64, 4, 8, 16, {-3, -16, 4, 20}},
      {100, 7, 13, 25, {-5, -8, 20, 7}},                                      // 100 has bit 5: (100 + 15) / 16
      {128, 8, 16, 32, {-4, -3, 20, 4}}, {240, 15, 30, 60, {-16, 0, 20, 7}},  // bit 5 set: (240 + 15) / 16 = 15
      {250, 0, 0, 63, {-16, -2, 20, 4}},                                      // (250 + 15) / 16 = 16, taken modulo 16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.direction});
    TASK* t = shot(Pshot_default, c.direction, 160, 120);
    // The bullet's first step fills the indices, the table and the velocity, so none of them can
    // be read before this frame.
    frame();
    const BULLET_WORK* w = bw(t);
    EXPECT_EQ(w->dir16, c.dir16);
    EXPECT_EQ(w->dir32, c.dir32);
    EXPECT_EQ(w->dir64, c.dir64);
    // The box is looked up by dir16 alone, so directions that round to the same sixteenth share
    // one box: 0 and 250 both use entry 0.
    const HIT_BOX& b = w->table[w->dir16].box;
    EXPECT_EQ((std::array<int16_t, 4>{b.x, b.y, b.w, b.h}),
              (std::array<int16_t, 4>{c.box.x, c.box.y, c.box.w, c.box.h}));
    int32_t vx, vy;
    // The velocity comes from the full direction and not from a rounded index, so 31, 32 and 33
    // each fly at their own angle.
    Polar_vel(px(16), c.direction, &vx, &vy);
    EXPECT_EQ(t->posLink->vx, vx);
    EXPECT_EQ(t->posLink->vy, vy);
    Task_kill(t);
  }
}

TEST_F(Bullet, TheBoxReachesBackAlongThePathSoAFastBulletCannotSkipATarget) {
  // The target lies between the bullet's last two positions.
  TASK* victim = target(3, 168, 119, 100, {-2, 0, 4, 4});
  frame();
  // A step is 16 px and the box for direction 0 starts 16 px behind the bullet, so the boxes of
  // successive frames leave no gap. Here it covers x 160 to 180 and the target x 166 to 170.
  shot(Pshot_default, 0, 160, 120);
  frame();  // at 176, the box reaches back to 160
  EXPECT_LT(victim->hitPoints, 100);
}

// Each kind has its own rule: the default shot's damage differs by character within mode 2 (20
// against 10), while the rapid shot of character 0 gives 20 in mode 1 and 10 in mode 2.
TEST_F(Bullet, DamageOnASoftTargetFollowsTheCharacterAndPlayMode) {
  struct Case {
    TaskFn kind;
    uint8_t character;
    uint32_t playMode;
    int16_t damage;
  } cases[] = {
      {Pshot_default, 0, 2, 20},      {Pshot_default, 1, 2, 10},      {Pshot_default, 5, 1, 10},
      {Pshot_rapid, 0, 1, 20},        {Pshot_rapid, 0, 2, 10},        {Pshot_rapid_strong, 0, 2, 15},
      {Pshot_rapid_strong, 0, 1, 20}, {Pshot_rapid_strong, 3, 1, 15},
  };
  // Static, so that the hook's lambda can read it without a capture; each case changes it before
  // its bullet runs.
  static uint32_t mode;
  gCoreHooks.Play_mode = [] { return mode; };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.character} << " mode " << c.playMode);
    mode = c.playMode;
    w(0)->character = c.character;
    TASK* victim = target(3, 200, 118);
    frame();
    // The bullet ends in the very frame it strikes, so the reference is taken beforehand and the
    // raw pointer is not kept.
    const TaskRef t = Task_ref(shot(c.kind, 0, 190, 120));
    frame();
    EXPECT_EQ(victim->hitPoints, 100 - c.damage);
    EXPECT_EQ(countNamed("BUL_HIT_TASK"), 1);
    EXPECT_EQ(Task_from(t), nullptr);
    Task_kill(victim);
    // A hit effect left from one case would raise the next case's count of BUL_HIT_TASK above 1.
    clearHits();
  }
}

// The two shots differ only in their owner, the last argument. Owner 7 is neither player's number,
// which shows that any value but zero is tested here as player two.
TEST_F(Bullet, TheOwnersCharacterComesFromPlayerOneForZeroElsePlayerTwo) {
  w(0)->character = 1;
  w(1)->character = 0;
  TASK* a = shot(Pshot_default, 0, 100, 120, 0, 0);
  TASK* b = shot(Pshot_default, 0, 100, 120, 0, 7);
  frame();
  EXPECT_EQ(bw(a)->character, 1);
  EXPECT_EQ(bw(b)->character, 0);
  EXPECT_EQ(bw(b)->table, Bullet_Table_C);
}

// Sound 105 comes first in every case and the target's key picks what follows: 109 for keys 3 and
// 6, 107 for 2 and 4, 108 for 1, nothing for 5. A kill drops the second sound, as key 3 with 5 hit
// points shows. Only key 1, the glance, leaves the bullet flying.
TEST_F(Bullet, StrikeResultsChooseTheSoundAndEnd) {
  struct Case {
    uint16_t key;
    int16_t hp;  // 5: the bullet kills it
    std::vector<int16_t> sounds;
    bool ends;
  } cases[] = {
      {3, 100, {105, 109}, true}, {3, 5, {105}, true},        {6, 100, {105, 109}, true},  {5, 100, {105}, true},
      {2, 100, {105, 107}, true}, {4, 100, {105, 107}, true}, {1, 100, {105, 108}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " hp " << c.hp);
    TASK* victim = target(c.key, 200, 118, c.hp);
    frame();
    Player_sounds_heard().clear();
    TASK* t = shot(Pshot_default, 0, 190, 120);
    const TaskRef ref = Task_ref(t);
    frame();
    EXPECT_EQ(heard(), c.sounds);
    EXPECT_EQ(Task_from(ref) == nullptr, c.ends);
    // The raw pointer is used only once the reference has shown that the bullet outlived its
    // strike.
    if (Task_from(ref)) Task_kill(t);
    Task_kill(victim);
  }
}

// Directions run 256 to a turn, so the reverse of 0 is 128 and 32 either way gives 96 to 160. The
// count begins at 3 and reads 2 after one glance.
TEST_F(Bullet, AGlanceGoesBackWithinThirtyTwoOfTheReverseOnceWhileOverlapping) {
  // The new direction is partly random; several seeds check that the limits hold for different
  // draws.
  for (uint16_t seed : {1, 2, 3, 7, 11}) {
    SCOPED_TRACE(seed);
    Rand_init(seed);
    TASK* armour = target(1, 200, 100, 100, {-16, 0, 32, 48});
    frame();
    Player_sounds_heard().clear();
    TASK* t = shot(Pshot_default, 0, 186, 120);
    frame();
    const BULLET_WORK* b = bw(t);
    EXPECT_GE(b->direction, 96);
    EXPECT_LE(b->direction, 160);
    EXPECT_EQ(b->glances, 2);
    EXPECT_EQ(countNamed("BUL_HIT_TASK"), 1);
    // Still overlapping the next frame: no second glance.
    frame();
    // The sounds are not cleared between the two frames, so a second glance would show here as a
    // second 108.
    EXPECT_EQ(std::count(heard().begin(), heard().end(), 108), 1);
    EXPECT_EQ(b->glances, 2);
    Task_kill(t);
    Task_kill(armour);
    clearHits();
  }
}

TEST_F(Bullet, TheFourthGlanceEndsTheBulletWithAHitEffect) {
  // Glances 3, 2, 1 left it flying; the fourth makes the count negative.
  for (int8_t left : {int8_t{2}, int8_t{1}, int8_t{0}}) {
    SCOPED_TRACE(int{left});
    TASK* armour = target(1, 200, 100, 100, {-16, 0, 32, 48});
    frame();
    // From 150 the first step ends at 166, where the box reaches x 170, short of the armour's edge
    // at 184. The second ends at 182 with the box up to 186, and that is the glance.
    TASK* t = shot(Pshot_default, 0, 150, 120);
    const TaskRef ref = Task_ref(t);
    frame();  // flying, out of reach
    // Set only after the first frame, because the bullet's first step gives it the full count and
    // would overwrite an earlier value.
    bw(t)->glances = left;
    frames(3);
    EXPECT_EQ(Task_from(ref) == nullptr, left == 0);
    if (Task_from(ref)) {
      EXPECT_EQ(bw(t)->glances, left - 1);
      Task_kill(t);
    }
    Task_kill(armour);
  }
}

// The same cells serve both halves; only the two Scroll_state water values decide whether the
// stretch counts as wet.
TEST_F(Bullet, OneSplashIntoAPoolAndNoSparkUnderWater) {
  // Ground in row 0, water above it up to y 72, in a stretch with water.
  world_test::setLayerCells(0, 0, 0, 40, 12, [](int, int r) -> uint16_t {
    // Cells are 8 px high, so row 0 ends at y 8, and rows 1 to 8 put the surface at 9 * 8 = 72.
    if (r == 0) return 93 - 88;
    return r <= 8 ? 0x400 : 0;  // class 4: water
  });
  Scroll_state.waterSplash = 600;
  Scroll_state.waterColumn = 601;
  TASK* t = shot(Pshot_default, 192, 100, 180);  // straight down
  const TaskRef ref = Task_ref(t);
  // From y 180 at 16 px a frame the floor at y 8 is reached in the 11th frame, so 20 is only a
  // limit against an endless loop.
  for (int i = 0; i < 20 && Task_from(ref); ++i) frame();
  EXPECT_EQ(Task_from(ref), nullptr);
  const std::vector<TASK*> splashes = named("EXP_WATER_TASK");
  ASSERT_EQ(splashes.size(), 1u);
  EXPECT_EQ(Int16of(splashes[0]->posLink->absY), 72);  // on the surface
  EXPECT_EQ(countNamed("BUL_HIT_TASK"), 0);
  // A spark can be a new BUL_HIT_TASK or the bullet itself with its step changed, so both forms
  // have to be ruled out.
  EXPECT_EQ(count(Bul_hit_step), 0);

  // Dry: the bullet itself becomes the spark on the floor.
  Scroll_state.waterSplash = Scroll_state.waterColumn = 0xFFFF;
  t = shot(Pshot_default, 192, 100, 180);
  // The task stays the same when it turns into the spark, so its pointer remains usable and a
  // change of step is what ends the wait.
  for (int i = 0; i < 20 && t->step != Bul_hit_step; ++i) frame();
  EXPECT_EQ(t->step, Bul_hit_step);
  EXPECT_EQ(t->bankNumber, 24);
  EXPECT_EQ(t->anime.number, 71u);
}

TEST_F(Bullet, TheBulletsEdgeIsStrictTheHitEffectsInclusive) {
  // Flying left 16 px a frame: at exactly the left edge it has left.
  TASK* edge = shot(Pshot_default, 128, static_cast<int16_t>(View.visibleLeft + 16), 120);
  // One pixel further in, the same step ends at visibleLeft + 1, and the bullet stays.
  TASK* inside = shot(Pshot_default, 128, static_cast<int16_t>(View.visibleLeft + 17), 120);
  const TaskRef e = Task_ref(edge), i = Task_ref(inside);
  frame();
  EXPECT_EQ(Task_from(e), nullptr);
  EXPECT_NE(Task_from(i), nullptr);

  TASK* h = Task_make(&Object_Parent, BUL_HIT_TASK, 48, "BUL_HIT_TASK");
  Obj_set_pos(h, 100, 100);
  // The effect runs its first frame well inside the view, so the checks that follow concern the
  // edge alone.
  frame();
  const TaskRef hr = Task_ref(h);
  // Exactly on the left and top edges together the effect still lives; one pixel further left ends
  // it.
  Obj_set_pos(h, static_cast<int16_t>(View.visibleLeft), static_cast<int16_t>(View.visibleTop));
  frame();
  EXPECT_NE(Task_from(hr), nullptr);
  Obj_set_pos(h, static_cast<int16_t>(View.visibleLeft - 1), 100);
  frame();
  EXPECT_EQ(Task_from(hr), nullptr);
}

// The rows cover each way a bullet can end: leaving the view, striking a target and turning into a
// spark. The unlimited weapons check that a bullet which took no slot leaves the count at 0 when
// it ends.
TEST_F(Bullet, AShotOfALimitedWeaponGivesItsSlotBackOnceHoweverItEnds) {
  struct Case {
    const char* path;
    uint8_t weapon;
    int16_t x, y;
    uint8_t direction;
    bool target, floor;
    uint8_t owner;
    uint8_t flying;  // the owner's live shots while it flies; none after
  } cases[] = {
      {"off screen", 17, 300, 120, 0, false, false, 0, 1},
      {"strike", 17, 190, 120, 0, true, false, 1, 1},
      {"spark", 17, 100, 60, 192, false, true, 0, 1},
      {"unlimited weapon", 0, 300, 120, 0, false, false, 0, 0},
      {"unlimited strike", 16, 190, 120, 0, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.floor)
      world_test::setLayer(0,
                           world_test::art({"## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##",
                                            "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##"}),
                           0, 0);
    TASK* v = c.target ? target(3, 200, 118) : nullptr;
    frame();
    fresh(0);
    fresh(1);
    // The other player's count is a marker: a slot given back to the wrong player would change the
    // 2.
    w(1 - c.owner)->live_shots = 2;
    fired(c.owner, c.weapon, c.direction, c.x, c.y);
    EXPECT_EQ(w(c.owner)->live_shots, c.flying);
    // Twelve frames outlast every flight here. The longest way down, from y 60 to the floor's top
    // at 16, takes three steps of 16 px.
    frames(12);
    EXPECT_EQ(w(c.owner)->live_shots, 0);
    EXPECT_EQ(w(1 - c.owner)->live_shots, 2);
    if (v) Task_kill(v);
    clearHits();
    world_test::clearLayer(0);
  }
}

TEST_F(Bullet, WeaponSeventeensBulletHoldsItsSlotAndGivesBackNoOther) {
  // One bullet of weapon 17 at a time: the second shot waits.
  const TaskRef bullet = Task_ref(fired(0, 17, 0, 280, 120));
  // The slot is still held, so this call makes no task and the ring keeps its single shot_func.
  Player_shot_make(p(0), 0, 0, 0);
  EXPECT_EQ(named("shot_func").size(), 1u);
  // Weapon 2 (limit 1 too) waits for the bullet, then its blast holds the
  // slot: the bullet's end gave back its own slot only.
  Player_give_weapon(0, 2);
  // The limit looks at the player's live shots and not at the weapon that fired them, so changing
  // weapon does not get round a bullet still in flight.
  Player_shot_make(p(0), 0, 0, 0);
  EXPECT_EQ(named("shot_func").size(), 1u);
  EXPECT_GT(untilGone(Task_from(bullet), 12), 0);
  EXPECT_EQ(w(0)->live_shots, 0);
  Player_shot_make(p(0), 0, 0, 0);
  EXPECT_EQ(w(0)->live_shots, 1);
  frames(3);
  Player_shot_make(p(0), 0, 0, 0);
  EXPECT_EQ(named("shot_func").size(), 1u);
  // Weapon 2 was fired three times and only one call got the slot. The ammo is read after all
  // three, so a refused call that spent a unit would show.
  EXPECT_EQ(w(0)->ammo, 9);
  // A bullet another maker made holds no slot and gives none back.
  EXPECT_GT(untilGone(shot(Pshot_default, 0, 280, 120, 17), 12), 0);
  EXPECT_EQ(w(0)->live_shots, 1);
}

TEST_F(Bullet, ThePassThroughGunsBulletMarksEveryTargetAndFliesOn) {
  TASK* a = target(3, 120, 118);
  TASK* b = target(3, 168, 118);
  frame();
  TASK* t = Task_make(&Object_Parent, VAL_BULLET_TASK_TBL[25], 16, "shot_func");
  Pshot_set_vehicle(t, 0, 0, 25);
  t->attackFlags = 1;
  Obj_set_pos(t, 104, 120);
  const TaskRef ref = Task_ref(t);
  // Four steps of 16 px take the bullet from 104 to 168, through the first target at 120 and onto
  // the second.
  frames(4);
  EXPECT_LT(a->hitPoints, 100);
  EXPECT_LT(b->hitPoints, 100);
  EXPECT_NE(Task_from(ref), nullptr);
  // Each mark may be a separate effect task or a task running Bul_hit_step, so the two counts are
  // added.
  EXPECT_GE(countNamed("BUL_HIT_TASK") + count(Bul_hit_step), 2);

  // Another gun's bullet ends at the first.
  TASK* c = target(3, 120, 118);
  frame();
  TASK* u = Task_make(&Object_Parent, VAL_BULLET_TASK_TBL[24], 16, "shot_func");
  Pshot_set_vehicle(u, 0, 0, 24);
  Obj_set_pos(u, 104, 120);
  const TaskRef uref = Task_ref(u);
  // One step carries the bullet from 104 to 120, where the new target stands.
  frame();
  EXPECT_LT(c->hitPoints, 100);
  EXPECT_EQ(Task_from(uref), nullptr);
}

// Each kind is made from its own entry in VAL_BULLET_TASK_TBL and compared after one frame. Kinds
// without a branch of their own must look plain, so a new kind with another look needs a branch
// here.
TEST_F(Bullet, TheVehicleGunsTableGivesEachKindItsLook) {
  struct Look {
    uint16_t bank;
    uint32_t animation;
    uint8_t hitStyle;
    const ATTACK_DEF* table;  // for character 0
    int32_t speed;
  };
  // Small, drop and fast share a bank and an animation; only the attack table and the speed tell
  // them apart.
  const Look plain{8, 7, 0, Bullet_Table_A, px(16)}, tracer{8, 16, 1, Bullet_Table_A, px(16)},
      small{7, 6, 0, Bullet_Table_A, px(16)}, drop{7, 6, 0, &Bullet_Drop_Def, px(16)},
      fast{7, 6, 0, &Bullet_Drop_Fast_Def, px(28)};
  for (int kind = 0; kind < kVehicleGunKinds; ++kind) {
    SCOPED_TRACE(kind);
    // Kind 21 is the homing shot, which is not a table-driven bullet, so only its entry is
    // checked.
    if (kind == 21) {
      EXPECT_EQ(VAL_BULLET_TASK_TBL[kind], Pshot_homing_plain);
      continue;
    }
    const Look& l = kind == 1                                            ? small
                    : kind == 7 || kind == 8 || kind == 20 || kind == 24 ? tracer
                    : kind == 9                                          ? drop
                    : kind == 27 || kind == 28                           ? fast
                                                                         : plain;
    TASK* t = Task_make(&Object_Parent, VAL_BULLET_TASK_TBL[kind], 16, "shot_func");
    Pshot_set_vehicle(t, 0, 0, static_cast<uint8_t>(kind));
    // Marks the bullet as owned. Sound 116 is expected with it, and the last bullet of this test,
    // made without it, must be silent.
    t->attackFlags = 1;
    Obj_set_pos(t, 100, 120);
    Player_sounds_heard().clear();
    frame();
    EXPECT_EQ(t->bankNumber, l.bank);
    EXPECT_EQ(t->anime.number, l.animation);
    EXPECT_EQ(bw(t)->hitStyle, l.hitStyle);
    EXPECT_EQ(bw(t)->table, l.table);
    EXPECT_EQ(bw(t)->speed, l.speed);
    EXPECT_EQ(bw(t)->weaponCopy, kind + 20);
    EXPECT_EQ(heard(), std::vector<int16_t>{116});
    Task_kill(t);
  }
  // Character 1's vehicle bullets take table B; unowned ones are silent.
  w(0)->character = 1;
  TASK* t = Task_make(&Object_Parent, Vshot_plain, 16, "shot_func");
  Pshot_set_vehicle(t, 0, 0, 0);
  Obj_set_pos(t, 100, 120);
  Player_sounds_heard().clear();
  frame();
  EXPECT_EQ(bw(t)->table, Bullet_Table_B);
  EXPECT_TRUE(heard().empty());
}

// Positions are 16.16 fixed point. In frame 1 the speed 16 becomes 15, so x is 55 (0x370000), and
// the fall is 12 / 16 = 0.75, so y is 199.25 (0xC74000). The fast kind starts at 28: 26.25 gives x
// 66.25 (0x424000). Both share the y column because the fall does not depend on the forward speed.
TEST_F(Bullet, AFallingBulletBendsDownward) {
  // Fired level from (40, 200): each frame the vertical speed closes 1/16 of
  // its distance to -12 px, the horizontal speed loses 1/16, then it moves.
  struct Point {
    int32_t x, y;
  };
  struct Case {
    TaskFn kind;
    uint8_t gun;
    Point path[8];
  } cases[] = {
      {Vshot_drop,
       9,
       {{0x370000, 0xC74000},
        {0x451000, 0xC5CC00},
        {0x523F00, 0xC3AF40},
        {0x5E9B10, 0xC0F44C},
        {0x6A315F, 0xBDA507},
        {0x750E4A, 0xB9CAB6},
        {0x7F3D67, 0xB56E0A},
        {0x88C993, 0xB09728}}},  // 136.79, 176.59
      {Vshot_drop_fast,
       27,
       {{0x424000, 0xC74000},
        {0x5ADC00, 0xC5CC00},
        {0x71EE40, 0xC3AF40},
        {0x878F5C, 0xC0F44C},
        {0x9BD667, 0xBDA507},
        {0xAED902, 0xB9CAB6},
        {0xC0AB74, 0xB56E0A},
        {0xD160BF, 0xB09728}}},  // 209.38, 176.59
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.gun});
    TASK* t = Task_make(&Object_Parent, c.kind, 16, "shot_func");
    Pshot_set_vehicle(t, 0, 0, c.gun);
    Obj_set_pos(t, 40, 200);
    for (int i = 0; i < 8; ++i) {
      frame();
      EXPECT_EQ(t->posLink->x, c.path[i].x) << "frame " << i;
      EXPECT_EQ(t->posLink->y, c.path[i].y) << "frame " << i;
    }
    Task_kill(t);
  }
}

// ---- the burst ----

// An enemy shot that strikes on the frames a test names.
std::vector<int> gStrikeFrames;
// Counts the enemy's steps from 1. It outlives a test, so a test that uses enemyStep sets it to 0
// first.
int gFrame;
void enemyStep(TASK* t) {
  static const ATTACK_DEF a{{-40, -8, 80, 16}, 6, 6, 1, 5, nullptr};  // over the burst's path
  // Counted before the comparison, so a listed 3 means the enemy's third frame.
  ++gFrame;
  if (std::count(gStrikeFrames.begin(), gStrikeFrames.end(), gFrame)) Hit_attack(t, &a);
}

// Gauge points are stored in 32nds: two strikes of 100 points make 2 * 100 * 32 = 6400. The score
// gains 100 a strike, and both go to player 2, the burst's owner.
TEST_F(Bullet, TheStruckBurstPaysOncePerStrikeAndLivesTwelveFrames) {
  w(1)->gauge_enabled = 1;
  gFrame = 0;
  gStrikeFrames = {3, 7};
  TASK* enemy = Task_make(&Object_Parent, enemyStep, 0, "enemy");
  Obj_set_pos(enemy, 190, 120);
  TASK* b = shot(Pshot_burst, 0, 160, 120, 19, 1, 2);  // player 2's, made after the enemy: it runs first
  const TaskRef ref = Task_ref(b);
  Player_sounds_heard().clear();
  frame();
  EXPECT_EQ(b->bankNumber, 1);
  EXPECT_EQ(b->anime.number, 43u);
  EXPECT_EQ(b->zoomByteY, 80);  // 64 grown by a quarter
  // The first frame has already run. The loop also counts the frame in which the task ends, so 12
  // includes it.
  int lived = 1;
  while (Task_from(ref)) {
    frame();
    ++lived;
  }
  EXPECT_EQ(lived, 12);
  EXPECT_EQ(w(1)->gauge, 2 * 100 * 32);  // 100 gauge points a strike
  EXPECT_EQ(scoreOf(1), 200u);
  EXPECT_EQ(std::count(heard().begin(), heard().end(), 62), 2);
}

// The key alone picks the sound of a hit; keys 5 and 9 are hit in silence. The rest of four frames
// follows each of them, silent or not.
TEST_F(Bullet, TheBurstsHitsChooseSoundsAndRestFourFrames) {
  struct Case {
    uint16_t key;
    int16_t sound;  // -1 none
  } cases[] = {{1, 96}, {2, 96}, {8, 96}, {3, 109}, {4, 94}, {6, 94}, {7, 95}, {5, -1}, {9, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    TASK* v = target(c.key, 150, 100, 1000, {-8, 0, 16, 40});
    frame();
    TASK* b = shot(Pshot_burst, 0, 150, 120, 19);
    Player_sounds_heard().clear();
    frame();
    std::vector<int16_t> expected;
    const std::vector<int16_t> got = heard();
    // Stops the test here when nothing was heard, since begin() + 1 below needs at least one
    // element.
    ASSERT_FALSE(got.empty());  // the burst's own sound first
    if (c.sound >= 0) expected.push_back(c.sound);
    EXPECT_EQ(std::vector<int16_t>(got.begin() + 1, got.end()), expected);
    EXPECT_EQ(bw(b)->hitCooldown, 4);
    // Taken after the first hit, so the comparison shows that the resting burst does no further
    // damage.
    const int16_t hp = v->hitPoints;
    frames(4);  // resting
    EXPECT_EQ(v->hitPoints, hp);
    Task_kill(b);
    Task_kill(v);
  }
}

}  // namespace
