// The sprite renderer: one cell of a bank's composition becomes textured tile
// quads in the display list (sprite.h), zoomed, mirrored and rotated about
// its anchor, tinted with the sprite colour, half transparent under water,
// with a ground shadow under it, and moved through two views: the stage view
// (world sprites only) and the global view (everything).
//
// Coordinates: the game's 320 x 240 screen (y down for screen positions) is
// doubled into the 640 x 480 space of the display list and the kit.
//
// A cell: byte 0 the part count, byte 1 the texture flags (bit 0 mirrors
// every tile's texture horizontally, bit 1 vertically), then the parts: x
// and y offset (signed 16-bit, game pixels; bank 21 takes them as they are),
// columns and rows (bytes), columns x rows tile numbers (16-bit, 0 = none),
// column by column. Tiles are 32 units wide (16 in bank 21).
#pragma once
#include <cstdint>

#include "game/core/objbank.h"

struct TASK;
struct KitVertex;

struct VIEW_STATE {
  float globalCenterX, globalCenterY;
  float globalZoomX, globalZoomY;  // 1.0 none
  float globalRotation;            // 0 none; 65536ths of a turn once made an integer
  float stageCenterX, stageCenterY;
  float stageZoomX, stageZoomY, stageRotation;  // in force
  float requestedZoomX, requestedZoomY, requestedRotation;
  // The part of the 320 x 240 screen (y up from the bottom) the stage view shows.
  int32_t visibleLeft, visibleRight, visibleBottom, visibleTop;
  float shadowSquash;  // 0 no shadows
  int32_t shadowsOn, layerDepthOn;
  TASK* shadowSource;
  int16_t shadowSourceX, shadowSourceY, shadowSourceOffset;
};
extern VIEW_STATE View;

void Sprite_render(CellData cell, int32_t sx, int32_t sy, int32_t dx, int32_t dy, uint16_t bank, uint8_t palette,
                   bool mirrorX, bool mirrorY, int16_t zoomX, int16_t zoomY, uint8_t rotation, uint8_t drawLayer,
                   bool pending, uint16_t priority, TASK* task);

// The quad of one tile (or of its shadow) in the display list's vertex order
// (left top, left bottom, right top, right bottom); x, y only.
void Sprite_quad(KitVertex v[4], bool mirrorX, bool mirrorY, int32_t zoomX, int32_t zoomY, int32_t angle, float cx,
                 float cy, float w, float h, float ix, float iy, float px, float py);
void Shadow_quad(KitVertex v[4], bool mirrorX, bool mirrorY, int32_t zoomX, int32_t zoomY, int32_t angle, float cx,
                 float line, float w, float h, float ix, float iy, float px, float py);

// The views of a display-list entry: the stage view unless screen-fixed,
// then the global view.
void View_apply(KitVertex v[4], bool screenFixed);
// The stage view (no shake) and the global view: the debug lines and boxes.
void View_debug_apply(KitVertex v[4]);
void View_zoom_apply();

void Shadow_on();
void Shadow_off();
void Layer_depth_on();
void Layer_depth_off();
void Shadow_source_clear();
void Shadow_source_set(TASK* task, int16_t offset);

// The view state back to its start (every draw reset).
void View_reset();
// The global view on four corners (the text layer's cells).
void View_transform_corners(KitVertex corners[4]);
// Whether the global view is zoomed or rotated.
bool View_global_active();
