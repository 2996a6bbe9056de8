// The camera and its scroll route: each frame the camera works out how far
// it wants to move towards the players, turns that into progress along the
// route, clamps the progress by the scroll stops and places itself on the
// route at the new progress. Stage progress, the integer part of the
// camera's progress (Game_Work), never falls during a stage. The camera also
// keeps the scroll extents, the screen shake and the pit line.
//
// World coordinates are pixels, x to the right and y upward, 16.16 where
// stored as 32-bit values, relative to the map frame. The camera position is
// the map position of the view's left and bottom edges at normal zoom.
#pragma once
#include <cstdint>

#include "game/core/position.h"
#include "game/core/shared.h"

struct TASK;

constexpr int32_t kCameraMaxSpeed = 0x60000;  // 6 pixels per frame
constexpr int16_t kNoStop = 0x7FFF;
constexpr int16_t kNoCentre = -0x8000;
constexpr int kLayerStates = 3;

// A layer script's running state (one per scroll layer).
struct LAYER_STATE {
  const uint8_t* resume;  // the layer script's resume point; null: it does not run
  const uint8_t* script;  // the start of its script (branch offsets count from it)
  int16_t x, y;           // the layer map's origin, 16-pixel units
  int16_t dx, dy;         // added by each map opcode
  uint16_t flags;         // 0x2000 / 0x4000: the drawing wraps columns / rows
};

// Route hook: Player_route_enter's kind 29 calls it with the task.
using RouteHook = void (*)(TASK* task, struct SCROLL_STATE* state);

struct SCROLL_STATE {
  // ---- the camera ----
  // The camera position itself is Camera_x and Camera_y (shared.h).
  int32_t targetX, targetY;
  int32_t velocityX, velocityY;
  int32_t maxSpeedX, maxSpeedY;
  int32_t fixedVelocityX, fixedVelocityY;
  uint8_t follow;  // bit 0 x follows the players, bit 1 y
  // This frame's follow points relative to the camera; empty: lowest 0x7fff,
  // highest -0x8000.
  int16_t followLowX, followLowY, followHighX, followHighY;
  int16_t centreX, centreY, deadZoneX, deadZoneY;  // in force
  int16_t scriptCentreX, scriptCentreY, scriptDeadZoneX, scriptDeadZoneY;
  int16_t overrideCentreX, overrideCentreY, overrideDeadZoneX, overrideDeadZoneY;
  // ---- progress and stops ----
  uint8_t advanced;               // 1 in a frame in which the stage progress grew
  int16_t forwardStop, backStop;  // in force
  int16_t scriptStop, backLimit;
  int16_t externalForwardStop, externalBackStop;
  int16_t autoSpeed, waitSpeed, autoFloor;  // 1/256 pixel per frame
  int16_t startProgress;
  // ---- the route ----
  uint16_t route;        // route number, 0 none
  int16_t segment;       // the current segment, an index into its route
  int16_t baseX, baseY;  // the current segment's start on the route
  int16_t band;
  // ---- extents, shake, pit ----
  int16_t extentLowX, extentHighX, extentLowY, extentHighY;
  int32_t shakeAmplitude;
  int16_t shakePrevious;  // the offset in force is Shake_offset (shared.h)
  int16_t pitOffset;
  // ---- the scroll script ----
  const uint8_t* script;  // the next opcode; null: none
  uint16_t nextEvent;
  const uint8_t* waitRecord;  // the scroll lock's condition halfwords; null none
  uint16_t scrollFlags;
  uint16_t waterSplash, waterColumn;
  uint8_t layerLocks;
  LAYER_STATE layers[kLayerStates];
  // ---- the route points ----
  const uint8_t* routePoint;  // the current ROUTE_POINT
  const uint8_t* pointTable;  // ROUTE_POINT_ROWs
  uint32_t pointRows;
  uint32_t pointRow;   // the current row
  uint8_t firstPoint;  // 255 while the stage's own point has not been taken
  uint8_t pointTaken;  // set for one frame when a point was taken
  RouteHook routeHook;
};
extern SCROLL_STATE Scroll_state;

// The map frame, through which moving-map stages shift the whole map.
extern TASK_POS Map_frame;

// The integer parts of Camera_x and Camera_y.
int16_t Camera_ix();
int16_t Camera_iy();
int16_t Stage_progress();

void Scroll_init(int16_t ignored, int16_t start, const uint8_t* script);
void Scroll_frame();
void Camera_follow_add(int16_t x, int16_t y, uint16_t axes);
void Scroll_stop_set(int16_t back, int16_t forward);
void Scroll_center_set(int16_t x, int16_t y);
void Scroll_center_set_ex(int16_t x, int16_t y, int16_t deadZoneX, int16_t deadZoneY);
void Scroll_min_set(uint16_t flag);
uint8_t Scroll_follow_set(uint8_t flags);
void Scroll_speed_set(int32_t maxX, int32_t maxY);
void Quake_big();
void Quake_small();
void Quake_start(int16_t amplitude);
void Quake_step();
void Quake_reset();
int16_t Pit_line_get(int16_t ignored = 0);
void Scroll_nop();

// ---- the steps of the frame, for the tests ----
void Camera_reset();
void Camera_halt();
void Scroll_limits_compose();
void Camera_step();
int32_t Camera_follow_x();
int32_t Camera_follow_y();
void Scroll_extents_update();
