// Object movement: options per kind of mover, the move routines and their
// write-back, dropping, the screen-edge placement and the probes.
#include "game/world/obj_move.h"

#include <gtest/gtest.h>

#include "game/core/route_point.h"
#include "game/world/geo_shapes.h"
#include "game/world/map_move.h"
#include "tests/game/world/world_fixture.h"

namespace {

using world_test::art;
using world_test::makeSolid;
using world_test::px;
using world_test::setLayer;
using world_test::Solid;
using world_test::WorldTest;

// Level blocks along row 0 (their tops at y 8), 40 cells wide.
const char* const kLevel =
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## "
    "## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ## ##";

using ObjMoveTest = WorldTest;

TEST_F(ObjMoveTest, AFallLandsInTheFramePastTheGroundAndThenRests) {
  setLayer(0, art({kLevel}), 0, 0);
  TASK* t = mover(px(20), px(18));
  int landed = -1;
  for (int frame = 1; frame <= 10; ++frame) {
    frameStart();
    Obj_move_gravity(t);
    if (landed < 0 && (t->drawFlags & 0x80)) {
      landed = frame;
      // 7 frames fell 28 × 0x5000; the last 1.25 pixels are this frame's fall.
      EXPECT_EQ(t->pos.vy, -(px(10) - 28 * 0x5000));
      EXPECT_EQ(t->pos.absY, px(8));
      EXPECT_EQ(t->pos.parent, Pos_ref(Collision_layer_pos(0)));
      EXPECT_EQ(t->groundAngle, 64);
      EXPECT_EQ(t->drawFlags & 0x20, 0x20);  // it touched the floor
    } else if (landed > 0) {
      EXPECT_EQ(t->pos.vy, 0) << frame;
      EXPECT_EQ(t->pos.absY, px(8)) << frame;
      EXPECT_EQ(t->drawFlags & 0x80, 0x80) << frame;
    }
  }
  EXPECT_EQ(landed, 8);
}

TEST_F(ObjMoveTest, AnObjectOnAMovingSolidRidesIt) {
  Solid s;
  makeSolid(s, art({"## ## ##"}), 0, -1);
  TASK* owner = mover(px(100), px(40), "lift");
  GeoObj_set(owner, &s.map);
  TASK* t = mover(px(108), px(40));
  for (int frame = 0; frame < 6; ++frame) {
    frameStart();
    Pos_init(owner->posLink, &Map_frame, static_cast<int16_t>(100 + frame), static_cast<int16_t>(40 + 2 * frame));
    GeoObj_set(owner, &s.map);
    Obj_move(t);
    ASSERT_EQ(t->pos.parent, Pos_ref(&Geo_Obj_Table[31].pos)) << frame;
    EXPECT_EQ(t->pos.x, px(8)) << frame;
    EXPECT_EQ(t->pos.y, 0) << frame;
    EXPECT_EQ(t->pos.absX, px(108 + frame)) << frame;
    EXPECT_EQ(t->pos.absY, px(40 + 2 * frame)) << frame;
    EXPECT_EQ(t->drawFlags & 0x80, 0x80) << frame;
  }
  // The owner goes: from the next frame its solid stops nothing.
  Task_kill(owner);
  frameStart();
  Obj_move_gravity(t);
  frameStart();
  Obj_move_gravity(t);
  EXPECT_EQ(t->drawFlags & 0x80, 0);
  EXPECT_LT(t->pos.absY, px(50));
}

TEST_F(ObjMoveTest, MoveResultsBecomeFlagsGroundAndPriority) {
  setLayer(0, art({".. .. .. 32 .. ..", ".. .. .. .. .. ..", "## ## ## ## 00 ##"}), 0, 0);
  Camera_y = px(2);
  TASK* t = mover(px(12), px(8));
  t->basePriority = 0x8100;
  t->drawFlags = 0xA0;  // old bits 5 and 7 are rewritten
  t->drawFlags2 = 0x03;
  t->pos.vx = px(20);
  t->pos.vy = px(8);
  Obj_move(t);  // up and right into the thin wall at x 24
  EXPECT_EQ(t->drawFlags, 0x20);
  EXPECT_EQ(t->drawFlags2, 0x01);
  EXPECT_EQ(t->pos.absX, px(24) - 1);
  // On the 1:8 slope: its angle and class, and the priority by height.
  TASK* u = mover(px(36), px(20));
  u->basePriority = 0x8100;
  u->pos.vy = px(-24);
  Obj_move(u);
  // On the slope's line, after a slide down along it.
  EXPECT_LT(u->pos.absX, px(36));
  EXPECT_EQ(Shape_ydist(0, u->pos.absX & 0x7FFFF, u->pos.absY & 0x7FFFF, -1, false), 0);
  EXPECT_EQ(u->drawFlags & 0x80, 0x80);
  EXPECT_EQ(u->groundAngle, 69);
  EXPECT_EQ(u->groundAttr, 0);
  EXPECT_EQ(uint16_t(u->drawPriority), 0x8100 - 2);
}

TEST_F(ObjMoveTest, AMoveGivenUpCrushesTheObject) {
  setLayer(0, art({"## ## ## ##", ".. .. .. ..", ".. .. .. ..", ".. .. .. .."}), 0, 0);
  Solid s;
  makeSolid(s, art({"## ##"}), 0, -1);
  TASK* lift = mover(px(16), px(20), "lift");
  GeoObj_set(lift, &s.map);
  TASK* t = mover(px(20), px(20));
  frameStart();
  Pos_init(lift->posLink, &Map_frame, 16, 24);
  GeoObj_set(lift, &s.map);
  Obj_move(t);
  EXPECT_EQ(t->hitStrength, 24);
  EXPECT_EQ(t->drawFlags2 & 0x80, 0x80);
  EXPECT_EQ(t->pos.absY, px(20));
  EXPECT_EQ(t->pos.vy, 0);
  EXPECT_EQ(t->pos.parent, Pos_ref(&Map_frame));
}

TEST_F(ObjMoveTest, WalkingFollowsTheGroundAngle) {
  setLayer(0, art({".. .. .. .. 60 ##", "## ## ## ## ## ##"}), 0, 0);
  TASK* t = mover(px(12), px(8));
  t->groundSpeed = px(2);
  t->groundAngle = 64;
  Obj_move_ground(t);
  EXPECT_EQ(t->pos.absX, px(14));
  EXPECT_EQ(t->pos.absY, px(8));
  EXPECT_EQ(t->drawFlags & 0x80, 0x80);
  // Up the 45-degree slope: the angle 96 walks at 32, up and right.
  TASK* u = mover(px(34), px(10) + 1);
  u->groundSpeed = px(2);
  u->groundAngle = 96;
  Obj_move_ground(u);
  EXPECT_EQ(u->groundAngle, 96);
  EXPECT_GT(u->pos.absX, px(35));
  EXPECT_GT(u->pos.absY, px(11));
  // Slippery ground only drifts toward the ground's direction.
  TASK* v = mover(px(12), px(8));
  v->groundSpeed = px(2);
  v->groundAngle = 64;
  v->groundAttr = 8;
  v->pos.vx = 0;
  Obj_move_ground(v);
  EXPECT_EQ(v->pos.absX, px(12) + px(2) / 32);
}

TEST_F(ObjMoveTest, FlatMovesRefuseSlopes) {
  setLayer(0, art({"## ## 00 00 ##"}), 0, 0);
  TASK* t = mover(px(12), px(8));
  t->groundSpeed = px(2);
  t->groundAngle = 64;
  Obj_move_flat(t);  // level: as Obj_move_ground
  EXPECT_EQ(t->pos.absX, px(14));
  EXPECT_EQ(t->drawFlags2 & 0x01, 0);
  t->groundSpeed = px(8);
  Obj_move_flat(t);  // onto the 1:8 slope: back where it was
  EXPECT_EQ(t->pos.absX, px(14));
  EXPECT_EQ(t->pos.absY, px(8));
  EXPECT_EQ(t->drawFlags2 & 0x01, 0x01);
}

TEST_F(ObjMoveTest, ThruMovesPassBlocksButNotSlopes) {
  setLayer(0, art({".. ## .. .. ..", "## ## ## 60 .."}), 0, 0);
  TASK* t = mover(px(4), px(12));
  t->pos.vx = px(12);
  Obj_move_thru(t);
  EXPECT_EQ(t->pos.absX, px(16));
  TASK* u = mover(px(28), px(20));
  u->pos.vy = px(-16);
  Obj_move_thru(u);  // the slope stops it where the block would not
  EXPECT_EQ(u->drawFlags & 0x80, 0x80);
  EXPECT_EQ(u->pos.absY, px(4) + 1);
}

TEST_F(ObjMoveTest, DroppingPutsAnObjectOnTheGroundBelow) {
  setLayer(0, art({".. .. ..", "## ## .."}), 0, 0);
  TASK* t = mover(px(4), px(100));
  t->pos.vx = px(3);
  t->pos.vy = px(-1);
  Obj_drop_ground(t);
  EXPECT_EQ(t->pos.absY, px(8));
  EXPECT_EQ(t->pos.vx, 0);
  EXPECT_EQ(t->pos.vy, 0);
  EXPECT_EQ(t->drawFlags & 0x80, 0x80);
  EXPECT_EQ(t->pos.parent, Pos_ref(Collision_layer_pos(0)));
  // Nothing within 256 pixels: it stays, stopped.
  TASK* u = mover(px(4), px(300));
  u->pos.vx = px(3);
  Obj_drop_ground(u);
  EXPECT_EQ(u->pos.absY, px(300));
  EXPECT_EQ(u->pos.vx, 0);
  EXPECT_EQ(u->drawFlags & 0x80, 0);
  TASK* w = mover(px(20), px(50));
  Obj_drop_ground_pl(w);
  EXPECT_EQ(w->drawFlags & 0x80, 0);
  EXPECT_EQ(w->pos.absY, px(50));
}

TEST_F(ObjMoveTest, EdgePlacementLooksLeftThenRight) {
  struct Case {
    const char* name;
    int from, to;  // columns of ground on row 0
    int16_t result;
    int32_t x;
  } cases[] = {
      {"ground near the left edge", 5, 9, 255, 71},
      {"only near the right edge", 31, 36, 255, 254},
      {"no stretch of five probes", 12, 12, 0, 150},
  };
  for (const Case& c : cases) {
    std::string row;
    for (int col = 0; col < 40; ++col) row += (col >= c.from && col <= c.to) ? "## " : ".. ";
    World_links_reset();
    setLayer(0, art({row.c_str()}), 0, 0);
    Camera_x = px(0);
    TASK* t = mover(px(150), px(60));
    EXPECT_EQ(Obj_ground_at_edge(t, 100), c.result) << c.name;
    EXPECT_EQ(t->pos.absX, px(c.x)) << c.name;
    EXPECT_EQ(t->pos.absY, c.result ? px(8) : px(60)) << c.name;
  }
  // The scan runs over the screen: with the camera far along, the same.
  World_links_reset();
  std::string row;
  for (int col = 0; col < 200; ++col) row += (col >= 125 && col <= 129) ? "## " : ".. ";
  setLayer(0, art({row.c_str()}), 0, 0);
  Camera_x = px(960);
  TASK* t = mover(px(1110), px(60));
  EXPECT_EQ(Obj_ground_at_edge(t, 100), 255);
  EXPECT_EQ(t->pos.absX, px(1031));
}

TEST_F(ObjMoveTest, ProbesMoveNothing) {
  // A gap at 16-24, a block standing at 48.
  setLayer(0, art({".. .. .. .. .. .. ##", "## ## .. ## ## ## ##"}), 0, 0);
  TASK* t = mover(px(4), px(8));
  EXPECT_EQ(Map_can_walk(t, 4), 1);
  EXPECT_EQ(Map_can_walk(t, 20), 0);  // the second step of 8 ends over the gap
  EXPECT_EQ(Map_regs.x, px(20));
  EXPECT_EQ(Map_can_walk(t, -3), 1);
  EXPECT_EQ(Map_regs.dx, px(-3));  // one step of -3
  TASK* u = mover(px(28), px(8));
  EXPECT_EQ(Map_can_walk(u, 8), 1);
  EXPECT_EQ(Map_can_walk(u, 11), 1);
  EXPECT_EQ(Map_regs.dx, px(3));  // 8 then 3
  EXPECT_EQ(Map_regs.x, px(39));
  EXPECT_EQ(u->pos.absX, px(28));
  TASK* w = mover(px(24), px(8));
  EXPECT_EQ(Map_can_walk(w, 20), 1);
  EXPECT_EQ(Map_regs.dx, px(4));  // 8, 8, then 4
  EXPECT_EQ(Map_regs.x, px(44));
  EXPECT_EQ(Map_try_move(u, 24, 0), 1);  // into the block
  EXPECT_EQ(Map_try_move(u, 8, 0), 0);
  EXPECT_EQ(u->pos.absX, px(28));
  Map_try_line(u, 0, 4, 24, 4);
  EXPECT_EQ(Map_regs.x, px(48) - 1);
  EXPECT_EQ(Map_regs.y, px(12));
  EXPECT_EQ(Map_ground_below(t, -20), 1);
  EXPECT_EQ(Map_regs.distance, 0);
  TASK* high = mover(px(4), px(30));
  EXPECT_EQ(Map_ground_below(high, -30), 1);
  EXPECT_EQ(Map_regs.distance, -22);
  EXPECT_EQ(Map_ground_below(high, -20), 0);
  EXPECT_EQ(Map_ground_below_pl(high, -30), 1);

  // Probe moves: the other object takes the end. A block at 24 on cell
  // layer 1: the layer arguments 0, 1 and 2 all give layer option 0.
  setLayer(1, art({".. .. .. ## .."}), 0, 1, 0x4000);
  TASK* other = mover(0, 0);
  // Stopped over the gap, yet on the ground: layer 0 found ground under the
  // whole move, and a rightward shortening makes no restart.
  EXPECT_EQ(Map_probe_move(t, other, 3, 30, 0), 3);
  EXPECT_EQ(other->pos.x, px(24) - 1);
  EXPECT_EQ(Map_regs.flags, 3);
  for (uint8_t l : {0, 1, 2}) {
    EXPECT_EQ(Map_probe_move(t, other, l, 30, 0), 1) << int(l);  // through, onto the ground at 34
    EXPECT_EQ(Map_regs.layerOpt, 0);
    EXPECT_EQ(other->pos.x, px(34));
  }
  Map_probe_move_pl(t, other, 0, -2);
  EXPECT_EQ(other->pos.parent, Pos_ref(Collision_layer_pos(0)));
}

TEST_F(ObjMoveTest, PlayerOptionsPickTheirBox) {
  struct Case {
    const char* name;
    bool player;
    uint8_t vehicleKind;  // 0: none
    uint16_t scrollFlags;
    uint8_t killed;
    int box;  // -1: no clamp
    uint8_t worldResult;
  } cases[] = {
      {"a player by default", true, 0, 0, 0, 0, 0},
      {"scroll flag 8", true, 0, 0x8, 0, 4, 0},
      {"scroll flag 0x4000", true, 0, 0x4000, 0, 4, 0},
      {"a crushed player keeps B0", true, 0, 0x40, 0x80, 0, 1},
      {"scroll flag 0x40, the world as result", true, 0, 0x40, 0, 5, 1},
      {"scroll flag 0x80", true, 0, 0x80, 0, 6, 0},
      {"an object that is no ridden vehicle", false, 0, 0, 0, -1, 0},
      {"vehicle kind 4", false, 4, 0, 0, 1, 0},
      {"vehicle kind 8", false, 8, 0, 0, 1, 0},
      {"vehicle kind 5", false, 5, 0, 0, 3, 0},
      {"vehicle kind 9", false, 9, 0, 0, 2, 0},
      {"vehicle kind 24", false, 24, 0, 0, 7, 0},
      {"vehicle kind 7", false, 7, 0, 0, 0, 0},
  };
  static uint8_t gKind = 0;
  gCoreHooks.Pchr_ride_kind_of = [](const TASK*, uint8_t* kind) {
    *kind = gKind;
    return gKind ? 0 : -1;
  };
  View.visibleLeft = -20, View.visibleRight = 340, View.visibleBottom = -10, View.visibleTop = 250;
  for (const Case& c : cases) {
    gKind = c.vehicleKind;
    Scroll_state.scrollFlags = c.scrollFlags;
    world_test::clearFollows();
    TASK* t = c.player ? &Player_Tasks[0] : mover(px(50), px(60));
    if (c.player) Pos_init(t->posLink, &Map_frame, 50, 60);
    t->drawFlags2 = c.killed;
    t->drawFlags = 0x10;
    Map_regs = MAP_REGS{};
    Map_opt_player(t);
    const MAP_REGS& r = Map_regs;
    EXPECT_EQ(r.passClass1, 255) << c.name;
    EXPECT_EQ(r.layerOpt, 1) << c.name;
    EXPECT_EQ(r.worldResult, c.worldResult) << c.name;
    if (c.box < 0) {
      EXPECT_EQ(r.noXClamp, 255) << c.name;
      EXPECT_EQ(r.noYClamp, 255) << c.name;
      EXPECT_TRUE(world_test::noFollows()) << c.name;
      continue;
    }
    const ClampBox& b = Map_Clamp_Boxes[c.box];
    EXPECT_EQ(r.noXClamp, 0) << c.name;
    EXPECT_EQ(r.clamp[0], b.x - 20) << c.name;
    EXPECT_EQ(r.clamp[1], b.y - 10) << c.name;
    EXPECT_EQ(r.clamp[2], b.w + 40) << c.name;
    EXPECT_EQ(r.clamp[3], b.h + 20) << c.name;
    // A player follows on the axes its work bytes give (none here); another
    // object on both.
    if (c.player) {
      EXPECT_TRUE(world_test::noFollows()) << c.name;
    } else {
      EXPECT_EQ(Scroll_state.followLowX, 50 - Camera_ix()) << c.name;
      EXPECT_EQ(Scroll_state.followLowY, 60 - Camera_iy()) << c.name;
    }
  }
  // A player's follow axes come from its work bytes 9 and 10; the stage's
  // clamp switches turn the clamp off.
  Player_Tasks[0].work[9] = 1;
  world_test::clearFollows();
  World_links().xClamp = 255;
  Scroll_state.scrollFlags = 0;
  Map_opt_player(&Player_Tasks[0]);
  EXPECT_EQ(Scroll_state.followLowX, 50 - Camera_ix());  // x only
  EXPECT_EQ(Scroll_state.followLowY, 0x7FFF);
  EXPECT_EQ(Map_regs.noXClamp, 255);
  EXPECT_EQ(Map_regs.noYClamp, 0);
}

TEST_F(ObjMoveTest, RideMovesLandOnBoxesAndBounceOffBumpers) {
  RIDE_BOX platform{2, 0, {-16, 0, 32, 8}}, bumper{1, 8, {-16, 0, 32, 8}};
  TASK* crate = mover(px(100), px(40), "crate");
  Ride_regist(crate, &platform);
  TASK* t = mover(px(104), px(52));
  t->pos.vy = px(-6);
  Obj_move_ride(t);
  EXPECT_EQ(t->pos.absY, px(48));  // on the box's top
  EXPECT_EQ(t->pos.vy, px(-6));    // its own velocity, kept
  EXPECT_EQ(t->drawFlags & 0x80, 0);
  // A bumper bounces: up 6, and back left of the split.
  Ride_regist(crate, &bumper);
  TASK* u = mover(px(96), px(52));
  u->pos.vx = px(2);
  u->pos.vy = px(-6);
  Obj_move_ride(u);
  EXPECT_EQ(u->pos.vy, px(6));
  EXPECT_EQ(u->pos.vx, px(-1) - px(4));
  // The ground variant does not bounce: it walks on down past the bumper.
  TASK* w = mover(px(96), px(49));
  w->groundSpeed = px(2);
  w->groundAngle = 0;  // walks at -64: straight down
  Obj_move_ground_ride(w);
  EXPECT_EQ(w->pos.vy, px(-2));
  EXPECT_EQ(w->pos.absY, px(47));
  // On the platform it lands, keeping its own velocity.
  Ride_regist(crate, &platform);
  TASK* v = mover(px(96), px(49));
  v->groundSpeed = px(2);
  v->groundAngle = 0;
  Obj_move_ground_ride(v);
  EXPECT_EQ(v->pos.absY, px(48));
  EXPECT_EQ(v->pos.vy, 0);
}

// The core's route points move an entering object through the world's
// Obj_move, whose slot the world fills.
TEST_F(ObjMoveTest, ARoutePointMovesItsObjectThroughTheWorld) {
  setLayer(0, art({kLevel}), 0, 0);
  // At (20, 18) in map pixels, moving 8 right, kind 0.
  static const uint8_t point[12] = {20, 0, 18, 0, 0, 0, 8, 0, 0, 0, 0, 0};
  Route_point_init(point);
  TASK* t = mover(0, 0);
  EXPECT_EQ(Route_point_move(t, 0), 0);
  EXPECT_EQ(t->pos.absX, px(28));
  EXPECT_EQ(t->pos.absY, px(18));
  EXPECT_EQ(t->pos.vx, 0);
  Route_point_init(nullptr);
}

}  // namespace
