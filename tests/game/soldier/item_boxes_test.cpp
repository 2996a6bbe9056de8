// The crates and the release objects: a crate's ledge until the frame it
// breaks and the item its break gives; the release counts, points, speeds
// and splash rhythm.
#include "game/soldier/item_boxes.h"

#include <vector>

#include "game/common/wrap.h"
#include "game/data/level_ids.h"
#include "game/player/player_water.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/obj_move.h"
#include "tests/game/soldier/stage_objects_fixture.h"

namespace {

using namespace soldier;
using stage_objects_test::kBreakFrames;

// Checks crates that break into an item, and release objects that send out items or prisoners. A
// test spawns an object by id with a list of words, steps it with frame(), then finds what it made
// by walking the task ring by name. The fixture lays a floor and puts a counting stub in
// gReleaseSplash, so a splash shows up as a rise in gSplashes. Loops that spawn clear
// Object_Parent's children first, because the counts take in whatever is still alive on the ring.
class ItemBoxesTest : public stage_objects_test::StageObjectsTest {
 protected:
  void SetUp() override {
    StageObjectsTest::SetUp();
    world_test::setLayer(0, world_test::art({tk01_test::kFloor}), 0, 0);
    gSplashes = 0;
    gReleaseSplash = [](TASK*) -> uint8_t {
      ++gSplashes;
      return 0;
    };
  }
  void TearDown() override {
    // The hook is a global that outlives the fixture, so the real splash goes back in for whatever
    // test runs next.
    gReleaseSplash = player::Water_blast_2;
    StageObjectsTest::TearDown();
  }
  // The items alive, newest first.
  static std::vector<TASK*> items() {
    std::vector<TASK*> v;
    // The ring closes on Object_Parent, and a depth of 0 or less also ends the walk. Idle tasks
    // are passed over, so a killed record still on the ring is not taken for an item.
    for (TASK* t = Object_Parent.next; t != &Object_Parent && t->depth > 0; t = t->next)
      if (t->step != Task_idle && t->name && std::string(t->name) == "Item_Task") v.push_back(t);
    return v;
  }
  static inline int gSplashes = 0;
};

// Step for the stander: gravity alone moves it, so it rests on the crate's ledge and drops once
// the ledge is gone.
void fall(TASK* t) { Obj_move_gravity(t); }

TEST_F(ItemBoxesTest, ACrateIsALedgeUntilItBreaksAndItsBreakGivesTheItem) {
  for (uint16_t id : {0xc9, 0xca}) {
    SCOPED_TRACE(id);
    Task_kill_children(&Object_Parent);
    TASK* stander = Task_make(&Object_Parent, fall, 0, "stander");
    Pos_init(stander->posLink, &Map_frame, 100, 80);
    TASK* crate = spawn(id, 100, 40, {42, 300, 1, 2, 3, 7});
    const TaskRef ref = Task_ref(crate);
    for (int f = 0; f < 40; ++f) frame();
    EXPECT_EQ(Int16of(crate->posLink->absY), 8) << "dropped onto the floor";
    EXPECT_EQ(crate->hitPoints, 10);
    ASSERT_TRUE(stander->drawFlags & 0x80);
    // Kept from before the break, so the fall can be measured against it. It comes to 28 for 0xc9
    // (8 - 8 + 4 + 24) and 30 for 0xca.
    const int16_t ledge = Int16of(stander->posLink->absY);
    // The solid's bottom a cell below the crate, raised by its offset; its top
    // row's floor 24 pixels up.
    EXPECT_EQ(ledge, 8 - 8 + (id == 0xc9 ? 4 : 6) + 24);
    // Setting this bit by hand breaks the crate without a striker. The ledge goes in the next
    // frame and the item comes one frame later, which is why the ring is checked twice.
    crate->drawFlags2 |= 0x80;
    frame();
    EXPECT_FALSE(stander->drawFlags & 0x80) << "the ledge goes on the break frame";
    // absY carries 16 fraction bits, so the whole-pixel ledge is shifted up to match; a first fall
    // of less than a pixel still counts.
    EXPECT_LT(stander->posLink->absY, ledge << 16);
    EXPECT_TRUE(items().empty());
    frame();
    ASSERT_EQ(items().size(), 1u);
    const ITEM_CREATE* c = Task_work<ITEM_CREATE>(items()[0]);
    EXPECT_EQ(c->kind, 42);
    EXPECT_EQ(c->lifetime, 300);
    EXPECT_EQ(c->flags, 1);
    EXPECT_EQ(c->appear, 2);
    EXPECT_EQ(c->startType, 3);
    EXPECT_EQ(c->creator, 7);
    for (int f = 0; f < kBreakFrames && Task_from(ref); ++f) frame();
    EXPECT_EQ(Task_from(ref), nullptr) << "ends with its break animation";
  }
}

// The value is picked by the task's levelColumn, so a bare probe that takes no step is enough.
TEST_F(ItemBoxesTest, ACratesHitPointsComeFromItsLevelTable) {
  TASK* probe = Task_make(&Object_Parent, world_test::noStep, 0, "probe");
  for (uint8_t column = 0; column < 8; ++column) {
    probe->levelColumn = column;
    EXPECT_EQ(Level_value(probe, kIboxHitPointsLevel), column == 1 ? 50 : 10) << int{column};
  }
}

TEST_F(ItemBoxesTest, AReleaseObjectSendsItsCountOneAFrameTheLastFromTheCentre) {
  struct Case {
    uint16_t id;
    int16_t size, count;
    HIT_BOX box;
    uint8_t fixedDamage;
  };
  const Case cases[] = {
      {0xc2, 1, 3, {-16, -16, 32, 32}, 0},
      {0xc2, 6, 2, {-24, -24, 48, 48}, 10},  // set A reaches the counted sizes too
      {0xc3, 1, 4, {-16, -16, 32, 32}, 10},  // set B: sizes 4-7
      {0xc3, 3, 1, {-8, 0, 16, 4}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id * 100 + c.size);
    Task_kill_children(&Object_Parent);
    // Hit points of 0 (word 2) let the release start at once. Kind 24 and lifetime 600 follow,
    // speed 512 and angle 64 are words 6 and 7, and creator 5 is word 12.
    TASK* t = spawn(c.id, 200, 100, {c.size, c.count, 0, 24, 600, 0, 512, 64, 0, 0, 0, 0, 5});
    const TaskRef ref = Task_ref(t);
    std::vector<TASK*> made;
    for (int f = 0; f < c.count; ++f) {
      frame();
      ASSERT_EQ(items().size(), made.size() + 1) << "one a frame";
      made.push_back(items()[0]);
      TASK* item = made.back();
      const int dx = Int16of(item->posLink->absX) - 200, dy = Int16of(item->posLink->absY) - 100;
      EXPECT_GE(dx, c.box.x);
      EXPECT_LT(dx, c.box.x + c.box.w);
      EXPECT_GE(dy, c.box.y);
      EXPECT_LT(dy, c.box.y + c.box.h);
      // Box {-8, 0, 16, 4} puts its last item at dx -8 + 8 = 0 and dy 0 + 2 = 2. With a count of 1
      // the first item is also the last.
      if (f == c.count - 1) {
        EXPECT_EQ(dx, c.box.x + c.box.w / 2);
        EXPECT_EQ(dy, c.box.y + c.box.h / 2);
      }
      EXPECT_EQ(item->posLink->vx, 0);
      // Speed 512 counts 1/256 pixels, so it is 2 pixels a frame, and angle 64 turns all of it
      // onto y.
      EXPECT_EQ(item->posLink->vy, 2 << 16);
      const ITEM_CREATE* ic = Task_work<ITEM_CREATE>(item);
      EXPECT_EQ(ic->kind, 24);
      EXPECT_EQ(ic->lifetime, 600);
      EXPECT_EQ(ic->creator, f == 0 ? 5 : -1);
    }
    // Read while t is still alive: the object outlasts its last release by one frame, and the
    // frame() below ends it without another item.
    EXPECT_EQ(t->objectId, kReleaseKind);
    EXPECT_EQ(t->hitDef->fixedDamage, c.fixedDamage);
    EXPECT_EQ(t->hitDef->mode, c.fixedDamage ? 1 : 0);
    EXPECT_EQ(t->hitDef->bounds.w, c.box.w);
    frame();
    EXPECT_EQ(Task_from(ref), nullptr);
    EXPECT_EQ(items().size(), made.size());
  }
}

TEST_F(ItemBoxesTest, ACountOf0ReleasesOneToThreeAndHitPointsHoldTheReleaseBack) {
  int seen[4] = {};
  for (uint16_t seed = 1; seed <= 30; ++seed) {
    Task_kill_children(&Object_Parent);
    Rand_init(seed);
    spawn(0xc2, 200, 100, {1, 0, 0, 24});
    // Five frames leave room for three releases at one a frame, and for a fourth to show if the
    // count went too high.
    for (int f = 0; f < 5; ++f) frame();
    const size_t n = items().size();
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, 3u);
    ++seen[n];
    EXPECT_EQ(Int16of(items()[0]->posLink->absX), 200) << "the last from the centre";
  }
  EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
  // With hit points it waits for its kill.
  Task_kill_children(&Object_Parent);
  TASK* t = spawn(0xc2, 200, 100, {1, 2, 20, 24});
  for (int f = 0; f < 20; ++f) frame();
  EXPECT_TRUE(items().empty());
  EXPECT_EQ(t->hitPoints, 20);
  t->drawFlags2 |= 0x80;
  frame();
  EXPECT_EQ(items().size(), 1u);
}

TEST_F(ItemBoxesTest, TheFirstReleaseAndEverySeventhAfterItSplash) {
  TASK* t = spawn(0xc3, 200, 100, {0, 16, 0, 24, 0, 0, 0, 0, 8});
  std::vector<int> splashed;
  // At one release a frame the frame number is also the release number, so splashes belong at 1, 1
  // + 7 and 1 + 14.
  for (int f = 1; f <= 16; ++f) {
    const int before = gSplashes;
    frame();
    if (gSplashes != before) splashed.push_back(f);
  }
  EXPECT_EQ(splashed, (std::vector<int>{1, 8, 15}));
  (void)t;
}

TEST_F(ItemBoxesTest, ThePrisonerReleasesFreeTheSamePrisonersFromTheirBoxSets) {
  struct Case {
    uint16_t id;
    int16_t boxWidth;  // size 0 in set A, 4 in set B: the same box
    uint8_t fixedDamage;
  };
  const Case cases[] = {{0xc4, 16, 0}, {0xc5, 16, 10}, {0xc6, 16, 0}, {0xc7, 16, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Task_kill_children(&Object_Parent);
    // A count of 2 with one frame run leaves exactly one prisoner to look at. The words reach its
    // work in another order: walk mode 2 goes from word 5 to word 0, side 1 from word 9 to word 6.
    TASK* t = spawn(c.id, 200, 100, {0, 2, 0, 52, 9, 2, 256, 0, 0, 1, 77});
    frame();
    EXPECT_EQ(t->hitDef->bounds.w, c.boxWidth);
    EXPECT_EQ(t->hitDef->fixedDamage, c.fixedDamage);
    std::vector<TASK*> freed;
    for (TASK* p = Object_Parent.next; p != &Object_Parent && p->depth > 0; p = p->next)
      if (p->step != Task_idle && p->name && std::string(p->name) == "Horyo_D_Task") freed.push_back(p);
    ASSERT_EQ(freed.size(), 1u);
    EXPECT_TRUE(items().empty());
    TASK* p = freed[0];
    EXPECT_EQ(p->objectId, 0xbf);
    const int16_t* words = reinterpret_cast<const int16_t*>(p->work);
    EXPECT_EQ(words[0], 2);   // walk mode
    EXPECT_EQ(words[3], 52);  // reward
    EXPECT_EQ(words[4], 9);
    EXPECT_EQ(words[6], 1);  // run-off side
    EXPECT_EQ(words[7], 77);
    EXPECT_EQ(p->posLink->vx, 1 << 16) << "the release speed at angle 0";
    EXPECT_EQ(p->posLink->vy, 0);
    for (int f = 0; f < 10; ++f) frame();
  }
}

}  // namespace
