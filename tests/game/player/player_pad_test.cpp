// Player pad: the blanked frame, the overrides that walk and turn a player,
// the direction angles and Player_input's filter.
#include "game/player/player_pad.h"

#include <gtest/gtest.h>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/player/player_services.h"
#include "tests/game/player/player_fixture.h"

namespace {

using namespace player;
using player_test::PlayerTest;

// Checks player 1's pad by feeding it at two levels. One helper fills Port_input and lets
// Player_pad_update build Player_pad, which brings blanking, overrides and the player's task state
// into play; another writes Player_pad directly and asks Player_input for the filtered word. The
// walk overrides are called as plain functions on the player's task once its current and previous
// positions are set, and they return a pad word. Side effects are read back from the override slot
// and from the flags in the player's work.
class PadTest : public PlayerTest {
 protected:
  // One stage frame of player 1: its held buttons, the pads built.
  static void frame(uint32_t held) {
    Port_input[0].held = held;
    // Pressed repeats held, so a button kept over several calls counts as newly pressed in every
    // one of them.
    Port_input[0].pressed = held;
    Player_pad_update();
  }
  // Places player 1 now at x and at the previous frame at prev (map pixels).
  static void at(int16_t x, int16_t prev) {
    TASK_POS& pos = *Player_task_get(0)->posLink;
    pos.absX = Px(x);
    // The two positions form one step: at(125, 118) is a move from 118 to 125, which crosses a
    // target at 120 without landing on it.
    pos.prevX = Px(prev);
  }
  // A fresh filter pass of player 1 over a pad word.
  static uint16_t input(uint16_t pressed, uint16_t held = 0) {
    Player_pad[0].pressed = pressed;
    Player_pad[0].held = held;
    // Without clearing the read bit Player_input would hand back the word cached by an earlier
    // call and ignore the pad just written.
    Player_work(Player_task_get(0))->flags_b &= static_cast<uint8_t>(~kPadRead);
    return Player_input(Player_task_get(0));
  }
};

TEST_F(PadTest, ClearBlanksOnlyTheNextFrame) {
  frame(kRight | kFire);
  Pad_clear(0);  // during frame n
  frame(kRight | kFire);
  EXPECT_EQ(Player_pad[0].held, 0);  // n + 1
  EXPECT_EQ(Player_pad[0].pressed, 0);
  frame(kRight | kFire);
  EXPECT_EQ(Player_pad[0].held, kRight | kFire);  // n + 2
}

TEST_F(PadTest, WalkReleasesPastTheTargetStillWalkingOn) {
  Pad_override_walk(0, 120);
  at(110, 108);
  EXPECT_EQ(Pad_walk(p(0)), kRight);
  EXPECT_EQ(Pad_override_active(0), 255);
  at(125, 118);  // a fast step past 120
  // The call that sees the crossing still returns right, although 125 is already beyond 120, and
  // frees the slot in the same call. The state reads 255 while an override is set and 0 after.
  EXPECT_EQ(Pad_walk(p(0)), kRight);
  EXPECT_EQ(Pad_override_active(0), 0);
  // Approaching from the right.
  Pad_override_walk(0, 120);
  at(130, 131);
  EXPECT_EQ(Pad_walk(p(0)), kLeft);
  at(120, 121);
  // Landing exactly on 120 asks for no direction, so nothing is pressed.
  EXPECT_EQ(Pad_walk(p(0)), 0);
}

TEST_F(PadTest, WalkXAndYEndInTheIdleOverride) {
  Pad_override_walk_x(0, 120);
  at(110, 108);
  EXPECT_EQ(Pad_override_get(0)(p(0)), kRight);
  at(120, 118);
  EXPECT_EQ(Pad_override_get(0)(p(0)), 0);
  // Unlike Pad_walk, this form does not free the slot on arrival: it leaves Pad_idle there as the
  // next override.
  EXPECT_EQ(Pad_override_get(0), Pad_idle);
  // On y: up while below the target.
  Pad_override_walk_y(0, 80);
  // Map y grows upwards, so 60 lies below the target of 80 and asks for up, while 90 asks for
  // down.
  p(0)->posLink->absY = Px(60);
  p(0)->posLink->prevY = Px(59);
  EXPECT_EQ(Pad_override_get(0)(p(0)), kUp);
  p(0)->posLink->absY = Px(90);
  p(0)->posLink->prevY = Px(91);
  EXPECT_EQ(Pad_override_get(0)(p(0)), kDown);
}

TEST_F(PadTest, WalkFaceTurnsOnceOnTheGround) {
  Pad_override_walk_face(0, 120, -1);
  at(121, 119);  // passed, but airborne: nothing to turn yet
  p(0)->drawFlags = 0;
  // The step from 119 to 121 crosses 120, but in the air the walk goes on and steers back left
  // from 121.
  EXPECT_EQ(Pad_override_get(0)(p(0)), kLeft);
  at(120, 121);
  p(0)->drawFlags = kGrounded;  // facing right, asked to face left
  // This left is the turn, not a step, since x is already 120. Pad_face then holds the slot and
  // returns 0 once the player is mirrored.
  EXPECT_EQ(Pad_override_get(0)(p(0)), kLeft);
  EXPECT_EQ(Pad_override_get(0), Pad_face);
  p(0)->drawFlags = kGrounded | kMirrored;
  EXPECT_EQ(Pad_override_get(0)(p(0)), 0);
}

TEST_F(PadTest, AnOverrideDrivesOnlyALivePlayer) {
  Pad_override(0, [](TASK*) { return uint16_t{kJump}; });
  frame(kRight);
  EXPECT_EQ(Player_pad[0].held, kJump);
  EXPECT_EQ(Player_pad[0].pressed, kJump);
  // A player whose task idles gets an empty pad: neither the override's jump nor the port's right
  // comes through.
  Task_restart(p(0), Task_idle);
  frame(kRight);
  EXPECT_EQ(Player_pad[0].held, 0);
  // Its own buttons with the default table, the override aside.
  Port_input[0].held = Port_input[0].pressed = kRight | 0x20;
  EXPECT_EQ(Pad_player_raw(p(0)), kRight | kJump);
  // The release returns the player's raw word and drops the override in one call, so the slot is
  // checked after it.
  EXPECT_EQ(Pad_override_release(p(0)), kRight | kJump);
  EXPECT_EQ(Pad_override_active(0), 0);
}

TEST_F(PadTest, DirectionAngles) {
  // Angles run counterclockwise from right with 256 to the turn, and a diagonal lies midway: up
  // and left give (64 + 128) / 2 = 96. Opposite directions cancel to -1, as no direction does, and
  // other buttons are ignored.
  const std::pair<uint16_t, int16_t> cases[] = {{kUp, 64},          {kDown, 192},          {kLeft, 128},
                                                {kRight, 0},        {kUp | kLeft, 96},     {kDown | kLeft, 160},
                                                {kUp | kRight, 32}, {kDown | kRight, 224}, {0, -1},
                                                {kUp | kDown, -1},  {kLeft | kRight, -1},  {kFire | kRight, 0}};
  for (auto [bits, angle] : cases) EXPECT_EQ(Pad_direction_angle(bits), angle) << bits;
}

TEST_F(PadTest, InputFiltersByThePlayersLimits) {
  struct Case {
    const char* what;
    uint16_t pressed, held;
    uint8_t liveGrenades, liveShots;
    int8_t limit;
    uint8_t groundAttr, flagsB, noGrenade;
    uint16_t expected;
  };
  // In the modifier row one shot is live at a limit of 1, yet fire passes because it means melee.
  // On ground attribute 7 a jump press comes out as down.
  const Case cases[] = {
      {"plain", kFire | kGrenade | kRight, 0, 0, 0, -1, 0, 0, 0, kFire | kGrenade | kRight},
      {"two grenades in flight", kGrenade, 0, 2, 0, -1, 0, 0, 0, 0},
      {"one grenade in flight", kGrenade, 0, 1, 0, -1, 0, 0, 0, kGrenade},
      {"live limit reached", kFire, 0, 0, 1, 1, 0, 0, 0, 0},
      {"live limit not reached", kFire, 0, 0, 0, 1, 0, 0, 0, kFire},
      {"limit -1 never blocks", kFire, 0, 0, 200, -1, 0, 0, 0, kFire},
      {"modifier held: melee", kFire, kModifier, 0, 1, 1, 0, 0, 0, kFire},
      {"ground attribute 7", kJump | kRight, 0, 0, 0, -1, 7, 0, 0, kDown | kRight},
      {"down ignored once", kDown, 0, 0, 0, -1, 0, kIgnoreDown, 0, 0},
      {"grenade timer", kGrenade, 0, 0, 0, -1, 0, 0, 3, 0},
  };
  for (const Case& c : cases) {
    // The work is shared by the cases, so the fields the filter depends on are rewritten for every
    // one.
    PLAYER_WORK* pw = w(0);
    pw->live_grenades = c.liveGrenades;
    pw->live_shots = c.liveShots;
    pw->shot_limit = c.limit;
    pw->flags_a = 0;
    pw->flags_b = c.flagsB;
    pw->no_grenade_timer = c.noGrenade;
    p(0)->groundAttr = c.groundAttr;
    EXPECT_EQ(input(c.pressed, c.held), c.expected) << c.what;
    EXPECT_EQ(pw->pad_now, c.expected) << c.what;
    // The request to ignore down is spent by a single call, whether or not down was pressed.
    EXPECT_EQ(pw->flags_b & kIgnoreDown, 0) << c.what;
  }
  // The modifier marks melee for the frame.
  EXPECT_NE(w(0)->flags_c & kModifierHeld, 0);
}

TEST_F(PadTest, InputIsReadOncePerFrameAndNotesTurnsAndUpDown) {
  PLAYER_WORK* pw = w(0);
  pw->shot_limit = -1;
  pw->pad_seen_mask = 0xFFFF;
  p(0)->drawFlags = 0;  // facing right
  EXPECT_EQ(input(kLeft | kUp), kLeft | kUp);
  EXPECT_NE(pw->flags_a & kTurnRequest, 0);
  EXPECT_NE(p(0)->drawFlags2 & kUpHeld, 0);
  EXPECT_EQ(p(0)->drawFlags2 & kDownHeld, 0);
  // Cached until the update clears the read bit.
  Player_pad[0].pressed = kRight;
  EXPECT_EQ(Player_input(p(0)), kLeft | kUp);
  EXPECT_EQ(input(kRight), kRight);
  // The turn and up notes are worked out afresh with every read: right matches the facing here, so
  // the earlier request is dropped.
  EXPECT_EQ(pw->flags_a & kTurnRequest, 0);
  EXPECT_EQ(p(0)->drawFlags2 & kUpHeld, 0);
  p(0)->drawFlags = kMirrored;
  input(kRight | kDown);
  EXPECT_NE(pw->flags_a & kTurnRequest, 0);
  EXPECT_NE(p(0)->drawFlags2 & kDownHeld, 0);
  // The bits seen under the mask gather.
  EXPECT_EQ(pw->pad_seen, kLeft | kUp | kRight | kDown);
  pw->pad_seen = 0;
  pw->pad_seen_mask = kUp;
  input(kUp | kRight);
  // Right was pressed too, but lies outside the mask and is not gathered.
  EXPECT_EQ(pw->pad_seen, kUp);
}

TEST_F(PadTest, TheControlTaskClearsThePadAndBlanksTheNextFrame) {
  Player_pad[0] = PLAYER_PAD{kFire, kFire, 0xFFFF};
  Player_control_Task(p(0));
  EXPECT_EQ(Player_pad[0].held, 0);
  EXPECT_EQ(Player_pad[0].enable, 0);
  EXPECT_EQ(p(0)->step, Player_wait_start);
}

TEST_F(PadTest, TheExitWalkSteersOnlyAnAirbornePlayerPastStage17sEdge) {
  Player_exit_walk();
  ASSERT_EQ(Pad_override_get(0), Player_exit_pad);
  ASSERT_EQ(Pad_override_get(1), Player_exit_pad);
  struct Case {
    uint16_t area;
    int16_t x;
    uint8_t flags;
    uint16_t want;
  } const cases[] = {
      {17, 700, 0, kLeft},      // airborne past the edge
      {17, 672, 0, 0},          // on the edge itself
      {17, 700, kGrounded, 0},  // standing there
      {16, 700, 0, 0},          // another stage
  };
  for (const Case& c : cases) {
    Game_Work.area = c.area;
    // Both positions are equal, so the result depends on where the player is and not on a step
    // across the edge.
    at(c.x, c.x);
    p(0)->drawFlags = c.flags;
    EXPECT_EQ(Pad_override_get(0)(p(0)), c.want) << "area " << c.area << " x " << c.x << " flags " << int{c.flags};
  }
  // The area is global state and would otherwise carry over into later tests.
  Game_Work.area = 0;
}

}  // namespace
