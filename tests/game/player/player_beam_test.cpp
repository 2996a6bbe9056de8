// The beam: lit on the renewal's frame and 3 after, then 12 fade frames (4 in
// form 1) before its task ends; a muzzle inside a wall does only the muzzle's
// attack; the first body in the way stops it, with the end piece and a spark
// every fourth frame; the screen edge leaves neither; turning round ends a
// level fade at once but not a sloped one; sound 106 is held while a beam
// runs; the scripts' renewal costs a unit every second call; the stage loop
// and a restart reach the records through their slots.
#include "game/player/player_beam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/anim_call.h"
#include "game/player/player_entry.h"
#include "game/player/player_grab.h"
#include "game/player/player_seat.h"
#include "tests/game/player/shot_fixture.h"

namespace {

using namespace player;
using shot_test::px;
using shot_test::ShotTest;
using world_test::art;
using world_test::setLayer;

constexpr uint32_t kLitBody = 9, kFadeBody = 30, kLitEnd = 16, kMuzzle = 2, kFadeMuzzle = 23;

class Beam : public ShotTest {
 protected:
  void SetUp() override {
    banks_.push_back(10);
    banks_.push_back(21);                                           // the entry controllers
    for (int bank = 27; bank < 33; ++bank) banks_.push_back(bank);  // the characters, for a restart
    scripts_[10][77] = "wait 100 end";                              // sparks outlive the tests' frames
    ShotTest::SetUp();
    beamWorld();
  }
  // Player 1 at (100, 50) facing right with weapon 6, no beam running.
  static void beamWorld() {
    fresh(0);
    w(0)->weapon = 6;
    w(0)->ammo = 100;
    Laser_reset();
    Obj_set_pos(p(0), 100, 50);
  }
  // The scripts' renewal: a level beam 16 px ahead and 20 px up.
  static void renew(int8_t code = 0) { Player_laser_beam(p(0), 16, 20, code); }
  static TASK* beam() {
    const std::vector<TASK*> v = named("LASER_TASK");
    return v.empty() ? nullptr : v.front();
  }
  // The last piece each frame drew until the beam is gone (at most n frames).
  static std::vector<uint32_t> pieces(int n) {
    std::vector<uint32_t> v;
    for (int i = 0; i < n && beam(); ++i) {
      frame();
      Laser_sound_step();
      if (TASK* b = beam()) v.push_back(b->anime.number);
    }
    return v;
  }
  static int countOf(const std::vector<uint32_t>& v, uint32_t piece) {
    int n = 0;
    for (uint32_t x : v) n += x == piece;
    return n;
  }
};

TEST_F(Beam, LitForFourFramesThenFades) {
  struct Case {
    const char* what;
    uint8_t weapon, form;
    int fade;
  } cases[] = {{"weapon 6", 6, 0, 12}, {"weapon 11", 11, 0, 12}, {"form 1", 6, 1, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w(0)->weapon = c.weapon;
    w(0)->form = c.form;
    renew();
    frame();
    ASSERT_NE(beam(), nullptr);
    EXPECT_EQ(Laser_live_count(), 1);
    EXPECT_EQ(beam()->anime.number, kLitBody);
    // The renewal's frame was the first lit one; the last fade frame ends it.
    const std::vector<uint32_t> v = pieces(40);
    EXPECT_EQ(countOf(v, kLitBody), 3);
    EXPECT_EQ(countOf(v, kFadeBody), c.fade - 1);
    EXPECT_EQ(v.size(), static_cast<size_t>(3 + c.fade - 1));
    EXPECT_EQ(beam(), nullptr);
    EXPECT_EQ(Laser_live_count(), 0);
    EXPECT_EQ(Laser_alive(0), 0);
  }
  // Renewed every frame it stays lit.
  w(0)->form = 0;
  for (int i = 0; i < 10; ++i) {
    renew();
    frame();
    EXPECT_EQ(beam()->anime.number, kLitBody) << i;
  }
  EXPECT_EQ(named("LASER_TASK").size(), 1u);
}

TEST_F(Beam, AMuzzleInsideAWallDoesOnlyItsOwnAttack) {
  setLayer(0, art({"##", "##"}), 14, 8);  // x 112-127, y 64-79: the muzzle at 116, 70
  TASK* near = target(3, 116, 62, 1000);
  TASK* far = target(3, 200, 62, 1000);
  frame();
  renew();
  frame();
  EXPECT_EQ(beam()->anime.number, kMuzzle);
  const std::vector<uint32_t> v = pieces(40);
  EXPECT_EQ(countOf(v, kLitBody) + countOf(v, kFadeBody), 0);
  EXPECT_EQ(countOf(v, kFadeMuzzle), 11);
  EXPECT_EQ((1000 - near->hitPoints) % 8, 0);
  EXPECT_GE(1000 - near->hitPoints, 8 * 15);  // the 1 x 1 attack whether lit or fading
  EXPECT_EQ(far->hitPoints, 1000);
}

TEST_F(Beam, TheFirstBodyStopsIt) {
  struct Case {
    const char* what;
    int8_t code;
    int16_t nearX, nearY, farX, farY;
    uint32_t end;
    const char* spark;
  } cases[] = {
      {"level", 0, 164, 62, 212, 62, 16, "SPARK_TASK"},
      {"up", 1, 110, 102, 110, 150, 54, "SPARKu_TASK"},
      {"down", -1, 110, 30, 110, 2, 54, "SPARKd_TASK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TASK* near = target(3, c.nearX, c.nearY, 1000);
    TASK* far = target(3, c.farX, c.farY, 1000);
    frame();
    int ends = 0;
    for (int i = 0; i < 8; ++i) {
      renew(c.code);
      frame();
      ends += beam()->anime.number == c.end;
    }
    EXPECT_EQ(ends, 8);
    EXPECT_EQ(1000 - near->hitPoints, 8 * 8);
    EXPECT_EQ(far->hitPoints, 1000);
    // One spark on each frame whose counter is a multiple of 4.
    EXPECT_EQ(countNamed(c.spark), 2);
    restartWorld();
    beamWorld();
  }
}

TEST_F(Beam, AtTheScreenEdgeItLeavesNoEndNorSparks) {
  for (int i = 0; i < 8; ++i) {
    renew();
    frame();
    EXPECT_EQ(beam()->anime.number, kLitBody);
  }
  EXPECT_EQ(countNamed("SPARK_TASK"), 0);
}

TEST_F(Beam, TurningRoundEndsALevelFadeButNotASlopedOne) {
  struct Case {
    int8_t code;
    bool ends;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.code});
    p(0)->drawFlags &= static_cast<uint8_t>(~kMirrored);
    renew(c.code);
    frames(5);  // 4 lit, 1 fading
    ASSERT_NE(beam(), nullptr);
    p(0)->drawFlags |= kMirrored;
    frame();
    EXPECT_EQ(beam() == nullptr, c.ends);
    frames(20);
    ASSERT_EQ(beam(), nullptr);
  }
}

TEST_F(Beam, Sound106IsHeldWhileABeamRuns) {
  renew();
  frame();
  Player_sounds_heard().clear();
  Laser_sound_step();
  EXPECT_EQ(Laser_sound_flag, 1);
  // The players' trace hears it.
  EXPECT_EQ(Player_sounds_heard(), std::vector<int16_t>{106});
  const std::vector<uint32_t> v = pieces(40);
  ASSERT_FALSE(v.empty());
  // pieces() stepped the sound once the beam had gone: the flag is down.
  EXPECT_EQ(Laser_live_count(), 0);
  EXPECT_EQ(Laser_sound_flag, 0);
  Laser_sound_step();
  EXPECT_EQ(Laser_sound_flag, 0);
}

TEST_F(Beam, TheScriptsRenewalCostsAUnitEverySecondCall) {
  for (int i = 0; i < 4; ++i) renew();
  EXPECT_EQ(w(0)->ammo, 98);
  // Through the call row: x 16, y 01 with its last byte the code (1: up),
  // the upper body's offset added while the lower body has a class.
  w(0)->body_class = 1;
  w(0)->upper_dx = 3;
  w(0)->upper_dy = 10;
  const uint8_t ops[6] = {0, 0, 0, 16, 0, 1};
  Anim_call(p(0), 4, ops, sizeof ops, DataOffset{0});
  EXPECT_EQ(Laser_aims[0].x, 19);
  EXPECT_EQ(Laser_aims[0].y, 11);
  EXPECT_EQ(Laser_aims[0].code, 1);
  EXPECT_EQ(Laser_aims[0].keep, 4);
  // Another weapon: nothing renewed, nothing spent.
  w(0)->weapon = 0;
  Laser_aims[0].keep = 0;
  renew();
  EXPECT_EQ(Laser_aims[0].keep, 0);
  EXPECT_EQ(w(0)->ammo, 97);
}

}  // namespace

namespace {

TEST_F(Beam, ABeamKilledWithItsPlayersChildrenFallsSilentAndTheNextRenewalLightsOne) {
  struct Case {
    const char* road;
    void (*kill)();
  } cases[] = {
      {"a rejoin",
       [] {
         Player_entry_start();
         Entry_ctrl(0)->lives = 3;
         Player_ctrl_join(&Entry_Tasks[0]);
       }},
      {"a kind-5 release",
       [] {
         Player_grab_record(0)->holdKind = 5;
         Player_hold_release(p(0));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    beamWorld();
    renew();
    frame();
    ASSERT_NE(beam(), nullptr);
    c.kill();
    frame();  // a rejoin's control step kills the children
    EXPECT_EQ(beam(), nullptr);
    Player_sounds_heard().clear();
    Laser_sound_step();
    EXPECT_TRUE(Player_sounds_heard().empty());
    EXPECT_EQ(Laser_sound_flag, 0);
    // The beam weapon taken again: its renewals light a beam.
    w(0)->weapon = 6;
    w(0)->ammo = 100;
    renew();
    frame();
    EXPECT_NE(beam(), nullptr);
    EXPECT_EQ(w(0)->ammo, 99);
    Laser_sound_step();
    EXPECT_EQ(Laser_sound_flag, 1);
  }
}

TEST_F(Beam, TheStageLoopAndTheRestartReachTheBeamRecords) {
  fresh(1);
  w(1)->weapon = 6;
  w(1)->ammo = 100;
  renew();
  Player_laser_beam(p(1), 16, 20, 0);
  frame();
  EXPECT_EQ(Laser_live_count(), 2);
  hook::Laser_sound_step();
  EXPECT_EQ(Laser_sound_flag, 1);
  // A restart lets the player's next renewal make a new beam.
  Player_restart(p(1));
  EXPECT_EQ(Laser_alive(1), 0);
  EXPECT_EQ(Laser_alive(0), 255);
  hook::Laser_reset();
  EXPECT_EQ(Laser_alive(0), 0);
  EXPECT_EQ(Laser_sound_flag, 0);
  EXPECT_FALSE(kz6test::logged("Laser_reset not built"));
  EXPECT_FALSE(kz6test::logged("Laser_sound_step not built"));
}

}  // namespace
