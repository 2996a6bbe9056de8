// Prisoners: bound until a hit after their delay, freed, rescued by the
// player who touches them, counted, rewarded; the ally and its waves.
#include "game/soldier/horyo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/core/palette.h"
#include "game/core/score.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/player/player_entry.h"
#include "game/soldier/soldier_trace.h"
#include "game/world/debug_spawn.h"
#include "game/world/item.h"
#include "game/world/obj_move.h"
#include "game/world/obj_service.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace {

using namespace soldier;
using tk01_test::Tk01Test;
using world_test::noStep;
using world_test::px;

constexpr int16_t kFloorTop = 8;
// The box reaches 8 pixels to either side of the player and 40 up. The touch tests choose their x
// values by it.
constexpr HIT_DEF kPlayerBox{0, 1, nullptr, 0, 0, {-8, 0, 16, 40}, nullptr};

// An enemy that registers its damage box every frame.
void enemyStep(TASK* t) { Hit_regist(t); }

// Strikes whatever lies in its box while its countdown lasts.
const ATTACK_DEF kShot{{-16, 0, 32, 64}, 3, 3, 2, 1, nullptr};
// work[0] is the number of striking frames left: a shooter made with 3 strikes in three frames and
// then stays idle.
void shooterStep(TASK* t) {
  if (t->work[0] == 0) return;
  --t->work[0];
  Hit_attack(t, &kShot);
}

class HoryoTest : public Tk01Test {
 protected:
  void SetUp() override {
    Tk01Test::SetUp();
    Hit_reset();
    Horyo_count_clear_all();
    // Time has to run: with the flag clear, an ally far from its player just stands, as the ally
    // table shows.
    Stage_flags = kStageTime;
    // A stage wide enough that nothing here leaves it.
    Scroll_state.extentLowX = Scroll_state.extentLowY = -2000;
    Scroll_state.extentHighX = Scroll_state.extentHighY = 2000;
  }
  void TearDown() override {
    Stage_flags = 0;
    // The players' hits here score; later tests start from nothing.
    for (int n = 0; n < 2; ++n) {
      Player_Tasks[n].drawFlags2 = 0;
      Score_clear(n);
    }
    Horyo_count_clear_all();
    Tk01Test::TearDown();
  }

  // A stand-in for player n: alive, in play, placed, hittable, its port.
  static TASK* standIn(int n, int16_t x, int16_t y = kFloorTop) {
    playerAt(n, x, y);
    TASK* p = &Player_Tasks[n];
    p->hitDef = &kPlayerBox;
    p->attackFlags = static_cast<uint8_t>(1u << n);
    p->drawFlags2 = 0;
    player::Player_work(p)->port = static_cast<uint8_t>(n);
    return p;
  }
  // Clears only the in-play bit; the player's task and position stay as they are.
  static void leave(int n) { Players_in_play_mask &= static_cast<uint8_t>(~(1u << n)); }

  // All kinds get the id 0xbc, which the rescue test looks for as BC in the trace.
  static TASK* prisoner(TaskFn kind, int16_t x, int16_t y, std::initializer_list<int16_t> words) {
    TASK* t = spawn(kind, x, y, words);
    t->objectId = 0xbc;
    return t;
  }
  // The task keeps a pointer to its hit definition, so the records are static and outlive the
  // call. They are picked by the key's low three bits; two living enemies with keys such as 5 and
  // 13 would share one record, and the later would overwrite the earlier.
  static TASK* enemy(int16_t x, int16_t y, uint16_t key) {
    static HIT_DEF defs[8];
    HIT_DEF& d = defs[key & 7];
    d = HIT_DEF{key, 2, nullptr, 0, 0, {-8, 0, 16, 32}, nullptr};
    TASK* t = Task_make(&Object_Parent, enemyStep, 0, "enemy");
    Pos_init(t->posLink, &Map_frame, x, y);
    t->hitDef = &d;
    t->hitPoints = 50;
    return t;
  }
  static TASK* shooter(int16_t x, int16_t y, uint8_t frames) {
    TASK* t = Task_make(&Object_Parent, shooterStep, 0, "shooter");
    Pos_init(t->posLink, &Map_frame, x, y);
    // The strikes carry player 1's bit, which is why TearDown clears the scores.
    t->attackFlags = 1;
    t->work[0] = frames;
    return t;
  }
  // Hit_frame runs before the pass in which enemies register their boxes and shooters strike, so
  // the tasks of each frame start from the hit state it leaves.
  static void frame() {
    frameStart();
    Hit_frame();
    runPass();
  }
  static void frames(int n) {
    for (int f = 0; f < n; ++f) frame();
  }
  // The task list is flat: descendants follow their parent with a greater depth, and the first
  // task that is no deeper ends them. The parent test leaves out grandchildren.
  static int childrenNamed(const TASK* parent, const char* name) {
    int n = 0;
    for (TASK* c = parent->next; c->depth > parent->depth; c = c->next)
      if (c->parent == parent && std::string(c->name) == name) ++n;
    return n;
  }
  static uint16_t paletteOf(const TASK* t) { return Pal_node(t->palSlot).palette; }
  // Reads the count kept for the result screens, which is separate from the shown one. Tests
  // compare it with an earlier reading, because clearing the shown counts does not reset it.
  static uint16_t resultCount(int n) {
    uint16_t continues = 0, prisoners = 0;
    player::Prisoner_count_get(n, &continues, &prisoners);
    return prisoners;
  }
  // A freed prisoner that became player n's ally, standing at x.
  static TASK* ally(int n, int16_t x) {
    // The bank and the map check come first, so the ally starts with its graphics set and its
    // footing known. No frame has run yet when the task is returned.
    TASK* t = prisoner(Horyo_D_Task, x, kFloorTop, {0, 0, 1, -1});
    Obj_set(t, kPrisonerBank);
    Obj_map_check(t);
    Horyo_ally_start(t, &Player_Tasks[n]);
    return t;
  }
};

// The four kinds take the enemy ids 0xbc to 0xbf and the debug rows 32 to 35 in the same order.
// Each row's parameters are 0 except for 3, 1 and the kind's reward in places 1 to 3.
TEST_F(HoryoTest, TheKindsTheirDebugRowsCallsAndCounterSlotsAreRegistered) {
  const TaskFn kinds[] = {Horyo_A_Task, Horyo_B_Task, Horyo_C_Task, Horyo_D_Task};
  const int16_t rewards[] = {5, 9, -1, 10};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Enemy_task_of(static_cast<uint16_t>(0xbc + i)), kinds[i]) << i;
    EXPECT_EQ(Debug_enemy_task(32 + i), kinds[i]) << i;
    for (int p = 0; p < 16; ++p)
      EXPECT_EQ(Debug_Enemy_List[32 + i].params[p], p == 1 ? 3 : p == 2 ? 1 : p == 3 ? rewards[i] : 0) << i;
  }
  for (uint32_t row = 46; row <= 51; ++row) EXPECT_TRUE(Anim_call_built(row)) << row;
  EXPECT_EQ(gCoreHooks.Horyo_count_clear_all, Horyo_count_clear_all);
  EXPECT_EQ(player::gPlayerEntryLinks.Horyo_count_clear, Horyo_count_clear);
}

TEST_F(HoryoTest, BoundPrisonersIgnoreHitsUntilTheirTwoFramesHavePassed) {
  struct Case {
    TaskFn kind;
    int16_t y;
    uint32_t bound, hit;
  };
  const Case cases[] = {{Horyo_A_Task, kFloorTop, 2, 4}, {Horyo_B_Task, 100, 5, 6}, {Horyo_C_Task, kFloorTop, 13, 15}};
  for (const Case& c : cases) {
    // Three striking frames all fall into the time the prisoner ignores hits, and the fourth is
    // the first that counts. One frame more or less of delay would make one of the two runs fail.
    for (uint8_t shots : {3, 4}) {
      SCOPED_TRACE(testing::Message() << "bound animation " << c.bound << ", shots in frames 1-" << int{shots});
      TASK* t = prisoner(c.kind, 100, c.y, {0, 0, 0, 0});
      shooter(100, c.y, shots);
      frames(4);
      EXPECT_EQ(t->anime.number, shots == 3 ? c.bound : c.hit);
      frames(30);
      // After 30 more frames the spared prisoner must not have reacted late, and the struck one
      // must not be bound again.
      EXPECT_NE(t->anime.number, shots == 3 ? c.hit : c.bound);
      Task_kill_children(&Object_Parent);
    }
  }
}

TEST_F(HoryoTest, RopesFollowTheRopeWordAndFallWhenTheirPrisonerIsHit) {
  struct Case {
    int16_t word;
    int ropes;
  };
  // The number of ropes is the word, held to at most 3, plus one: 0 gives 1, 2 gives 3 and 5 gives
  // 4.
  for (const Case& c : {Case{0, 1}, Case{2, 3}, Case{5, 4}}) {
    SCOPED_TRACE(testing::Message() << "ropes word " << c.word);
    TASK* t = prisoner(Horyo_B_Task, 100, 100, {0, c.word, 0, 0});
    frames(2);
    ASSERT_NE(t->hitDef, nullptr);
    EXPECT_EQ(t->hitDef->key, 7);
    // The hit box grows with the ropes, 48 pixels for each, so three ropes make it 144 high.
    EXPECT_EQ(t->hitDef->bounds.h, 48 * c.ropes);
    EXPECT_EQ(childrenNamed(t, "EX99_Nawa_Task"), c.ropes);
    std::vector<int> heights;
    for (TASK* r = t->next; r->depth > t->depth; r = r->next)
      heights.push_back(Int16of(r->posLink->absY) - Int16of(t->posLink->absY));
    // Sorted because the order of the ropes in the task list is not part of what is tested.
    std::sort(heights.begin(), heights.end());
    for (int i = 0; i < c.ropes; ++i) EXPECT_EQ(heights[i], 48 * i);
    EXPECT_EQ(Horyo_work(t)->ropes, std::min<uint16_t>(c.word, 3));
    Task_kill_children(&Object_Parent);
  }
  // Shot: the ropes fall with their own animations and end; the prisoner
  // drops, lands and walks free.
  TASK* t = prisoner(Horyo_B_Task, 100, 40, {0, 1, 0, 0});
  shooter(100, 40, 10);
  frames(5);
  std::vector<uint32_t> falling;
  for (TASK* r = t->next; r->depth > t->depth; r = r->next) falling.push_back(r->anime.number);
  std::sort(falling.begin(), falling.end());
  EXPECT_EQ(falling, (std::vector<uint32_t>{11, 12}));
  // Leaves time for the ropes to end and for the prisoner to fall from 40 to the floor at 8.
  frames(40);
  EXPECT_EQ(childrenNamed(t, "EX99_Nawa_Task"), 0);
  EXPECT_TRUE(t->drawFlags & kOnGround);
  EXPECT_TRUE(t->anime.number == 18 || t->anime.number == 20) << "free: walking or standing";
  EXPECT_EQ(paletteOf(t), 897u);
}

TEST_F(HoryoTest, AFreedPrisonerClimbsALadderItCrosses) {
  struct Case {
    const char* what;
    int16_t y;  // where it walks
    std::vector<uint32_t> climb;
    int32_t vy;
  };
  // A ledge 88 pixels up reaching past the ladder, the floor below.
  std::string ledge;
  // Each cell is 8 pixels wide, so columns 0 to 26 carry the ledge to x 216, just past the ladder
  // at 208. Eleven rows put the top of the first at 88 and the top of the last, the floor, at 8.
  for (int c = 0; c < 40; ++c) ledge += c <= 26 ? "## " : ".. ";
  std::vector<std::string> rows(11, tk01_test::row(-1, -1));
  rows[0] = ledge;
  rows[10] = tk01_test::row(0, 39);
  std::vector<const char*> lines;
  // The pointers lead into the strings of rows, which must stay unchanged until the layer has been
  // set.
  for (const std::string& r : rows) lines.push_back(r.c_str());
  world_test::setLayer(0, world_test::art(lines), 0, 0);
  const Case cases[] = {{"from below", kFloorTop, {22, 23, 24, 25}, 0x15500},
                        {"from above", 88, {26, 27, 28}, -0x15500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* carrier = Task_make(&Object_Parent, noStep, 0, "carrier");
    Pos_init(carrier->posLink, &Map_frame, 208, kFloorTop);
    Ladder_make(carrier, 0, 0, 96);
    // Gives the ladder one frame before the prisoner exists.
    frame();
    TASK* t = prisoner(Horyo_D_Task, 180, c.y, {2, 0, 0, 0});  // walks towards +x for good
    std::vector<uint32_t> seen;
    int32_t vy = 0;
    for (int f = 0; f < 150; ++f) {
      frame();
      // The second animation of each sequence is the climb itself, and its speed is read there.
      // 0x15500 is about 1.33 pixels a frame, up from below and down from above.
      if (t->anime.number == c.climb[1]) vy = t->posLink->vy;
      // Repeats are folded, so seen lists the changes of animation and can be searched for the
      // climb as one unbroken run.
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
    }
    const auto at = std::search(seen.begin(), seen.end(), c.climb.begin(), c.climb.end());
    ASSERT_NE(at, seen.end()) << testing::PrintToString(seen);
    EXPECT_EQ(vy, c.vy);
    // Makes sure an animation follows the climb before the next line reads it.
    ASSERT_NE(at + static_cast<long>(c.climb.size()), seen.end());
    EXPECT_EQ(at[static_cast<long>(c.climb.size())], 18u) << "walks on, freed again";
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(HoryoTest, PlayerTouchWhichPicksThePlayerFurtherTowardsPlusX) {
  struct Case {
    const char* what;
    int16_t x1, x2;
    bool killed2, ended;
    uint8_t touches, index;
  };
  // The prisoner's box spans x 84 to 116 and a player's box 8 pixels to each side, so 110 touches
  // and 200 does not. When both touch, the result is still 1, the larger x wins and a tie goes to
  // player 1.
  const Case cases[] = {
      {"both, player 2 further right", 100, 110, false, false, 1, 1},
      {"both, player 1 further right", 110, 100, false, false, 1, 0},
      {"both at the same x", 105, 105, false, false, 1, 0},
      {"player 1 only", 100, 200, false, false, 1, 0},
      {"player 2 killed", 100, 110, true, false, 1, 0},
      {"nobody", 300, 400, false, false, 0, 0},
      {"the stage has ended", 100, 110, false, true, 0, 0},
  };
  const HIT_BOX box{-16, -16, 32, 56};
  TASK* t = prisoner(Horyo_D_Task, 100, kFloorTop, {0, 0, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standIn(0, c.x1);
    standIn(1, c.x2);
    if (c.killed2) Player_Tasks[1].drawFlags2 |= kKilled;
    Stage_flags = c.ended ? kStageEnd : kStageTime;
    // 9 is neither a player's index nor a code, so an output left unwritten is noticed.
    uint8_t index = 9, code = 9;
    EXPECT_EQ(Player_touch_which(t, &box, &index, &code), c.touches);
    if (c.touches) {
      EXPECT_EQ(index, c.index);
      EXPECT_EQ(code, c.index + 1);
    }
  }
}

TEST_F(HoryoTest, TheToucherWithTheLargerXRescuesAndIsCounted) {
  // Both players touch the prisoner at 104, so only the larger x can decide in favour of player 2.
  standIn(0, 100);
  standIn(1, 108);
  const uint16_t before[2] = {resultCount(0), resultCount(1)};
  TASK* t = prisoner(Horyo_D_Task, 104, kFloorTop, {0, 0, 0, 0});
  // The group's count is set to 1 by hand; the rescue must take the prisoner out and bring it to
  // 0.
  t->spawnGroup = 2;
  Spawn_group_counts[2] = 1;
  frames(2);
  EXPECT_EQ(Horyo_count[1].shown, 1);
  EXPECT_EQ(Horyo_count[0].shown, 0);
  EXPECT_EQ(resultCount(1), before[1] + 1);
  EXPECT_EQ(resultCount(0), before[0]);
  EXPECT_EQ(Horyo_work(t)->rescuer, 1);
  EXPECT_EQ(Spawn_group_counts[2], 0) << "out of its spawn group";
  EXPECT_EQ(t->hitDef, nullptr);
  EXPECT_NE(Soldier_trace_lines().find(" E BC rescue "), std::string::npos) << Soldier_trace_lines();
  // Both players are still standing where they touched it, so a second count would show up here.
  frames(30);
  EXPECT_EQ(Horyo_count[1].shown, 1) << "one rescue only";
}

TEST_F(HoryoTest, TheShownCountStopsAt99AndNothingCountsAfterTheStageEnd) {
  standIn(0, 100);
  const uint16_t before = resultCount(0);
  // 120 calls pass the limit of 99 by 21. They also show that a rescue may be counted without a
  // prisoner's task.
  for (int k = 0; k < 120; ++k) Horyo_count_rescue(nullptr, 0);
  EXPECT_EQ(Horyo_count[0].shown, 99);
  EXPECT_EQ(resultCount(0), before + 120) << "the result screens' count is not held";
  Stage_flags = kStageEnd;
  // A value below 99, so that an unwanted count could not hide behind the limit.
  Horyo_count[0].shown = 5;
  Horyo_count_rescue(nullptr, 0);
  EXPECT_EQ(Horyo_count[0].shown, 5);
  Horyo_count_kind(0);  // the carrier's count knows no stage end
  EXPECT_EQ(Horyo_count[0].shown, 6);
  Horyo_count_kind(1);  // player 2 is not in play
  EXPECT_EQ(Horyo_count[1].shown, 0);
  // A prisoner touched after the stage end is not rescued at all.
  TASK* t = prisoner(Horyo_D_Task, 100, kFloorTop, {0, 0, 0, 0});
  frames(3);
  EXPECT_EQ(Horyo_count[0].shown, 6);
  EXPECT_EQ(t->anime.number, 18u) << "still wandering";
}

TEST_F(HoryoTest, ARescueHandsOverJoinsOrRunsOff) {
  struct Case {
    const char* what;
    int16_t reward;
    bool rescuerStays;
    uint32_t last;  // the animation it ends in
    bool item, ally;
  };
  // A reward above 0 is the kind of item, 0 gives nothing and -1 makes an ally. An ally needs its
  // rescuer still in play; without him it runs off like the others.
  const Case cases[] = {
      {"an item", 52, true, 30, true, false},
      {"nothing", 0, true, 30, false, false},
      {"an ally", -1, true, 36, false, true},
      {"an ally whose rescuer left", -1, false, 30, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* p = standIn(0, 100);
    TASK* t = prisoner(Horyo_D_Task, 104, kFloorTop, {0, 0, 0, c.reward, 7});
    std::vector<uint32_t> seen;
    bool item = false;
    for (int f = 0; f < 60; ++f) {
      frame();
      // The rescuer leaves once the salute has begun, after the rescue was counted but before the
      // prisoner joins him.
      if (!c.rescuerStays && t->anime.number == 32) leave(0);
      if (seen.empty() || seen.back() != t->anime.number) seen.push_back(t->anime.number);
      // Looks for the item after every frame, because its record has to be read before the item's
      // own step runs. The search ends with the first one found.
      for (TASK* k = Object_Parent.next; k->depth > Object_Parent.depth && !item; k = k->next)
        if (std::string(k->name) == "Item_Task") {
          // Seen in the frame it is made: its creation record as written.
          item = true;
          const ITEM_CREATE& made = *reinterpret_cast<const ITEM_CREATE*>(k->work);
          EXPECT_EQ(made.kind, 52u);
          EXPECT_EQ(made.lifetime, 7u) << "the reward's parameter";
          EXPECT_EQ(made.creator, -1);
          // Placed on the map, facing its rescuer at smaller x.
          EXPECT_EQ(Int16of(k->posLink->x), Int16of(t->posLink->x) - 16) << "in front of it";
          Task_kill(k);  // its forms are the items' own
        }
    }
    EXPECT_EQ(item, c.item);
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), 32u) != seen.end()) << "saluted";
    EXPECT_EQ(std::find(seen.begin(), seen.end(), 21u) != seen.end(), c.item) << "handed over";
    EXPECT_EQ(seen.back(), c.last);
    // The reward is cleared once it has been dealt with. Only the prisoner whose rescuer left
    // keeps its -1.
    EXPECT_EQ(Horyo_work(t)->reward, c.reward == -1 && !c.ally ? -1 : 0) << "used up";
    if (c.ally) {
      EXPECT_EQ(Horyo_work(t)->player, Task_ref(p));
    }
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(HoryoTest, TheSpecialLookTakesItsOwnPalettesAndFades) {
  TASK* plain[2];
  TASK* special[2];
  for (int k = 0; k < 2; ++k) {
    plain[k] = prisoner(Horyo_A_Task, static_cast<int16_t>(60 + 20 * k), kFloorTop, {0, 0, 0, 0});
    special[k] = prisoner(Horyo_A_Task, static_cast<int16_t>(160 + 20 * k), kFloorTop, {0, 0, 0, 0});
    // Word 21 is written before the first frame, in which the prisoner takes its palettes.
    reinterpret_cast<int16_t*>(special[k]->work)[21] = 0x0200;
  }
  frame();
  EXPECT_EQ(plain[0]->slotList[0], plain[1]->slotList[0]) << "shared";
  EXPECT_NE(special[0]->slotList[0], special[1]->slotList[0]) << "taken exclusively";
  EXPECT_EQ(Pal_node(special[0]->slotList[0]).palette, 2755u);
  EXPECT_EQ(Pal_node(special[0]->slotList[0]).target, 2756u);
  EXPECT_EQ(Pal_node(special[0]->slotList[1]).palette, 1018u);
  EXPECT_EQ(Horyo_work(special[0])->fadeLevel, 64);
  EXPECT_EQ(Horyo_work(plain[0])->fadeLevel, 0);
  // The level was 64 after one frame. At that rate 8192 takes 128 frames, so 200 more show that it
  // stays there.
  frames(200);
  EXPECT_EQ(Horyo_work(special[0])->fadeLevel, 8192) << "held at the top";
  EXPECT_EQ(Pal_node(special[0]->slotList[0]).step, 32);
  // Freed and rescued: its freed palettes, and the drop in place of the run.
  Task_kill_children(&Object_Parent);
  standIn(0, 100);
  TASK* t = prisoner(Horyo_D_Task, 104, kFloorTop, {0, 0, 0, 0});
  reinterpret_cast<int16_t*>(t->work)[21] = 0x0200;
  frame();
  EXPECT_EQ(Pal_node(t->slotList[0]).palette, 2753u);
  EXPECT_EQ(Pal_node(t->slotList[0]).target, 2754u);
  frames(40);
  // A plain prisoner ends its rescue in animation 30; the special one ends in 10.
  EXPECT_EQ(t->anime.number, 10u);
}

TEST_F(HoryoTest, AJoinClearsTheShownCountButNotTheResultCount) {
  player::Player_entry_start();
  standIn(0, 100);
  Horyo_count_rescue(nullptr, 0);
  Horyo_count_rescue(nullptr, 0);
  // One of the special counts is set as well, to show that a join clears more than the shown
  // number.
  Horyo_count[0].special[3] = 1;
  const uint16_t result = resultCount(0);
  ASSERT_GE(result, 2);
  // The player is out of lives before he joins, so the join starts him anew.
  player::Entry_ctrl(0)->lives = 0;
  player::Player_ctrl_join(&Entry_Tasks[0]);
  EXPECT_EQ(Horyo_count[0].shown, 0);
  EXPECT_EQ(Horyo_count[0].special[3], 0);
  EXPECT_EQ(resultCount(0), result);
  Horyo_count[1].shown = 3;
  // Called through the core's hook, which must clear player 2's count too.
  gCoreHooks.Horyo_count_clear_all();
  EXPECT_EQ(Horyo_count[1].shown, 0);
}

// ---- the ally ----

TEST_F(HoryoTest, AllyStateChoices) {
  struct Case {
    const char* what;
    int16_t allyX, playerX;
    bool mirrored;
    int16_t enemyX, enemyKey;
    bool timeStops;
    uint32_t anim;
    int32_t speed;  // the ground speed of the new state
  };
  // An unmirrored ally faces -x. Up to 30 pixels from its player it stands, while at 41 it runs at
  // 4 pixels a frame if he is ahead and first turns, at speed 0, if he is behind. An enemy key of
  // 0 means no enemy is made.
  const Case cases[] = {
      {"close to the player", 160, 190, false, 0, 0, false, 36, 0},
      {"41 pixels from the player ahead", 160, 119, false, 0, 0, false, 17, px(-4)},
      {"41 pixels from the player behind", 160, 201, false, 0, 0, false, 19, 0},
      {"an enemy in the wide box", 160, 180, false, 0, 5, false, 37, 0},
      {"a soldier in reach", 160, 180, false, 144, 6, false, 39, 0},
      {"a soldier behind, out of reach", 160, 180, true, 144, 6, false, 19, 0},
      {"near the right edge", 300, 310, true, 0, 0, false, 19, 0},
      {"near the right edge, facing the middle", 300, 310, false, 0, 0, false, 17, px(-4)},
      {"near the left edge", 40, 50, true, 0, 0, false, 17, px(4)},
      {"far from the player with time stopped", 160, 100, false, 0, 5, true, 36, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standIn(0, c.playerX);
    TASK* a = ally(0, c.allyX);
    if (c.mirrored) a->drawFlags |= kMirrored;
    if (c.enemyKey) enemy(c.enemyX, kFloorTop, static_cast<uint16_t>(c.enemyKey));
    // Set after the ally has started, so only its choice of state sees the stopped time.
    Stage_flags = c.timeStops ? 0 : kStageTime;
    frames(3);
    EXPECT_EQ(a->anime.number, c.anim);
    EXPECT_EQ(a->groundSpeed, c.speed);
    EXPECT_EQ(a->hitDef, nullptr) << "never hurt";
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(HoryoTest, AllyThrowsAWaveOrBlastsPointBlank) {
  // The ally stands at 160: an enemy 160 pixels away draws a wave, one 30 pixels away a blast.
  for (int16_t enemyX : {0, 130}) {
    SCOPED_TRACE(testing::Message() << "enemy at " << enemyX);
    standIn(1, 180);
    TASK* a = ally(1, 160);
    TASK* e = enemy(enemyX, kFloorTop, 5);
    bool wave = false, blast = false;
    for (int f = 0; f < 13; ++f) {
      frame();
      for (TASK* k = a->next; k->depth > a->depth; k = k->next) {
        const std::string n = k->name;
        if (n == "EX97_HADOU_Task") {
          wave = true;
          EXPECT_EQ(Task_work<HADOU_WORK>(k)->target, Task_ref(e));
          // Player 2's bit, passed on to the wave, so its hits are credited to him and not to the
          // ally.
          EXPECT_EQ(k->attackFlags, 2);
        }
        if (n == "EX97_BLAST_Mode" || n == "EFECT_BOMB3X4") blast = true;
      }
    }
    EXPECT_EQ(wave, enemyX == 0);
    EXPECT_EQ(blast, enemyX == 130);
    EXPECT_EQ(a->attackFlags, 2) << "its hits are its player's";
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(HoryoTest, WavesHomeFor15FramesBy8AndDropAReusedTarget) {
  for (bool reuse : {false, true}) {
    SCOPED_TRACE(reuse ? "the target's record reused" : "a living target");
    TASK* target = Task_make(&Object_Parent, noStep, 0, "target");
    // Behind the wave's start: more turning than its homing frames allow.
    Pos_init(target->posLink, &Map_frame, -200, 100);
    TASK* w = Task_make(&Object_Parent, EX97_HADOU_Task, 0, "EX97_HADOU_Task");
    Pos_init(w->posLink, &Map_frame, 160, 120);
    Task_work<HADOU_WORK>(w)->target = Task_ref(target);
    std::vector<int> headings;
    // Without its target the wave flies off; fewer frames then.
    const int frames = reuse ? 8 : 18;
    for (int f = 0; f < frames; ++f) {
      // Three frames have turned the wave to 24 when its target goes; it must keep that heading
      // from then on.
      if (reuse && f == 3) {
        Task_kill(target);
        TASK* other = Task_make(&Object_Parent, noStep, 0, "other");
        // The new task sits at the same address, so a plain pointer would still look valid; only
        // the task reference can tell the two apart.
        ASSERT_EQ(other, target) << "the record is reused";
      }
      frame();
      ASSERT_EQ(w->step != nullptr && Task_alive(w), true);
      const HADOU_WORK* h = Task_work<HADOU_WORK>(w);
      headings.push_back(h->heading);
      int32_t vx = 0, vy = 0;
      Polar_vel(px(16), static_cast<uint8_t>(h->heading), &vx, &vy);
      EXPECT_EQ(w->posLink->vx, vx);
      EXPECT_EQ(w->posLink->vy, vy);
      EXPECT_EQ(h->direction, h->heading / 8);
    }
    const int turns = reuse ? 3 : 15;
    // With a living target the headings run 8, 16 and so on to 120 and then stay; with the reused
    // record they stop at 24.
    for (int f = 0; f < frames; ++f) EXPECT_EQ(headings[f], 8 * std::min(f + 1, turns)) << "frame " << f;
    if (reuse) {
      EXPECT_EQ(Task_work<HADOU_WORK>(w)->target, kNoTask);
    }
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(HoryoTest, AnAllyLeavesOnItsFirstGroundFrameAfterItsPlayerDies) {
  for (bool airborne : {false, true}) {
    SCOPED_TRACE(airborne ? "in the air" : "on the ground");
    standIn(0, 180);
    TASK* a = ally(0, 160);
    frames(2);
    if (airborne) {
      // Lifted while its player still lives, so the ally is already falling when he is killed.
      a->posLink->y = px(60);  // it falls
      frame();
    }
    Player_Tasks[0].drawFlags2 |= kKilled;
    frame();
    if (airborne) {
      EXPECT_NE(a->step, Horyo_leave) << "not before it lands";
      int f = 0;
      while (a->step != Horyo_leave && f++ < 60) frame();
      EXPECT_TRUE(a->drawFlags & kOnGround);
    }
    EXPECT_EQ(a->step, Horyo_leave);
    std::vector<uint32_t> seen;
    for (int f = 0; f < 40; ++f) {
      frame();
      if (seen.empty() || seen.back() != a->anime.number) seen.push_back(a->anime.number);
    }
    // Leaving follows the same course as a rescue without a reward: the salute 32 first, the run
    // 30 last.
    EXPECT_EQ(seen.front(), 32u) << "salutes";
    EXPECT_EQ(seen.back(), 30u) << "runs off";
    Task_kill_children(&Object_Parent);
  }
}

}  // namespace
