// The drones (ids 0x63-0x65) under a camera at (1000, 0): the squadron's
// releases every 24 frames onto its path, its group score only when every
// drone is shot down, its drones dying from any hit where they have no hit
// points, its firing held by the leader's permission; the hovering drone's
// allowed directions and pick, its holds on firing (a player close by, the
// view's edges), its item kept from a hit of effect 25, its leave only by
// the stage's progress, its bullet's orientations; the passing drone's
// pauses; and the mends: the path and count words clamped and logged once,
// a glitter the pool refused ending the charge.
#include "game/later_enemy/tk314.h"

#include <algorithm>
#include <set>

#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/motion.h"
#include "tests/game/enemy/enemy_fixture.h"
#include "tests/support/logtap.h"

namespace enemy_test {
namespace {

using namespace later_enemy;

constexpr int16_t kCamX = 1000;

class DroneTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
    kz6test::logLines().clear();
  }
  static TK314_WORK* dw(TASK* t) { return Task_work<TK314_WORK>(t); }
  // Attackers of player 2's on each live squadron drone whose index is in
  // `kill`, once each.
  void shootDrones(std::set<int> kill, std::set<TaskRef>& shot) {
    for (TASK* d : live("Tk314a_Body_Task"))
      if (kill.count(dw(d)->index) && shot.insert(Task_ref(d)).second)
        attacker(Int16of(d->posLink->absX), Int16of(d->posLink->absY), {-24, -24, 48, 64}, 1, 999, 2, 1000, 2);
  }
  int logged(const std::string& text) const {
    int n = 0;
    for (const std::string& l : kz6test::logLines()) n += l.find(text) == 0;
    return n;
  }
};

TEST_F(DroneTest, TheLeaderReleasesADroneEvery24FramesOntoItsPath) {
  TASK* leader = spawnId(0x63, kCamX + 330, 160, {0, 1, 4, 1});
  run(100);
  std::vector<uint32_t> at;
  for (const Made& m : made())
    if (m.name == "Tk314a_Body_Task") at.push_back(m.frame);
  ASSERT_EQ(at.size(), 4u);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 24u);
  EXPECT_EQ(dw(leader)->intact_mask, 0x0F);
  EXPECT_EQ(dw(leader)->alive_mask, 0x0F);
  // Right of the centre the squadron faces left: path 1 to the left, 2 px a
  // frame, the drone indices counting down.
  std::vector<int> indices;
  for (TASK* d : live("Tk314a_Body_Task")) {
    indices.push_back(dw(d)->index);
    EXPECT_FALSE(d->drawFlags & 1);
    EXPECT_EQ(Task_work<MOTION_WORK>(d)->speed, 512);
  }
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
  TASK* last = live("Tk314a_Body_Task").front();
  step();
  EXPECT_EQ(last->posLink->vx, -Px(2)) << "on the path's first stretch, left";
}

TEST_F(DroneTest, TheGroupScoreComesOnlyWhenTheWholeSquadronIsShotDown) {
  struct Row {
    std::set<int> kill;
    size_t awards;
  };
  for (const Row& r : {Row{{0, 1, 2, 3}, 1}, Row{{0, 1, 3}, 0}}) {
    SCOPED_TRACE(r.kill.size());
    enemy::Enemy_record_start();
    TASK* leader = spawnId(0x63, kCamX + 330, 160, {0, 1, 4, 7});
    const TaskRef ref = Task_ref(leader);
    std::set<TaskRef> shot;
    for (int f = 0; f < 1500 && alive(ref); ++f) {
      shootDrones(r.kill, shot);
      step();
    }
    EXPECT_FALSE(alive(ref)) << "the leader ends with its squadron";
    const auto awards = events(enemy::EnemyEvent::kAward);
    ASSERT_EQ(awards.size(), r.awards);
    if (r.awards) {
      EXPECT_EQ(awards[0].a, 2) << "the killer's mask";
      EXPECT_EQ(awards[0].b, 7) << "the group score";
    }
    for (TASK* a : live("attacker")) Task_kill(a);
    run(40);
  }
}

TEST_F(DroneTest, SquadronDronesWithoutHitPointsDieFromAnyHit) {
  TASK* leader = spawnId(0x63, kCamX + 330, 160, {0, 2, 1, 0});
  leader->levelColumn = 4;
  run(2);
  std::vector<TASK*> drones = live("Tk314a_Body_Task");
  ASSERT_EQ(drones.size(), 1u);
  EXPECT_EQ(drones[0]->hitPoints, 0);
  std::set<TaskRef> shot;
  shootDrones({0}, shot);
  run(3);
  EXPECT_EQ(state(drones[0]), "Tk314_death");
  EXPECT_EQ(dw(leader)->intact_mask, 0);
}

TEST_F(DroneTest, SquadronDronesFireOnlyOnTheLeadersPermission) {
  playerAt(0, kCamX + 100, 8);
  TASK* leader = spawnId(0x63, kCamX + 250, 160, {0, 2, 3, 0});
  run(60);
  EXPECT_EQ(madeCount("Tk314_Tama_Kira_Task"), 0) << "nothing gives permission";
  Tk314a_fire_permit(leader);
  const uint8_t permitted = dw(leader)->fire_mask;
  ASSERT_NE(permitted, 0);
  EXPECT_EQ(permitted & (permitted - 1), 0) << "one drone";
  run(6);
  std::set<int> charged;
  for (TASK* k : live("Tk314_Tama_Kira_Task")) charged.insert(dw(k->parent)->index);
  EXPECT_EQ(charged.size(), 2u) << "the other two drones charge";
  for (int i : charged) EXPECT_NE(1 << i, permitted);
}

TEST_F(DroneTest, TheAllowedDirectionsAndThePickFollowTheEdgesAndTheHit) {
  struct Row {
    const char* what;
    int16_t sx, sy, ox, oy;
    int sector;
    uint8_t angle;
    std::vector<int> cleared;
    int pick;
  };
  const int16_t top = 160;
  const std::vector<Row> rows = {
      {"in the middle", 160, 120, 160, 140, -1, 192, {}, 12},
      {"ties go to the later direction", 160, 120, 160, 140, -1, 8, {}, 1},
      {"target by the right edge", 250, 120, 150, 120, -1, 0, {5, 6, 7, 8, 9, 10, 11}, 0},
      {"target by the left edge", 60, 120, 150, 120, -1, 128, {0, 1, 2, 3, 13, 14, 15}, 8},
      {"target above the top limit", 160, 170, 150, 120, -1, 64, {9, 10, 11, 12, 13, 14, 15}, 4},
      {"target by the bottom", 160, 60, 150, 120, -1, 192, {1, 2, 3, 4, 5, 6, 7}, 12},
      {"drone by the right edge", 160, 120, 260, 120, -1, 128, {5, 6, 7, 8, 9, 10, 11}, 12},
      {"drone by the bottom", 160, 120, 150, 30, -1, 64, {1, 2, 3, 4, 5, 6, 7}, 8},
      {"hit from sector 3", 160, 120, 150, 140, 3, 192, {12}, 13},
      {"every direction cleared", 250, 60, 60, 170, -1, 0, {}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const uint16_t mask = Tk314_direction_mask(r.sx, r.sy, r.ox, r.oy, top, r.sector);
    uint16_t want = 0xFFFF;
    for (int n : r.cleared) want &= static_cast<uint16_t>(~(1u << (15 - n)));
    EXPECT_EQ(mask, want);
    EXPECT_EQ(Tk314_direction_pick(mask, r.angle), r.pick);
  }
}

TEST_F(DroneTest, TheHoveringDroneHoldsItsFireWithAPlayerCloseOrByAnEdge) {
  struct Row {
    const char* what;
    bool playerClose;
    int16_t heldAt;  // screen x the drone is held at each frame, 0 free
    bool fires;
  };
  const Row rows[] = {{"free", false, 0, true},
                      {"a player in its box", true, 0, false},
                      {"by the left edge", false, 4, false},
                      {"by the right edge", false, 316, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    playerAt(0, kCamX + 160, 8);
    TASK* d = spawnId(0x64, kCamX + 200, 150, {0, 0, 0, 0, 0});
    // Set up with player 1 its target; player 2 then stays close by.
    step();
    const int before = madeCount("Tk314_Tama_Kira_Task");
    for (int f = 0; f < 240; ++f) {
      if (r.heldAt) Pos_init(d->posLink, &Map_frame, static_cast<int16_t>(kCamX + r.heldAt), 150);
      if (r.playerClose) playerAt(1, Int16of(d->posLink->absX), static_cast<int16_t>(Int16of(d->posLink->absY) - 16));
      step();
    }
    EXPECT_EQ(madeCount("Tk314_Tama_Kira_Task") > before, r.fires);
    ASSERT_TRUE(alive(Task_ref(d))) << state(d);
    Task_kill(d);
    playerOut(1);
    run(60);
  }
}

TEST_F(DroneTest, AKillingHitOfEffect25KeepsTheHoveringDronesItem) {
  for (const uint8_t effect : {25, 28}) {
    SCOPED_TRACE(int{effect});
    enemy::Enemy_record_start();
    TASK* d = spawnId(0x64, kCamX + 200, 150, {0, 4, 512, 0, 0});
    run(2);
    TASK* a = attacker(Int16of(d->posLink->absX), Int16of(d->posLink->absY), {-40, -40, 80, 120}, 1, 999, 2, 1000);
    Task_work<Attacker>(a)->def.hitEffect = effect;
    ASSERT_TRUE(reaches(d, "Tk314_death", 5));
    run(20);
    EXPECT_FALSE(alive(Task_ref(d))) << "after its death animation";
    EXPECT_EQ(events(enemy::EnemyEvent::kItem).size(), effect == 25 ? 0u : 1u);
    Task_kill(a);
  }
}

TEST_F(DroneTest, WithUnlimitedShotsTheHoveringDroneLeavesOnlyByTheStagesProgress) {
  playerAt(0, kCamX + 160, 8);
  TASK* d = spawnId(0x64, kCamX + 220, 150, {0, 0, 0, 300, 0});
  Game_Work.stageProgress = Px(300);
  std::vector<std::string> seen = entered(d, 2000);
  EXPECT_EQ(dw(d)->shots_left, -1);
  EXPECT_GE(madeCount("Tk314_Tama_Task"), 10) << "it fires on";
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "Tk314b_leave"), 0) << joined(seen);
  Game_Work.stageProgress = Px(301);
  ASSERT_TRUE(reaches(d, "Tk314b_leave", 100));
  // The leave adds the throw that rises 80 px in 40 frames under 0x6000 a
  // frame, away from the side it hovered on.
  const int32_t vx = d->posLink->vx, vy = d->posLink->vy;
  step();
  EXPECT_EQ(d->posLink->vy - vy, -360448 + 0x6000);
  EXPECT_EQ(std::abs(d->posLink->vx - vx), 104857);
  Game_Work.stageProgress = 0;
}

TEST_F(DroneTest, TheBulletsDirectionGivesItsOrientationAndFlips) {
  // direction: orientation and flips (bit 0 x, bit 1 y).
  const int want[16][2] = {{0, 1}, {1, 3}, {2, 3}, {3, 3}, {4, 2}, {3, 2}, {2, 2}, {1, 2},
                           {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {3, 1}, {2, 1}, {1, 1}};
  for (int n = 0; n < 16; ++n) {
    uint8_t o = 0, f = 0;
    Tk314_bullet_look(n, &o, &f);
    EXPECT_EQ(o, want[n][0]) << n;
    EXPECT_EQ(f, want[n][1]) << n;
  }
  // A real shot at the player below the drone.
  playerAt(0, kCamX + 200, 8);
  TASK* d = spawnId(0x64, kCamX + 200, 150, {0, 0, 0, 0, 0});
  ASSERT_TRUE(runUntil([&] { return !live("Tk314_Tama_Task").empty(); }, 300) >= 0);
  TASK* b = live("Tk314_Tama_Task").front();
  step();
  const uint8_t dir = dw(b)->hover_angle >> 4;
  uint8_t o = 0, f = 0;
  Tk314_bullet_look(dir, &o, &f);
  EXPECT_EQ(dw(b)->anim_var0, o);
  EXPECT_EQ(b->drawFlags & 3, f);
  int32_t vx = 0, vy = 0;
  Polar_vel(Shl32(dw(b)->shot_speed, 8), static_cast<uint8_t>(dir * 16), &vx, &vy);
  EXPECT_EQ(b->posLink->vx, vx);
  EXPECT_EQ(b->posLink->vy, vy);
  EXPECT_LE(vy, 0) << "the player stands below";
  EXPECT_GT(dw(b)->shot_speed, 0);
  (void)d;
}

// Its pause point beyond the view is never reached: a drone in flight ends
// as soon as it has left the view in its direction of motion.
TEST_F(DroneTest, ThePassingDroneCannotBeHitPausesWithItsGlitterAndEndsOffTheView) {
  TASK* d = spawnId(0x65, kCamX + 0, 150, {160, 1, 0});
  d->levelColumn = 3;  // 4 px a frame, pauses of 15
  TASK* a = attacker(kCamX + 160, 150, {-400, -100, 800, 300}, 1, 999, 2, 1);
  const TaskRef r = Task_ref(d);
  std::vector<std::string> seen{""};
  int pauseFrames = 0, lastX = 0;
  for (int f = 0; f < 500 && alive(r); ++f) {
    step();
    if (!alive(r)) break;
    ASSERT_EQ(d->hitDef, nullptr);
    ASSERT_EQ(d->zoomByteX, 175);
    if (state(d) != seen.back()) seen.push_back(state(d));
    pauseFrames += state(d) == "Tk314x_pause";
    lastX = sx(d);
  }
  EXPECT_FALSE(alive(r)) << "ended off view";
  EXPECT_EQ(seen, (std::vector<std::string>{"", "Tk314x_fly", "Tk314x_pause", "Tk314x_fly"}));
  EXPECT_EQ(pauseFrames, 7) << "its wait of 15 counts down below 9";
  EXPECT_GT(lastX, 320) << "beyond the view's right edge";
  EXPECT_LT(lastX, 448) << "short of its next turn point";
  for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kAttack)) EXPECT_EQ(e.a, 0) << "never struck";
  EXPECT_EQ(madeCount("Tk314_Kira_Task"), 1);
  Task_kill(a);
}

TEST_F(DroneTest, OutOfRangeWordsAreClampedAndLoggedOnce) {
  struct Row {
    std::vector<int16_t> words;
    uint8_t path;
    int drones;
  };
  const Row rows[] = {{{0, 5, 2, 0}, 0, 2}, {{0, -1, 12, 0}, 0, 8}, {{0, 1, 0, 0}, 1, 1}, {{0, 2, -3, 0}, 2, 1}};
  for (const Row& r : rows) {
    TASK* l = spawnId(0x63, kCamX + 330, 160, {});
    for (size_t i = 0; i < r.words.size(); ++i) reinterpret_cast<int16_t*>(l->work)[i] = r.words[i];
    const int before = madeCount("Tk314a_Body_Task");
    run(8 * 24 + 2);
    EXPECT_EQ(dw(l)->path, r.path);
    EXPECT_EQ(madeCount("Tk314a_Body_Task") - before, r.drones);
    EXPECT_EQ(dw(l)->intact_mask, (1u << r.drones) - 1);
  }
  EXPECT_EQ(logged("enemy 0x63: word 1 = 5 out of range"), 1);
  EXPECT_EQ(logged("enemy 0x63: word 2 = 12 out of range"), 1);
  EXPECT_EQ(logged("enemy 0x63: word 1 = -1"), 0) << "once a run for each word";
  EXPECT_EQ(logged("enemy 0x63: word 2 = -3"), 0);
}

TEST_F(DroneTest, AGlitterThePoolRefusesEndsTheCharge) {
  playerAt(0, kCamX + 160, 8);
  TASK* d = spawnId(0x64, kCamX + 220, 150, {0, 0, 0, 0, 0});
  run(2);
  poolPressure(10);
  std::vector<std::string> seen = entered(d, 300);
  EXPECT_EQ(madeCount("Tk314_Tama_Kira_Task"), 0);
  const long charges = std::count(seen.begin(), seen.end(), "Tk314b_charge");
  EXPECT_GE(charges, 2) << joined(seen);
  EXPECT_NE(seen.back(), "Tk314b_charge") << "it does not hang in its charge";
}

}  // namespace
}  // namespace enemy_test
