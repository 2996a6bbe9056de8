// What the soldiers register at start-up: their enemy ids, the debug
// spawner's rows, their animation calls, and their kind class on the demo
// disc; and the core's vehicle-kind slot they ask.
#include "game/core/anim_call.h"
#include "game/data/enemy_kind.h"
#include "game/player/player_trace.h"
#include "game/soldier/soldier_weapons.h"
#include "game/world/debug_spawn.h"
#include "tests/game/soldier/tk01_fixture.h"

namespace tk01_test {
namespace {

using namespace soldier;

using Tk01HooksTest = Tk01Test;

// The order of kinds[] is what is checked: entry i must answer to both enemy id 0x0c + i and debug
// row 23 + i. Tk01_Task is therefore id 0x0c and row 23, and Tk44d_Task, the last, is id 0x13 and
// row 30.
TEST_F(Tk01HooksTest, TheEightKindsStandUnderTheirIdsAndDebugRows) {
  const TaskFn kinds[] = {Tk01_Task, Tk03_Task, Tk04_Task, Tk05_Task, Tk44a_Task, Tk44b_Task, Tk44c_Task, Tk44d_Task};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Enemy_task_of(static_cast<uint16_t>(0x0c + i)), kinds[i]) << i;
    EXPECT_EQ(Debug_enemy_task(23 + i), kinds[i]) << i;
    // All eight rows carry the same seven words: 1, 0, 0, -1, 0, 0, 0.
    for (int p = 0; p < 7; ++p) EXPECT_EQ(Debug_Enemy_List[23 + i].params[p], p == 0 ? 1 : p == 3 ? -1 : 0);
  }
  for (uint32_t row : {54u, 55u, 56u, 57u}) EXPECT_TRUE(Anim_call_built(row)) << row;
  EXPECT_STREQ(Anim_call_name(57), "Tk01_knife_hit");
}

TEST_F(Tk01HooksTest, TheDemoDiscGivesTheSoldierIdsKindClass1) {
  const std::string text = kz6test::readFile(std::string(KZ6_SOURCE_DIR) + "/tools/demodisc/progdata.txt");
  const size_t from = text.find("[Enemy_Kind_Table]");
  ASSERT_NE(from, std::string::npos);
  kz6test::ProgDataFixture f;
  f.levels = demoLevelRows();
  // The initialiser is cut out from the first brace after the heading to the first closing brace,
  // which is kept, so this works only while the table has no nested braces.
  const size_t row = text.find('{', from);
  f.enemyKinds = text.substr(row, text.find('}', row) + 1 - row) + "\n";
  ASSERT_EQ(f.install(), "");
  // The range is wider than the eight kinds above, taking in 0x0b below them and 0x14 to 0x16
  // after them.
  for (uint32_t id = 0x0b; id <= 0x16; ++id) EXPECT_EQ(Enemy_kind_of(id), 1) << id;
}

TEST_F(Tk01HooksTest, TheVehicleKindSlotAnswersNoVehicleWhileEmpty) {
  // The slot is emptied first so that the wrapper's fallback answers: 255 for either kind, with a
  // log line.
  gCoreHooks.Pchr_ride_kind_none = nullptr;
  EXPECT_EQ(hook::Pchr_ride_kind_none(0), 255);
  EXPECT_EQ(hook::Pchr_ride_kind_none(1), 255);
  EXPECT_TRUE(kz6test::logged("Pchr_ride_kind_none not built"));
  // Once a function is installed its answer is passed on: kind 1 now gives 0 where the empty slot
  // gave 255.
  gCoreHooks.Pchr_ride_kind_none = [](uint8_t kind) -> uint8_t { return kind == 0 ? 255 : 0; };
  EXPECT_EQ(hook::Pchr_ride_kind_none(1), 0);
}

TEST_F(Tk01HooksTest, ASpawnedSoldierBindsItsBankAndStartsItsFirstState) {
  TASK* t = spawn(Tk44d_Task, 200, 8, {0, 0, 0, -1, 0, 0, 0});
  frame();
  EXPECT_EQ(t->bankNumber, kSoldierBank);
  EXPECT_EQ(w(t)->actions, 0x0e);
  EXPECT_EQ(t->anime.number, 0u);  // advance
  // This task has a step that does nothing, so the bank is bound by hand before the rider's start
  // is called directly.
  TASK* r = spawn(world_test::noStep, 100, 8, {0, 0, 0, 0, 0, 0, 0});
  Obj_set(r, kSoldierBank);
  Tk01_rider_start(r);
  EXPECT_EQ(w(r)->actions, 0xe2);
  EXPECT_EQ(w(r)->ladder_mode, 2);
  EXPECT_EQ(w(r)->patience, 88);  // 90, counted by the set-up and the first step's frame end
}

TEST_F(Tk01HooksTest, ThePlayerTraceListsTheLiveSoldiersAndTheirProjectiles) {
  playerAt(0, 60, 8);
  TASK* t = spawn(Tk01_Task, 200, 8, {0, 300, 0, -1, 0, 0, 0});  // no action for a while
  frame();
  TASK* g = Hei_weapon_launch(t, 69);
  frame();
  const std::string lines = player::Player_trace_lines();
  char want[128];
  // The expected line is built after the last frame() and from the live task, so its counter,
  // position and flags are those the trace reads.
  std::snprintf(want, sizeof want, "%u E C Tk01_advance %08X %08X %08X %08X %02X %02X 0 %02X 0\n",
                unsigned{Frame_counter}, static_cast<unsigned>(t->posLink->absX),
                static_cast<unsigned>(t->posLink->absY), static_cast<unsigned>(t->posLink->vx),
                static_cast<unsigned>(t->posLink->vy), t->drawFlags, t->drawFlags2, w(t)->sense);
  // If the players' line is missing, p2 is npos, the largest size_t, and the order check below
  // fails.
  const size_t p2 = lines.find(" P 2 "), e = lines.find(want), s = lines.find(" S");
  ASSERT_NE(e, std::string::npos) << lines << want;
  EXPECT_LT(p2, e);  // after the players' lines, before the sounds
  EXPECT_LT(e, s);
  EXPECT_NE(lines.find(" HEI_GRENADE_Task "), std::string::npos) << lines;
  // Ended tasks are no longer listed.
  Task_kill(t);
  // Both tasks must go before the second listing, which may hold no " E " line at all.
  Task_kill(g);
  EXPECT_EQ(player::Player_trace_lines().find(" E "), std::string::npos);
}

}  // namespace
}  // namespace tk01_test
