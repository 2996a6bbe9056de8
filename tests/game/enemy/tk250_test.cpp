// The small mobile cannon (id 0x46) under a camera at (1000, 0): its
// coordinate modes and destination clamp as tables; the entry (drive in from
// either side, or wait inside the stretch and fire when hit); class-3 ground;
// a volley and a turn; the wrecks (pieces only for effect 13, one item,
// blast, solid or not) and the cannon ball on flat ground and on slopes.
#include "game/enemy_vehicle/tk250.h"

#include <algorithm>

#include "game/common/task_steps.h"
#include "game/core/scroll.h"
#include "tests/game/enemy/enemy_fixture.h"

namespace enemy_test {
namespace {

using namespace enemy_vehicle;

constexpr int16_t kCamX = 1000;

class Tk250Test : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    camera(kCamX, 0);
  }
  static TASK* cannon(int16_t x, std::initializer_list<int16_t> words) {
    return spawnId(0x46, static_cast<int16_t>(kCamX + x), 8, words);
  }
  // Floor with a three-cell 45-degree ramp up to the right at screen x 120
  // and a plateau (its top at 32) beyond it.
  static void ramp() {
    std::vector<std::string> rows(4);
    for (int c = 0; c < 60; ++c) {
      const int h = c < 20 ? 0 : c < 23 ? c - 19 : 4;
      for (int r = 0; r < 4; ++r) {
        std::string cell = r == 0 || r < h ? "##" : (r == h && c < 23) ? "60" : "..";
        rows[3 - static_cast<size_t>(r)].append(cell).append(" ");
      }
    }
    std::vector<const char*> lines;
    for (const std::string& r : rows) lines.push_back(r.c_str());
    world_test::setLayer(0, world_test::art(lines), 120, 0);
  }
};

TEST_F(Tk250Test, CoordinatesFollowTheirModeAndDestinationsKeepInsideTheMargins) {
  TASK* t = cannon(200, {0, 0, 32, 144, 0, 0});
  run(1);
  TK250_WORK* w = Task_work<TK250_WORK>(t);
  const int16_t frameX = Int16of(Map_frame.absX);
  struct Mode {
    int16_t mode, value, out;
  };
  const Mode modes[] = {{0, 100, 100},
                        {256, -7, -7},
                        {1, 100, static_cast<int16_t>(100 + frameX)},
                        {2, 100, static_cast<int16_t>(100 + frameX)}};
  for (const Mode& m : modes) {
    w->mode = m.mode;
    EXPECT_EQ(Tk250_coordinate(t, m.value), m.out) << m.mode;
  }
  w->mode = 0;
  // The view is 0..320: the margins are 32 and 288.
  struct Clamp {
    int16_t left, right, d, out;
  };
  const Clamp clamps[] = {
      {32, 144, 150, 150}, {32, 144, 288, 288}, {32, 144, 300, 288}, {295, 310, 300, 295},
      {32, 144, 10, 32},   {5, 20, 10, 20},     {5, 20, 32, 32},     {300, 310, 400, 300},
  };
  for (const Clamp& c : clamps) {
    w->left = c.left;
    w->right = c.right;
    EXPECT_EQ(Tk250_clamp(t, c.d), c.out) << c.left << ".." << c.right << " d " << c.d;
  }
}

TEST_F(Tk250Test, TheEntryDrivesInFromEitherSideOrWaitsInsideTheStretch) {
  struct Row {
    int16_t x;  // screen
    std::vector<int16_t> words;
    std::vector<std::string> first;
    uint32_t stopAnim;  // 0: none looked at
  };
  const Row rows[] = {
      {340, {0, 0, 32, 144, 0, 0}, {"Tk250_entry_drive", "Tk250_stop", "Tk250_idle"}, 5},
      {-10, {0, 0, 100, 144, 0, 0}, {"Tk250_entry_drive", "Tk250_stop_back", "Tk250_idle"}, 9},
      // Inside the stretch and the view: idle from its first frame.
      {200, {0, 0, 32, 250, 0, 0}, {"Tk250_idle", "Tk250_new_destination"}, 0},
      {316, {0, 0, 32, 330, 0, 0}, {"Tk250_entry_wait"}, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    playerOut(0);
    TASK* t = cannon(r.x, {});
    for (size_t i = 0; i < r.words.size(); ++i) reinterpret_cast<int16_t*>(t->work)[i] = r.words[i];
    uint32_t stopAnim = 0;
    std::vector<std::string> seen;
    for (int f = 0; f < 300; ++f) {
      step();
      if (seen.empty() || seen.back() != state(t)) seen.push_back(state(t));
      const uint32_t a = t->anime.number;
      if (stopAnim == 0 && (a == 5 || a == 9)) stopAnim = a;
    }
    ASSERT_GE(seen.size(), r.first.size()) << joined(seen);
    EXPECT_TRUE(std::equal(r.first.begin(), r.first.end(), seen.begin())) << joined(seen);
    if (r.stopAnim) {
      EXPECT_EQ(stopAnim, r.stopAnim);
    }
    if (r.first.size() == 1) {
      // Waiting motionless; a hit makes it fire at once.
      EXPECT_EQ(seen.size(), 1u) << joined(seen);
      EXPECT_EQ(sx(t), r.x);
      attacker(static_cast<int16_t>(kCamX + r.x), 20, {-4, 0, 8, 8}, 1, 1, 2, 1000);
      EXPECT_TRUE(until(t, "Tk250_fire", 4));
    }
    Task_kill(t);
    run(2);
  }
}

TEST_F(Tk250Test, OnClass3GroundItNeverDrivesFiresOrTurns) {
  world_test::setLayerCells(0, 0, 0, 400, 1, [](int, int) -> uint16_t { return 0x305; });
  playerAt(0, kCamX + 250, 8);  // behind it
  TASK* t = cannon(150, {0, 0, 32, 288, 0, 0});
  const std::vector<std::string> seen = states(t, 400);
  EXPECT_EQ(seen, std::vector<std::string>{"Tk250_idle"});
  EXPECT_EQ(sx(t), 150);
  EXPECT_EQ(madeCount("Tk250_Cannon_Ball_Task"), 0);
  // Explosive damage still makes it flinch.
  attacker(kCamX + 150, 20, {-4, 0, 8, 8}, 12, 1, 2, 1000);
  EXPECT_TRUE(until(t, "Tk250_flinch", 4));
}

TEST_F(Tk250Test, AVolleyIsItsShotsAfterTheAimDelayAndAPlayerBehindTurnsIt) {
  difficulty(0);  // column 0: two shots, 40 frames of aim, a 30-frame cooldown
  playerAt(0, kCamX + 40, 8);
  TASK* t = cannon(200, {0, 0, 32, 250, 0, 0});
  ASSERT_TRUE(until(t, "Tk250_aim", 100));
  const uint32_t aimed = Frame_counter;
  ASSERT_TRUE(until(t, "Tk250_idle", 200));
  std::vector<uint32_t> balls;
  for (const Made& m : made())
    if (m.name == "Tk250_Cannon_Ball_Task") balls.push_back(m.frame - aimed);
  ASSERT_EQ(balls.size(), 2u);
  EXPECT_GE(balls[0], 40u);
  EXPECT_EQ(madeCount("Tk250_Smoke_Task"), 2);
  EXPECT_EQ(madeCount("Cartrige_Task"), 2);
  const std::vector<int> s = sounds();
  EXPECT_EQ(std::count(s.begin(), s.end(), 80), 2);
  // Behind it now: it turns, ending flipped.
  playerAt(0, kCamX + 280, 8);
  ASSERT_TRUE(until(t, "Tk250_turn", 10));
  ASSERT_TRUE(until(t, "Tk250_idle", 30));
  EXPECT_EQ(t->drawFlags & 1, 1);
}

TEST_F(Tk250Test, EachWreckLeavesOneItemAndBlowsUpOrStays) {
  struct Row {
    int16_t wreck;
    uint16_t type;  // of the killing hit, its hit effect too
    int pieces;
    bool blast, solid;
  };
  const Row rows[] = {{0, 1, 0, true, false}, {1, 13, 10, false, true}, {2, 1, 0, false, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "wreck " << r.wreck << " effect " << r.type);
    enemy::Enemy_record_start();
    const int piecesBefore = madeCount("Tk250_Brkn_Pice_Task");
    playerOut(0);
    TASK* t = cannon(200, {0, r.wreck, 32, 250, 0, 3});  // kind 0 is made too
    run(3);
    const TaskRef ref = Task_ref(t);
    TASK* shot = attacker(kCamX + 200, 20, {-100, 0, 200, 8}, r.type, 9999, 2, 1);
    ASSERT_TRUE(until(t, "Tk250_dying", 4));
    Task_kill(shot);
    run(20);
    EXPECT_EQ(madeCount("Tk250_Brkn_Pice_Task") - piecesBefore, r.pieces);
    const int geoAfterKill = geoSlotsUsed();
    run(40);
    EXPECT_EQ(!alive(ref) || state(t) == "Tk250_blast", r.blast) << state(t);
    if (!r.blast) {
      EXPECT_EQ(geoAfterKill, r.solid ? 1 : 0);
    }
    const std::vector<enemy::EnemyEvent> items = events(enemy::EnemyEvent::kItem);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].words[0], 0);
    EXPECT_EQ(items[0].words[1], 3);
    EXPECT_EQ(items[0].words[6], 0xFFFF);
    if (!r.blast) {
      // A wreck that stays ends once it has left the screen.
      camera(kCamX + 600, 0);
      run(3);
      EXPECT_FALSE(alive(ref));
      camera(kCamX, 0);
    }
    run(60);
  }
}

TEST_F(Tk250Test, ABallRollsOnFlatGroundAndExplodesRunningDownOrStoppingOnASlope) {
  ramp();
  struct Row {
    int16_t x, y;  // screen
    bool right;
    bool explodes;  // within 120 frames
    int16_t farthest;
  };
  const Row rows[] = {
      {100, 40, true, true, 135},   // up the ramp: explodes when it stops rising
      {200, 60, false, true, 146},  // off the plateau down the ramp: at once
      {60, 40, false, false, 0},    // flat ground: rolls off the screen's edge
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.x);
    const int blasts = madeCount("EFECT_BOMB3X4");
    TASK* b = Task_make(&Object_Parent, Tk250_Cannon_Ball_Task, 16, "ball");
    Pos_init(b->posLink, &Map_frame, static_cast<int16_t>(kCamX + r.x), r.y);
    if (r.right) b->drawFlags |= 1;
    const TaskRef ref = Task_ref(b);
    int16_t last = r.x;
    int32_t speed = 0;
    bool steady = true;
    for (int f = 0; f < 120 && alive(ref); ++f) {
      step();
      if (!alive(ref)) break;
      last = sx(b);
      if (state(b) == "ballRoll" && Task_on_ground(b)) {
        if (speed != 0 && b->groundSpeed != speed) steady = false;
        speed = b->groundSpeed;
      }
    }
    EXPECT_FALSE(alive(ref));
    EXPECT_EQ(madeCount("EFECT_BOMB3X4") > blasts, r.explodes);
    if (r.explodes) {
      EXPECT_NEAR(last, r.farthest, 6);
    } else {
      EXPECT_TRUE(steady) << "constant speed on the flat";
      EXPECT_LT(last, 0);
    }
  }
}

}  // namespace
}  // namespace enemy_test
