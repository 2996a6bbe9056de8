// Blast pieces and effect bursts: speeds and clamps, the bounce and its
// flicker, the rows the table does not give, the burst's timing, its mirrored
// spawn box, hidden parents and a row held by a task.
#include "game/world/effect_bursts.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/common/wrap.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::art;
using world_test::ItemTest;
using world_test::kLevel;
using world_test::setLayer;

// What a burst's piece was like at its first step: the frame it ran in, its place in whole pixels
// and whether draw flag 4 hid it.
struct Made {
  uint32_t frame;
  int16_t x, y;
  bool hidden;
};
std::vector<Made> gMade;
// Stands in for a real piece in the rows below. It records itself at its first step, then swaps
// its step for one that does nothing, so a piece is counted once however many frames follow.
void countPiece(TASK* t) {
  gMade.push_back({Frame_counter, Int16of(t->posLink->absX), Int16of(t->posLink->absY), (t->drawFlags & 4) != 0});
  t->step = world_test::noStep;
}

class BurstTest : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    // The records are global and outlive a test, so the last test's pieces must go before the next
    // one counts.
    gMade.clear();
  }
  static TASK* parentAt(int16_t x, int16_t y) {
    TASK* p = Task_make(&Object_Parent, world_test::noStep, 0, "wreck");
    Obj_set_pos(p, x, y);
    // Brings the absolute position up to date at once, so a burst started before the next frame
    // finds the parent in its place.
    Pos_update(p);
    return p;
  }
  static std::vector<TASK*> pieces() {
    std::vector<TASK*> v;
    for (TASK* r : core_test::ringFromHead())
      if (r->name && std::string(r->name) == "BLAST_SOMETHING_TASK") v.push_back(r);
    return v;
  }
};

TEST_F(BurstTest, BlastPiecesStartUpwardWithinTheirClamps) {
  TASK* wreck = parentAt(160, 100);
  Blast_burst0(wreck);
  // A count of 0 adds no piece, so the 16 below all come from Blast_burst0.
  Blast_burst(wreck, 1, 0);  // none
  frame();
  const std::vector<TASK*> ps = pieces();
  ASSERT_EQ(ps.size(), 16u);
  int flat = 0;
  for (TASK* p : ps) {
    EXPECT_GE(p->posLink->vy, -0x5000);  // one frame of gravity at most
    EXPECT_LE(p->posLink->vy, 0x100000);
    EXPECT_GE(p->posLink->vx, -0x80000);
    EXPECT_LE(p->posLink->vx, 0x80000);
    // The speed is 16.16 fixed point; the shift leaves whole units, 256 to 1791.
    const uint32_t speed = static_cast<uint32_t>(p->groundSpeed) >> 16;
    EXPECT_GE(speed, 256u);
    EXPECT_LT(speed, 256u + 1536u);
    EXPECT_EQ(p->basePriority, 0xe0ed);
    flat += Task_work<BLAST_WORK>(p)->bounceSpeed == 0;
  }
  // Some pieces have a bounce speed of 0 and some do not. Both bounds are needed to show that the
  // choice varies within one burst.
  EXPECT_GT(flat, 0);
  EXPECT_LT(flat, 16);
  // Row 12 has no speed of its own: 512 for every piece, launched sideways.
  for (TASK* p : ps) Task_kill(p);
  Blast_burst12(wreck);
  frame();
  for (TASK* p : pieces()) {
    EXPECT_EQ(p->groundSpeed, 0x2000000);
    const uint8_t a = Task_work<BLAST_WORK>(p)->angle;
    // The angle is a byte and its range runs through 0: 240 to 255, then 0 to 46. That is why the
    // two halves are joined by "or".
    EXPECT_TRUE(a >= 240 || a <= 46) << int{a};
  }
}

TEST_F(BurstTest, ARowTheTableDoesNotGiveMakesNothingLoggedOnce) {
  TASK* wreck = parentAt(160, 100);
  const uint16_t before = Task_free_count;
  Blast_burst(wreck, 6, 16);
  Blast_burst(wreck, 40, 16);
  EXPECT_EQ(Task_free_count, before);
  EXPECT_EQ(kz6test::timesLogged("Blast_burst: row"), 1);
}

TEST_F(BurstTest, APieceFlickersInTheFrameItBouncesAndEndsAtItsNextTurn) {
  setLayer(0, art({kLevel}), 0, 0);
  TASK* wreck = parentAt(160, 9);
  Blast_burst(wreck, 12, 1);
  frame();
  ASSERT_EQ(pieces().size(), 1u);
  // A reference, not the pointer, because the piece ends during the loop and Task_from then gives
  // null.
  const TaskRef ref = Task_ref(pieces()[0]);
  int touched = -1;
  for (int f = 1; f < 200 && Task_from(ref); ++f) {
    TASK* p = Task_from(ref);
    if (touched < 0 && (p->drawFlags2 & 8)) touched = f;
    frame();
  }
  ASSERT_GT(touched, 0);
  EXPECT_FALSE(Task_from(ref));
}

TEST_F(BurstTest, AllAtOnceMakesEveryPieceInTheFirstRunTimedOneEveryIntervalFrames) {
  // With 255 as the second value, the third is the number of pieces. The next four are x offset,
  // width, y offset and height: from (160, 100) that gives x 144 to 207 and y 132 to 147.
  static Rush_Row once{0, 255, 16, -16, 64, 32, 16, 0, 0, {countPiece}};
  // Any other second value is an interval, and the third is the burst's length in frames: 2 and 10
  // give five pieces.
  static Rush_Row timed{0, 2, 10, 0, 0, 0, 0, 0, 0, {countPiece}};
  TASK* wreck = parentAt(160, 100);
  TASK* b = Efect_rush_start(wreck, Rush_row_register(&once));
  const TaskRef ref = Task_ref(b);
  frame();
  EXPECT_EQ(gMade.size(), 16u);
  EXPECT_FALSE(Task_from(ref) && Task_from(ref)->step == Efect_Rush_Task);
  for (const Made& m : gMade) {
    EXPECT_GE(m.x, 160 - 16);
    EXPECT_LT(m.x, 160 - 16 + 64);
    EXPECT_GE(m.y, 132);
    EXPECT_LT(m.y, 148);
  }
  gMade.clear();
  const uint32_t start = Frame_counter + 1;
  Efect_rush_start(wreck, Rush_row_register(&timed));
  for (int f = 0; f < 14; ++f) frame();
  std::vector<uint32_t> frames;
  // Counts frames from 1 at the burst's first frame, so the expected list reads directly as
  // multiples of the interval.
  for (const Made& m : gMade) frames.push_back(m.frame - start + 1);
  EXPECT_EQ(frames, (std::vector<uint32_t>{2, 4, 6, 8, 10}));
  // Width and height 0: every piece on the burst's point.
  for (const Made& m : gMade) EXPECT_EQ(m.x, 160);
}

TEST_F(BurstTest, AMirroredBurstMirrorsItsBoxAndAHiddenParentHidesThePieces) {
  // 64 pieces over a width of only 8 make it nearly certain that both edge columns are hit, which
  // the exact minimum and maximum below rely on.
  static Rush_Row row{0, 255, 64, 10, 8, 0, 0, 0, 0, {countPiece}};
  TASK* wreck = parentAt(160, 100);
  wreck->drawFlags |= 1 | 4;
  Efect_rush_start(wreck, Rush_row_register(&row));
  frame();
  ASSERT_EQ(gMade.size(), 64u);
  int lo = 1000, hi = -1000;
  for (const Made& m : gMade) {
    lo = std::min<int>(lo, m.x - 160);
    hi = std::max<int>(hi, m.x - 160);
    EXPECT_TRUE(m.hidden);
  }
  // Unmirrored, the offsets would be 10 to 17; mirrored they are -17 to -10.
  EXPECT_EQ(lo, -10 - 8 + 1);
  EXPECT_EQ(hi, -10);
}

TEST_F(BurstTest, ARowHeldByATaskServesItsChildBurst) {
  TASK* holder = parentAt(160, 100);
  *Task_work<Rush_Row>(holder) = Rush_Row{0, 3, 9, 0, 0, 0, 0, 0, 0, {countPiece}};
  Efect_rush_start(holder, Rush_row_of_task(holder));
  for (int f = 0; f < 12; ++f) frame();
  // A length of 9 at interval 3 gives three pieces, and the three frames after that add none.
  EXPECT_EQ(gMade.size(), 3u);
  EXPECT_EQ(Rush_row_get(Rush_row_of_task(holder)), Task_work<Rush_Row>(holder));
  // Taken while the holder lives. Once the holder is killed the same handle must give null, not
  // its old work memory.
  const uint32_t handle = Rush_row_of_task(holder);
  Task_kill_children(holder);
  Task_kill(holder);
  EXPECT_EQ(Rush_row_get(handle), nullptr);
}

}  // namespace
