// The descents and flight: the parachute cut only below a screen height of
// 192, the drop-in's stages, flight's lift over the ground, its touch-down,
// that it never turns, the aim, the gun flame's ends and the ways back into
// flight.
#include <gtest/gtest.h>

#include "game/common/wrap.h"
#include "game/core/shared.h"
#include "game/player/player_effects.h"
#include "game/player/player_pad.h"
#include "game/player/player_states.h"
#include "game/player/player_update.h"
#include "game/player/player_upper.h"
#include "tests/game/player/entry_fixture.h"

namespace {

using namespace player;
using player_test::EntryFixture;

class Flight : public EntryFixture {
 protected:
  // Player 1 in free flight at (100, y), over the floor at 0-8; the screen's
  // bottom 100 px below it, clear of the sky's screen clamp.
  static void fly(int16_t y) {
    Scroll_state.scrollFlags = 0x40;
    Camera_y = Px(-100);
    enter(0, 1, 100, y);
    ASSERT_EQ(step(0), "Player_fly_level");
  }
  static int16_t vy() { return Int16of(p(0)->posLink->vy); }
  static TASK* childNamed(const char* name) {
    for (TASK* t : children(0))
      if (std::string(t->name) == name) return t;
    return nullptr;
  }
};

TEST_F(Flight, TheParachuteIsCutOnlyBelowAScreenHeightOf192) {
  struct Case {
    uint16_t input;
    bool cuts;
  } cases[] = {{kJump, true}, {kFire, true}, {kWeaponSwitch, true}, {kGrenade, false}, {kUp, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    enter(0, 1, 100, 200);
    ASSERT_TRUE(childNamed("P_PARACHUTE_TASK"));
    EXPECT_EQ(w(0)->state_b3, 1);  // below 16 px under the top: open
    int16_t heightAtCut = -1;
    for (int f = 0; f < 260 && step(0) == "Player_parachute"; ++f) {
      const int16_t before = y(0);
      frame(0, c.input);
      if (step(0) == "Player_parachute_cut") heightAtCut = before;
    }
    if (!c.cuts) {
      EXPECT_EQ(heightAtCut, -1);
      EXPECT_EQ(y(0), 8);  // landed under the parachute
      EXPECT_EQ(p(0)->drawFlags & kGrounded, kGrounded);
      EXPECT_EQ(w(0)->state_b3, 2);
      continue;
    }
    // The first press below 192 cuts: a short lift, then the fall.
    EXPECT_EQ(heightAtCut, 191);
    EXPECT_EQ(w(0)->state_b3, 3);
    EXPECT_GT(p(0)->posLink->vy, 0);
    EXPECT_EQ(w(0)->flags_a & kBlink, kBlink);
  }
}

TEST_F(Flight, TheParachuteFallsFreelyIntoViewThenSlowly) {
  enter(0, 1, 100, 236);
  EXPECT_EQ(w(0)->state_b3, 0);
  // 1/32 of the way to -22 px a frame each frame while above 224.
  int32_t v = 0;
  for (int f = 0; f < 3; ++f) {
    v += (-0x160000 - v) >> 5;
    EXPECT_EQ(w(0)->state_b3, 0);
    frame(0);
  }
  while (y(0) > 224) frame(0);
  frame(0);
  EXPECT_EQ(w(0)->state_b3, 1);
  for (int f = 0; f < 100; ++f) frame(0);
  // Settled at -1 px a frame, the shift's last steps short of it.
  EXPECT_NEAR(p(0)->posLink->vy, -0x10000, 7);
}

TEST_F(Flight, TheDropInOpensBelow180AndSteersBelow30) {
  enter(0, 30, 100, 236);
  ASSERT_TRUE(childNamed("P_PARACHUTE_TASK"));
  EXPECT_EQ(w(0)->posture, kPostureSteer);
  bool opened = false;
  while (step(0) == "Player_drop_in") {
    const int16_t before = y(0);
    frame(0);
    if (!opened && w(0)->state_b3 == 1) {
      opened = true;
      EXPECT_LT(y(0), 180);
      EXPECT_GE(before, 180);
    }
  }
  EXPECT_TRUE(opened);
  EXPECT_EQ(step(0), "Player_drop_steer");
  EXPECT_LT(y(0), 30);
  // Steered right under the open parachute, down to the ground.
  const int16_t x0 = x(0);
  while (step(0) == "Player_drop_steer") frame(0, kRight);
  EXPECT_GT(x(0), x0);
  EXPECT_EQ(y(0), 8);  // landed, walking on under the held right
  EXPECT_EQ(p(0)->drawFlags & kGrounded, kGrounded);
  EXPECT_EQ(p(0)->drawPriority, static_cast<int16_t>(kDrawPriority));
  EXPECT_EQ(w(0)->state_b2, 255);
}

TEST_F(Flight, PressingAgainstTheFacingSinksAndNeverTurns) {
  fly(120);
  EXPECT_TRUE(childNamed("SKY_FIRE_TASK"));
  std::string steps;
  for (int f = 0; f < 12; ++f) {
    const int16_t x0 = x(0);
    frame(0, kLeft);
    if (steps.empty() || steps.substr(steps.rfind(' ') + 1) != step(0)) steps.append(" ").append(step(0));
    EXPECT_EQ(x(0), x0 - 5);
    EXPECT_EQ(p(0)->drawFlags & kMirrored, 0) << "facing right all along";
    EXPECT_EQ(w(0)->body_class, kClassFlyBackward);
  }
  // The sink's four frames, then low flight, which a turn request holds.
  EXPECT_EQ(steps, " Player_fly_sink Player_fly_low");
  EXPECT_EQ(y(0), 120);
  frame(0, kRight);
  EXPECT_EQ(step(0), "Player_fly_rise");
  EXPECT_EQ(w(0)->body_class, kClassFlyForward);
}

TEST_F(Flight, TheGroundBelowLiftsTheFlightIntoATouchDownThatNeverLands) {
  fly(40);
  // Diving at 4 px a frame until 16 px over the floor, where the lift of
  // 16 less the height holds the player at 12 px.
  int16_t lowest = y(0);
  for (int f = 0; f < 40; ++f) {
    frame(0, kDown);
    lowest = std::min(lowest, y(0));
  }
  EXPECT_EQ(step(0), "Player_fly_touch");
  EXPECT_EQ(lowest, 8 + 12);
  EXPECT_EQ(y(0), 8 + 12);
  EXPECT_EQ(Player_flight_aim(p(0)), kAimLevel);  // the touch-down's aim, down held or not
  // Let go: lifted to 16 px, ground more than 15 px below, low flight; then
  // up to 24 px and the rise.
  std::string steps;
  for (int f = 0; f < 12; ++f) {
    frame(0, f < 2 ? 0 : kUp);
    if (steps.empty() || steps.substr(steps.rfind(' ') + 1) != step(0)) steps.append(" ").append(step(0));
  }
  EXPECT_EQ(steps, " Player_fly_touch Player_fly_low Player_fly_rise Player_fly_level");
}

TEST_F(Flight, TheAimMovesAQuarterOfTheWayRoundedUpToItsEnds) {
  fly(120);
  struct Case {
    uint16_t input;
    uint16_t aim;
    uint8_t index;
  } cases[] = {{kUp, kAimUp, 2}, {0, kAimLevel, 1}, {kDown, kAimDown, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.aim);
    for (int f = 0; f < 20; ++f) frame(0, c.input);
    EXPECT_EQ(Player_flight_aim(p(0)), c.aim);
    EXPECT_EQ(w(0)->anim_vars[1], c.index);  // animation variable 1
  }
}

TEST_F(Flight, TheGunFlameFollowsThePadAndEndsWithFlight) {
  struct Case {
    const char* ender;
    void (*apply)(PLAYER_WORK* pw, TASK* t);
  } cases[] = {
      {"form", [](PLAYER_WORK* pw, TASK*) { pw->form = 0; }},
      {"seated", [](PLAYER_WORK* pw, TASK*) { pw->flags_a |= kSeated; }},
      {"seized", [](PLAYER_WORK* pw, TASK*) { pw->flags_a |= kSeized; }},
      {"damage", [](PLAYER_WORK*, TASK* t) { t->hitStrength = 5; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ender);
    fly(120);
    p(0)->step = player_test::stand;
    Player_flight_aim_set(p(0), kAimUp);
    Player_pad[0].held = kRight;
    runPass();
    TASK* flame = childNamed("SKY_FIRE_TASK");
    ASSERT_TRUE(flame);
    EXPECT_EQ(flame->animeLink->number, 3u);    // right held
    EXPECT_EQ(Int16of(flame->posLink->y), -1);  // aim 2, character 0
    EXPECT_EQ(flame->drawPriority, p(0)->drawPriority - 1);
    Player_pad[0].held = 0;
    runPass();
    EXPECT_EQ(flame->animeLink->number, 2u);
    c.apply(w(0), p(0));
    runPass();
    EXPECT_FALSE(childNamed("SKY_FIRE_TASK"));
    p(0)->hitStrength = 0;
  }
}

TEST_F(Flight, HitsAndHopsComeBackToFlight) {
  // A hit survived in flight: thrown back, then free flight again with a new
  // gun flame.
  fly(120);
  w(0)->invuln_timer = 0;
  frame(0);  // no longer protected
  p(0)->hitStrength = 5;
  frame(0);
  EXPECT_EQ(p(0)->step, Player_hit_survive_sky);
  EXPECT_EQ(p(0)->hitPoints, 0);
  frame(0);
  EXPECT_EQ(step(0), "Player_hit_survive_sky");
  EXPECT_EQ(p(0)->hitStrength, 0);
  frame(0);
  EXPECT_EQ(step(0), "Player_fly_level");
  // The way back after a hop: row 102's four frames, kept invulnerable.
  w(0)->invuln_timer = 0;
  Player_fly_reenter(p(0));
  std::string steps;
  for (int f = 0; f < 5; ++f) {
    EXPECT_NE(w(0)->invuln_timer, 0);
    frame(0);
    steps.append(" ").append(step(0));
  }
  EXPECT_EQ(steps, " Player_fly_reenter Player_fly_reenter Player_fly_reenter Player_fly_level Player_fly_level");
}

TEST_F(Flight, AGrenadeIsThrownAtOnceAndLocksTheButtonFor12Frames) {
  fly(120);
  w(0)->bomb_kind = 1;
  w(0)->bombs = 3;
  const std::string before = step(0);
  frame(0, kGrenade);
  EXPECT_EQ(w(0)->bombs, 2);  // thrown in the flight step itself, whatever the upper body does
  EXPECT_EQ(step(0), before);
  int frames = 0;
  while (w(0)->bombs == 2 && frames < 30) {
    frame(0, kGrenade);
    ++frames;
  }
  EXPECT_EQ(frames, 12);  // the second throw after the lock
  // With the modifier held it is the hand-over instead: no weapon in slot 0
  // to hand over, and no bomb used.
  for (int f = 0; f < 12; ++f) frame(0);
  const uint8_t left = w(0)->bombs;
  frame(0, kGrenade | kModifier);
  EXPECT_EQ(w(0)->bombs, left);
  EXPECT_EQ(w(0)->no_grenade_timer, 11);
}

TEST_F(Flight, EveryWayIntoFlightMakesOneGunFlame) {
  Scroll_state.scrollFlags = 0x40;
  for (uint16_t kind : {1, 5, 6, 32}) {
    SCOPED_TRACE(kind);
    Pad_override_clear(0);
    Task_kill_children(p(0));
    enter(0, kind, 100, 120);
    int flames = 0;
    for (TASK* t : children(0)) flames += std::string(t->name) == "SKY_FIRE_TASK";
    EXPECT_EQ(flames, 1);
    EXPECT_EQ(step(0), "Player_fly_level");
  }
}

}  // namespace
