// Named effects and debris: each member's look against the table, the name
// table's rows, the screen test, the column groups and the debris launch.
#include "game/world/effects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/common/wrap.h"
#include "game/core/stage.h"
#include "tests/game/world/item_fixture.h"

namespace {

using world_test::ItemTest;
using world_test::peekRand;

// Runs effects one at a time as tasks under Object_Parent and reads their look back from the task
// after its first frame.
class EffectTest : public ItemTest {
 protected:
  // The effect made as a new task at (x, y) and run for one frame.
  static TASK* effect(TaskFn fn, const char* name, int16_t x = 160, int16_t y = 120) {
    TASK* t = Task_make(&Object_Parent, fn, 0, name);
    Obj_set_pos(t, x, y);
    frame();
    return t;
  }
  // A name the table lacks gives a null function, so a misspelt name shows up as a task without a
  // step.
  static TaskFn named(const char* name) {
    const Effect_Name_Row* r = Effect_by_name(name);
    return r ? r->function : nullptr;
  }
};

TEST_F(EffectTest, EveryMemberTakesTheLookOfItsRow) {
  // The look expected after one frame. A row of -1 marks a task reached by its function rather
  // than through the table.
  struct Row {
    const char* name;
    int row;  // -1: not in the name table
    uint16_t bank;
    uint32_t animation;
    uint16_t palette;
    HIT_BOX box;        // {0, 0, 0, 0}: none tested
    uint16_t priority;  // 0: left as it was
    bool flips;
  };
  // Boxes are x, y, width and height relative to the effect's position, and each is centred on it
  // sideways: A runs from -16 to 16. A width of 0 in none turns the box check off.
  const HIT_BOX A{-16, -8, 32, 32}, B{-32, -8, 64, 48}, C{-40, -16, 80, 80}, D{-8, 0, 16, 16}, E{-24, 0, 48, 24},
      F{-48, -16, 96, 96}, G{-8, 0, 16, 32}, H{-16, 0, 32, 80}, I{-24, -16, 48, 32}, none{0, 0, 0, 0};
  const Row rows[] = {
      {"EFECT_BOMB2X3", 143, 23, 18, 516, A, 0, true},
      {"EFECT_BOMB3X4", 144, 23, 20, 516, B, 0, true},
      {"EFECT_BOMB5X7", 145, 23, 22, 516, C, 0, true},
      {"EFECT_FLASH2X3", 146, 23, 25, 516, A, 0, true},
      {"EFECT_FLASH3X4", 147, 23, 26, 516, A, 0, true},
      {"EFECT_FLASH5X7", 148, 23, 27, 516, C, 0, true},
      {"EFECT_BOMB2X3_NF", 149, 23, 18, 837, A, 0, true},
      {"EFECT_BOMB5X7_NF", 150, 23, 22, 516, C, 0, true},
      {"EFECT_BOMB5X7_FIRE", 151, 23, 22, 867, C, 0, true},
      {"EFECT_TKTMBOMB", 152, 23, 29, 876, A, 0, false},
      {"EFECT_BOMB_KURUMA", 153, 23, 36, 275, F, 0x1001, true},
      {"EFECT_KEM4X4", 154, 24, 96, 516, D, 0, true},
      {"EFECT_SNOW_BLAST", 155, 23, 38, 524, C, 0, true},
      {"EFECT_BOMB3X4_MUMMY", 156, 23, 20, 387, B, 0, true},
      {"EFECT_BOMB3X4_SNOW", 157, 23, 20, 2244, B, 0, true},
      {"EFECT_BOMB5X7_SNOW", 158, 23, 22, 2244, C, 0, true},
      {"EFECT_BOMB5X7_BS02A", 159, 23, 22, 2677, C, 0, true},
      {"EFCT_KEMURI_S", 160, 24, 147, 525, E, 0, true},
      {"EFCT_KEMURI_B", 161, 23, 34, 525, E, 0, true},
      {"EFECT_SUNA6X4", 162, 24, 93, 516, C, 0, true},
      {"EFECT_SUNA6X4_BS2B", 163, 24, 93, 2641, C, 0, true},
      {"EFECT_SUNA6X4_ICE_CUBE", 164, 24, 93, 524, C, 0, true},
      {"EFECT_SUNA4X4A_ICE_CUBE", 165, 24, 94, 524, C, 0, true},
      {"EFECT_SUNA4X4B_ICE_CUBE", 166, 24, 95, 524, C, 0, true},
      {"EFECT_AWA_S", 167, 24, 166, 2234, none, 0x1001, false},
      {"EFECT_AWA_L", 168, 24, 167, 2234, none, 0x1001, false},
      {"EFECT_AWA_LL", 169, 24, 168, 2234, none, 0x1001, false},
      {"EFECT_MIZUBASIRA2X1", 170, 24, 132, 524, G, 0xfff1, true},
      {"EFECT_MIZUBASIRA5X2", 171, 24, 131, 524, H, 0xfff1, true},
      {"EFECT_MIZUBASIRA5X2_6ST", 174, 24, 131, 524, H, 0xfff1, true},
      {"EFECT_MIZUBASIRA5X2_TK60", 175, 24, 131, 524, H, 0xfff1, true},
      {"EFECT_MIZUBASIRA4X10", 176, 24, 135, 524, H, 0xfff1, true},
      {"EFECT_MIZUBASIRA4X10_ENDING", 177, 24, 136, 524, H, 0xfff1, true},
      {"EFECT_BOMB_MIZUBASIRA", 178, 23, 31, 2636, H, 0xfff1, true},
      {"EFECT_CHAKUSUI", 179, 24, 140, 528, I, 0xfff1, true},
      {"HIBANA_TASK", -1, 24, 142, 516, D, 0, false},
      {"EFECT_BOMB3X4_BS02A", -1, 23, 20, 2677, B, 0, true},
  };
  for (const Row& r : rows) {
    // The two tasks outside the table are told apart by name. Another entry with row -1 would need
    // its own branch here, or it would be run as EFECT_BOMB3X4_BS02A.
    TaskFn fn = r.row >= 0                             ? Effect_Name_Table[r.row].function
                : std::string(r.name) == "HIBANA_TASK" ? HIBANA_TASK
                                                       : EFECT_BOMB3X4_BS02A;
    if (r.row >= 0) {
      EXPECT_STREQ(Effect_Name_Table[r.row].name, r.name);
    }
    int mirrored = 0;
    // Mirroring is random, so one task says nothing about it. Forty are made to count the mirrored
    // ones, while the rest of the look is checked on the first only.
    for (int k = 0; k < 40; ++k) {
      TASK* t = effect(fn, r.name);
      ASSERT_TRUE(Task_alive(t)) << r.name;
      mirrored += t->drawFlags & 1;
      if (k == 0) {
        EXPECT_EQ(t->bankNumber, r.bank) << r.name;
        EXPECT_EQ(t->anime.number, r.animation) << r.name;
        EXPECT_EQ(Pal_node(t->palSlot).palette, r.palette) << r.name;
        if (r.priority) {
          EXPECT_EQ(t->basePriority, r.priority) << r.name;
          // The cast compares the low 16 bits, so a value such as 0xfff1 matches whatever the
          // field's sign.
          EXPECT_EQ(static_cast<uint16_t>(t->drawPriority), r.priority) << r.name;
        }
        if (r.box.w) {
          // The task's work holds an index into Effect_Boxes, so the test compares the box's
          // contents and does not depend on the order of that table.
          const HIT_BOX& b = Effect_Boxes[Task_work<EFFECT_WORK>(t)->box];
          EXPECT_EQ(b.x, r.box.x) << r.name;
          EXPECT_EQ(b.y, r.box.y) << r.name;
          EXPECT_EQ(b.w, r.box.w) << r.name;
          EXPECT_EQ(b.h, r.box.h) << r.name;
        }
      }
      // Ends the task before the next is made, so the many repeats do not pile up in the pool.
      Task_kill(t);
    }
    if (r.flips) {
      // An even chance gives about 20 of 40. Accepting 9 to 31 leaves room for an uneven run, yet
      // still fails if the flip is fixed either way.
      EXPECT_GT(mirrored, 8) << r.name;
      EXPECT_LT(mirrored, 32) << r.name;
    } else {
      EXPECT_EQ(mirrored, 0) << r.name;
    }
  }
}

TEST_F(EffectTest, TheNameTableHoldsEveryEffectOnceInItsOrder) {
  std::set<std::string> names;
  for (const Effect_Name_Row& r : Effect_Name_Table) {
    // Stops the test here, because building a std::string from a null name is undefined.
    ASSERT_NE(r.name, nullptr);
    EXPECT_NE(r.function, nullptr) << r.name;
    names.insert(r.name);
  }
  // A repeated name adds nothing to the set, so this is the number of different names.
  EXPECT_EQ(names.size(), 180u);
  // Samples at the ends and turns of the table's runs. A row inserted or dropped between two of
  // them shifts the later names and fails here.
  const std::pair<int, const char*> rows[] = {
      {0, "EFECT_MOKUHEN1"},       {5, "EFECT_MOKUHEN6"},       {6, "FX_MOKUHEN1_1EF_5"},
      {17, "FX_MOKUHEN6_1F0_5"},   {29, "FX_MOKUHEN6_0A5_6"},   {30, "EFECT_IWA1"},
      {39, "FX_IWA5_1F0_5"},       {40, "FX_IWA4_1C2_5"},       {44, "FX_IWA5_074_6"},
      {45, "EFECT_RENGA1"},        {52, "FX_RENGA4_1C3_5"},     {53, "EFECT_TEKKOTU1"},
      {58, "FX_TEKKOTU1_167_1"},   {65, "FX_TEKKOTU3_077_2"},   {97, "FX_TEKKOTU5_0B5_6"},
      {98, "FX_TEKKOTU1_1EF_5"},   {99, "FX_TEKKOTU1_1F0_5"},   {100, "EFECT_HAPPA"},
      {102, "EFECT_TEPPAN2"},      {103, "FX_TEPPAN1_168_1"},   {122, "FX_TEPPAN2_0B2_6"},
      {126, "FX_TEPPAN2_0B5_6"},   {127, "EFECT_MACHINE_CIP1"}, {130, "EFECT_MARUTA_L2"},
      {134, "EFECT_MARUTA_S4"},    {135, "FX_MARUTA_L1_1EE_5"}, {140, "FX_MARUTA_S4_1EE_5"},
      {141, "EFECT_BS1_DRUM1"},    {142, "EFECT_BS1_DRUM2"},    {172, "EFECT_MIZUBASIRA5X10"},
      {173, "EFECT_MIZUBASIRA5X6"}};
  for (const auto& [row, name] : rows) EXPECT_STREQ(Effect_Name_Table[row].name, name) << row;
}

TEST_F(EffectTest, DebrisTakesItsBaseLookInItsVariantPalette) {
  struct Row {
    const char* name;
    uint32_t animation;
    uint16_t palette;
    int16_t boxH;
  };
  // Base effects and variants mixed: the animation and box height belong to the base, the palette
  // to the variant.
  const Row rows[] = {
      {"EFECT_MOKUHEN5", 102, 359, 104}, {"FX_TEKKOTU3_077_2", 116, 631, 104},  {"FX_MARUTA_S1_1EE_5", 125, 2542, 192},
      {"EFECT_BS1_DRUM2", 0, 1120, 32},  {"EFECT_MACHINE_CIP2", 120, 632, 112}, {"FX_IWA1_074_6", 104, 0xA74, 112},
  };
  for (const Row& r : rows) {
    TASK* t = effect(named(r.name), r.name);
    ASSERT_TRUE(Task_alive(t)) << r.name;
    EXPECT_EQ(t->bankNumber, 24) << r.name;
    EXPECT_EQ(t->anime.number, r.animation) << r.name;
    EXPECT_EQ(Pal_node(t->palSlot).palette, r.palette) << r.name;
    EXPECT_EQ(Effect_Boxes[Task_work<EFFECT_WORK>(t)->box].h, r.boxH) << r.name;
    EXPECT_TRUE(t->drawFlags & 8);
    Task_kill(t);
  }
}

TEST_F(EffectTest, DebrisFliesAtItsRandomSpeedsAndEndsOnTheGround) {
  for (int seed = 1; seed <= 40; ++seed) {
    Rand_init(static_cast<uint16_t>(seed));
    // Read after seeding and before the task is run, because the task draws these same three
    // numbers in this order.
    const std::vector<uint16_t> v = peekRand(3);  // the flip, then r and r2
    TASK* t = Task_make(&Object_Parent, named("EFECT_IWA1"), 0, "EFECT_IWA1");
    Obj_set_pos(t, 160, 120);
    frame();
    // Half-pixel steps in 16.16: a draw of 13 leaves 5, so 0x28000, or 2.5 pixels a frame.
    const int32_t m = (v[1] % 8) * 0x8000;
    // The sign comes from the low bit of the same draw, so odd multiples go right (1, 3, 5, 7) and
    // even ones left (0, 2, 4, 6).
    EXPECT_EQ(t->posLink->vx, v[1] & 1 ? m : -m) << seed;
    // A draw of 20 leaves 4: 0x80000 - 0x20000 = 0x60000, and the 0x4444 lost in the frame already
    // run makes it 0x5BBBC. The launch is upward for every draw, at least 0x8000.
    EXPECT_EQ(t->posLink->vy, 0x80000 - (v[2] % 16) * 0x8000 - 0x4444) << seed;
    // Bit 1 of the first draw decides: clear means mirrored.
    EXPECT_EQ(t->drawFlags & 1, (v[0] & 2) ? 0 : 1) << seed;
    Task_kill(t);
  }
  // Thrown onto level ground it ends in the frame it lands.
  setLayer(0, world_test::art({world_test::kLevel}), 0, 0);
  TASK* t = Task_make(&Object_Parent, named("EFECT_IWA1"), 0, "EFECT_IWA1");
  Obj_set_pos(t, 100, 9);
  // The task ends inside the loop, so it is followed by reference.
  const TaskRef ref = Task_ref(t);
  int frames = 0;
  while (Task_from(ref) && frames < 200) {
    frame();
    ++frames;
  }
  // The limit of 200 keeps a piece that never lands from hanging the test. More than one frame
  // shows that starting just above the ground does not end it at once.
  EXPECT_LT(frames, 200);
  EXPECT_GT(frames, 1);
}

TEST_F(EffectTest, AnEffectOffTheViewEndsInItsFirstFrameABubblePlaysOn) {
  const uint16_t before = Task_free_count;
  effect(named("EFECT_BOMB3X4"), "EFECT_BOMB3X4", 160, 600);
  // The count is back after a single frame, so the task was made and gave its place back within
  // it.
  EXPECT_EQ(Task_free_count, before);
  // Same place, but this effect is not ended for being out of view.
  TASK* bubble = effect(named("EFECT_AWA_S"), "EFECT_AWA_S", 160, 600);
  EXPECT_TRUE(Task_alive(bubble));
  // The box's edge on the widened border still counts as inside.
  TASK* edge = effect(named("EFECT_BOMB3X4"), "EFECT_BOMB3X4", 160, View.visibleTop + 16 + 8);
  EXPECT_TRUE(Task_alive(edge));
  // This effect's box begins 8 pixels below its position. At visibleTop + 24 the lower edge lies
  // exactly on the border, visibleTop + 16; one pixel higher it is past it.
  TASK* past = effect(named("EFECT_BOMB3X4"), "EFECT_BOMB3X4", 160, View.visibleTop + 16 + 9);
  EXPECT_FALSE(Task_alive(past));
}

TEST_F(EffectTest, TheFiveColumnGroupMakesFiveColumnsSixteenPixelsApart) {
  TASK* g = effect(named("EFECT_MIZUBASIRA5X10"), "EFECT_MIZUBASIRA5X10", 160, 100);
  frame();
  // A multiset keeps repeats, so two columns on one spot would fail the comparison.
  std::multiset<int> xs;
  for (TASK* r : core_test::ringFromHead())
    if (r->name && std::string(r->name) == "EFECT_MIZUBASIRA5X2_6ST") {
      xs.insert(Int16of(r->posLink->absX));
      EXPECT_EQ(Pal_node(r->palSlot).palette, 524);
    }
  // The group's own task is the fifth column. It has another name, so the loop passes it by and it
  // is added here.
  xs.insert(Int16of(g->posLink->absX));
  EXPECT_EQ(xs, (std::multiset<int>{128, 144, 160, 176, 192}));
  EXPECT_EQ(Pal_node(g->palSlot).palette, 524);
}

}  // namespace

namespace {

// 10,000 random starts of effects, debris, items, blast bursts and smoke
// managers over 3,000 frames: everything ends by itself and the pool's free
// count comes back to where it began.
TEST_F(EffectTest, ASoakOfRandomStartsLeavesThePoolAsItWas) {
  // Every animation plays for a while and ends.
  for (int bank : {2, 3, 23, 24})
    for (int n = 0; n < 172; ++n) scripts_[bank][n] = "wait 12 end";
  // The fixture was already set up with the old scripts. It is taken down and set up again so that
  // the scripts just written are the ones loaded, and the settings below must follow, since SetUp
  // resets the world.
  TearDown();
  SetUp();
  stubs_.popup = false;
  // Floating items never blink: they end once they drift out of the stage.
  Scroll_state.extentLowX = Scroll_state.extentLowY = 0;
  Scroll_state.extentHighX = 320;
  Scroll_state.extentHighY = 240;
  setLayer(0, world_test::art({world_test::kLevel}), 0, 0);
  playerAt(0, 160, 8);
  stubs_.weapon = stubs_.bombs = true;
  // Counted after the ground and the player are in place, so only what the soak starts can change
  // it.
  const uint16_t before = Task_free_count;
  // A generator of its own with a fixed seed, so each run makes the same choices and draws nothing
  // from the game's random numbers.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat in short cycles: the lowest two have a period of 4,
    // which would make the choice by % 4 a fixed pattern. The shift drops them.
    return seed >> 8;
  };
  int started = 0;
  for (int f = 0; f < 3000; ++f) {
    // Four starts a frame reach 10,000 after 2,500 frames; the remaining 500 start nothing new.
    for (int k = 0; k < 4 && started < 10000; ++k, ++started) {
      const int16_t x = static_cast<int16_t>(next() % 320), y = static_cast<int16_t>(8 + next() % 200);
      // Values 2 and 3 both fall to the default, so about half the starts are sparks from
      // HIBANA_TASK.
      switch (next() % 4) {
        case 0: {
          const Effect_Name_Row& r = Effect_Name_Table[next() % kEffectNames];
          TASK* t = Task_make(&Object_Parent, r.function, 64, r.name);
          Obj_set_pos(t, x, y);
          break;
        }
        case 1: {
          ITEM_CREATE c{};
          c.kind = static_cast<uint16_t>(next() % 92);
          c.startType = static_cast<uint16_t>(next() % 7);
          c.lifetime = static_cast<uint16_t>(next() % 300);
          c.appear = static_cast<uint16_t>(next() % 3);
          TASK* t = Item_make(c);
          Obj_set_pos(t, x, y);
          // Cast before subtracting, so the result is signed: from -0x20000 to 0x1FFFF, up to two
          // pixels a frame either way. The vertical speed is never downward at the start.
          t->posLink->vx = static_cast<int32_t>(next() % 0x40000) - 0x20000;
          t->posLink->vy = static_cast<int32_t>(next() % 0x40000);
          break;
        }
        default:
          if (f >= 2900) break;  // the last frames only let things end
          {
            TASK* t = Task_make(&Object_Parent, HIBANA_TASK, 64, "HIBANA_TASK");
            Obj_set_pos(t, x, y);
          }
      }
    }
    if (f == 2900) Stage_end_set();  // the blink ends every item left
    frame();
  }
  // Leaves as soon as the count is back. After 2,000 frames it gives up, and a task still held
  // then fails the check below.
  for (int f = 0; f < 2000 && Task_free_count != before; ++f) frame();
  EXPECT_EQ(Task_free_count, before);
  // Guards the soak itself: a balanced pool would mean little if fewer tasks had been started.
  EXPECT_EQ(started, 10000);
}

}  // namespace
