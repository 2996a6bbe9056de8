// Object services: placing, attributes, priority by height, player queries,
// boxes, facing, aim points and view tests.
#include "game/world/obj_service.h"

#include <gtest/gtest.h>

#include "game/core/boot.h"
#include "game/world/hit_types.h"
#include "tests/game/world/world_fixture.h"

namespace {

using world_test::px;
using world_test::WorldTest;

// Both player tasks are shared globals, so every test starts from the same state for them, and
// `players` then sets who is in play and where. Queries report through an out pointer as well as a
// result, and the meaning of 0 differs from one function to the next.
class ServiceTest : public WorldTest {
 protected:
  // Each player needs a step other than Task_idle: the ground test below shows that a player whose
  // step is Task_idle is not on the ground even with its flag and pad set.
  void SetUp() override {
    WorldTest::SetUp();
    for (int n = 0; n < 2; ++n) {
      Player_Tasks[n].step = world_test::noStep;
      Pos_init(Player_Tasks[n].posLink, &Map_frame, 0, 0);
    }
  }
  // Bit 0 of the mask stands for player 1 and bit 1 for player 2. Both are moved whatever the mask
  // says, so a test can leave a player out of play at a known place. The x values are whole pixels
  // and y is 0.
  static void players(uint8_t mask, int16_t x1, int16_t x2) {
    Players_in_play_mask = mask;
    Pos_init(Player_Tasks[0].posLink, &Map_frame, x1, 0);
    Pos_init(Player_Tasks[1].posLink, &Map_frame, x2, 0);
  }
};

TEST_F(ServiceTest, PlacingLinksToTheMapFrameOrTheParent) {
  // A map frame away from 0 tells local from absolute coordinates: 10 + 5 = 15 and -3 + 7 = 4 for
  // `a`, then 15 + 1 = 16 for its child and 15 - 5 = 10 for the object linked to it.
  Pos_init(&Map_frame, nullptr, 5, 7);
  TASK* a = mover(0, 0);
  Obj_set_pos(a, 10, -3);
  EXPECT_EQ(a->pos.parent, Pos_ref(&Map_frame));
  EXPECT_EQ(a->pos.absX, px(15));
  EXPECT_EQ(a->pos.absY, px(4));
  TASK* child = Task_make(a, world_test::noStep, 0, "child");
  Obj_at_parent(child, 1, 2);
  EXPECT_EQ(child->pos.absX, px(16));
  TASK* other = mover(0, 0);
  Obj_link_pos(a, other, -5, 0);
  EXPECT_EQ(other->pos.parent, Pos_ref(&a->pos));
  EXPECT_EQ(other->pos.absX, px(10));
  int16_t x = 1, y = 2;
  Pos_add_map_frame(&x, &y);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 9);
}

TEST_F(ServiceTest, ACopiedPositionMovesAsItsSourceDidOnTheMap) {
  TASK* source = mover(px(8), px(20));
  // The toggle has to come between the two positions, so that 8 counts as last frame's x and the
  // Pos_calc below yields a motion of 4.
  Pos_stamp_toggle();
  Pos_init(&Map_frame, nullptr, 0, 0);
  Map_frame.absX = px(1);  // the map moved 1 this frame
  source->pos.x = px(11);
  Pos_calc(&source->pos);  // at 12 now (11 on the map, which is at 1): moved 4
  TASK* target = mover(0, 0);
  Obj_copy_pos(source, target, 2, -1);
  EXPECT_EQ(target->pos.parent, Pos_ref(&Map_frame));
  // The absolute 12 + 2 = 14 is stored relative to the map frame, which is at 1, hence 13. The 1
  // taken from vx below is the map's motion, not its position.
  EXPECT_EQ(target->pos.x, px(12 + 2 - 1));
  EXPECT_EQ(target->pos.y, px(19));
  EXPECT_EQ(target->pos.vx, px(4 - 1));
  EXPECT_EQ(target->pos.vy, 0);
  EXPECT_EQ(target->pos.absX, px(12 + 2));
  // A child of a mirrored source is mirrored too, and so is its offset.
  source->drawFlags = 0x01 | 0x04 | 0x80;
  source->basePriority = 0x8123;
  source->drawPriority = 77;
  source->drawLayer = 5;
  target->drawFlags = 0x02;
  // The source's 0x01 and 0x04 join the target's own 0x02, while 0x80 is not passed on. The y
  // offset is turned round as well, with 0x02 set on the target alone.
  Obj_set_child(source, target, 2, 3);
  EXPECT_EQ(target->drawFlags, 0x07);
  EXPECT_EQ(target->pos.x, px(12 - 2 - 1));
  EXPECT_EQ(target->pos.y, px(20 - 3));
  EXPECT_EQ(target->basePriority, 0x8123);
  EXPECT_EQ(target->drawPriority, 77);
  EXPECT_EQ(target->drawLayer, 5);
  // Unlike Obj_set_child this replaces rather than merges: from 0x07 the 0x02 goes because the
  // source lacks it, and 0x04 goes although the source has it.
  Obj_set_flip(source, target);
  EXPECT_EQ(target->drawFlags, 0x01);
  TASK* child = Task_make(target, world_test::noStep, 0, "child");
  // The 0x80 shows that only the flip bits change: 0x02 gives way to the parent's 0x01 and 0x80
  // stays.
  child->drawFlags = 0x82;
  EXPECT_EQ(Obj_flip_parent(child), target);
  EXPECT_EQ(child->drawFlags, 0x81);
}

TEST_F(ServiceTest, ToTheMapKeepsTheAbsolutePositionAndMotion) {
  TASK* floor = mover(px(100), px(40));
  Pos_stamp_toggle();
  floor->pos.x = px(104);
  Pos_calc(&floor->pos);
  TASK* t = mover(0, 0);
  // On the floor at 104 the object stands at 107. Obj_to_map takes the floor's motion of 4 back
  // out of the position, giving 103, because the same 4 goes into vx.
  Obj_link_pos(floor, t, 3, 8);
  t->pos.vx = px(1);
  Obj_to_map(t);
  EXPECT_EQ(t->pos.parent, Pos_ref(&Map_frame));
  // Where it stood a frame ago, moving on with the floor's motion added.
  EXPECT_EQ(t->pos.absX, px(100 + 3));
  EXPECT_EQ(t->pos.vx, px(1 + 4));
  EXPECT_EQ(t->pos.absY, px(48));
}

// The object's integer y is added unshifted to the 16.16 camera y, and the upper half of the sum
// is taken from the base. So y 0x20 with fraction 0xFFF0 carries to 101, while 0x0F gives 0xFFFF
// and stays at 100. A y of -1 turns 0x640000 into 0x63FFFF, which is 99.
TEST_F(ServiceTest, PriorityFallsWithTheCamerasIntegerYAndItsCarry) {
  struct Case {
    const char* name;
    uint16_t base;
    int16_t y;  // the object's integer y
    int32_t cameraY;
    uint16_t priority;
  } cases[] = {
      {"the camera's integer y, not the object's", 0x8800, 50, px(100), 0x8800 - 100},
      {"a fraction that carries adds one", 0x8800, 0x20, px(100) + 0xFFF0, 0x8800 - 101},
      {"one that does not carry", 0x8800, 0x0F, px(100) + 0xFFF0, 0x8800 - 100},
      {"a negative y borrows", 0x8800, -1, px(100), 0x8800 - 99},
      {"a base outside 0x8000-0x8FFF stands", 0x9800, 50, px(100), 0x9800},
      {"0x1001 stands too", 0x1001, 50, px(100), 0x1001},
  };
  for (const Case& c : cases) {
    TASK* t = mover(0, px(c.y));
    t->basePriority = c.base;
    Camera_y = c.cameraY;
    EXPECT_EQ(Obj_priority_y(t), c.priority) << c.name;
    EXPECT_EQ(Obj_set_priority(t), c.priority) << c.name;
    EXPECT_EQ(uint16_t(t->drawPriority), c.priority) << c.name;
  }
}

TEST_F(ServiceTest, PlayerQueries) {
  TASK* self = mover(px(100), 0);
  TASK* out = nullptr;
  // 9 is no valid mask or index here, so a query that failed to write its 0 would show.
  uint8_t mask = 9, index = 9;
  players(0, 90, 120);
  EXPECT_EQ(Player_mask_get(&mask), 1);
  EXPECT_EQ(mask, 0);
  // A result of 1 means that nobody was found, yet `out` still points to player 1. Callers must
  // test the result, not the pointer.
  EXPECT_EQ(Player_pick(self, &out, 0), 1);
  EXPECT_EQ(out, &Player_Tasks[0]);
  EXPECT_EQ(Player_random(nullptr, &out), 1);
  players(2, 90, 120);
  EXPECT_EQ(Player_mask_get(&mask), 0);
  EXPECT_EQ(Player_in_play(1, &out), 1);
  EXPECT_EQ(out, &Player_Tasks[1]);
  EXPECT_EQ(Player_in_play(0, &out), 0);
  EXPECT_EQ(Player_index_of(&Player_Tasks[1], &index), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Player_index_of(&Player_Tasks[0], &index), 0);
  EXPECT_EQ(index, 0);
  // A task that is no player gives the same 0 as player 1, so this result alone cannot tell them
  // apart.
  EXPECT_EQ(Player_index_of(self, &index), 0);
  EXPECT_EQ(Player_target(self, &out), 0);
  EXPECT_EQ(out, &Player_Tasks[1]);
  EXPECT_EQ(Player_random(nullptr, &out), 0);
  EXPECT_EQ(out, &Player_Tasks[1]);
  players(3, 90, 110);  // equally far: player 1
  EXPECT_EQ(Player_target(self, &out), 0);
  EXPECT_EQ(out, &Player_Tasks[0]);
  players(3, 80, 110);
  EXPECT_EQ(Player_target(self, &out), 0);
  EXPECT_EQ(out, &Player_Tasks[1]);
  // The six values are peeked once, before the loop, so this also checks that each call with both
  // players in play draws exactly one random number and uses its bit 0.
  for (uint16_t r : world_test::peekRand(6)) {
    Player_random(nullptr, &out);
    EXPECT_EQ(out, (r & 1) ? &Player_Tasks[1] : &Player_Tasks[0]);
  }
  // In a box 0..30 ahead: only player 2 at +10.
  const HIT_BOX ahead{0, -10, 30, 20};
  EXPECT_EQ(Player_target_box(self, &out, &ahead), 0);
  EXPECT_EQ(out, &Player_Tasks[1]);
  EXPECT_EQ(Player_in_box(self, &ahead), 255);
  const HIT_BOX far{50, -10, 30, 20};
  EXPECT_EQ(Player_in_box(self, &far), 0);
  EXPECT_EQ(Player_target_box(self, &out, &far), 1);  // no player left: mask 0
  EXPECT_EQ(out, &Player_Tasks[0]);
}

TEST_F(ServiceTest, GroundAndAirComeFromTheFlagsAndThePad) {
  Players_in_play_mask = 3;
  TASK* p = &Player_Tasks[1];
  p->work[1] = 0;  // its port: pad 0
  p->drawFlags = 0x80;
  uint8_t port = 9, index = 9;
  EXPECT_EQ(Player_on_ground(1), 0);  // its pad says nothing
  // Being on the ground takes both flag 0x80 and bit 2 of a pad. Player_on_ground reads the pad by
  // player number, Player_self_on_ground by the port in work[1], so this changes only the first.
  World_links().padHeld[1] = 2;
  EXPECT_EQ(Player_on_ground(1), 1);
  EXPECT_EQ(Player_self_on_ground(p, &port), 0);  // port 0's pad
  EXPECT_EQ(port, 0);
  World_links().padHeld[0] = 2;
  EXPECT_EQ(Player_self_on_ground(p, &port), 1);
  EXPECT_EQ(Player_in_air(p, &index), 0);
  p->drawFlags = 0;
  EXPECT_EQ(Player_in_air(p, &index), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(Player_on_ground(1), 0);
  EXPECT_EQ(Player_self_on_ground(mover(0, 0), &port), 0);
  // Flag and pads are all set again, so only the idle step can make the result 0.
  p->step = Task_idle;
  p->drawFlags = 0x80;
  EXPECT_EQ(Player_on_ground(1), 0);
}

TEST_F(ServiceTest, NearestInXLetsPlayersBehindLose) {
  TASK* self = mover(px(100), 0);
  TASK* out = nullptr;
  int16_t d = 0;
  struct Case {
    const char* name;
    uint8_t mask;
    int16_t x1, x2;
    bool mirrored;
    TASK* winner;
    // Unmirrored, this is self's x minus the player's: 100 - 60 = 40 is ahead, 100 - 130 = -30
    // behind. Compared as unsigned, -30 is 65506 and loses to 40, but beats -10 (65526), so of two
    // players behind the farther wins. The result is 1 when the winning distance is negative.
    int16_t distance;
    uint8_t result;
  } cases[] = {
      {"only player 1 in play", 1, 80, 95, false, &Player_Tasks[0], 20, 0},
      {"the nearer ahead wins", 3, 80, 95, false, &Player_Tasks[1], 5, 0},
      {"one behind loses to one ahead", 3, 130, 60, false, &Player_Tasks[1], 40, 0},
      {"both behind: the smaller unsigned", 3, 130, 110, false, &Player_Tasks[0], -30, 1},
      {"mirrored, ahead is the other way", 3, 130, 60, true, &Player_Tasks[0], 30, 0},
      {"nobody in play", 0, 0, 0, false, &Player_Tasks[0], -0x8000, 1},
  };
  for (const Case& c : cases) {
    players(c.mask, c.x1, c.x2);
    self->drawFlags = c.mirrored ? 1 : 0;
    EXPECT_EQ(Player_nearest_x(self, &out, &d), c.result) << c.name;
    EXPECT_EQ(out, c.winner) << c.name;
    EXPECT_EQ(d, c.distance) << c.name;
  }
  // Facing: ahead is to the right unless mirrored.
  players(3, 130, 60);
  self->drawFlags = 0;
  EXPECT_EQ(Player_in_front(self, &out), 0);
  EXPECT_EQ(out, &Player_Tasks[0]);
  players(3, 70, 60);
  // With both players behind, `out` is player 2 although player 1 is nearer, so it is not the
  // nearest player when the result is 1.
  EXPECT_EQ(Player_in_front(self, &out), 1);
  EXPECT_EQ(out, &Player_Tasks[1]);
  self->drawFlags = 1;
  EXPECT_EQ(Player_in_front(self, &out), 0);
}

TEST_F(ServiceTest, BoxesFacingAimAndView) {
  TASK* self = mover(px(100), px(50));
  TASK* other = mover(0, 0);
  // Around self at (100, 50) this covers x from 90 up to but not including 110, and y from 55 up
  // to but not including 85. Mirroring negates the other object's offset first: x 90 is -10,
  // becomes +10 and falls outside.
  const HIT_BOX box{-10, 5, 20, 30};
  struct Case {
    int16_t ox, oy;
    uint8_t selfFlags;
    uint8_t out, outX;
  } cases[] = {
      {90, 55, 0, 0, 0},                                           // exactly at (box.x, box.y): inside
      {110, 55, 0, 1, 1},                                          // at box.x + box.w: outside
      {109, 84, 0, 0, 0}, {109, 85, 0, 1, 0},                      // y to box.y + box.h
      {110, 55, 1, 0, 0},                                          // mirrored: inside for x from -9 to +10
      {91, 55, 1, 0, 0},  {90, 55, 1, 1, 1},  {100, 45, 2, 0, 0},  // mirrored on y: 45 is +5
  };
  for (const Case& c : cases) {
    Pos_init(other->posLink, &Map_frame, c.ox, c.oy);
    self->drawFlags = c.selfFlags;
    EXPECT_EQ(Obj_box_out(self, other, &box), c.out) << c.ox << ", " << c.oy;
    EXPECT_EQ(Obj_box_out_x(self, other, &box), c.outX) << c.ox << ", " << c.oy;
  }
  self->drawFlags = 0;
  Pos_init(other->posLink, &Map_frame, 120, 50);
  EXPECT_EQ(Obj_in_front(self, other), 255);
  // Angles count 256 to a full turn: 0 is to the right and 64, a quarter turn, is straight up.
  EXPECT_EQ(Obj_angle_to(self, other), 0);
  self->drawFlags = 1;
  EXPECT_EQ(Obj_in_front(self, other), 0);
  Pos_init(other->posLink, &Map_frame, 100, 80);
  EXPECT_EQ(Obj_angle_to(self, other), 64);
  EXPECT_EQ(Obj_in_front(self, other), 0);

  int32_t x = 0, y = 0;
  Camera_x = px(1000) + 0x8000;
  Camera_y = px(-20);
  // Without a target the point is the camera plus (160, 120), its fraction dropped: 1000 + 160 and
  // -20 + 120.
  Obj_target_point(nullptr, &x, &y);
  EXPECT_EQ(x, 1160);
  EXPECT_EQ(y, 100);
  Obj_target_point(other, &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 80);
  // The odd sizes show that halves round down: the centre lies at 2 + 11 / 2 = 7 and 4 + 21 / 2 =
  // 14. With both flip bits set the whole centre offset is negated, not just the corner.
  const HIT_DEF def{1, 2, nullptr, 0, 0, {2, 4, 11, 21}, nullptr};
  other->hitDef = &def;
  other->drawFlags = 0;
  Obj_target_point(other, &x, &y);
  EXPECT_EQ(x, 100 + 2 + 5);
  EXPECT_EQ(y, 80 + 4 + 10);
  other->drawFlags = 3;
  Obj_target_point(other, &x, &y);
  EXPECT_EQ(x, 100 - 7);
  EXPECT_EQ(y, 80 - 14);
  // The core's aim point goes through the same routine.
  hook::Obj_target_point(other, &x, &y);
  EXPECT_EQ(x, 93);
  Camera_x = Camera_y = 0;
  self->drawFlags = 0;
  // The angle goes to the centre of the mirrored box, (93, 66), not to the object's position: 93 -
  // 100 = -7 and 66 - 50 = 16.
  EXPECT_EQ(Obj_angle_to_target(self, other), Atan_get(-7, 16));

  // The estimate is the longer side plus half the shorter, rounded down: 8 + 3 = 11 where the true
  // distance is 10. In the last case 6 + 1 / 2 stays 6.
  EXPECT_EQ(Dist_est(0, 0, 6, 8), 11);
  EXPECT_EQ(Dist_est(0, 0, 8, 6), 11);
  EXPECT_EQ(Dist_est(10, -5, 10, -5), 0);
  EXPECT_EQ(Dist_est(-3, 0, 3, -1), 6);
}

TEST_F(ServiceTest, ViewTestsAreStrictAtTheBounds) {
  Camera_x = px(200);
  Camera_y = px(10);
  // On the screen this is (0, 100). A point is in view for x from 1 to 319 and y from 1 to 239, so
  // dy 139 gives 239 and passes while -100 gives 0 and fails. Mirroring negates dx.
  TASK* t = mover(px(200), px(110));
  struct Case {
    int16_t dx, dy;
    bool mirrored;
    uint8_t in;
  } cases[] = {{0, 0, false, 0},   {1, 0, false, 255},   {319, 0, false, 255}, {320, 0, false, 0}, {5, 139, false, 255},
               {5, 140, false, 0}, {5, -99, false, 255}, {5, -100, false, 0},  {-5, 0, true, 255}, {5, 0, true, 0}};
  for (const Case& c : cases) {
    t->drawFlags = c.mirrored ? 1 : 0;
    EXPECT_EQ(Obj_point_in_view(t, c.dx, c.dy), c.in) << c.dx << ", " << c.dy;
    EXPECT_EQ(Obj_point_in_view_m(t, c.dx, c.dy, 77), c.in);
  }
}

TEST_F(ServiceTest, SmallQueries) {
  TASK* t = mover(0, 0);
  for (int s = 0; s < 32; ++s) {
    t->hitStrength = static_cast<uint8_t>(s);
    const bool explosive = s == 9 || s == 10 || s == 12 || s == 13 || s == 15;
    EXPECT_EQ(Dmg_is_explosive(t), explosive ? 255 : 0) << s;
  }
  t->groundAttr = 3;
  EXPECT_EQ(Obj_ground_class3(t), 1);
  t->groundAttr = 4;
  EXPECT_EQ(Obj_ground_class3(t), 0);
  EXPECT_EQ(Gore_hidden(), 255);
  Main_data[12] = 1;
  EXPECT_EQ(Gore_hidden(), 0);
  // Obj_stop has to clear the speed along the ground as well as both velocity parts.
  t->pos.vx = t->pos.vy = 5;
  t->groundSpeed = 9;
  Obj_stop(t);
  EXPECT_EQ(t->pos.vx, 0);
  EXPECT_EQ(t->pos.vy, 0);
  EXPECT_EQ(t->groundSpeed, 0);
  EXPECT_EQ(Obj_zero(), 0);
}

}  // namespace
