// The captive alien (id 0x93) under a camera at (1000, -100), a ceiling 120
// px up: each capsule kind hung, stood or roped with its damage box, freed by
// its first damaging hit into its remains, glass and falling part; a touch
// that rescues only once it wanders, the rescuer of two, the count's cap of
// 99, the run's side by screen x 193; the saucer without beams and with them
// and its gift, the escort that fires only while its rescuer holds the first
// button and an enemy is in a column; and the mends: a refused muzzle flash
// counts as ended, a gift taken in flight is never written to, and a capsule
// kind or touch box past its table is refused and logged once.
#include "game/alien/mars.h"

#include "game/core/shared.h"
#include "game/player/player_pad.h"
#include "game/world/item.h"
#include "tests/game/alien/alien_fixture.h"
#include "tests/support/logtap.h"

namespace alien_test {
namespace {

using namespace alien;

constexpr int16_t kCamX = 1000, kCamY = -100;
const HIT_DEF kEnemyBody{6, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
void enemyStep(TASK* t) { Hit_regist(t); }

class MarsTest : public AlienTest {
 protected:
  void SetUp() override {
    AlienTest::SetUp();
    camera(kCamX, kCamY);
    Mars_reset_notes();
    Horyo_count[0] = Horyo_count[1] = HORYO_COUNT{};
    kz6test::logLines().clear();
    // The floor, and a ceiling whose underside is at 120.
    world_test::setLayerCells(0, 0, 0, 400, 16, [](int, int r) -> uint16_t { return r == 0 || r == 15 ? 5 : 0; });
  }
  static MARS_WORK* mw(TASK* t) { return Task_work<MARS_WORK>(t); }
  // An alien of capsule kind k at screen x 200 (kind 6 at screen (200, 160)
  // on one piece of rope), patrolling 300 px, picked up as `pickUp` says with
  // an item of kind 4.
  TASK* alien(int16_t k, int16_t pickUp = 0, int16_t y = 60) {
    return spawnId(0x93, kCamX + 200, y, {k, 0, 300, 1, 200, 160, 1, pickUp, 4, 0});
  }
  void free(TASK* t) {
    TASK* a = attacker(mx(t), my(t), {-64, -64, 128, 128}, 1, 1, 2, 1);
    ASSERT_TRUE(until(t, "Mars_freed", 5));
    Task_kill(a);
  }
  // Freed, landed and wandering: the first frame of its stand.
  void toWandering(TASK* t) {
    free(t);
    ASSERT_TRUE(until(t, "Mars_stand", 200));
  }
  // On to the escort's first frame of follow.
  void toEscort(TASK* t, int limit = 600) {
    toWandering(t);
    playerAt(0, mx(t), my(t));
    ASSERT_TRUE(until(t, "Mars_rescued", 5));
    playerAt(0, kCamX + 150, 8);
    ASSERT_TRUE(until(t, "Mars_follow", limit)) << state(t);
  }
};

TEST_F(MarsTest, EachCapsuleKindHangsStandsOrRopesAndItsFirstDamagingHitFreesIt) {
  struct Row {
    int16_t kind;
    int16_t y;  // where it is held
    int16_t box[4];
  };
  const Row rows[] = {
      {0, 8, {-16, -1, 32, 45}},    {1, 120, {-16, -45, 32, 45}}, {2, 8, {-13, -1, 32, 45}},
      {3, 120, {-14, -51, 32, 51}}, {4, 8, {-15, -1, 32, 45}},    {5, 120, {-15, -52, 32, 52}},
      {6, 60, {-15, -65, 32, 49}},
  };
  constexpr uint32_t kRemains[7] = {10, 11, 14, 15, 18, 19, 21};
  constexpr uint32_t kFalling[7] = {9, 12, 13, 16, 17, 20, 22};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    TASK* t = alien(r.kind);
    run(3);
    EXPECT_NEAR(my(t), r.y, 1);
    EXPECT_EQ(t->animeLink->number, static_cast<uint32_t>(1 + r.kind));
    ASSERT_NE(t->hitDef, nullptr);
    EXPECT_EQ(t->hitDef->key, 7);
    const HIT_BOX& b = t->hitDef->bounds;
    EXPECT_EQ((std::vector<int16_t>{b.x, b.y, b.w, b.h}), (std::vector<int16_t>(r.box, r.box + 4)));
    if (r.kind == 6) {
      EXPECT_EQ(madeCount("Mars_Capture_Ceil_Task"), 1);
      EXPECT_EQ(madeCount("Mars_Capture_Rope_Task"), 1);
    }
    // A hit of no damage leaves it captive.
    TASK* probe = attacker(mx(t), my(t), {-64, -64, 128, 128}, 1, 0, 2, 1);
    run(3);
    EXPECT_EQ(state(t), "Mars_captive");
    Task_kill(probe);
    free(t);
    step();
    std::vector<TASK*> stay = live("Mars_Capture_Stay_Task"), fall = live("Mars_Capture_Fall_Task");
    ASSERT_EQ(stay.size(), 1u);
    ASSERT_EQ(fall.size(), 1u);
    EXPECT_EQ(stay[0]->animeLink->number, kRemains[r.kind]);
    EXPECT_EQ(fall[0]->animeLink->number, kFalling[r.kind]);
    EXPECT_EQ(madeCount("Mars_Break_Glass_Task"), 1);
    EXPECT_TRUE(until(t, "Mars_stand", 200)) << "down on the floor, wandering";
    for (const char* n : {"Mars_Task", "Mars_Capture_Stay_Task", "Mars_Capture_Fall_Task", "Mars_Capture_Ceil_Task",
                          "Mars_Capture_Rope_Task"})
      for (TASK* k : live(n)) Task_kill(k);
    run(1);
    made_.clear();
    seen_.clear();
  }
}

TEST_F(MarsTest, ATouchRescuesItOnlyOnceItWanders) {
  TASK* t = alien(0);
  run(2);
  // A player on the capsule, then on the falling and landing alien.
  playerAt(0, mx(t), 8);
  run(10);
  EXPECT_EQ(state(t), "Mars_captive");
  free(t);
  std::vector<std::string> seen;
  for (int f = 0; f < 200 && state(t) != "Mars_rescued"; ++f) {
    playerAt(0, mx(t), my(t));
    step();
    if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
  }
  EXPECT_TRUE(inOrder(seen, {"Mars_freed", "Mars_landing", "Mars_stand", "Mars_rescued"})) << joined(seen);
  step();
  EXPECT_EQ(Horyo_count[0].shown, 1);
  EXPECT_TRUE(kz6test::logged("Horyo_count : player 1 shows 1"));
}

TEST_F(MarsTest, OfTwoPlayersTouchingItTheOneFurtherRightRescuesAndTheCountStopsAt99) {
  Horyo_count[1].shown = 99;
  TASK* t = alien(0);
  toWandering(t);
  playerAt(0, static_cast<int16_t>(mx(t) - 4), my(t));
  playerAt(1, static_cast<int16_t>(mx(t) + 4), my(t));
  ASSERT_TRUE(until(t, "Mars_rescued", 5));
  EXPECT_EQ(mw(t)->rescuer, 1);
  step();
  EXPECT_EQ(Horyo_count[1].shown, 99);
  EXPECT_EQ(Horyo_count[0].shown, 0);
}

TEST_F(MarsTest, RescuedBelowScreenX193ItRunsRightOtherwiseLeftFourFramesThenTurnsAndCalls) {
  for (int16_t at : {192, 193}) {
    SCOPED_TRACE(at);
    TASK* t = alien(0);
    toWandering(t);
    // Where it stands now becomes screen x `at`.
    camera(static_cast<int16_t>(mx(t) - at), kCamY);
    playerAt(0, mx(t), my(t));
    ASSERT_TRUE(until(t, "Mars_rescued", 5));
    playerOut(0);
    const int16_t x0 = mx(t);
    step();
    EXPECT_EQ(t->groundSpeed, at < 193 ? 0x70000 : -0x70000);
    ASSERT_TRUE(until(t, "Mars_call_for_help", 10));
    EXPECT_EQ(std::abs(mx(t) - x0), 28) << "four frames at 7 px";
    EXPECT_EQ(alien::facesRight(t), at >= 193) << "then it turns";
    Task_kill(t);
    camera(kCamX, kCamY);
    run(1);
  }
}

TEST_F(MarsTest, TheSaucerWithoutBeamsPicksItUpAndItBecomesTheEscort) {
  playerAt(0, kCamX + 150, 8);
  TASK* t = alien(0, 0);
  toEscort(t);
  EXPECT_EQ(madeCount("Mars_Catch_Beam_Front_Task"), 0);
  EXPECT_EQ(madeCount("Item_Task"), 0);
  EXPECT_EQ(t->bankNumber, kEscortBank);
  EXPECT_EQ(mw(t)->shotsLeft, 20) << "level column 0";
  run(120);
  EXPECT_NEAR(sy(t), 190, 8) << "near the top of the view";
}

TEST_F(MarsTest, TheSaucerWithBeamsDropsItsGiftOnArrivalThenPicksTheAlienUp) {
  playerAt(0, kCamX + 150, 8);
  TASK* t = alien(0, 2);
  toWandering(t);
  playerAt(0, mx(t), my(t));
  ASSERT_TRUE(until(t, "Mars_rescued", 5));
  playerAt(0, kCamX + 150, 300);
  ASSERT_GE(runUntil([&] { return !live("Mars_Empty_UFO_Task").empty(); }, 60), 0);
  TASK* s = live("Mars_Empty_UFO_Task")[0];
  EXPECT_EQ(madeCount("Mars_Catch_Beam_Front_Task"), 1);
  EXPECT_EQ(madeCount("Mars_Catch_Beam_Back_Task"), 1);
  std::vector<TASK*> items = live("Item_Task");
  ASSERT_EQ(items.size(), 1u);
  TASK* item = items[0];
  std::vector<std::string> seen;
  for (int f = 0; f < 400 && alive(Task_ref(s)); ++f) {
    step();
    if (alive(Task_ref(s)) && (seen.empty() || seen.back() != state(s))) seen.push_back(state(s));
  }
  EXPECT_TRUE(inOrder(
      seen, {"Mars_ufo_approach", "Mars_ufo_arrived", "Mars_ufo_to_alien", "Mars_ufo_descend", "Mars_ufo_pick_up"}))
      << joined(seen);
  ASSERT_TRUE(alive(Task_ref(item)));
  EXPECT_LE(my(item), 20) << "the gift fell to the floor";
  EXPECT_FALSE(Item_work(item)->itemFlags & kItemNoExpire) << "let go";
  EXPECT_TRUE(until(t, "Mars_follow", 20));
}

TEST_F(MarsTest, WithPickUpOneTheAlienLeavesWithItsSaucer) {
  playerAt(0, kCamX + 150, 8);
  TASK* t = alien(0, 1);
  toEscort(t);
  step();
  EXPECT_EQ(state(t), "Mars_leave");
}

TEST_F(MarsTest, TheEscortFiresOnlyWhileItsRescuerHoldsTheFirstButtonAndAnEnemyIsInAColumn) {
  playerAt(0, kCamX + 150, 8);
  TASK* t = alien(0, 0);
  toEscort(t);
  run(60);
  struct Row {
    bool held, enemy;
    bool fires;
  };
  for (const Row& r : {Row{false, true, false}, Row{true, false, false}, Row{true, true, true}}) {
    SCOPED_TRACE(r.held * 2 + r.enemy);
    TASK* e = nullptr;
    if (r.enemy) {
      e = Task_make(&Object_Parent, enemyStep, 0, "enemy");
      Pos_init(e->posLink, &Map_frame, static_cast<int16_t>(mx(t) + 20), 8);
      e->hitDef = &kEnemyBody;
      e->hitPoints = 999;
    }
    const int before = madeCount("Mars_Bullet_Task");
    for (int f = 0; f < 40; ++f) {
      player::Pad_player_get(0)->held = r.held ? 0x10 : 0;
      step();
    }
    EXPECT_EQ(madeCount("Mars_Bullet_Task") > before, r.fires);
    if (e) Task_kill(e);
    player::Pad_player_get(0)->held = 0;
    run(20);
  }
  const std::vector<int> s = sounds();
  EXPECT_NE(std::find(s.begin(), s.end(), 46), s.end()) << "the flash's sound";
}

TEST_F(MarsTest, ARefusedMuzzleFlashCountsAsEndedAndTheEscortFollowsOn) {
  playerAt(0, kCamX + 150, 8);
  TASK* t = alien(0, 0);
  toEscort(t);
  TASK* e = Task_make(&Object_Parent, enemyStep, 0, "enemy");
  Pos_init(e->posLink, &Map_frame, static_cast<int16_t>(mx(t) + 20), 8);
  e->hitDef = &kEnemyBody;
  e->hitPoints = 999;
  run(2);
  poolPressure(10);
  player::Pad_player_get(0)->held = 0x10;
  ASSERT_TRUE(until(t, "Mars_fire", 10));
  player::Pad_player_get(0)->held = 0;
  EXPECT_EQ(madeCount("Mars_Bullet_Effect_Task"), 0) << "the pool refused it";
  EXPECT_TRUE(until(t, "Mars_follow", 5)) << "no wait for a flash that never was";
  releasePool();
}

TEST_F(MarsTest, AGiftTakenInFlightIsGoneAndItsReusedRecordIsLeftAlone) {
  playerAt(0, kCamX + 150, 8);
  TASK* t = alien(0, 2);
  toWandering(t);
  playerAt(0, mx(t), my(t));
  ASSERT_TRUE(until(t, "Mars_rescued", 5));
  playerAt(0, kCamX + 150, 300);
  ASSERT_GE(runUntil([&] { return !live("Item_Task").empty(); }, 60), 0);
  TASK* s = live("Mars_Empty_UFO_Task")[0];
  TASK* item = live("Item_Task")[0];
  run(2);
  // A player takes it; its record comes back as another task at once.
  Task_kill(item);
  TASK* reused = Task_make(&Object_Parent, soldier_test::noStep, 0, "reused");
  ASSERT_EQ(reused, item);
  std::fill(reused->work, reused->work + kTaskWorkSize, uint8_t{0xA5});
  std::vector<std::string> seen;
  bool gone = false;
  for (int f = 0; f < 300 && alive(Task_ref(s)); ++f) {
    step();
    if (!alive(Task_ref(s))) break;
    if (seen.empty() || seen.back() != state(s)) seen.push_back(state(s));
    gone |= (mw(s)->flags & 0x02) != 0;
  }
  EXPECT_TRUE(gone) << "the gift is gone";
  EXPECT_TRUE(inOrder(seen, {"Mars_ufo_approach", "Mars_ufo_arrived", "Mars_ufo_to_alien"})) << joined(seen);
  for (uint16_t i = 0; i < kTaskWorkSize; ++i) ASSERT_EQ(reused->work[i], 0xA5) << "byte " << i;
}

TEST_F(MarsTest, ACapsuleKindOrATouchBoxPastItsTableIsRefusedAndLoggedOnce) {
  for (int16_t k : {7, -1, 7}) {
    SCOPED_TRACE(k);
    TASK* t = alien(k);
    run(2);
    EXPECT_EQ(mw(t)->capsule, 0);
    EXPECT_EQ(t->animeLink->number, 1u) << "a floor capsule";
    Task_kill(t);
    run(1);
  }
  EXPECT_EQ(kz6test::timesLogged("enemy 0x93: word 0 = 7 out of range"), 1);
  EXPECT_EQ(kz6test::timesLogged("out of range"), 1) << "once a run";
  // A stand whose script shows touch box 12.
  installAlienBanks({{70, {{31, "loop 0 set8 0 12 " + frames(4) + " next"}}}});
  TASK* t = alien(0);
  toWandering(t);
  for (int f = 0; f < 10; ++f) {
    playerAt(0, mx(t), my(t));
    step();
  }
  EXPECT_EQ(state(t), "Mars_stand") << "no touch test";
  EXPECT_EQ(kz6test::timesLogged("enemy 0x93: touch box 12 out of range"), 1);
}

TEST(MarsBullet, TheShapeOfEachAimIsItsClassAndMirroring) {
  struct Row {
    uint8_t aim;
    uint8_t shapeClass;
    bool flipX, flipY;
  };
  // 0 along +x, 64 up: the class counts 16ths of a quarter turn from level.
  const Row rows[] = {{128, 0, false, false}, {0, 0, true, false},    {64, 4, false, true},
                      {192, 4, true, false},  {160, 2, false, false}, {96, 2, false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int{r.aim});
    const BulletShape s = Mars_bullet_shape(r.aim);
    EXPECT_EQ(s.shapeClass, r.shapeClass);
    EXPECT_EQ(s.flipX, r.flipX);
    EXPECT_EQ(s.flipY, r.flipY);
  }
}

}  // namespace
}  // namespace alien_test
