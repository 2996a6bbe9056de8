// The drilling machine's body as scenario rows: its level tables; the
// decisions of phase 1 (blade, cannon, shooter in turn; the close attack
// below dx 118 with its longer retreat from left of x 498; the charge by play
// mode) and the speed-up of its animations; the phase change after an
// ordinary and a killing blow, and the mend for parts the pool refused;
// phase 2's pattern and play mode 1's skip of the side arms; the defeat, with
// an arm out and with nobody in play, and its trace line.
#include <sstream>

#include "game/core/stage.h"
#include "game/data/level_ids.h"
#include "game/world/hits.h"
#include "game/world/level.h"
#include "tests/game/boss/boss_fixture.h"

namespace boss_test {
namespace {

using namespace boss;

// Shared ground for the tests below: helpers that bring a body to a known point and record what it
// goes through frame by frame. They run the game themselves, so a player's place, the play mode
// and any replaced animation scripts have to be set before the body is made.
class BodyTest : public BossTest {
 protected:
  // The body made and set up (one frame run).
  TASK* setUp(int16_t x = kBodyX) {
    // The body makes its drill, blade and shooter on its first frame and not at the spawn, so that
    // frame has to run before a test reads the part links or phase2_hp.
    TASK* b = spawnBoss(x);
    step();
    return b;
  }
  // A body through the phase change, standing in phase 2's first frame.
  TASK* inPhase2() {
    // Writing the threshold straight into the hit points brings on the change without a shot. The
    // check is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value; after a failure the caller still gets the body.
    TASK* b = setUp();
    b->hitPoints = bw(b)->phase2_hp;
    EXPECT_GE(runUntil([&] { return b->step == Boss01_fight2; }, 600), 0) << "the change never ended";
    return b;
  }
  static std::string joined(const std::vector<uint16_t>& v) {
    std::string s;
    for (uint16_t x : v) s += std::to_string(x) + " ";
    return s;
  }
  // The step names the body runs, each once per change.
  std::vector<std::string> stepsOf(TASK* b, int frames, const std::function<bool()>& stop = nullptr) {
    // The list starts with the step the body is in now, and a name is added only when it differs
    // from the last one, so a step returned to later appears again. The stop test comes after the
    // name is stored, so the step that satisfies it is the last entry.
    std::vector<std::string> seen{state(b)};
    for (int f = 0; f < frames; ++f) {
      step();
      const std::string s = state(b);
      if (seen.empty() || seen.back() != s) seen.push_back(s);
      if (stop && stop()) break;
    }
    return seen;
  }
  // The body's whole-pixel x on each frame of the state, with its loops.
  struct Move {
    // The count before the frame ran; `ended` tells that the frame changed it.
    int16_t loops;
    int dx;
    bool ended;
  };
  // The limit counts twice, once for reaching the state and again for staying in it. The state is
  // tested before each step, so the frame that leaves it is recorded too.
  std::vector<Move> movesIn(TASK* b, uint16_t st, int limit) {
    std::vector<Move> moves;
    EXPECT_TRUE(untilState(b, st, limit));
    while (bw(b)->state == st && limit-- > 0) {
      const int16_t loops = bw(b)->loops;
      const int32_t x = b->posLink->x;
      // Positions have 16 fraction bits: a move of -262144 gives -4. The shift rounds down, so
      // half a pixel to the left counts as -1.
      step();
      moves.push_back({loops, (b->posLink->x - x) >> 16, bw(b)->loops != loops});
    }
    return moves;
  }
};

TEST_F(BodyTest, EveryTableGivesThePartsValuesAtDifficultiesThreeAndSix) {
  struct Row {
    uint32_t table;
    int d3one, d3two, d6one, d6two;
  };
  const Row rows[] = {
      {kBoss01HitPointsLevel, 5000, 6000, 10000, 11500},
      {kBoss01Phase2Level, 2500, 3000, 6000, 6500},
      {kBoss01PauseLevel, 90, 90, 30, 30},
      {kBoss01IcicleIntervalLevel, 5, 5, 3, 3},
      {kBoss01WindUpLevel, 6, 6, 2, 2},
      {kBoss01ArmSpeedLevel, 1024, 1024, 1536, 1536},  // 4 and 6 px a frame in 8.8
      {kBoss01CannonShotsLevel, 3, 3, 4, 4},
      {kBoss01RocksLevel, 3, 3, 4, 4},
      {kBoss01Rocks2Level, 4, 4, 4, 4},
      {kBoss01IcicleHpLevel, 20, 40, 50, 80},
      {kBoss01RockHpLevel, 50, 100, 100, 200},
      {kBoss01CarHpLevel, 30, 50, 70, 130},
      {kBoss01CarSpeedLevel, 1024, 1024, 2048, 2048},  // 4 and 8
  };
  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "reader");
  for (int d : {3, 6})
    for (int players : {1, 2}) {
      difficulty(static_cast<uint8_t>(d));
      // The two-player pass at difficulty 3 comes right before the one-player pass at 6, so player
      // 2 has to be taken out again or the wrong column would be read.
      playerAt(0, 400, 8);
      if (players == 2)
        playerAt(1, 420, 8);
      else
        playerOut(1);
      for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "table " << r.table << " difficulty " << d << " players " << players);
        const int want = d == 3 ? (players == 1 ? r.d3one : r.d3two) : (players == 1 ? r.d6one : r.d6two);
        EXPECT_EQ(Level_value(t, r.table), want);
      }
    }
}

TEST_F(BodyTest, PhaseOneDecidesByThePlayersDistanceAndThePlayMode) {
  struct Row {
    const char* what;
    uint32_t mode;
    int16_t body, player;  // map x; player -1: nobody in play
    std::vector<uint16_t> states;
  };
  // The distance is body x less player x, so 560 and 450 give 110, under 118. The last two rows
  // are far enough for their modes (290 over 240, 242 over 168) and still do not charge, which
  // shows that the body's own x is a second condition.
  const Row rows[] = {
      {"nobody: blade, cannon, shooter in turn", 2, 560, -1, {0, 7, 0, 8, 0, 9, 0, 7}},
      {"160 px away: the same", 2, 560, 400, {0, 7, 0, 8, 0, 9, 0, 7}},
      {"close (dx 110): the ram, then the retreat", 2, 560, 450, {0, 18, 19, 20, 5, 6, 0, 7}},
      {"mode 2, dx 180 over 168: the charge", 2, 560, 380, {0, 1, 2, 3, 0, 7}},
      {"mode 1, dx 180 under 240: no charge", 1, 560, 380, {0, 7, 0, 8}},
      {"mode 1, dx 260 over 240: the charge", 1, 560, 300, {0, 1, 2, 3, 0, 7}},
      {"mode 1, right of 490 only by 0: no charge", 1, 490, 200, {0, 7, 0, 8}},
      {"mode 2, at 442: no charge", 2, 442, 200, {0, 7, 0, 8}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    playMode(r.mode);
    if (r.player >= 0)
      playerAt(0, r.player, 8);
    else
      playerOut(0);
    TASK* b = spawnBoss(r.body);
    EXPECT_EQ(statesOf(b, 3000, r.states.size()), r.states);
    // The children go first, while the body that leads to them still exists, so no part of this
    // row's boss is left for the next row.
    Task_kill_children(b);
    Task_kill(b);
    run(2);
  }
}

TEST_F(BodyTest, TheChargeStopsAtItsLimitOrAfterFourLoops) {
  // Far right, the charge runs its loops out; from just right of the limit
  // it stops once past it.
  struct Row {
    int16_t body;
    bool byLoops;
  };
  // 900 leaves room for all the loops before x 442; 450 is only 8 px from it. The player at 200 is
  // 700 and 250 px away, far enough for the charge in both rows.
  for (const Row r : {Row{900, true}, Row{450, false}}) {
    SCOPED_TRACE(r.body);
    playerAt(0, 200, 8);
    TASK* b = spawnBoss(r.body);
    ASSERT_TRUE(untilState(b, kCharge, 400));
    const std::vector<Move> moves = movesIn(b, kCharge, 400);
    ASSERT_FALSE(moves.empty());
    const int16_t x = Int16of(b->posLink->absX);
    // Each way of ending also rules out the other: out of loops while still right of 442, or past
    // 442 with loops to spare.
    if (r.byLoops) {
      EXPECT_EQ(bw(b)->loops, 5) << "more than 4";
      EXPECT_GT(x, 442);
    } else {
      EXPECT_LT(x, 442);
      EXPECT_LT(bw(b)->loops, 5);
    }
    EXPECT_EQ(bw(b)->state, kChargeEnd);
    EXPECT_EQ(bw(b)->anim, 4);
    for (TaskRef r : {bw(b)->drill, bw(b)->blade, bw(b)->shooter})
      EXPECT_EQ(part(r)->posLink->absX, b->posLink->absX) << "the parts go where the body goes";
    for (const Move& m : moves) EXPECT_LE(m.dx, 0) << "a charge only goes left";
    Task_kill_children(b);
    Task_kill(b);
    run(2);
  }
}

TEST_F(BodyTest, TheCloseAttackFromLeftOf498RetreatsLongerAndTheSpeedUpRunsDownToNothing) {
  // Longer speed-up animations (12 steps a loop) show each frame's steps.
  std::vector<std::string> s = bank114();
  // At the top speed of 4 steps a frame, a 12-step loop lasts about three frames. The check below
  // drops the frame that ends a loop and the one after it, so a shorter script could leave nothing
  // to measure at that speed.
  std::string three, six;
  for (int i = 0; i < 12; ++i) three += "hitbox 0 cell 4 0 0 0 set8 0 -4 wait 2 ";
  for (int i = 0; i < 12; ++i) six += "hitbox 0 cell 4 0 0 0 set8 0 3 wait 2 ";
  s[3] = three + "end";
  s[6] = six + "end";
  withScripts(s);
  struct Row {
    int16_t body;
    bool fromLeft;
    int16_t lastLoops;
  };
  for (const Row r : {Row{560, false, 7}, Row{480, true, 11}}) {
    SCOPED_TRACE(r.body);
    playerAt(0, static_cast<int16_t>(r.body - 100), 8);
    TASK* b = spawnBoss(r.body);
    ASSERT_TRUE(untilState(b, kCloseRam, 400));
    // Read as the ram begins, before it carries the body to the left: 560 leaves bit 0 clear and
    // goes with the retreat of 7 loops, 480 sets it and goes with 11.
    EXPECT_EQ((bw(b)->flags & 1) != 0, r.fromLeft);
    const std::vector<Move> ram = movesIn(b, kCloseRam, 400);
    EXPECT_EQ(bw(b)->loops, 7) << "the ram lasts more than 6 loops";
    const std::vector<Move> retreat = movesIn(b, kRetreat, 800);
    EXPECT_EQ(bw(b)->loops, r.lastLoops);
    EXPECT_EQ(bw(b)->state, kRetreatEnd);
    EXPECT_EQ(bw(b)->anim, 7);
    // Between the loops' ends each frame runs the table's steps, 4 px (ram)
    // or 3 px (retreat) each.
    for (const auto& [moves, px] : {std::pair{&ram, -4}, std::pair{&retreat, 3}})
      for (size_t i = 1; i < moves->size(); ++i) {
        const Move& m = (*moves)[i];
        // A frame in which the count changes may mix the steps of two loops, so its distance does
        // not belong to one table entry. In a plain frame with loops at 5 the table gives 4 steps:
        // -16 px in the ram, 12 px in the retreat.
        if (m.ended || (*moves)[i - 1].ended) continue;
        EXPECT_EQ(m.dx, px * Boss01_speed_steps(m.loops)) << "loops " << m.loops;
      }
    Task_kill_children(b);
    Task_kill(b);
    run(2);
  }
  // The peak of 4 is at loop 5. The long retreat ends with its count at 11, the first entry of 0,
  // so it uses the whole slope down; the ram and the short retreat end at 7.
  const int table[13] = {1, 1, 1, 2, 3, 4, 3, 3, 3, 2, 1, 0, 0};
  for (int16_t l = 0; l < 13; ++l) EXPECT_EQ(Boss01_speed_steps(l), table[l]) << l;
}

TEST_F(BodyTest, TheThresholdDestroysTheBladeClosesAndReopensTheDrillAndStartsPhaseTwo) {
  playerAt(0, 400, 8);
  TASK* b = setUp();
  TASK* blade = part(bw(b)->blade);
  TASK* drill = part(bw(b)->drill);
  ASSERT_TRUE(blade && drill);
  // The damage is exactly the distance to the threshold, 5000 - 2500 = 2500 by the tables for
  // difficulty 3 and one player, so reaching the threshold is enough and it need not be passed.
  shooterAt(b, static_cast<uint16_t>(b->hitPoints - bw(b)->phase2_hp), 1000);
  const std::vector<std::string> seen = stepsOf(b, 600, [&] { return b->step == Boss01_fight2; });
  EXPECT_EQ(seen, (std::vector<std::string>{"Boss01_fight1", "Boss01_change", "Boss01_change_end", "Boss01_fight2"}));
  EXPECT_EQ(b->hitPoints, bw(b)->phase2_hp);
  EXPECT_FALSE(alive(Task_ref(blade))) << "the blade is destroyed";
  EXPECT_EQ(bw(b)->phase, 1);
  EXPECT_EQ(bw(b)->pattern_index, 0);
  // The flags of the change itself must be down again when phase 2 starts, while the blade's stays
  // up.
  EXPECT_EQ(b->message[0] & (kChangeRunning | kDrillClosed), 0);
  EXPECT_NE(b->message[0] & kBladeGone, 0);
  EXPECT_EQ(bw(drill)->state, kReopening);
  EXPECT_EQ(drill->anime.number, 40u);
  EXPECT_EQ(madeCount("Boss01_Blade_Death_Hei_task"), 1);
  EXPECT_EQ(madeCount("Hei_chg_hongkong"), 1);
  const std::vector<BossEvent> stops = bossEvents(BossEvent::kSeStop);
  ASSERT_FALSE(stops.empty());
  EXPECT_EQ(stops.front().a, 171) << "the running noise stops at the change";
}

TEST_F(BodyTest, AKillingBlowInPhaseOneRunsTheWholeChangeBeforeTheDefeat) {
  playerAt(0, 400, 8);
  TASK* b = setUp();
  // More than the largest hit points in the level table, 11500. The defeat still starts only after
  // Boss01_fight2 has been entered, so the change is never cut short.
  shooterAt(b, 30000, 1000);
  const std::vector<std::string> seen = stepsOf(b, 700, [&] { return b->step == Boss01_death_step; });
  EXPECT_EQ(seen, (std::vector<std::string>{"Boss01_fight1", "Boss01_change", "Boss01_change_end", "Boss01_fight2",
                                            "Boss01_death_start", "Boss01_death_step"}));
  EXPECT_EQ(bossEvents(BossEvent::kStageClear).size(), 1u);
  EXPECT_NE(b->message[0] & kDying, 0);
}

TEST_F(BodyTest, PartsThePoolRefusedCannotHoldTheChangeForEver) {
  playerAt(0, 400, 8);
  TASK* b = spawnBoss();
  // The pool has to be full before the body's first frame, since that is when it asks for its
  // parts; setUp() would run that frame too early.
  poolPressure(0);
  step();
  EXPECT_EQ(bw(b)->drill, kNoTask);
  EXPECT_EQ(bw(b)->blade, kNoTask);
  EXPECT_EQ(bw(b)->shooter, kNoTask);
  releasePool();
  // Already under the threshold, so the change is due at once, with no drill or blade there to
  // finish its share of it.
  b->hitPoints = 1;
  shooterAt(b, 100, 1000);
  const std::vector<std::string> seen = stepsOf(b, 400, [&] { return b->step == Boss01_death_step; });
  EXPECT_EQ(seen.back(), "Boss01_death_step") << "the body was beaten";
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Boss01_change_end"), seen.end());
}

TEST_F(BodyTest, PhaseTwoRunsItsArmPatternAndPlayModeOneSkipsTheSideArms) {
  struct Row {
    uint32_t mode;
    std::vector<uint16_t> states;
  };
  // Taking 11 and 12 out of mode 2's row leaves 13, 13, 13, 10, 3, which is how mode 1's row
  // begins. Its second round has four 13s before the 10, so the rounds differ and the row runs on
  // far enough to show it.
  const Row rows[] = {
      {2, {0, 13, 0, 11, 0, 13, 0, 12, 0, 13, 0, 10, 3, 0, 13, 0, 12}},
      {1, {0, 13, 0, 13, 0, 13, 0, 10, 3, 0, 13, 0, 13, 0, 13, 0, 13, 0, 10}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode);
    playMode(r.mode);
    playerAt(0, 400, 8);
    TASK* b = inPhase2();
    EXPECT_EQ(statesOf(b, 8000, r.states.size()), r.states);
    Task_kill_children(b);
    Task_kill(b);
    run(2);
  }
}

TEST_F(BodyTest, ADefeatWithAnArmOutWaitsForItWithBlastsAndTheEraseBroadcast) {
  playerAt(0, 400, 8);
  TASK* b = inPhase2();
  ASSERT_TRUE(untilState(b, kUpperArm, 2000));
  ASSERT_GE(runUntil([&] { return (b->message[0] & kArmOut) != 0; }, 600), 0);
  // These two writes bring on the defeat without a shot, on a frame when the arm is known to be
  // out; the next step must then go to the wait.
  b->hitPoints = 0;
  b->drawFlags2 |= 0x80;
  step();
  ASSERT_EQ(b->step, Boss01_death_wait);
  int waited = 0, erased = 0;
  const uint32_t from = Frame_counter;
  // Pieces and bursts of a frame.
  const auto madeAt = [&](uint32_t frame, const std::string& prefix) {
    int n = 0;
    // rfind with position 0 matches only at the start of the name.
    for (const Made& m : made()) n += m.frame == frame && m.name.rfind(prefix, 0) == 0;
    return n;
  };
  while (b->step == Boss01_death_wait && waited < 600) {
    step();
    ++waited;
    // The frame that ends the wait is counted as well, so the broadcast must still be up on it.
    erased += Obj_erase_get() != 0;
    // The step may just have ended the wait, and that frame does make the burst, so the checks
    // hold only while the wait goes on.
    if (b->step == Boss01_death_wait) {
      EXPECT_EQ(madeAt(Frame_counter, "Efect_Rush_Task") + madeAt(Frame_counter, "rushP"), 0)
          << "no burst before the arm is back";
      EXPECT_NE(b->anime.number, 120u);
    }
  }
  // With at least 9 frames, waited / 8 is 1 or more, so the blast check further down cannot pass
  // with no blast at all.
  EXPECT_GT(waited, 8);
  EXPECT_EQ(erased, waited) << "the broadcast every frame of the wait";
  EXPECT_EQ(b->message[0] & kArmOut, 0);
  int blasts = 0;
  for (const Made& m : made())
    if (m.frame > from && m.name.rfind("EFECT_BOMB", 0) == 0) ++blasts;
  EXPECT_GE(blasts, waited / 8) << "the blasts run while it waits";
  // The frame the arm is back: 16 pieces at once, and the burst of one a
  // frame with its first.
  EXPECT_EQ(madeAt(Frame_counter, "rushP"), 17);
  EXPECT_EQ(madeAt(Frame_counter, "Efect_Rush_Task"), 1);
  EXPECT_EQ(b->anime.number, 120u);
  EXPECT_EQ(bossEvents(BossEvent::kStageClear).size(), 1u);
}

TEST_F(BodyTest, TheStageEndsOnceOnTheFirstFrameOfTheDefeatWithAPlayerInPlay) {
  playerAt(0, 400, 8);
  TASK* b = inPhase2();
  playerOut(0);
  b->hitPoints = 0;
  b->drawFlags2 |= 0x80;
  enemy::Enemy_record_start();
  ASSERT_GE(runUntil([&] { return b->step == Boss01_death_step; }, 4), 0);
  const uint32_t start = Frame_counter;
  run(40);
  EXPECT_TRUE(bossEvents(BossEvent::kStageEnd).empty()) << "nobody in play";
  // Player 2 joins 40 frames into the defeat. The stage end follows on the next frame, so the body
  // keeps looking for a player, and the 100 frames after it must bring no second one.
  playerAt(1, 420, 8);
  const uint32_t joined = Frame_counter;
  run(100);
  const std::vector<BossEvent> ends = bossEvents(BossEvent::kStageEnd);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].frame, joined + 1);
  EXPECT_EQ(bw(b)->phase, 2);
  EXPECT_EQ(bossEvents(BossEvent::kStageClear).size(), 1u);
  // A blast every 8 frames for good, heard only on the first 60.
  std::vector<uint32_t> blasts;
  for (const Made& m : made())
    if (m.frame > start && m.name.rfind("EFECT_BOMB", 0) == 0) blasts.push_back(m.frame - start);
  // 40 + 100 frames have run: the blasts fall on 1, 9 and so on up to 1 + 8 * 17 = 137, and the
  // next would be on 145.
  ASSERT_EQ(blasts.size(), 18u);
  for (size_t i = 0; i < blasts.size(); ++i) EXPECT_EQ(blasts[i], 1 + 8 * i);
  std::vector<uint32_t> heard;
  for (const enemy::EnemyEvent& e : events(enemy::EnemyEvent::kSound))
    if (e.a == 61 || e.a == 62 || e.a == 64) heard.push_back(e.frame - start);
  // The eighth blast, on frame 57, is the last one inside the 60; the one on 65 is made but
  // silent.
  EXPECT_EQ(heard, (std::vector<uint32_t>{1, 9, 17, 25, 33, 41, 49, 57}));
}

TEST_F(BodyTest, TheBodysTraceLineCarriesItsHitPointsStatePhaseAndChoice) {
  playerAt(0, 400, 8);
  TASK* b = setUp();
  // No frame runs between these writes and the trace, so the body cannot change the values before
  // they are printed.
  b->hitPoints = 4321;
  bw(b)->choice = 2;
  std::istringstream in(soldier::Soldier_trace_lines());
  std::string line;
  for (std::string l; std::getline(in, l);)
    if (l.find(" E B3 Boss01_fight1 ") != std::string::npos) line = l;
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find(" hp 4321 st 0 ph 0 ch 2"), std::string::npos) << line;
}

}  // namespace
}  // namespace boss_test
