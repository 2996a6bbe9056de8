// The small effects, each from its making to its end: the entry marker's
// height, look and end; the gun drop's table and the thrown guns' bounce; the
// garment call and its shrinking; the parachute's states; the piranha bursts
// and their splashes; the coin heap's burst; the breath and electric smoke.
#include "game/player/player_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/common/wrap.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/shared.h"
#include "game/player/player_death.h"
#include "game/player/player_start.h"
#include "game/player/player_update.h"
#include "game/player/player_weapons.h"
#include "game/world/item.h"
#include "game/world/obj_service.h"
#include "tests/game/player/fx_fixture.h"

namespace {

using namespace player;
using player_test::FxTest;
using world_test::px;

class EffectsTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    // Guns land and end; the garment's landing ends; the parachute's cut
    // and fold end; the electric smoke ends.
    for (int a : {21, 22}) scripts_[1][a] = "wait 4 end";
    scripts_[30][305] = scripts_[30][48] = "wait 2 end";
    scripts_[24][261] = "wait 6 end";
    scripts_[24][251] = scripts_[24][132] = "wait 4 end";
    install();
    std::string floor;
    for (int c = 0; c < 60; ++c) floor += "## ";
    floor_ = floor;
    world_test::setLayer(0, world_test::art({floor_.c_str()}), 0, 0);
    Stage_kind_flags = 0;
    Stage_flags = kStageTime;
    Game_Work.area = 0;
    Scroll_state.scrollFlags = 0;
    for (int n = 0; n < 2; ++n) {
      fresh(n);
      p(n)->drawFlags2 = 0;  // in play, not struck
    }
    Players_in_play_mask = 3;
  }
  void TearDown() override {
    Scroll_state.scrollFlags = 0;
    FxTest::TearDown();
  }
  static int childrenNamed(TASK* parent, const std::string& name) {
    int n = 0;
    for (TASK* t : named(name)) n += t->parent == parent;
    return n;
  }
  // Runs the task until it ends or the frames run out; the frames it lived.
  static int lifeOf(TASK* t, int most = 400) {
    int f = 0;
    while (Task_alive(t) && f < most) frame(), ++f;
    return f;
  }
  std::string floor_;
};

TEST_F(EffectsTest, TheMarkerStandsOverTheEnteringPlayerUntilHeCanBeHurt) {
  struct Case {
    int port;
    uint16_t flags;
    uint16_t area;
    int16_t height;
  };
  const Case cases[] = {
      {0, 0, 0, 56}, {1, 0x8, 0, 40}, {0, 0x40, 0, 48}, {1, 0x48, 0, 48}, {0, 0x48, 20, 24}, {1, 0, 20, 24},
  };
  for (const Case& c : cases) {
    Scroll_state.scrollFlags = c.flags;
    Game_Work.area = c.area;
    TASK* pl = p(c.port);
    Pos_init(pl->posLink, &Map_frame, 100, 8);
    w(c.port)->invuln_timer = 120;
    Player_marker_start(pl);
    frame();
    const std::vector<TASK*> m = named("P_MARKER_TASK");
    ASSERT_EQ(m.size(), 1u) << c.port << " " << c.flags;
    EXPECT_EQ(m[0]->parent, pl);
    EXPECT_EQ(Int16of(m[0]->posLink->absY), 8 + c.height) << c.flags << " " << c.area;
    EXPECT_EQ(m[0]->bankNumber, 21);
    EXPECT_EQ(m[0]->anime.number, c.port ? 22u : 21u);
    EXPECT_EQ(paletteOf(m[0]), c.port ? 674 : 675);
    frame();
    EXPECT_TRUE(Task_alive(m[0]));
    w(c.port)->invuln_timer = 0;
    frame();
    EXPECT_FALSE(Task_alive(m[0]));
  }
  // None in a stage without a time counter, nor for a player who can be hurt.
  w(0)->invuln_timer = 0;
  Player_marker_start(p(0));
  Stage_kind_flags = 1;
  w(0)->invuln_timer = 120;
  Player_marker_start(p(0));
  EXPECT_EQ(childrenNamed(p(0), "P_MARKER_TASK"), 0);
  // Made while the stage time stands still, it lasts 128 frames at most.
  Stage_kind_flags = 0;
  Stage_flags = 0;
  Player_marker_start(p(0));
  frame();
  ASSERT_EQ(named("P_MARKER_TASK").size(), 1u);
  EXPECT_EQ(1 + lifeOf(named("P_MARKER_TASK")[0]), 128);
  // The spine's entries mark the player as they become ready.
  Stage_flags = kStageTime;
  w(1)->invuln_timer = 120;
  Player_entry_ready(p(1));
  EXPECT_EQ(childrenNamed(p(1), "P_MARKER_TASK"), 1);
}

TEST_F(EffectsTest, TheGunDropTableThrowsTheOldGunAway) {
  // Next condition by old: which guns are thrown (the rest throw nothing).
  std::set<std::pair<int, int>> one, two;
  for (int next : {0, 3})
    for (int old : {1, 6, 8}) one.insert({next, old});
  for (int next : {0, 1, 3})
    for (int old : {2, 4}) two.insert({next, old});
  for (int next : {4, 5, 7})
    for (int old : {1, 6, 8}) one.insert({next, old});
  for (int next = 0; next < 9; ++next)
    for (int old = 0; old < 9; ++old)
      EXPECT_EQ(Gun_drop_entry(static_cast<uint8_t>(next), static_cast<uint8_t>(old)), one.count({next, old})   ? 1
                                                                                       : two.count({next, old}) ? 2
                                                                                                                : 0)
          << next << " " << old;
  EXPECT_EQ(Gun_drop_entry(9, 1), 0);
  // The drop: the character, the facing and 16 px above the player.
  TASK* pl = p(0);
  w(0)->character = 2;
  pl->drawFlags |= 1;
  Pos_init(pl->posLink, &Map_frame, 100, 8);
  w(0)->condition = 1;
  w(0)->next_condition = 0;
  Player_gun_drop(pl);
  const std::vector<TASK*> g = named("throw_powgun_task_tbl[ 1 ]");
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(Task_work<GUN_WORK>(g[0])->character, 2);
  EXPECT_TRUE(g[0]->drawFlags & 1);
  EXPECT_EQ(Int16of(g[0]->posLink->absY), 24);
  EXPECT_EQ(g[0]->parent, &Object_Parent);
  frame();
  EXPECT_EQ(g[0]->bankNumber, 1);
  EXPECT_EQ(g[0]->anime.number, 7u);
  EXPECT_EQ(paletteOf(g[0]), 4);
  EXPECT_LT(g[0]->posLink->vx, 0) << "thrown the way the player faces";
  w(0)->next_condition = 2;
  Player_gun_drop(pl);
  EXPECT_EQ(named("throw_powgun_task_tbl[ 2 ]").size(), 0u);
}

TEST_F(EffectsTest, TheConditionChangeAndTheWeaponResetThrowTheOldGun) {
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 8);
  // A change from the heavy-gun look back to the plain one, slot 1 empty.
  w(0)->condition = 1;
  w(0)->next_condition = 0;
  Player_condition_step(pl);
  EXPECT_EQ(named("throw_powgun_task_tbl[ 1 ]").size(), 1u);
  // With a weapon in slot 1 the gun stays.
  w(0)->condition = 1;
  w(0)->next_condition = 0;
  w(0)->slot_weapon[1] = 3;
  Player_condition_step(pl);
  EXPECT_EQ(named("throw_powgun_task_tbl[ 1 ]").size(), 1u);
  // The weapon reset throws the gun in the easier play mode only.
  static uint32_t mode = 2;
  gCoreHooks.Play_mode = [] { return mode; };
  w(0)->slot = 0;
  EXPECT_EQ(Player_weapon_reset(0), 255);
  EXPECT_EQ(named("throw_powgun_task_tbl[ 1 ]").size(), 1u);
  mode = 1;
  pl->step = player_test::stand;
  EXPECT_EQ(Player_weapon_reset(0), 255);
  EXPECT_EQ(named("throw_powgun_task_tbl[ 1 ]").size(), 2u);
}

TEST_F(EffectsTest, AThrownGunBouncesOnceAtFullSpeedAndEndsOnItsSecondLanding) {
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 8);
  Player_gun_throw(pl, 1);
  TASK* g = named("throw_powgun_task_tbl[ 1 ]")[0];
  int landings = 0, frames = 0;
  while (Task_alive(g) && frames < 200) {
    // The speed of this frame's move: eased 1/16 towards 16 px a frame down.
    const int32_t vy = g->posLink->vy + ((px(-16) - g->posLink->vy) >> 4);
    frame();
    ++frames;
    if (Task_alive(g) && (g->drawFlags2 & 8) && landings == 0) {
      landings = 1;
      EXPECT_LT(vy, 0);
      EXPECT_EQ(g->posLink->vy, -vy) << "the bounce keeps the whole speed";
    }
  }
  EXPECT_EQ(landings, 1);
  EXPECT_FALSE(Task_alive(g));
  EXPECT_LT(frames, 200);
}

TEST_F(EffectsTest, AMachineGunDropThrowsTwoPiecesSixFramesApart) {
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 30);
  Player_gun_throw(pl, 2);
  TASK* g = named("throw_powgun_task_tbl[ 2 ]")[0];
  frame();
  EXPECT_EQ(g->bankNumber, 16);
  std::vector<TASK*> pieces = named("P_THROW_MCNGUN_TASK");
  ASSERT_EQ(pieces.size(), 1u);
  const TASK_POS& first = *pieces[0]->posLink;
  EXPECT_EQ(Int16of(first.absX - first.vx), 112) << "12 px to the right before its first move";
  int frames = 1;
  while (g->step != P_THROW_MCNGUN_TASK && frames < 20) frame(), ++frames;
  EXPECT_EQ(frames, 7);
  frame();
  EXPECT_EQ(g->bankNumber, 1);
  EXPECT_EQ(g->anime.number, 10u);
  EXPECT_EQ(paletteOf(g), 4138);
  EXPECT_EQ(Int16of(g->posLink->prevX), 100) << "from the thrower's spot";
}

TEST_F(EffectsTest, TheGarmentCallSkipsItsOperandsAndFliesOffOnlyCharacterThree) {
  const uint8_t operands[2] = {static_cast<uint8_t>(-10), 20};
  struct Case {
    uint8_t character;
    bool mirrored;
    int made;
    int16_t x;
  };
  const Case cases[] = {{2, false, 0, 0}, {3, false, 1, 90}, {3, true, 1, 110}};
  for (const Case& c : cases) {
    TASK* pl = p(0);
    w(0)->character = c.character;
    pl->drawFlags = c.mirrored ? 1 : 0;
    Pos_init(pl->posLink, &Map_frame, 100, 40);
    EXPECT_EQ(Anim_call(pl, 11, operands, 2, 100), 2u);
    EXPECT_EQ(childrenNamed(pl, "PLAYER_WEAR_TASK"), c.made);
    if (!c.made) continue;
    TASK* g = named("PLAYER_WEAR_TASK")[0];
    EXPECT_EQ(Int16of(g->posLink->absX), c.x);
    EXPECT_EQ(Int16of(g->posLink->absY), 60);
    frame();
    EXPECT_EQ(g->bankNumber, 30);
    EXPECT_EQ(g->anime.number, 303u);
    EXPECT_EQ(paletteOf(g), 2138);
    EXPECT_EQ(g->posLink->vx < 0, !c.mirrored);
    // It lands, then shrinks by 48 on every frame its landing has ended.
    int frames = 0;
    while (!(g->drawFlags & 0x80) && frames < 200) frame(), ++frames;
    ASSERT_LT(frames, 200);
    EXPECT_EQ(g->anime.number, 305u);
    std::vector<int16_t> zooms;
    while (Task_alive(g) && zooms.size() < 20) {
      frame();
      if (Task_alive(g)) zooms.push_back(g->zoomY);
    }
    EXPECT_FALSE(Task_alive(g));
    ASSERT_FALSE(zooms.empty());
    EXPECT_EQ(zooms.back(), 16);
  }
}

TEST_F(EffectsTest, TheParachuteFollowsThePlayersDescentState) {
  struct Case {
    uint8_t first;  // state_b3 at the making
    uint8_t then;   // ... one frame later (255: the player is killed)
    uint32_t anim;  // after that frame
    bool drifting;  // cut loose into the map frame
  };
  const Case cases[] = {
      {1, 3, 21, true},
      {1, 255, 21, true},
      {1, 2, 22, false},
      {0, 1, 19, false},
  };
  for (const Case& c : cases) {
    TASK* pl = p(0);
    pl->drawFlags = 0;
    pl->drawFlags2 = 0;
    Pos_init(pl->posLink, &Map_frame, 100, 150);
    w(0)->state_b3 = c.first;
    TASK* chute = Task_make(pl, P_PARACHUTE_TASK, 0, "P_PARACHUTE_TASK");
    frame();
    ASSERT_TRUE(Task_alive(chute));
    EXPECT_EQ(chute->bankNumber, 1);
    EXPECT_EQ(paletteOf(chute), 909);
    if (c.first == 1) {
      EXPECT_EQ(chute->anime.number, 19u);
      EXPECT_EQ(chute->posLink->x, px(-4));
    }
    if (c.then == 255)
      pl->drawFlags2 |= 0x80;
    else
      w(0)->state_b3 = c.then;
    frame();
    EXPECT_EQ(chute->anime.number, c.anim);
    EXPECT_EQ(chute->posLink->parent == Pos_ref(&Map_frame), c.drifting);
    EXPECT_EQ((chute->drawFlags2 & 8) != 0, c.drifting);
    if (c.then == 1) {
      w(0)->state_b3 = 2;
      frame();
    }
    EXPECT_LT(lifeOf(chute), 5) << "ends with its animation";
  }
  // It waits unseen at 0, and ends at once on the ground or past state 3.
  w(0)->state_b3 = 4;
  TASK* chute = Task_make(p(0), P_PARACHUTE_TASK, 0, "P_PARACHUTE_TASK");
  frame();
  EXPECT_FALSE(Task_alive(chute));
}

TEST_F(EffectsTest, PiranhasJumpInHalvingBurstsUntilTheGeneratorsTimeIsUp) {
  pour();
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 8);
  TASK* gen = Task_make(pl, P_PIRANHA_GEN_TASK, 0, "P_PIRANHA_GEN_TASK");
  std::vector<std::pair<int, int>> bursts;  // frame, fish
  std::set<TaskRef> seen;
  int frame_ = 0;
  while (Task_alive(gen) && frame_ < 100) {
    frame();
    ++frame_;
    int fresh = 0;
    for (TASK* f : named("PIRA_JUMP_TASK"))
      if (seen.insert(Task_ref(f)).second) ++fresh;
    if (fresh) bursts.emplace_back(frame_, fresh);
  }
  EXPECT_EQ(frame_, 50) << "48 frames of life after its first";
  ASSERT_GE(bursts.size(), 4u);
  const int sizes[] = {4, 2, 1, 1};
  for (size_t i = 0; i < bursts.size(); ++i) {
    EXPECT_EQ(bursts[i].second, i < 4 ? sizes[i] : 1) << i;
    if (i) {
      EXPECT_GE(bursts[i].first - bursts[i - 1].first, 9) << i;  // 8-11 frames after the delay ran out
      EXPECT_LE(bursts[i].first - bursts[i - 1].first, 12) << i;
    }
  }
  EXPECT_EQ(bursts[0].first, 12);
  // Each fish marks its jump with a rising splash and ends as a surface one.
  EXPECT_GE(named("OUT_WATER_TASK").size() + seen.size(), 4u);
  for (int f = 0; f < 120; ++f) frame();
  for (TaskRef r : seen) EXPECT_FALSE(Task_from(r));
}

TEST_F(EffectsTest, DeathsBringThePiranhasTheCoinsAndTheDroppedGun) {
  // Water over the ground from column 5 to 20, its surface at 40.
  world_test::setLayerCells(0, 0, 0, 60, 8, [](int c, int r) -> uint16_t {
    if (r == 0) return 93 - 88;
    return c >= 5 && c <= 20 && r <= 4 ? 0x400 : 0;
  });
  pour();
  Scroll_state.scrollFlags = 0x10;  // piranha water
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 20);
  pl->hitStrength = kPitFallDamage;
  Player_death(pl);
  std::vector<TASK*> gen = named("P_PIRANHA_GEN_TASK");
  ASSERT_EQ(gen.size(), 1u);
  EXPECT_EQ(gen[0]->parent, pl);
  frame();
  EXPECT_EQ(gen[0]->posLink->absY, px(40)) << "at the surface above the player";
  for (int f = 0; f < 12; ++f) frame();
  EXPECT_FALSE(named("PIRA_JUMP_TASK").empty());
  // A gold death leaves the coin heap; a death in another form throws the gun.
  Scroll_state.scrollFlags = 0;
  fresh(1);
  p(1)->drawFlags2 = 0;
  Pos_init(p(1)->posLink, &Map_frame, 300, 8);
  w(1)->condition = 1;  // the heavy-gun look
  w(1)->form = 1;
  p(1)->hitStrength = 23;
  Player_death(p(1));
  EXPECT_EQ(childrenNamed(&Object_Parent, "throw_powgun_task_tbl[ 1 ]"), 1);
  int frames = 0;
  while (named("P_GOLD_DEATH_COIN_TASK").empty() && frames < 20) frame(), ++frames;
  ASSERT_EQ(named("P_GOLD_DEATH_COIN_TASK").size(), 1u);
  EXPECT_EQ(named("P_GOLD_DEATH_COIN_TASK")[0]->parent, p(1));
}

TEST_F(EffectsTest, ACoinHeapShowsForFiveFramesThenBurstsIntoTwentyFiveCoins) {
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 8);
  TASK* heap = Task_make(pl, P_GOLD_DEATH_COIN_TASK, 0, "P_GOLD_DEATH_COIN_TASK");
  EXPECT_EQ(lifeOf(heap), 5);
  const std::vector<TASK*> coins = named("Item_Task");
  ASSERT_EQ(coins.size(), 25u);
  int32_t fastest = 0;
  for (TASK* c : coins) {
    EXPECT_EQ(Task_work<ITEM_CREATE>(c)->kind, 27);
    EXPECT_EQ(c->zoomByteX, 192);
    fastest = std::max(fastest, c->posLink->vy);
  }
  EXPECT_EQ(fastest, px(32 + 16) / 4) << "the highest cells fly fastest upwards";
}

TEST_F(EffectsTest, TheBreathNeedsTheColdStretchAndTheSmokePlaysOnce) {
  const uint8_t ops[3] = {5, 7, 1};
  TASK* pl = p(0);
  Pos_init(pl->posLink, &Map_frame, 100, 8);
  EXPECT_EQ(Anim_call(pl, 9, ops, 3, 100), 3u);
  EXPECT_EQ(childrenNamed(pl, "WHITE_BREATH_TASK"), 0);
  Scroll_state.scrollFlags = 0x2;
  EXPECT_EQ(Anim_call(pl, 9, ops, 3, 100), 3u);
  ASSERT_EQ(childrenNamed(pl, "WHITE_BREATH_TASK"), 1);
  TASK* b = named("WHITE_BREATH_TASK")[0];
  EXPECT_EQ(Int16of(b->posLink->absX), 105);
  EXPECT_EQ(lifeOf(b), 1) << "no animation of its own: it ends on its first frame";
  EXPECT_EQ(paletteOf(b), 957);
  EXPECT_EQ(b->basePriority, 0xFFF1);
  // The smoke: bank 24's animation 261 at the player, to its end.
  pl->drawFlags |= 1;
  EXPECT_EQ(Anim_call(pl, 10, ops, 3, 100), 0u);
  TASK* s = named("ELEC_SMOKE_TASK")[0];
  EXPECT_TRUE(s->drawFlags & 1);
  frame();
  EXPECT_EQ(s->bankNumber, 24);
  EXPECT_EQ(s->anime.number, 261u);
  EXPECT_EQ(paletteOf(s), 516);
  EXPECT_EQ(Int16of(s->posLink->absX), 100);
  EXPECT_EQ(lifeOf(s), 2);
  EXPECT_STREQ(Anim_call_name(9), "Anim_white_breath");
  EXPECT_STREQ(Anim_call_name(10), "Anim_elec_smoke");
  EXPECT_STREQ(Anim_call_name(11), "Anim_player_wear");
}

}  // namespace
