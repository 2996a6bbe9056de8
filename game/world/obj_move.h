// Object movement: what every object calls from its step to move with map
// collision, fall, walk along the ground, drop onto it, be placed at the
// screen edge, or probe a move without making it. Each routine sets the
// collision options for its kind of mover (ordinary objects, or the players
// and the vehicles they ride), runs the terrain movement from the object's
// position record and writes the results back: position and the frame it is
// linked to (the map, or the solid it stands on), velocity (the displacement
// made), flag bits, ground class and angle, draw priority.
//
// Bits written: draw flags 5 touched, 7 on the ground; second draw flags 0
// wall, 1 ceiling, 7 crushed (a move given up: hit strength 24 as well).
#pragma once
#include <cstdint>

struct TASK;

// Map_Clamp_Boxes: screen boxes of player-controlled movers, whole pixels
// from the camera position.
struct ClampBox {
  int16_t x, y, w, h;
};
extern const ClampBox Map_Clamp_Boxes[8];
constexpr int32_t kGravity = 0x5000;

void Map_opt_default(TASK* task);
void Map_opt_task(TASK* task);
void Map_opt_player(TASK* task);

// A move of (0, 0): position, frame and flags refreshed, velocity kept.
void Obj_map_check(TASK* task);
void Obj_move(TASK* task);
void Obj_move_gravity(TASK* task);
// Solid blocks and thin walls do not stop it.
void Obj_move_thru(TASK* task);
void Obj_move_pl(TASK* task);
void Obj_move_ride(TASK* task);
void Obj_move_ground(TASK* task);
void Obj_move_ground_pl(TASK* task);
void Obj_move_ground_ride(TASK* task);
// Obj_move_ground, undone (wall bit set) when it ends on ground not level.
void Obj_move_flat(TASK* task);
// The last move's result flags, ground class and angle into the task's
// flags (crushed, grounded, touched, wall, ceiling); the position updated.
void Obj_move_result(TASK* task);
// Onto the ground within 256 pixels below.
void Obj_drop_ground(TASK* task);
void Obj_drop_ground_pl(TASK* task);
// Onto a stretch of ground near the left, else the right screen edge; 255
// placed, 0 not.
uint8_t Obj_ground_at_edge(TASK* task, int16_t depth);

// ---- probes (the object does not move) ----
// 1 when walking n pixels keeps the object on the ground.
uint8_t Map_can_walk(TASK* task, int16_t n);
// 1 when the move would touch a surface.
uint8_t Map_try_move(TASK* task, int16_t dx, int16_t dy);
// From the position + (x1, y1) to the position + (x2, y2); results only in
// the registers.
void Map_try_line(TASK* task, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Ground within -n pixels below (n negative): 1 with the registers' distance
// the negated whole pixels, else 0.
uint8_t Map_ground_below(TASK* task, int16_t n);
uint8_t Map_ground_below_pl(TASK* task, int16_t n);
// Moves a copy of task's position; other's position takes the end point and
// frame. Layer argument 2, 3, 4 for layer options 0, 1, 2 (below 2: 0).
// Answers the result flags AND 3.
uint8_t Map_probe_move(TASK* task, TASK* other, uint8_t layer, int16_t dx, int16_t dy);
// A move from task's position with other's player options; other's position
// is linked to the frame found.
void Map_probe_move_pl(TASK* task, TASK* other, int16_t dx, int16_t dy);
