// Small services almost every object calls: placing one object at another
// or at its parent, copying facing and draw attributes, draw priority by
// height, queries about the players, angles and distances to a target, tests
// against the view. Positions are whole pixels unless said otherwise; an
// integer position is the integer part of a 16.16 absolute position.
#pragma once
#include <cstdint>

struct TASK;
struct HIT_BOX;

// ---- placing and attributes ----
// Position linked to the map frame at (x, y).
TASK* Obj_set_pos(TASK* task, int16_t x, int16_t y);
// Position linked to the parent task's position at (x, y).
void Obj_at_parent(TASK* task, int16_t x, int16_t y);
// other's position linked to base's at (x, y).
void Obj_link_pos(TASK* base, TASK* other, int16_t x, int16_t y);
// target on the map frame at source's absolute position + (dx, dy), moving as
// source moved in the last frame relative to the map frame.
TASK* Obj_copy_pos(TASK* source, TASK* target, int16_t dx, int16_t dy);
// Obj_copy_attr, then Obj_copy_pos with the offset mirrored as target is.
TASK* Obj_set_child(TASK* source, TASK* target, int16_t dx, int16_t dy);
// Base and draw priority, the mirror and hidden bits (ORed) and the draw layer.
void Obj_copy_attr(const TASK* source, TASK* target);
// target's draw flags := source's mirror bits, every other bit cleared.
void Obj_set_flip(const TASK* source, TASK* target);
// The task takes its parent's mirror bits; answers the parent.
TASK* Obj_flip_parent(TASK* task);
// Position and velocity re-expressed on the map frame.
void Obj_to_map(TASK* task);
void Pos_add_map_frame(int16_t* x, int16_t* y);
// A base priority 0x8000-0x8FFF falls with height: base − ((Y + camera y) >>
// 16), Y the integer y added to the 16.16 camera y unshifted (so the term is
// the camera's integer y, one more when the fraction carries). Any other
// base is the priority itself. Obj_set_priority also stores it.
uint16_t Obj_priority_y(const TASK* task);
uint16_t Obj_set_priority(TASK* task);
void Obj_stop(TASK* task);

// ---- the players (n: 0 player 1, 1 player 2) ----
// *mask := the players-in-play mask; 1 when it is 0.
uint8_t Player_mask_get(uint8_t* mask);
uint8_t Player_in_play(int n, TASK** out);
uint8_t Player_index_of(const TASK* task, uint8_t* index);
uint8_t Player_on_ground(int n);
uint8_t Player_self_on_ground(const TASK* task, uint8_t* port);
uint8_t Player_in_air(const TASK* task, uint8_t* index);
// mask 0: player 1 and 1; 1 or 2 that player; else the nearer in x; 0.
uint8_t Player_pick(const TASK* self, TASK** out, uint8_t mask);
uint8_t Player_target(const TASK* self, TASK** out);
uint8_t Player_target_box(const TASK* self, TASK** out, const HIT_BOX* box);
uint8_t Player_random(const TASK* ignored, TASK** out);
uint8_t Player_nearest_x(const TASK* self, TASK** out, int16_t* distance);
uint8_t Player_in_front(const TASK* self, TASK** out);
uint8_t Player_in_box(const TASK* self, const HIT_BOX* box);

// ---- geometry and settings ----
// 0 when other lies inside box placed on self (mirrored with self), else 1.
uint8_t Obj_box_out(const TASK* self, const TASK* other, const HIT_BOX* box);
uint8_t Obj_box_out_x(const TASK* self, const TASK* other, const HIT_BOX* box);
// 255 when other lies ahead of self's facing.
uint8_t Obj_in_front(const TASK* self, const TASK* other);
uint8_t Obj_angle_to(const TASK* self, const TASK* other);
// The point objects aim at: the camera's centre for null, else the task's
// integer position plus its hit definition's bounding-box centre.
void Obj_target_point(TASK* task, int32_t* x, int32_t* y);
uint8_t Obj_angle_to_target(const TASK* self, TASK* other);
int16_t Dist_est(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
uint8_t Obj_point_in_view(const TASK* task, int16_t dx, int16_t dy);
uint8_t Obj_point_in_view_m(const TASK* task, int16_t dx, int16_t dy, int16_t extra);
uint8_t Dmg_is_explosive(const TASK* task);
uint8_t Obj_ground_class3(const TASK* task);
uint8_t Gore_hidden();
void Obj_noop();
int32_t Obj_zero();
