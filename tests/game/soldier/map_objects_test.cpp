// Scenery solids and map effects: what each arms, queues, plays and bursts,
// frame by frame, through a probe on their services; the solids they stand.
#include "game/soldier/map_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/background.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/world/effect_bursts.h"
#include "game/world/effects.h"
#include "game/world/geo_obj.h"
#include "game/world/hits.h"
#include "game/world/map_cell.h"
#include "game/world/spawn.h"
#include "tests/game/soldier/tk01_fixture.h"
#include "tests/support/logtap.h"

namespace {

using namespace soldier;
using tk01_test::Tk01Test;

// Checks destructible scenery and background effects by recording the calls they make. SetUp
// points gMapObjLinks at probe functions that append a short text to gEvents, and frames() turns
// that log into one string per frame, so a test compares both the order of calls and the frame
// they fall in. Damage comes from a separate strike task, and objects with an end mark are ended
// by raising Game_Work.stageProgress. What an object leaves standing is counted in Geo_Obj_Table,
// and its life is followed through a TaskRef.
std::vector<std::string> gEvents;

// Logged as start+count, so "arm 2+4" means four entries from 2 on.
void probeEnable(int start, int count) {
  gEvents.push_back("arm " + std::to_string(start) + "+" + std::to_string(count));
}
void probeQueue(int page, int image) {
  gEvents.push_back("page " + std::to_string(page) + "=" + std::to_string(image));
}
uint8_t probeSe(int16_t n, int16_t) {
  gEvents.push_back("se " + std::to_string(n));
  return 255;
}
uint8_t probeStop(int16_t n) {
  gEvents.push_back("stop " + std::to_string(n));
  return 255;
}
// The service receives a row handle, so the probe looks for the burst number that maps to it and
// logs that; a handle that matches none leaves no event. It returns DummyTask so that the caller
// gets a task to hold although no burst was made.
TASK* probeBurst(TASK*, uint32_t row) {
  for (int b = 0; b < kMapBursts; ++b)
    if (Map_burst_handle(static_cast<MapBurst>(b)) == row) gEvents.push_back("burst " + std::to_string(b));
  return &DummyTask;
}

// Strikes what lies in its box once, with the damage it carries.
ATTACK_DEF gStrike{{-200, -100, 400, 300}, 9, 3, 7, 1, nullptr};
// work[0] counts the strikes left and the damage sits at work + 2. The task stays on the ring
// after its last strike and does nothing more. gStrike is shared by all strike tasks, so the
// damage is written into it right before the attack.
void strikeStep(TASK* t) {
  if (t->work[0] == 0) return;
  --t->work[0];
  gStrike.damage = *reinterpret_cast<uint16_t*>(t->work + 2);
  Hit_attack(t, &gStrike);
}

class MapObjTest : public Tk01Test {
 protected:
  void SetUp() override {
    Tk01Test::SetUp();
    Hit_reset();
    gEvents.clear();
    // From here on arming, page changes, sounds and bursts go to the log instead of the real
    // services. TearDown has to reset the links, since they are global.
    gMapObjLinks = MapObjLinks{probeEnable, probeQueue, probeSe, probeStop, probeBurst};
    Game_Work.stageProgress = 0;
    // Group counts are global too; the crumbling and barricade tests rely on their groups starting
    // empty.
    for (uint8_t& c : Spawn_group_counts) c = 0;
  }
  void TearDown() override {
    Map_obj_links_reset();
    Screen_white_set(0);
    Game_Work.stageProgress = 0;
    Tk01Test::TearDown();
  }
  // Made as the spawner makes it: by its enemy id.
  static TASK* make(int16_t x, int16_t y, std::initializer_list<int16_t> words, uint16_t id) {
    return spawnById(id, x, y, words);
  }
  // Spawn words 0-8: type, top word, end mark, damage box, solid offset.
  static TASK* scenery(int16_t type, int16_t endMark = 0, int16_t x = 100) {
    // The damage box runs from x - 16 over 32 pixels and from the base up 160, with no solid
    // offset. An end mark of 0 means the object is not ended by progress.
    return make(x, 8, {type, 0, endMark, -16, 0, 32, 160, 0, 0}, kMapObjEnemyId);
  }
  static TASK* effect(uint16_t variant, uint16_t period = 1, uint16_t endMark = 0) {
    // The casts keep the bit pattern, so a variant of 0xffff travels as -1 in its spawn word.
    return make(0, 0, {static_cast<int16_t>(variant), static_cast<int16_t>(period), static_cast<int16_t>(endMark)},
                kMapEffEnemyId);
  }
  static void strike(int16_t x, uint16_t damage) {
    // The strike box reaches 200 pixels to either side of x, so a strike at 100 covers scenery at
    // its default place. The y is fixed at 8, which is why the bridge test builds its own strike.
    TASK* t = Task_make(&Object_Parent, strikeStep, 0, "strike");
    Pos_init(t->posLink, &Map_frame, x, 8);
    t->attackFlags = 1;
    t->work[0] = 1;
    *reinterpret_cast<uint16_t*>(t->work + 2) = damage;
  }
  // Hides the base fixture's frame() to put Hit_frame between the frame start and the task pass,
  // so the hit bookkeeping for a frame is done before any task steps.
  static void frame() {
    frameStart();
    Hit_frame();
    runPass();
  }
  // The events of each of n frames, one string per frame.
  static std::vector<std::string> frames(int n) {
    std::vector<std::string> out;
    for (int f = 0; f < n; ++f) {
      // Cleared before the frame, so events from set-up or an earlier frame do not slip into this
      // one. A frame without events still adds an empty string, which keeps the index equal to the
      // frame number.
      gEvents.clear();
      frame();
      std::string s;
      for (const std::string& e : gEvents) s += (s.empty() ? "" : ", ") + e;
      out.push_back(s);
    }
    gEvents.clear();
    return out;
  }
  // Whether the task still runs (a killed record with children stays idle).
  static bool alive(TaskRef ref) {
    TASK* t = Task_from(ref);
    return t && Task_alive(t);
  }
  static int logged(const std::string& text) {
    int n = 0;
    // A substring match, so a shorter text also counts the longer lines that contain it.
    for (const std::string& l : kz6test::logLines()) n += l.find(text) != std::string::npos;
    return n;
  }
  static int solids() {
    int n = 0;
    // A slot is in use exactly when it has a map.
    for (const GEO_OBJ& g : Geo_Obj_Table) n += g.map != nullptr;
    return n;
  }
  // Progress keeps its whole part in the high 16 bits. Shifting as unsigned keeps the operation
  // defined for a negative p.
  static void progress(int16_t p) { Game_Work.stageProgress = static_cast<int32_t>(static_cast<uint32_t>(p) << 16); }
};

struct Crumble {
  int16_t type;
  std::vector<std::string> stages;  // the events of the four stage frames
  bool erases;
};

// One hit of all the hit points passes every threshold: one stage a frame,
// then the end.
TEST_F(MapObjTest, EachDestructibleTypeCrumblesStageByStage) {
  // The armed ranges of one series follow on from each other: type 0 arms 2, 6, 10 and 14, four at
  // a time, and type 3 runs two series at once, one in threes from 0 and one in fives from 12. The
  // last stage differs in its sound, and for types 0 and 5 it arms further ranges.
  const std::vector<Crumble> cases = {
      {0,
       {"se 62, burst 0, burst 1, arm 2+4", "se 62, burst 0, burst 1, arm 6+4", "se 62, burst 0, burst 1, arm 10+4",
        "se 63, burst 0, burst 1, arm 14+4, arm 0+2"},
       false},
      {1,
       {"se 62, burst 2, burst 3, arm 18+4", "se 62, burst 2, burst 3, arm 22+4", "se 62, burst 2, burst 3, arm 26+4",
        "se 61, burst 2, burst 4, arm 30+4"},
       true},
      {3,
       {"se 62, burst 5, burst 6, arm 0+3, arm 12+5", "se 62, burst 5, burst 6, arm 3+3, arm 17+5",
        "se 62, burst 5, burst 6, arm 6+3, arm 22+5", "se 59, burst 5, burst 7, arm 9+3, arm 27+5"},
       true},
      {5,
       {"se 62, burst 8, burst 9, arm 4+1", "se 62, burst 8, burst 9, arm 5+1",
        "se 62, burst 8, burst 9, arm 2+1, arm 6+1", "se 63, burst 8, burst 9, arm 0+2, arm 3+1, arm 7+1"},
       true},
  };
  for (const Crumble& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    TASK* t = scenery(c.type);
    // Joining a group lets the test see below that destruction takes the object out of the count.
    Spawn_group_set(t, 3);
    const TaskRef ref = Task_ref(t);
    frames(3);  // set-up, then the box registers before the strike tests it
    EXPECT_EQ(t->hitPoints, c.type == 0 || c.type == 1 ? 400 : 500);
    EXPECT_NE(t->geoSlot, 255);
    strike(100, static_cast<uint16_t>(t->hitPoints));
    std::vector<std::string> seen;
    bool erased = false;
    // Silent frames are skipped while waiting for the hit to take effect, with 8 frames as the
    // limit. The loop stops on the fourth stage, so the checks that follow look at the very frame
    // in which the object ends.
    for (int f = 0; f < 8 && seen.size() < 4; ++f) {
      const std::string s = frames(1)[0];
      if (!s.empty()) seen.push_back(s);
    }
    EXPECT_EQ(seen, c.stages);
    EXPECT_FALSE(alive(ref));
    EXPECT_EQ(solids(), 0) << "the solid goes with the task";
    EXPECT_EQ(Spawn_group_count(3), 0) << "the destroyed object left its group";
    // Just the first two steps of frame(): the erase result is read before another task pass can
    // change it.
    frameStart();
    Hit_frame();
    erased = Obj_erase_get() != 0;
    EXPECT_EQ(erased, c.erases);
    // The strike task is still on the ring, so it has to go along with the hit state before the
    // next type is spawned at the same place.
    Task_kill_children(&Object_Parent);
    Hit_reset();
    frames(2);
  }
}

TEST_F(MapObjTest, ADamageStageWaitsForItsThreshold) {
  // Type 0 starts with 400 hit points and its stages wait for values strictly below 300, 200 and
  // 100. Two hits of 150 leave 250 and then 100, so the second hit sets off one stage and the
  // third stage holds.
  TASK* t = scenery(0);
  frames(3);
  strike(100, 150);
  // Joining six frames while dropping the silent ones shows both which stage ran and that it ran
  // once.
  std::string all;
  for (const std::string& s : frames(6)) all += s.empty() ? "" : s + "; ";
  EXPECT_EQ(all, "se 62, burst 0, burst 1, arm 2+4; ") << "250 is below 300 only";
  strike(100, 150);
  all.clear();
  for (const std::string& s : frames(6)) all += s.empty() ? "" : s + "; ";
  EXPECT_EQ(all, "se 62, burst 0, burst 1, arm 6+4; ") << "100 is below 200, not below 100";
  EXPECT_EQ(t->hitPoints, 100);
}

TEST_F(MapObjTest, TheGroupSevenBarricadeStandsWhileItsSoldiersLive) {
  TASK* early = scenery(2);
  const TaskRef earlyRef = Task_ref(early);
  frames(5);
  EXPECT_TRUE(alive(earlyRef)) << "no member yet: waits";
  EXPECT_EQ(solids(), 2) << "the barricade and its top ledge";
  // A member is any task in group 7, so one that takes no step will do. The barricade ends when
  // the group empties after having had a member; an empty group at the start does not end it.
  TASK* soldier = Task_make(&Object_Parent, world_test::noStep, 0, "member");
  Spawn_group_set(soldier, 7);
  frames(3);
  EXPECT_TRUE(alive(earlyRef));
  Spawn_group_leave(soldier);
  frames(2);
  EXPECT_FALSE(alive(earlyRef));
  EXPECT_EQ(solids(), 0) << "the top piece went too";
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(MapObjTest, TheBarricadeShapeHasItsWallsAndOneWayCeiling) {
  TASK* t = scenery(2);
  frames(2);
  ASSERT_LT(t->geoSlot, kGeoObjSlots);
  const GEO_OBJ* g = &Geo_Obj_Table[t->geoSlot];
  EXPECT_EQ(g->map->highBits, 0x8000);
  // Cell (column, row from the top) at its centre, in the solid's frame.
  auto cell = [&](int column, int rowFromTop) {
    // Rows are counted from the top but the solid's y grows upward, so row 0 is read at y = 8 * 15
    // + 4 = 124 and row 15 at y = 4. The + 4 aims at the middle of an 8-pixel cell, and the mask
    // keeps the low byte of the cell.
    return Geo_cell_get(g, static_cast<int16_t>(8 * column + 4), static_cast<int16_t>(8 * (15 - rowFromTop) + 4)) &
           0xFF;
  };
  const int expected[][5] = {
      // row, then columns 0-3
      {0, 88, 88, 88, 88}, {1, 32, 88, 88, 32},  {8, 32, 88, 88, 32},
      {9, 90, 90, 90, 32}, {10, 88, 88, 88, 32}, {15, 88, 88, 88, 32},
  };
  for (const auto& r : expected)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cell(c, r[0]), r[c + 1]) << "row " << r[0] << " column " << c;
}

TEST_F(MapObjTest, TheBridgeAndItsFenceGoOnTheFirstHit) {
  // The x of 5000 is there to be ignored: the bridge places itself at 0, 448.
  TASK* t = scenery(6, 0, 5000);
  const TaskRef ref = Task_ref(t);
  frames(3);
  EXPECT_EQ(Int16of(t->posLink->absX), 0);
  EXPECT_EQ(Int16of(t->posLink->absY), 448);
  ASSERT_EQ(solids(), 3);
  std::vector<int> xs;
  // Position and width are packed into one number so that sorting makes the slot order irrelevant:
  // 256014 is x 256, width 14. Widths count 8-pixel cells, so the deck's 32 cells end at 256,
  // where the next solid begins, and its 14 cells end at 368, where the fence stands.
  for (const GEO_OBJ& g : Geo_Obj_Table)
    if (g.map) xs.push_back(Int16of(g.pos.absX) * 1000 + g.map->width);
  std::sort(xs.begin(), xs.end());
  EXPECT_EQ(xs, (std::vector<int>{32, 256 * 1000 + 14, 368 * 1000 + 1})) << "deck, end and fence";
  TASK* s = Task_make(&Object_Parent, strikeStep, 0, "strike");
  Pos_init(s->posLink, &Map_frame, 300, 448);
  s->attackFlags = 1;
  s->work[0] = 1;
  *reinterpret_cast<uint16_t*>(s->work + 2) = 1;
  std::string all;
  for (const std::string& e : frames(4)) all += e.empty() ? "" : e + "; ";
  EXPECT_EQ(all, "page 23=0, page 28=1, page 32=2; ");
  EXPECT_FALSE(alive(ref));
  EXPECT_EQ(solids(), 0) << "the children end on the frame after";
}

TEST_F(MapObjTest, TheThirtyThirdSolidFindsNoSlotAndStillEnds) {
  std::vector<TASK*> shelves;
  // One more than the table holds, all with end mark 50. The one left over gets geoSlot 255
  // instead of a slot, yet must still react to the progress below.
  for (int n = 0; n < 33; ++n) shelves.push_back(scenery(4, 50, static_cast<int16_t>(10 * n)));
  frames(2);
  EXPECT_EQ(solids(), 32);
  int without = 0;
  for (TASK* t : shelves) without += t->geoSlot == 255;
  EXPECT_EQ(without, 1);
  progress(51);
  frames(1);
  int alive = 0;
  for (TASK* t : shelves) alive += Task_alive(t) != 0;
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(solids(), 0);
}

TEST_F(MapObjTest, TheEndMarkEndsEveryTypeQuietly) {
  for (int16_t type : {0, 1, 2, 3, 4, 5, 6, 7}) {
    SCOPED_TRACE("type " + std::to_string(type));
    progress(100);
    TASK* t = scenery(type, 100);
    const TaskRef ref = Task_ref(t);
    frames(3);
    EXPECT_TRUE(alive(ref)) << "a mark equal to the progress holds";
    // The first three frames may log events, as the branch's blast does, so the log is emptied to
    // judge the ending alone.
    gEvents.clear();
    progress(101);
    std::string all;
    for (const std::string& e : frames(2)) all += e;
    EXPECT_FALSE(alive(ref));
    EXPECT_EQ(all, "");
    // No count is asked of type 7, whose solids the branch test expects to stay.
    if (type != 7) {
      EXPECT_EQ(solids(), 0);
    }
    Task_kill_children(&Object_Parent);
    // TearDown runs once after all the types, so the screen and the progress are put back here for
    // the next one.
    Screen_white_set(0);
    progress(0);
  }
}

TEST_F(MapObjTest, ATypeAboveSevenEndsAtOnce) {
  for (int16_t type : {8, -1}) {
    const TaskRef ref = Task_ref(scenery(type));
    frames(1);
    EXPECT_FALSE(alive(ref));
  }
  EXPECT_EQ(solids(), 0);
  EXPECT_EQ(logged("MapObj_Task: type 8 ends at once"), 1);
  // The shorter text would match a line for either type, so a count of 1 shows that type -1 added
  // none of its own.
  EXPECT_EQ(logged("MapObj_Task: type"), 1) << "logged once";
}

TEST_F(MapObjTest, TheBranchBlastsOnceAndKeepsItsSolids) {
  scenery(7);
  const std::vector<std::string> seen = frames(4);
  EXPECT_EQ(seen[0], "") << "the set-up step";
  EXPECT_EQ(seen[1], "se 71, burst 10, burst 11, page 54=1, page 50=2, page 29=4, page 25=5, page 34=7, page 30=8");
  EXPECT_EQ(seen[2], "");
  EXPECT_EQ(Screen_white_get(), 0) << "white for one frame";
  EXPECT_EQ(solids(), 2) << "the stem and the branch";
  // The branch was made with end mark 0, so even a large progress leaves its two solids standing.
  progress(1000);
  frames(2);
  EXPECT_EQ(solids(), 2);
}

// The burst rows as the crumbling scenery hands them to the burst service.
TEST_F(MapObjTest, BurstRowsGiveTheirTimesBoxesAndEffectShares) {
  // One expected burst: frames is compared with the row's count, and shares tells how many of the
  // 16 entries in its function table belong to each effect.
  struct Row {
    MapBurst burst;
    uint16_t frames;
    int16_t x, width, y, height;
    std::map<std::string, int> shares;
  };
  const std::map<std::string, int> blastA{{"EFECT_BOMB2X3", 8}, {"EFECT_BOMB3X4", 8}};
  const std::vector<Row> rows = {
      {kBurstSteelA, 30, 16, 128, 0, 160, {{"EFECT_TEKKOTU1", 6}, {"EFECT_TEKKOTU2", 4}, {"EFECT_TEKKOTU3", 6}}},
      {kBurstBlastA, 20, 16, 128, 0, 160, blastA},
      {kBurstSteelB,
       30,
       64,
       64,
       0,
       160,
       {{"EFECT_IWA4", 2},
        {"EFECT_RENGA2", 2},
        {"FX_TEKKOTU4_077_2", 4},
        {"FX_TEKKOTU5_077_2", 4},
        {"FX_TEPPAN1_0B2_6", 2},
        {"FX_TEPPAN2_0B2_6", 2}}},
      {kBurstBlastB, 20, 64, 64, 0, 160, blastA},
      {kBurstBlastBLong, 45, 64, 64, 0, 160, blastA},
      {kBurstWoodA, 30, -32, 64, 0, 128, {{"EFECT_MOKUHEN1", 8}, {"EFECT_MOKUHEN2", 8}}},
      {kBurstBlastC, 20, -32, 64, 0, 64, blastA},
      {kBurstBlastCLong, 45, -32, 64, 0, 64, blastA},
      {kBurstWoodB,
       30,
       -16,
       48,
       -16,
       128,
       {{"EFECT_MOKUHEN1", 2},
        {"EFECT_MOKUHEN2", 2},
        {"EFECT_MOKUHEN3", 2},
        {"EFECT_MOKUHEN4", 2},
        {"EFECT_MOKUHEN5", 4},
        {"EFECT_MOKUHEN6", 4}}},
      {kBurstBlastD, 45, -16, 48, -16, 64, blastA},
      {kBurstRock,
       45,
       -32,
       128,
       -32,
       128,
       {{"FX_IWA4_074_6", 2},
        {"FX_IWA5_074_6", 4},
        {"EFECT_RENGA1", 2},
        {"EFECT_RENGA4", 4},
        {"FX_TEKKOTU1_1F2_5", 2},
        {"FX_TEKKOTU2_1F2_5", 2}}},
      {kBurstBlastE, 20, -32, 128, -32, 128, {{"EFECT_BOMB3X4", 8}, {"EFECT_BOMB5X7", 4}, {"EFECT_BOMB_KURUMA", 4}}},
  };
  // Ties the list to the enum: a burst added without a row here stops the test.
  ASSERT_EQ(rows.size(), size_t{kMapBursts});
  for (const Row& r : rows) {
    SCOPED_TRACE("burst " + std::to_string(r.burst));
    const Rush_Row* row = Rush_row_get(Map_burst_handle(r.burst));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->interval, 2);
    EXPECT_EQ(row->count, r.frames);
    EXPECT_EQ(row->x, r.x);
    EXPECT_EQ(row->width, r.width);
    EXPECT_EQ(row->y, r.y);
    EXPECT_EQ(row->height, r.height);
    // A nonzero pick is required before function.table is read below, as the entries are then
    // chosen from a table.
    ASSERT_NE(row->pick, 0);
    std::map<std::string, int> shares;
    for (int k = 0; k < 16; ++k) {
      std::string name = "(none)";
      // The table holds bare function pointers, so names are found by comparing them. An entry
      // with no match is counted as "(none)" and shows up as a difference in the shares.
      for (const Effect_Name_Row& e : Effect_Name_Table)
        if (e.function && e.function == row->function.table[k]) name = e.name;
      ++shares[name];
    }
    EXPECT_EQ(shares, r.shares);
  }
}

// ---- map effects ----

struct PeriodCase {
  uint16_t variant, period;
  uint16_t firstCounter;  // the frame counter before the first step
  int frames;
  std::vector<std::string> arms;  // per frame after the selection frame
  // Expected Bg_write_repeat after the run; 1 means that the variant leaves both write settings
  // alone.
  int16_t repeat;
};

TEST_F(MapObjTest, PeriodVariantsArmTheirGroupsOverFrameCounters) {
  const std::vector<PeriodCase> cases = {
      // n = counter + 1 runs 2..9: groups k = n mod 8 every frame.
      {0, 1, 0, 8, {"arm 16+8", "arm 24+8", "arm 32+8", "arm 40+8", "arm 48+8", "arm 56+8", "arm 0+8", "arm 8+8"}, 1},
      {3, 4, 5, 8, {"", "arm 19+5", "", "", "", "arm 24+5", "", ""}, 4},
      {4, 3, 0, 6, {"", "arm 5+5", "", "", "arm 10+5", ""}, 6},
      {5, 3, 0, 6, {"", "arm 5+5", "", "", "arm 10+5", ""}, 6},
      {6, 2, 0, 4, {"arm 5+5", "", "arm 10+5", ""}, 2},
      // 0xffff + 1 wraps to 0, a multiple of every period: phase 0.
      {4, 7, 0xfffd, 3, {"", "arm 0+5", ""}, 6},
  };
  for (const PeriodCase& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant) + " period " + std::to_string(c.period));
    // Starting both settings at 1 makes a change by the variant visible.
    Bg_write_repeat = Bg_write_spacing = 1;
    // The frame start adds one, so the selection frame sees firstCounter and the first arming
    // frame firstCounter + 1. For variant 4 with period 3 from 0, n = counter + 1 runs 2, 3, 4, 5,
    // 6: it arms at 3 (phase 1, from 5) and at 6 (phase 2, from 10).
    Frame_counter = static_cast<uint16_t>(c.firstCounter - 1);
    const TaskRef ref = Task_ref(effect(c.variant, c.period));
    EXPECT_EQ(frames(1)[0], "") << "the first frame selects";
    EXPECT_EQ(frames(c.frames), c.arms);
    EXPECT_EQ(Bg_write_repeat, c.repeat);
    EXPECT_EQ(Bg_write_spacing, c.repeat == 1 ? 1 : 5);
    EXPECT_TRUE(alive(ref));
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(MapObjTest, APeriodOfZeroRunsAsOne) {
  // The counter is 1 in the selection frame and 2 in the next, so n = 3 gives group 3, from 24,
  // and then group 4, from 32.
  Frame_counter = 0;
  effect(0, 0);
  EXPECT_EQ(frames(3), (std::vector<std::string>{"", "arm 24+8", "arm 32+8"}));
  EXPECT_EQ(logged("MapEff_task: period 0 runs as 1"), 1);
}

TEST_F(MapObjTest, TheEndTestIsStrictlyLessThanTheProgress) {
  struct Case {
    uint16_t variant, mark;
    int16_t progress;
    bool ends;
  };
  // Mark 0 stands for no end, whatever the progress. Mark 40 holds at 40 and ends at 41. Variant 1
  // plays on past its mark for these three frames.
  const Case cases[] = {{0, 0, 30000, false}, {3, 0, 30000, false}, {6, 40, 40, false},
                        {0, 40, 41, true},    {4, 40, 41, true},    {1, 5, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant));
    progress(c.progress);
    const TaskRef ref = Task_ref(effect(c.variant, 9, c.mark));
    frames(3);
    EXPECT_EQ(!alive(ref), c.ends);
    Task_kill_children(&Object_Parent);
  }
}

TEST_F(MapObjTest, TheLoopSoundRestartsOnceAfterTwentyFrames) {
  const TaskRef ref = Task_ref(effect(1));
  const std::vector<std::string> seen = frames(23);
  EXPECT_EQ(seen[0], "");
  EXPECT_EQ(seen[1], "se 163");
  for (int f = 2; f < 21; ++f) EXPECT_EQ(seen[f], "") << f;
  // Frame 21 is 20 frames after the first play. The stop comes before the new play, and the task
  // ends in that same frame.
  EXPECT_EQ(seen[21], "stop 163, se 163");
  EXPECT_FALSE(alive(ref));
}

TEST_F(MapObjTest, TheTickSoundPlaysEveryFifteenFramesFor1100) {
  const TaskRef ref = Task_ref(effect(2));
  const std::vector<std::string> seen = frames(1105);
  std::vector<int> ticks;
  for (int f = 0; f < 1105; ++f)
    if (!seen[f].empty()) {
      EXPECT_EQ(seen[f], "se 79");
      ticks.push_back(f);
    }
  ASSERT_FALSE(ticks.empty());
  EXPECT_EQ(ticks.front(), 1);
  // The steps run from frame 1 to frame 1100, so the last tick falls on 1096 and the next, at
  // 1111, would come too late. That makes 74 ticks, counting the one at 1.
  EXPECT_EQ(ticks.back(), 1 + 15 * 73);
  EXPECT_EQ(ticks.size(), 74u);
  EXPECT_FALSE(alive(ref));
  // Ended on its 1,100th step: alive after 1,099.
  const TaskRef again = Task_ref(effect(2));
  // The selection frame is not one of the 1,100 steps, so 1,100 frames make 1,099 steps.
  frames(1100);
  EXPECT_TRUE(alive(again));
  frames(1);
  EXPECT_FALSE(alive(again));
}

TEST_F(MapObjTest, ThePassedEndMarkStillLetsTheFirstTickPlay) {
  progress(10);
  const TaskRef ref = Task_ref(effect(2, 1, 5));
  // The sound comes before the end test within a step, so a mark of 5 already passed at progress
  // 10 still lets one tick out.
  EXPECT_EQ(frames(3), (std::vector<std::string>{"", "se 79", ""}));
  EXPECT_FALSE(alive(ref));
}

TEST_F(MapObjTest, OneShotVariantsChangeTheBackgroundAndEnd) {
  struct Case {
    uint16_t variant;
    std::string events;
  };
  // Within a set of five pages the writing starts at the third and wraps: 2, 3, 4, 0, 1. Variants
  // 8 to 10 alternate between two such sets, and each adds 5 to both pages and images of the one
  // before. Variant 11 fills pages 0 to 14 with images 57 to 71. Variants from 12 up change
  // nothing and still end.
  const Case cases[] = {
      {7, "arm 0+27"},
      {8,
       "page 22=27, page 2=42, page 23=28, page 3=43, page 24=29, page 4=44, page 20=30, page 0=45, page 21=31, "
       "page 1=46"},
      {9,
       "page 27=32, page 7=47, page 28=33, page 8=48, page 29=34, page 9=49, page 25=35, page 5=50, page 26=36, "
       "page 6=51"},
      {10,
       "page 32=37, page 12=52, page 33=38, page 13=53, page 34=39, page 14=54, page 30=40, page 10=55, page 31=41, "
       "page 11=56"},
      {11,
       "page 2=57, page 3=58, page 4=59, page 0=60, page 1=61, page 7=62, page 8=63, page 9=64, page 5=65, page 6=66, "
       "page 12=67, page 13=68, page 14=69, page 10=70, page 11=71"},
      {12, ""},
      {0xffff, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant));
    const TaskRef ref = Task_ref(effect(c.variant));
    const std::vector<std::string> seen = frames(3);
    EXPECT_EQ(seen[0], "");
    EXPECT_EQ(seen[1], c.variant < 12 ? c.events : "");
    EXPECT_FALSE(alive(ref));
  }
}

}  // namespace
