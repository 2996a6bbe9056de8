// Tests of the soldiers' animation-call rows and blood sprays.
#include <string>

#include "tests/game/soldier/soldier_fixture.h"

namespace soldier_test {
namespace {

using namespace soldier;

uint32_t animOf(const TASK* t) { return t->animeLink->number; }

class SoldierCalls : public SoldierTest {};

// Runs the install a second time on top of the fixture's state, then rebuilds the table. Rows 41
// and 60 must both survive, so neither the world's rows nor the soldiers' are lost.
TEST_F(SoldierCalls, TheSoldiersRowsJoinTheRowsOfTheSubsystemsInstalledBefore) {
  EXPECT_TRUE(Anim_call_built(41));  // the world's
  for (uint32_t row = 58; row <= 68; ++row) EXPECT_TRUE(Anim_call_built(row)) << row;
  // Installed twice (tests, a restart), the rows are still registered once.
  Soldier_hooks_install();
  Anim_call_table_init();
  EXPECT_TRUE(Anim_call_built(41));
  EXPECT_TRUE(Anim_call_built(60));
}

TEST_F(SoldierCalls, PaletteRowsTakeTheirPalette) {
  const std::pair<int, uint16_t> rows[] = {{58, 901}, {59, 532}, {60, 532}, {78, 532}, {61, 526},
                                           {62, 526}, {63, 545}, {64, 538}, {65, 2548}};
  std::map<int, std::string> scripts;
  // Each script is numbered after the call row it runs, so the row number below also serves as the
  // animation number.
  for (const auto& [row, palette] : rows) scripts[row] = "call " + std::to_string(row) + " hold";
  install({{kOtherBank, scripts}});
  for (const auto& [row, palette] : rows) {
    TASK* t = soldierAt(100, kFloorTop);
    // Gives the task a palette to hold first; a row that only added its own would leave slotsHeld
    // above 1.
    Pal_set(t, 700, 0);
    Anime_set(t, static_cast<uint32_t>(row), 256);
    Anime_exec(t);
    EXPECT_EQ(paletteOf(t), palette) << "row " << row;
    EXPECT_EQ(t->slotsHeld, 1) << "row " << row << " releases the palettes held before";
    Task_kill(t);
  }
}

TEST_F(SoldierCalls, BodyRowsPickPassAndPush) {
  install({{kOtherBank, {{1, "call 66 5 hold"}, {2, "call 67 hold"}, {3, "call 68 3 hold"}, {4, "call 68 -2 hold"}}}});
  TASK* t = soldierAt(100, kFloorTop);
  // Peeked before the script runs, because the call draws this same number. The product scales
  // 0..65535 down to 0..4: r = 40000 gives 200000 >> 16 = 3.
  const uint16_t r = world_test::peekRand(1)[0];
  Anime_set(t, 1, 256);
  Anime_exec(t);
  EXPECT_EQ(Hei_work(t)->pick, (r * 5) >> 16);
  EXPECT_EQ(Game_Work.animeVars[1], (r * 5) >> 16);
  Anime_set(t, 2, 256);
  Anime_exec(t);
  EXPECT_TRUE(t->drawFlags & 0x10);
  struct Push {
    uint32_t animation;
    uint8_t flip;
    int32_t speed;
  };
  // A positive argument pushes the way the body faces, which is -x while unmirrored: 3 gives -3
  // pixels, or +3 once flipped, and -2 gives the opposite signs.
  for (const Push& p : {Push{3, 0, px(-3)}, Push{3, 1, px(3)}, Push{4, 0, px(2)}, Push{4, 1, px(-2)}}) {
    // Replaces only the mirror bit, keeping the other draw flags.
    t->drawFlags = static_cast<uint8_t>((t->drawFlags & ~1) | p.flip);
    Anime_set(t, p.animation, 256);
    Anime_exec(t);
    EXPECT_EQ(t->posLink->vx, p.speed);
    EXPECT_EQ(t->groundSpeed, p.speed);
  }
}

// The behaviour given to the bodies below, so that a frame runs the death check on the hitStrength
// set beforehand.
void dies(TASK* t) { Hei_death_check(t); }

TEST_F(SoldierCalls, BloodSpraysSitInFrontOfTheBodyFacingItOrBehindThePlayer) {
  // A spray runs right behind its body, from the frame it is made.
  struct Case {
    uint8_t kind;
    bool shown;
    uint8_t flip;
    const char* name;
    uint32_t animation;
    uint16_t palette;
  };
  // Strength 6 makes the small spray, 10 and 11 the big one; the gore setting picks palette 890 or
  // 954.
  const Case cases[] = {
      {6, true, 0, "CHISIBUKI_Task", 2, 890},
      {6, false, 1, "CHISIBUKI_Task", 2, 954},
      {11, true, 0, "CHISIBUKI_BIG_Task", 4, 890},
      {10, false, 1, "CHISIBUKI_BIG_Task", 4, 954},
  };
  for (const Case& c : cases) {
    gore(c.shown);
    TASK* body = soldierAt(100, kFloorTop, dies);
    body->drawFlags |= c.flip;
    body->hitStrength = c.kind;
    const int32_t x = body->posLink->absX;
    frame();
    ASSERT_EQ(childrenNamed(body, c.name), 1) << c.name;
    TASK* spray = body->next;
    EXPECT_EQ(body->drawFlags & 1, c.flip) << "the body's flip comes back";
    EXPECT_EQ(spray->bankNumber, 24);
    EXPECT_EQ(animOf(spray), c.animation);
    EXPECT_EQ(paletteOf(spray), c.palette);
    EXPECT_EQ(static_cast<uint16_t>(spray->drawPriority), 0xE0ED);
    // The spray is mirrored opposite to its body: an unmirrored body at 100 has a mirrored spray
    // at 92.
    EXPECT_EQ(spray->drawFlags & 1, c.flip ^ 1);
    // In front of a body that faces -x unmirrored.
    EXPECT_EQ(spray->posLink->absX, x + (c.flip ? px(8) : px(-8)));
    Task_kill_children(&Object_Parent);
  }
  // The player's: behind a player facing left (mirrored), facing its way.
  gore(true);
  TASK* player = soldierAt(60, kFloorTop);
  player->drawFlags |= 1;
  // Called directly, so the spray already exists before the frame that sets it up.
  P_Chisibuki_make(player);
  TASK* spray = player->next;
  ASSERT_EQ(childrenNamed(player, "P_CHISIBUKI_Task"), 1);
  frame();
  EXPECT_EQ(spray->bankNumber, 24);
  EXPECT_EQ(animOf(spray), 3u);
  EXPECT_EQ(spray->drawFlags & 1, 1);
  EXPECT_EQ(spray->posLink->absX, px(60 - 8));
}

TEST_F(SoldierCalls, ASprayEndsWithItsAnimation) {
  // Shortens animation 2, the one strength 6 starts, to three frames.
  install({{24, {{2, "wait 6 end"}}}});
  TASK* body = soldierAt(100, kFloorTop, dies);
  body->hitStrength = 6;
  frame();  // made, and its first frame
  // Held as a reference because the task is gone by the last check, where a plain pointer would
  // dangle.
  const TaskRef spray = Task_ref(body->next);
  frame();
  EXPECT_TRUE(Task_from(spray));
  frame();
  EXPECT_FALSE(Task_from(spray));  // 6 units, two a frame
}

}  // namespace
}  // namespace soldier_test
