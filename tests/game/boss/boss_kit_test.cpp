// The bosses' folder and kit: the ids, debug row and call rows it registers
// over the stage's stand-in; the entry rule; the message bytes; parts made
// or refused and the wait on a refused one; the blasts by the random kind;
// the debris rows' timing and their table; the trace's line of the body.
#include <sstream>

#include "game/core/anim_call.h"
#include "game/world/debug_spawn.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/spawn.h"
#include "tests/game/boss/boss_fixture.h"

namespace boss_test {
namespace {

using namespace boss;

// Adds nothing of its own. BossTest::SetUp has already installed the folder's hooks and the call
// table, so the tests below check the registrations without installing first.
class KitTest : public BossTest {};

TEST_F(KitTest, TheFolderRegistersTheMachineItsDebugRowAndItsCallRows) {
  EXPECT_EQ(Enemy_task_of(kBoss01Id), Boss01_task);
  EXPECT_EQ(Debug_enemy_task(18), Boss01_task);
  const char* names[6] = {"Boss01_missilecar_launch", "Boss01_cannon_fire",    "Boss01_drill_h_effect",
                          "Boss01_drill_c_effect",    "Boss01_shooter_effect", "Boss01_rock_throw"};
  for (uint32_t row = 94; row <= 99; ++row) {
    SCOPED_TRACE(row);
    EXPECT_TRUE(Anim_call_built(row));
    // Row 94 pairs with names[0] and row 99 with names[5], so the list must stay in row order.
    EXPECT_STREQ(Anim_call_name(row), names[row - 94]);
  }
  // A second install changes nothing (the rows would be fatal twice).
  Boss_hooks_install();
  Anim_call_table_init();
  EXPECT_TRUE(Anim_call_built(99));
}

TEST_F(KitTest, AStateIsEnteredOnceAndMessageBytesSetTestTakeAndCount) {
  // The caller keeps the last state seen. An entry is a difference between it and the current
  // state, so 0 against 0 reports none, while 7 against 0 reports one and stores 7.
  uint16_t seen = 0;
  EXPECT_FALSE(Boss_entered(0, seen)) << "the start state has no entry";
  EXPECT_TRUE(Boss_entered(7, seen));
  EXPECT_EQ(seen, 7);
  EXPECT_FALSE(Boss_entered(7, seen));
  seen = 99;
  EXPECT_TRUE(Boss_entered(7, seen)) << "99 replays the state's entry";

  TASK* t = Task_make(&Object_Parent, soldier_test::noStep, 0, "owner");
  // 0x05 sets bits 0x01 and 0x04. Taking 0x01 must leave 0x04 standing, and the clear then brings
  // the byte to 0.
  Boss_msg_set(t, kMsgFirst, 0x05);
  EXPECT_TRUE(Boss_msg_test(t, kMsgFirst, 0x04));
  EXPECT_FALSE(Boss_msg_test(t, kMsgFirst, 0x02));
  EXPECT_FALSE(Boss_msg_test(t, kMsgSecond, 0xFF)) << "the bytes are apart";
  EXPECT_TRUE(Boss_msg_take(t, kMsgFirst, 0x01));
  EXPECT_FALSE(Boss_msg_take(t, kMsgFirst, 0x01)) << "taken once";
  EXPECT_EQ(t->message[0], 0x04);
  Boss_msg_clear(t, kMsgFirst, 0x04);
  EXPECT_EQ(t->message[0], 0);
  t->message[1] = 254;
  EXPECT_EQ(Boss_msg_count(t, kMsgSecond), 255);
  EXPECT_EQ(Boss_msg_count(t, kMsgSecond), 0) << "the counter wraps";
}

TEST_F(KitTest, ARefusedPartCountsAsReportedAndAMadeOneOnlyWhenItReports) {
  TASK* owner = Task_make(&Object_Parent, soldier_test::noStep, 0, "owner");
  const BossPart made = Boss_make(owner, soldier_test::noStep, 16, "part");
  ASSERT_TRUE(made.made);
  EXPECT_EQ(Task_from(made.ref), made.task);
  EXPECT_FALSE(Boss_await(owner, kMsgSecond, 1, made.ref));
  owner->message[1] = 1;
  EXPECT_TRUE(Boss_await(owner, kMsgSecond, 1, made.ref));
  // The bit is put back to 0 so that the next answer depends on the ended part alone.
  owner->message[1] = 0;
  Task_kill(made.task);
  // A dead part's ref is still not kNoTask, so the wait goes on. A part must therefore set its
  // owner's bit before it ends.
  EXPECT_FALSE(Boss_await(owner, kMsgSecond, 1, made.ref)) << "a part that ended without a word has not reported";

  poolPressure(16);
  const BossPart refused = Boss_make(owner, soldier_test::noStep, 16, "part");
  EXPECT_FALSE(refused.made);
  // A refusal hands back DummyTask rather than null, so callers have to look at made or ref to
  // tell it from a real part.
  EXPECT_EQ(refused.task, &DummyTask);
  EXPECT_EQ(refused.ref, kNoTask);
  EXPECT_TRUE(Boss_await(owner, kMsgSecond, 1, refused.ref)) << "nothing waits on a part never made";
}

TEST_F(KitTest, TheBlastIsPickedByTheRandomKindWithThreeAsTwoAndItsSoundOnlyWhenAsked) {
  struct Row {
    uint16_t random;
    const char* name;
    int sound;
  };
  const Row rows[] = {{0, "EFECT_BOMB2X3", 62},
                      {1, "EFECT_BOMB3X4", 61},
                      {2, "EFECT_BOMB5X7", 64},
                      {3, "EFECT_BOMB5X7", 64},
                      {7, "EFECT_BOMB5X7", 64}};
  TASK* owner = Task_make(&Object_Parent, soldier_test::noStep, 0, "owner");
  Pos_init(owner->posLink, &Map_frame, 400, 50);
  owner->drawFlags |= 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.random);
    // Restarting the record drops the previous row's sound, so the list compared below holds one
    // entry.
    enemy::Enemy_record_start();
    listRand({r.random});
    TASK* e = Boss_explosion(owner, 10, 20, 48, 0xFFF1, true);
    ASSERT_NE(e, &DummyTask);
    EXPECT_STREQ(e->name, r.name);
    // 0xFFF1 read as a signed 16-bit number is -15, so this and the next check expect the same
    // bits.
    EXPECT_EQ(e->drawPriority, -15);
    EXPECT_EQ(e->basePriority, 0xFFF1);
    // The owner stands at (400, 50) with draw flag 1 set: x is 400 - 10 = 390, while y is not
    // mirrored and gives 50 + 20 = 70.
    EXPECT_EQ(Int16of(e->posLink->absX), 390) << "the offset mirrored by the owner's flip";
    EXPECT_EQ(Int16of(e->posLink->absY), 70);
    EXPECT_EQ(sounds(), std::vector<int>{r.sound});
    Task_kill(e);
  }
  enemy::Enemy_record_start();
  Boss_explosion(owner, 0, 0, 48, 0, false);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(KitTest, ADebrisRowOfOnePieceEveryKFramesLastsNTimesKFrames) {
  const TaskFn* table = Boss_debris_table();
  const char* names[4] = {"EFECT_TEKKOTU1", "EFECT_TEPPAN1", "EFECT_TEPPAN2", "EFECT_IWA4"};
  // Sixteen entries, four in a row for each name: 0 to 3 are the first, 12 to 15 the last.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(table[i], Effect_by_name(names[i / 4])->function) << i;

  struct Row {
    uint16_t pieces;
    uint8_t every;
    uint8_t interval;
    uint16_t count;
  };
  // Static because the handle leads back to this very row, not to a copy, as the pointer check
  // below shows. The storage has to outlive the call that registers it.
  static Rush_Row rows[3];
  // The count is in frames, pieces times spacing: 5 pieces every 3 frames give 15. A spacing of 0
  // is the special case, with interval 255 and the count left at the 16 pieces.
  const Row cases[] = {{16, 0, 255, 16}, {16, 1, 1, 16}, {5, 3, 3, 15}};
  for (int i = 0; i < 3; ++i) {
    const Row& c = cases[i];
    SCOPED_TRACE(i);
    const uint32_t h = Boss_debris_row(rows[i], c.pieces, c.every, -16, 64, 32, 16);
    const Rush_Row* r = Rush_row_get(h);
    ASSERT_EQ(r, &rows[i]);
    EXPECT_EQ(r->interval, c.interval);
    EXPECT_EQ(r->count, c.count);
    EXPECT_EQ(r->function.table, table);
    EXPECT_EQ(r->pick, 1);
  }
  // Five pieces, one every three frames, at frames 3, 6, ... 15.
  TASK* owner = Task_make(&Object_Parent, soldier_test::noStep, 0, "owner");
  Pos_init(owner->posLink, &Map_frame, 400, 50);
  const uint32_t start = Frame_counter;
  Efect_rush_start(owner, Boss_debris_row(rows[2], 5, 3, 0, 1, 0, 1));
  // Twenty frames run past the last piece at frame 15, so a sixth piece at 18 would show up in the
  // list.
  run(20);
  std::vector<uint32_t> frames;
  for (const Made& m : made())
    if (m.name.find("rushP") == 0) frames.push_back(m.frame - start);
  EXPECT_EQ(frames, (std::vector<uint32_t>{3, 6, 9, 12, 15}));
}

}  // namespace
}  // namespace boss_test
