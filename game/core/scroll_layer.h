// The three scroll layer records: each a position record the layer map moves
// with (layers 0 and 1 are the collision layers objects stand on), the
// scroll rates, the collision map header the layer scripts set, and the flag
// byte the background drawing reads. Background layer l draws with scroll
// layer 2 - l.
#pragma once
#include <cstdint>

#include "game/core/position.h"
#include "game/data/collision_data.h"

constexpr int kScrollLayers = 3;
constexpr int kLayerCells = 4096;

struct SCROLL_LAYER {
  TASK_POS pos;
  int16_t rateX, rateY;  // 256 = full rate
  uint8_t fracX, fracY;  // carried between frames
  // The map header (a 16-bit field, the collision map number, width and
  // height in 16-pixel units, a 16-bit field) inside its layer script; null
  // none.
  const uint8_t* header;
  int16_t originX, originY;  // 16-pixel units
  int32_t word;
  uint8_t flags;  // bit 0 on (drawn), 3 and 4 from the layer scripts
  // The header's collision map, looked up when the header is set (no cells
  // without one).
  CollisionMap map;
  uint16_t cells[kLayerCells];
};
extern SCROLL_LAYER Scroll_layers[kScrollLayers];

// Layer n, 0-3 (3 is layer 2).
SCROLL_LAYER* Layer_get(int n);
void Layer_reset(SCROLL_LAYER* layer);
void Layer_pos_init(SCROLL_LAYER* layer, const TASK_POS* parent, int32_t x, int32_t y);
// The origin values are taken as 12-bit signed numbers.
void Layer_map_set(SCROLL_LAYER* layer, const uint8_t* header, int32_t word, int16_t originX, int16_t originY);
void Layer_flags_on(SCROLL_LAYER* layer);
void Layer_flag_off(SCROLL_LAYER* layer);
// The layer's velocity from a motion on that axis (16.16) at its rate.
void Layer_vel_x(SCROLL_LAYER* layer, int32_t motion);
void Layer_vel_y(SCROLL_LAYER* layer, int32_t motion);
void Layer_move(SCROLL_LAYER* layer);
void Layer_cells_clear(SCROLL_LAYER* layer);
// The map header's width and height (16-pixel units) and map number; 0
// without a header.
uint16_t Layer_map_width(const SCROLL_LAYER* layer);
uint16_t Layer_map_height(const SCROLL_LAYER* layer);
uint16_t Layer_map_number(const SCROLL_LAYER* layer);

// What the world objects ask of the collision layers (0 and 1).
TASK_POS* Collision_layer_pos(int layer);
// 255 when the layer has a map header with a map number other than 0.
uint8_t Collision_layer_has_map(int layer);
