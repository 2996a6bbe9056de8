// The players' animation-call rows: the six-byte block's decode and
// mirroring, the spread, form 1 and the live-shot slots, the hand-over and the
// grenade throw, and the script variables.
#include "game/player/player_shot.h"

#include <gtest/gtest.h>

#include <string>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/shared.h"
#include "game/player/player_weapons.h"
#include "game/world/item.h"
#include "game/world/obj_service.h"
#include "tests/game/player/upper_fixture.h"
#include "tests/support/logtap.h"

namespace {

using namespace player;

// Calls rows of the animation table and the make routines behind them, as a player's script would,
// and checks what they create and what they charge. Operand bytes go in through Anim_call; shots,
// thrown items and grenades come out as objects, newest first, while ammunition, bombs, live shots
// and the shot count change in the player's work. A stub task stands in for real shots so that
// their start values stay readable. The second half registers victims and checks melee strikes by
// the returned key, the sounds and the tasks left behind.
class ShotTest : public player_test::UpperTest {
 protected:
  void SetUp() override {
    UpperTest::SetUp();
    // In the air above the floor, so that launches are not stopped by it.
    Pos_init(p(0)->posLink, &Map_frame, 100, 100);
    Pos_update(p(0));
    p(0)->drawFlags &= static_cast<uint8_t>(~kGrounded);
  }
  // Runs row `index` of the call table on player 1 with the operand bytes.
  static void call(uint32_t index, std::vector<uint8_t> operands) {
    Anim_call(p(0), index, operands.data(), static_cast<uint32_t>(operands.size()), 0);
  }
  static void face(bool left) {
    // Changes the mirror bit alone, so the grounded state a test has set is kept.
    p(0)->drawFlags = static_cast<uint8_t>((p(0)->drawFlags & ~kMirrored) | (left ? kMirrored : 0));
  }
  static int px(int32_t v) { return Int16of(v); }
};

TEST_F(ShotTest, TheBlockReadsSignedBytesAndMirrorsByTheFacing) {
  Player_shot_task_set(0, player_test::shotStays);
  // Byte 1 is the angle, bytes 2 and 3 make dx, bytes 4 and 5 make dy. A low byte of 0x80 or more
  // fills the upper bits with its sign, so 0x01 0x80 gives -128, while 0x01 0x7F gives 256 + 127 =
  // 383. Facing left negates dx and turns the angle into 128 minus itself: 0x20 becomes 0x60, and
  // 0xC0, straight down, stays as it is.
  struct Case {
    std::vector<uint8_t> block;
    bool left;
    int dx, dy;
    uint8_t angle;
  } cases[] = {
      {{0x00, 0x20, 0x00, 0x10, 0x00, 0x0A}, false, 16, 10, 0x20},
      {{0xFF, 0x20, 0x00, 0x10, 0x00, 0x0A}, false, 16, 10, 0x20},  // byte 0 unread
      {{0x00, 0x20, 0xFF, 0xF0, 0x00, 0x00}, false, -16, 0, 0x20},
      {{0x00, 0x00, 0x00, 0x80, 0x00, 0x00}, false, -128, 0, 0},    // low byte sign-extended
      {{0x00, 0x00, 0x01, 0x80, 0x00, 0x7F}, false, -128, 127, 0},  // whatever the high byte
      {{0x00, 0x00, 0x01, 0x7F, 0x00, 0x00}, false, 383, 0, 0},
      {{0x00, 0x20, 0x00, 0x10, 0x00, 0x0A}, true, -16, 10, 0x60},  // 128 - angle
      {{0x00, 0xC0, 0x00, 0x08, 0x00, 0x00}, true, -8, 0, 0xC0},
      {{0x00, 0x40, 0x00, 0x00, 0x00, 0x00}, true, 0, 0, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << (c.left ? " left" : " right"));
    face(c.left);
    call(3, c.block);
    const std::vector<TASK*> made = objects();
    ASSERT_FALSE(made.empty());
    // The newest object comes first in the list.
    TASK* shot = made.front();
    EXPECT_STREQ(shot->name, "shot_func");
    EXPECT_EQ(px(shot->posLink->absX) - 100, c.dx);
    EXPECT_EQ(px(shot->posLink->absY) - 100, c.dy);
    EXPECT_EQ(shot->work[0], c.angle);
    EXPECT_EQ(shot->work[1], 0);  // player 1
    EXPECT_EQ(shot->work[2], 0);  // the weapon
    EXPECT_EQ(shot->drawFlags & kMirrored, c.left ? kMirrored : 0);
    // Removed so that the next case cannot pick up this shot as its own.
    Task_kill(shot);
  }
  // The upper-body offset row: two signed bytes.
  call(2, {0xFC, 0x09});
  // 0xFC is read as a signed byte, 252 - 256 = -4.
  EXPECT_EQ(w(0)->upper_dx, -4);
  EXPECT_EQ(w(0)->upper_dy, 9);
}

TEST_F(ShotTest, FiveAndTenSpreadQuarterAnglesOverThreeShots) {
  // The angle after the mirroring moves by the spread times the shot count
  // (after the shot) modulo 3, minus 1.
  struct Case {
    // The count after the shot is 1, 2, 3, so its remainder less 1 runs 0, 1, -1. With a spread of
    // 2 for weapon 5 an angle of 0 gives 0, 2 and 254, and weapon 10 with a spread of 3 gives 0, 3
    // and 253. An angle of 32 is no quarter angle and stays fixed.
    uint8_t weapon;
    uint8_t angle;
    bool left;
    uint8_t form;
    uint8_t angles[3];
  } cases[] = {
      {5, 0, false, 0, {0, 2, 254}},  {5, 64, false, 0, {64, 66, 62}},  {5, 32, false, 0, {32, 32, 32}},
      {10, 0, false, 0, {0, 3, 253}}, {5, 0, true, 0, {128, 130, 126}}, {5, 192, false, 2, {192, 194, 190}},
      {18, 0, false, 0, {0, 0, 0}},   {0, 64, false, 3, {64, 64, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.weapon} << " at " << int{c.angle});
    Player_shot_task_set(c.weapon, player_test::shotStays);
    arm(c.weapon, 100);
    // The count selects the place in the spread, so every case has to begin at zero.
    w(0)->shot_count = 0;
    w(0)->form = c.form;
    face(c.left);
    for (uint8_t expected : c.angles) {
      Player_shot_make(p(0), c.angle, 0, 0);
      EXPECT_EQ(objects().front()->work[0], expected);
    }
    EXPECT_EQ(w(0)->shot_count, 3);
  }
}

TEST_F(ShotTest, AShotNotMadeGivesItsLiveSlotBack) {
  // Weapon 2 lives once at a time (limit 1), 12 three at once; weapon 5 has
  // no limit. Weapon 17 needs no ammunition but has a limit of 1.
  enum Pool { kTask, kNoTask, kShort };
  // The rows show the order of the steps. The live limit is tested first and a refusal there costs
  // nothing; then the slot is counted and the ammunition taken. If form 1, a missing task or a
  // full pool then stops the shot, the slot is returned but the round stays spent, 10 to 9. A
  // weapon without a limit counts no slot, so none may be returned: its live count of 1 stays 1.
  struct Case {
    const char* what;
    uint8_t weapon, form;
    int16_t ammo;
    uint8_t liveBefore;
    Pool pool;
    bool made;
    uint8_t liveAfter;
    int16_t ammoAfter;
  } cases[] = {
      {"made", 2, 0, 10, 0, kTask, true, 1, 9},
      {"form 1 makes none", 2, 1, 10, 0, kTask, false, 0, 9},
      {"the task is missing", 2, 0, 10, 0, kNoTask, false, 0, 9},
      {"the pool is short", 2, 0, 10, 0, kShort, false, 0, 9},
      {"counted, then refused for no ammunition", 2, 0, 0, 0, kTask, false, 0, 0},
      {"refused at the limit", 2, 0, 10, 1, kTask, false, 1, 10},
      {"no limit, nothing counted", 5, 0, 10, 1, kNoTask, false, 1, 9},
      {"no ammunition needed", 16, 0, 100, 0, kTask, true, 0, 100},
      {"no ammunition but a limit", 17, 0, 10, 0, kTask, true, 1, 10},
      {"no ammunition, refused at the limit", 17, 0, 10, 1, kTask, false, 1, 10},
      {"no ammunition, form 1 makes none", 17, 1, 10, 0, kTask, false, 0, 10},
      {"the third of three", 12, 0, 10, 2, kTask, true, 3, 9},
      {"the fourth of three", 12, 0, 10, 3, kTask, false, 3, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restarts the player, since the previous case left its count, ammunition and form behind.
    start(0);
    Pos_init(p(0)->posLink, &Map_frame, 100, 100);
    arm(c.weapon, c.ammo);
    w(0)->form = c.form;
    w(0)->live_shots = c.liveBefore;
    // A null entry plays the part of a weapon whose shot task is missing.
    Player_shot_task_set(c.weapon, c.pool == kNoTask ? nullptr : player_test::shotStays);
    std::vector<TASK*> filler;
    // Fills the pool until Task_make answers with the dummy task, its sign that no task is left.
    if (c.pool == kShort)
      for (TASK* t; (t = Task_make(&Object_Parent, player_test::shotStays, 0, "filler")) != &DummyTask;)
        filler.push_back(t);
    // Weapon 12 also shows its muzzle flash: the shots are counted by name.
    auto shots = [] {
      int n = 0;
      for (const TASK* t : objects()) n += std::string(t->name) == "shot_func";
      return n;
    };
    Player_shot_make(p(0), 0, 0, 0);
    EXPECT_EQ(shots(), c.made ? 1 : 0);
    EXPECT_EQ(w(0)->live_shots, c.liveAfter);
    EXPECT_EQ(w(0)->ammo, c.ammoAfter);
    // The shot count moves only for a shot that was really made, even where ammunition was used.
    EXPECT_EQ(w(0)->shot_count, c.made ? 1 : 0);
    // The fillers go back to the pool, or the following cases would run short as well.
    for (TASK* t : filler) Task_kill(t);
    for (TASK* t : objects()) Task_kill(t);
  }
  // A missing shot task is logged once.
  EXPECT_EQ(kz6test::timesLogged("Player_shot_make - weapon 2: Pshot_blast not built"), 1);
}

TEST_F(ShotTest, AHandOverThrowsTheWeaponAsAnItem) {
  // The hand-over costs 10 rounds and may bring the ammunition to exactly 0, but not below: 15
  // leaves 5, 10 leaves 0, and 9 is refused with nothing taken.
  struct Case {
    const char* what;
    uint8_t slot, weapon;
    int16_t ammo;
    bool left;
    bool made;
    uint16_t kind;
    int16_t ammoAfter;
  } cases[] = {
      {"slot 1 pays 10 of 15", 1, 2, 15, false, true, 2, 5},
      {"facing left", 1, 7, 10, true, true, 13, 0},
      {"the cost would leave it negative", 1, 2, 9, false, false, 0, 9},
      {"the start slot hands nothing over", 0, 2, 15, false, false, 0, 15},
      {"a weapon without an item", 2, 16, 200, false, false, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (TASK* t : objects()) Task_kill(t);
    PLAYER_WORK* pw = w(0);
    pw->slot = c.slot;
    pw->slot_weapon[c.slot] = c.weapon;
    arm(c.weapon, c.ammo);
    // This flag turns the throw into a hand-over. It is cleared on every outcome, also when no
    // item is made.
    pw->state_b6 = 1;
    // The bombs stay at 10 in all cases, so a refused hand-over does not turn into a grenade
    // throw.
    pw->bombs = 10;
    face(c.left);
    pad(0);
    // Same block as for a shot: angle 32, 8 px in front and 20 px up.
    call(5, {0, 32, 0, 8, 0, 20});
    EXPECT_EQ(pw->state_b6, 0);
    EXPECT_EQ(pw->bombs, 10);
    EXPECT_EQ(pw->ammo, c.ammoAfter);
    const std::vector<TASK*> made = objects();
    ASSERT_EQ(made.size(), c.made ? 1u : 0u);
    if (!c.made) continue;
    // The remaining ammunition must reach the slot's own record as well as the live counter.
    EXPECT_EQ(pw->slot_ammo[c.slot], c.ammoAfter);
    TASK* item = made.front();
    EXPECT_STREQ(item->name, "Item_Task");
    const auto* create = Task_work<ITEM_CREATE>(item);
    EXPECT_EQ(create->kind, c.kind);
    EXPECT_EQ(create->startType, 4);
    // The angle sits in the high byte of the word. Facing left turns 32 into 128 - 32 = 96.
    EXPECT_EQ(create->angle, (c.left ? 96 : 32) << 8);  // creation word 17
    // The item is not mirrored even when thrown to the left; the direction lies in its angle
    // alone.
    EXPECT_EQ(item->drawFlags & 3, 0);
    EXPECT_EQ(px(item->posLink->absX) - 100, c.left ? -8 : 8);
    EXPECT_EQ(px(item->posLink->absY) - 100, 20);
  }
}

TEST_F(ShotTest, CharacterTwoAimsTheHandOverWithThePad) {
  // The pad counts relative to the facing: forward gives 16, up 64, and forward with up 32. Down
  // works only in the air, 192 alone and 240 with forward. No direction, back, or down on the
  // ground leaves the 32 passed by the caller.
  struct Case {
    uint16_t held;
    bool airborne, left;
    uint8_t angle;  // before the mirroring
  } cases[] = {
      {kUp | kRight, false, false, 32},
      {kRight, false, false, 16},
      {kRight | kDown, true, false, 240},
      {kUp, false, false, 64},
      {kDown, true, false, 192},
      {kDown, false, false, 32},
      {0, true, false, 32},
      {kLeft, false, true, 16},
      {kRight, false, true, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << (c.airborne ? " airborne" : "") << (c.left ? " left" : ""));
    for (TASK* t : objects()) Task_kill(t);
    PLAYER_WORK* pw = w(0);
    pw->character = 2;
    pw->slot = 1;
    // 20 rounds cover the price of the hand-over, so every case makes its item.
    arm(2, 20);
    pw->state_b6 = 1;
    face(c.left);
    p(0)->drawFlags = static_cast<uint8_t>((p(0)->drawFlags & ~kGrounded) | (c.airborne ? 0 : kGrounded));
    pad(c.held);
    Player_throw_make(p(0), 32, 0, 0);
    ASSERT_EQ(objects().size(), 1u);
    // The cast keeps the mirrored angle within one byte: 16 becomes 112 when facing left.
    const uint8_t mirrored = c.left ? static_cast<uint8_t>(128 - c.angle) : c.angle;
    EXPECT_EQ(Task_work<ITEM_CREATE>(objects().front())->angle, mirrored << 8);
  }
}

TEST_F(ShotTest, AGrenadeThrowUsesABombAndMakesTheGrenade) {
  PLAYER_WORK* pw = w(0);
  pw->bombs = 2;
  Player_throw_make(p(0), 32, 0, 0);
  Player_throw_make(p(0), 32, 0, 0);
  // The third throw finds no bomb left: it makes nothing and the count stays at 0 instead of going
  // negative.
  Player_throw_make(p(0), 32, 0, 0);
  EXPECT_EQ(pw->bombs, 0);
  EXPECT_EQ(objects().size(), 2u);
  // Unlimited bombs under the debug flag.
  Debug_flags = 0x400;
  Player_throw_make(p(0), 32, 0, 0);
  EXPECT_EQ(pw->bombs, 0);
  EXPECT_EQ(objects().size(), 3u);
  // The debug flags are global and would give later tests unlimited bombs.
  Debug_flags = 0;
}

TEST_F(ShotTest, TheAirborneAndRisingRowsSetVariableFiveLiveAndSaved) {
  // Row 8 goes by the grounded bit, so a grounded player with downward speed still gets 0. Row 12
  // gives 255 on the ground at rest and while rising, and 0 in the air at the smallest downward
  // speed, -1.
  struct Case {
    uint32_t row;
    bool grounded;
    int32_t vy;
    uint8_t value;
  } cases[] = {
      {8, false, 0, 255}, {8, true, 0, 0},          {8, true, -0x10000, 0},
      {12, true, 0, 255}, {12, false, 0x8000, 255}, {12, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row << " " << c.grounded << " " << c.vy);
    p(0)->drawFlags = static_cast<uint8_t>((p(0)->drawFlags & ~kGrounded) | (c.grounded ? kGrounded : 0));
    p(0)->posLink->vy = c.vy;
    // Both copies start at 7, a value neither row writes, so a copy left untouched is noticed.
    // Live variable 5 is saved at index 4 in the player's work.
    Game_Work.animeVars[5] = 7;
    w(0)->anim_vars[4] = 7;
    call(c.row, {});
    EXPECT_EQ(w(0)->anim_vars[4], c.value);
    EXPECT_EQ(Game_Work.animeVars[5] & 0xFF, c.value);
  }
  // Row 16 does nothing.
  call(16, {});
  // The last case above left 0 here, and the empty row must not change it.
  EXPECT_EQ(w(0)->anim_vars[4], 0);
}

}  // namespace

namespace {

using namespace player;

// Sets up strikes against one victim at a time. The victim stays in the object list with whatever
// the strike creates, so the helpers tell them apart by the task's name.
class MeleeTest : public player_test::UpperTest {
 protected:
  // A victim of the class key 12 px in front of player 1 at (100, 8), its
  // registration seen by the next frame's attacks.
  static TASK* victim(const HIT_DEF* def, bool grounded, int16_t hp = 100, int16_t x = 112, int16_t y = 8) {
    TASK* t = Task_make(&Object_Parent, player_test::shotStays, 0, "victim");
    Pos_init(t->posLink, &Map_frame, x, y);
    Pos_update(t);
    // The victim keeps the caller's pointer, so the definition must stay in scope while the strike
    // is tested.
    t->hitDef = def;
    t->hitPoints = hp;
    t->drawFlags = grounded ? kGrounded : 0;
    // Position, definition and flags are set before registering. The stamp toggle and Hit_frame
    // then move on a frame, after which a strike can find the victim.
    Hit_regist(t);
    Pos_stamp_toggle();
    Hit_frame();
    return t;
  }
  static void face(bool left) {
    p(0)->drawFlags = static_cast<uint8_t>((p(0)->drawFlags & ~kMirrored) | (left ? kMirrored : 0));
  }
  static std::vector<std::string> made() {
    std::vector<std::string> names;
    for (TASK* t : objects())
      if (std::string(t->name) != "victim") names.push_back(t->name);
    return names;
  }
};

TEST_F(MeleeTest, TheKnifeSoundsByKeyAndLeavesItsSpark) {
  // The knife's type 3 reaches keys of class 0 (6-8); character 4's type 27
  // and the special move's reach every key.
  struct Case {
    // Key 5 is hit and leaves a spark but has no sound of its own. With the hold set, sound 105
    // comes first, and a grounded victim adds sound 64 and the larger VPUNCH_ATK_TASK, while one
    // in the air gets the ordinary spark.
    uint16_t key;
    uint8_t character, hold;
    bool grounded;
    std::vector<int16_t> sounds;
    std::vector<std::string> tasks;
  } cases[] = {
      {6, 0, 0, true, {95}, {"PUNCH_ATK_TASK"}},
      {8, 0, 0, true, {96}, {"PUNCH_ATK_TASK"}},
      {3, 0, 0, true, {}, {}},  // out of the knife's classes
      {3, 4, 0, true, {95}, {"PUNCH_ATK_TASK"}},
      {5, 4, 0, true, {}, {"PUNCH_ATK_TASK"}},
      {3, 0, 1, true, {105, 95, 64}, {"VPUNCH_ATK_TASK"}},
      {3, 0, 1, false, {105, 95}, {"PUNCH_ATK_TASK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " character " << int{c.character} << " hold " << int{c.hold}
                                    << (c.grounded ? " grounded" : ""));
    for (TASK* t : objects()) Task_kill(t);
    Player_sounds_heard().clear();
    const HIT_DEF def{c.key, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
    victim(&def, c.grounded);
    w(0)->character = c.character;
    w(0)->state_b9 = c.hold;
    // The strike returns the key of the victim it hit, or 0 when it reached none.
    EXPECT_EQ(Player_melee_hit(p(0)), c.tasks.empty() ? 0 : c.key);
    EXPECT_EQ(Player_sounds_heard(), c.sounds);
    EXPECT_EQ(made(), c.tasks);
  }
  // Back to character 0 without the hold, so the empty strike below is the plain knife.
  w(0)->character = 0;
  // Nothing in reach: no sound, no spark.
  for (TASK* t : objects()) Task_kill(t);
  Player_sounds_heard().clear();
  w(0)->state_b9 = 0;
  EXPECT_EQ(Player_melee_hit(p(0)), 0);
  EXPECT_TRUE(Player_sounds_heard().empty());
  EXPECT_TRUE(made().empty());
}

TEST_F(MeleeTest, TheGrabStrikeSoundsByKeyAndWeaponNineteenShoots) {
  struct Case {
    uint16_t key;
    uint8_t character;
    std::vector<int16_t> sounds;
  } cases[] = {{6, 0, {94}}, {7, 0, {94}}, {8, 0, {96}}, {3, 4, {96}}, {5, 4, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    for (TASK* t : objects()) Task_kill(t);
    Player_sounds_heard().clear();
    const HIT_DEF def{c.key, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
    victim(&def, true);
    w(0)->character = c.character;
    // The grab strike also reports the victim's key, but unlike the knife it leaves no spark.
    EXPECT_EQ(Player_melee_hit_grab(p(0)), c.key);
    EXPECT_EQ(Player_sounds_heard(), c.sounds);
    EXPECT_TRUE(made().empty());
  }
  w(0)->character = 0;
  // Weapon 19's grab strike is one shot at angle 0 from (16, 10).
  for (TASK* t : objects()) Task_kill(t);
  Player_shot_task_set(19, player_test::shotStays);
  arm(19, 10);
  // No victim is needed: with weapon 19 in hand the grab strike fires, with 100 + 16 = 116 as the
  // start x.
  Player_melee_hit_grab(p(0));
  ASSERT_EQ(made().size(), 1u);
  TASK* shot = objects().front();
  EXPECT_EQ(shot->work[0], 0);
  EXPECT_EQ(Int16of(shot->posLink->absX), 116);
  EXPECT_EQ(w(0)->ammo, 9);
  EXPECT_EQ(w(0)->shot_count, 0);  // weapon 19 does not count
}

TEST_F(MeleeTest, TheSpecialBlowShowsThreeDisplaysFurtherAndFurtherInFront) {
  // Displays 0, 1 and 2 come in the blow's first, fourth and eighth frame,
  // 16, 32 and 48 px in front; the blow ends with the third.
  face(true);
  TASK* blow = Task_make(&Object_Parent, VPUNCH_ATK_TASK, 48, "VPUNCH_ATK_TASK");
  // The blow gets the player's place and facing before its first pass, because the displays are
  // set out from them.
  Obj_copy_pos(p(0), blow, 0, 0);
  Obj_set_flip(p(0), blow);
  std::vector<int> frames, xs;
  for (int frame = 1; frame <= 10; ++frame) {
    runPass();
    for (TASK* t : objects())
      if (std::string(t->name) == "VPUNCH_ATK_DISP_TASK" && t->work[1] == 0) {
        // A display may live for several frames. The mark in its work makes sure it is noted once,
        // in the frame it appears.
        t->work[1] = 1;  // seen
        frames.push_back(frame);
        xs.push_back(Int16of(t->posLink->absX));
        EXPECT_EQ(t->drawFlags & kMirrored, kMirrored);
      }
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 4, 8}));
  // Facing left, the distances count down from the player's x of 100: 100 - 16 = 84, then 68 and
  // 52.
  EXPECT_EQ(xs, (std::vector<int>{84, 68, 52}));
  EXPECT_FALSE(Task_alive(blow));
}

TEST_F(MeleeTest, TheBlowIsTestedFromTheUpperBody) {
  // The knife's box (x -4 to 32, y 0 to 36 from the feet at 100, 8) moves by
  // the upper-body offset: x by the facing, y downwards.
  struct Case {
    int8_t dx, dy;
    bool left;
    int16_t x, y;
    bool hit;
  } cases[] = {
      {0, 0, false, 150, 8, false},   {24, 0, false, 150, 8, true},  {24, 0, true, 50, 8, true},
      {24, 0, true, 150, 8, false},   {0, 0, false, 112, 40, true},  {0, 20, false, 112, 40, false},
      {0, -20, false, 112, 60, true}, {0, 0, false, 112, 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.dx} << " " << int{c.dy} << (c.left ? " left" : "") << " at " << c.x << ", "
                                    << c.y);
    for (TASK* t : objects()) Task_kill(t);
    const HIT_DEF def{6, 2, nullptr, 0, 0, {-8, 0, 16, 16}, nullptr};
    victim(&def, true, 100, c.x, c.y);
    face(c.left);
    w(0)->upper_dx = c.dx;
    w(0)->upper_dy = c.dy;
    EXPECT_EQ(Player_melee_hit(p(0)) != 0, c.hit);
    EXPECT_EQ(Int16of(p(0)->posLink->absX), 100);  // put back
    EXPECT_EQ(Int16of(p(0)->posLink->absY), 8);
  }
}

}  // namespace
