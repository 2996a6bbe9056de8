// The item carrier: her walk, her drops while shot, a touch's rescue, the
// hand-over and the run-off; her level tables; an item row past the table.
#include "game/soldier/carrier.h"

#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/shared.h"
#include "game/data/level_ids.h"
#include "game/soldier/horyo.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/obj_service.h"
#include "tests/game/soldier/stage_objects_fixture.h"

namespace {

using namespace soldier;
using stage_objects_test::kReactFrames;

// Drives the item carrier through whole frames and reads the outcome from her task, the item tasks
// and the players' rescue counts. The player is put at x 300 while she starts at x 100, so facing
// him means +x and turning away means -x. A test spawns her with five words: facing, item row,
// item count, distance and the way she leaves. It then steps frames until her animation changes to
// 62 for the hand-over, 63 for the run-off or 60 for her surprise.
class CarrierTest : public stage_objects_test::StageObjectsTest {
 protected:
  void SetUp() override {
    StageObjectsTest::SetUp();
    world_test::setLayer(0, world_test::art({tk01_test::kFloor}), 0, 0);
    // The last test counts one log line over several carriers, so what she has already reported
    // must not carry over from another test.
    Carrier_reset_reports();
    Horyo_count_clear_all();
    Pos_init(Player_Tasks[0].posLink, &Map_frame, 300, 8);
    Pos_calc(Player_Tasks[0].posLink);
  }
  void TearDown() override {
    Horyo_count_clear_all();
    StageObjectsTest::TearDown();
  }
  // Player n's shown count of rescued prisoners.
  static int rescues(int n) { return Horyo_count[n].shown; }
  // Goes through all descendants of Object_Parent, which end at the first task of depth 0. Killed
  // tasks may still be linked with an idle step and are left out. The drop test relies on the
  // newest item coming first.
  static std::vector<TASK*> items() {
    std::vector<TASK*> v;
    for (TASK* t = Object_Parent.next; t != &Object_Parent && t->depth > 0; t = t->next)
      if (t->step != Task_idle && t->name && std::string(t->name) == "Item_Task") v.push_back(t);
    return v;
  }
  static TASK* carrier(std::initializer_list<int16_t> words, int16_t x = 100) { return spawn(0xc0, x, 8, words); }
  // A shot's damage kind, as the hit system leaves it for her next frame.
  static void shoot(TASK* t) { t->hitStrength = 3; }
  // Frames until her animation becomes n, at most `limit`; -1 when it did not.
  static int framesTo(TASK* t, uint32_t n, int limit) {
    // Her task may end during a frame, so the reference is asked before t is read again.
    const TaskRef ref = Task_ref(t);
    for (int f = 1; f <= limit; ++f) {
      frame();
      if (!Task_from(ref)) return -1;
      if (t->anime.number == n) return f;
    }
    return -1;
  }
};

TEST_F(CarrierTest, HerLevelTablesHoldTheValuesOfHerDescription) {
  TASK* probe = Task_make(&Object_Parent, world_test::noStep, 0, "probe");
  for (uint8_t column = 0; column < 8; ++column) {
    probe->levelColumn = column;
    // Columns 0 to 2 give 180 and the rest 900; the other two tables hold one value throughout.
    EXPECT_EQ(Level_value(probe, kCarrierItemLevel), column <= 2 ? 180 : 900) << int{column};
    EXPECT_EQ(Level_value(probe, kCarrierDropLevel), 30);
    EXPECT_EQ(Level_value(probe, kCarrierRunLevel), 1024);
  }
}

TEST_F(CarrierTest, SheWalksHerDistanceAStrideAtATimeThenHandsOverOneItem) {
  struct Case {
    int16_t items, distance, facing;
    size_t thrown;
  };
  // Only a count of 0 leaves her with nothing to hand over; -2 still yields an item.
  const Case cases[] = {{3, 20, 0, 1}, {0, 20, 0, 0}, {-2, 12, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items * 100 + c.distance);
    // Clears the previous case's tasks, as items() would count them too.
    Task_kill_children(&Object_Parent);
    TASK* t = carrier({c.facing, 0, c.items, c.distance, 0});
    const int frames = framesTo(t, 62, 100);
    EXPECT_EQ(frames, c.distance) << "one pixel a frame";
    EXPECT_EQ(Int16of(t->posLink->absX), 100 + (c.facing ? c.distance : -c.distance));
    ASSERT_EQ(items().size(), c.thrown);
    if (c.thrown) {
      TASK* item = items()[0];
      EXPECT_EQ(Task_work<ITEM_CREATE>(item)->kind, 24);
      EXPECT_EQ(Task_work<ITEM_CREATE>(item)->lifetime, 180);
      // 0x48000 is 4.5 pixels a frame upwards, and 0x8000 below is half a pixel the way she faces.
      EXPECT_EQ(item->posLink->vy, 0x48000);
      EXPECT_EQ(item->posLink->vx, c.facing ? 0x8000 : -0x8000);
      EXPECT_EQ(Task_work<CARRIER_WORK>(t)->items, 1) << "whatever she carried";
    }
    // Then she turns away from the player (at +x), and runs off.
    EXPECT_EQ(framesTo(t, 63, 50), kReactFrames - 1);  // 62's first frame was the hand-over's
    EXPECT_FALSE(t->drawFlags & 1);
    EXPECT_EQ(t->groundSpeed, -4 << 16);
  }
}

TEST_F(CarrierTest, ShotSheDropsOneItemEvery30FramesThenFacesThePlayerSurprised) {
  // At one pixel a frame a distance of 500 outlasts the 200 frames watched, so the end of her walk
  // cannot interfere.
  TASK* t = carrier({0, 3, 4, 500, 0});
  frame();
  shoot(t);
  std::vector<int> drops;
  int surprised = -1;
  for (int f = 1; f <= 200 && surprised < 0; ++f) {
    // Read before the frame, so that a fall in the count marks the frame of the drop.
    const int16_t before = Task_work<CARRIER_WORK>(t)->items;
    frame();
    if (Task_work<CARRIER_WORK>(t)->items < before) {
      drops.push_back(f);
      // The newest item, not yet run.
      TASK* item = items()[0];
      const uint16_t kind = Task_work<ITEM_CREATE>(item)->kind;
      EXPECT_TRUE(kind == 65 || kind == 68 || kind == 58) << kind;
      EXPECT_EQ(item->zoomByteX, 24);
      EXPECT_EQ(item->zoomByteY, 24);
      EXPECT_EQ(Int16of(item->posLink->x), Int16of(t->posLink->absX) - 12) << "12 pixels in front";
    }
    if (t->anime.number == 60) surprised = f;
  }
  // Must stop the test on failure, because drops.back() below needs an entry. Four drops span 90
  // frames, and her surprise follows 30 after the last.
  ASSERT_EQ(drops.size(), 4u);
  for (size_t i = 1; i < drops.size(); ++i) EXPECT_EQ(drops[i] - drops[i - 1], 30);
  EXPECT_EQ(surprised - drops.back(), 30);
  EXPECT_TRUE(t->drawFlags & 1) << "facing the player at +x";
  EXPECT_EQ(rescues(0), 0);
}

TEST_F(CarrierTest, ATouchCountsARescueEvenWhileSheDrops) {
  TASK* t = carrier({0, 0, 4, 500, 0});
  frame();
  shoot(t);
  // With 30 frames between drops, 35 frames leave time for the first item but not for a second.
  for (int f = 0; f < 35; ++f) frame();
  ASSERT_EQ(items().size(), 1u);
  Pos_init(Player_Tasks[0].posLink, &Map_frame, Int16of(t->posLink->absX) + 4, 8);
  Pos_calc(Player_Tasks[0].posLink);
  frame();
  EXPECT_EQ(rescues(0), 1);
  EXPECT_EQ(rescues(1), 0);
  EXPECT_EQ(t->anime.number, 60u);
  // Two more drops would fall due in 60 frames if the touch had not ended them.
  for (int f = 0; f < 60; ++f) frame();
  EXPECT_EQ(items().size(), 1u) << "no more drops";
  EXPECT_EQ(rescues(0), 1) << "counted once";
}

TEST_F(CarrierTest, WithTheHighByteOfWord4SheRunsOffWithoutTurning) {
  // The low bytes are 0, -1 and 1 when read as signed; only the negative one sends her towards +x.
  for (int16_t leave : {0x0100, 0x01ff, 0x0101}) {
    SCOPED_TRACE(leave);
    Task_kill_children(&Object_Parent);
    TASK* t = carrier({0, 0, 0, 4, leave});
    ASSERT_EQ(framesTo(t, 62, 20), 4);
    EXPECT_EQ(framesTo(t, 63, 20), kReactFrames - 1) << "after her animation 62";
    const bool plus = static_cast<int8_t>(leave & 0xff) < 0;
    EXPECT_EQ((t->drawFlags & 1) != 0, plus) << "the low byte alone turns her";
    EXPECT_EQ(t->groundSpeed, plus ? 4 << 16 : -4 << 16);
  }
}

TEST_F(CarrierTest, AnItemRowPastTheTableGivesNoItemAndIsLoggedOnce) {
  // The item task is still made, but with kind 0. The three carriers together may write the log
  // line only once.
  for (int16_t row : {6, 200, -1}) {
    TASK* t = carrier({0, row, 2, 2, 0});
    framesTo(t, 62, 10);
    ASSERT_FALSE(items().empty());
    EXPECT_EQ(Task_work<ITEM_CREATE>(items()[0])->kind, 0);
    Task_kill_children(&Object_Parent);
  }
  int lines = 0;
  for (const std::string& l : kz6test::logLines()) lines += l.find("gives no item") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
