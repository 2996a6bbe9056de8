// Background layers and texture pages. Each background area draws up to
// three layers (far, middle, near), each a map of 256 x 256 pages (128 x 128
// game pixels). Only a window of 5 x 4 pages per layer is in texture memory:
// the 60 page slots are refilled from the area's page file as the view moves,
// one page in flight at a time. On top come background animations (up to 9
// animated tiles on 5 more pages), overwrites (pages replaced by prepared
// images) and, in area 20, dug ground.
//
// Background layer l takes its origin, flags and zoom from scroll layer
// 2 - l. Slot s = 20 l + 5 r + c stands for window column c and row r of
// layer l. The frame calls the preparation passes from the root task, the
// draw passes from its draw pass and the upload passes after its end.
#pragma once
#include <cstdint>

#include "game/data/bg_data.h"
#include "glue/kit_draw.h"

struct TASK;

// A slot's wanted state: a page (a load request) or one of these.
constexpr int32_t kSlotShown = -1;        // the right page is shown
constexpr int32_t kSlotUnknown = -2;      // nothing known
constexpr int32_t kSlotEmpty = -3;        // nothing to show
constexpr int32_t kSlotOverwritten = -4;  // an overwrite image, kept while the map has no page there
constexpr int kBgQuads = 120;
constexpr int kBgAnimPages = 5;
constexpr int32_t kBgPageBytes = 0x4800;
constexpr int kBgAnimImages = 32;

struct BG_SLOT {
  int32_t wanted;
  int32_t loaded;     // the page the texture holds; -2 none
  int16_t overwrite;  // the overwrite image the texture holds; -1 none
};

struct BG_LAYER {
  BgLayerMap map;
  float offsetX, offsetY;  // extra scroll, moved by the camera and set pieces
  float zoomX, zoomY;      // from the scroll layer's rates
  uint8_t factor[4];       // scale the sprite colour's four channels
  float depth;
  int32_t scrollX, scrollY;  // this frame's, in the 640 x 480 space
};

struct BG_QUAD {
  KitVertex v[4];
  int32_t slot;
};

struct BG_STATE {
  uint8_t on;
  // Set once the stage load has brought the first pages: from then on a
  // visible page that has not arrived holds the frame.
  uint8_t pagesLoaded;
  // The shake as Bg_scroll_update saw it (the camera: Bg_scroll_x, Bg_scroll_y).
  int32_t shake;
  BG_QUAD quads[kBgQuads];
  int quadCount;
  int frontFirst;  // area 21: the quads from here on are the front range
};
extern BG_STATE Bg_state;
extern BG_LAYER Bg_layers[kBgLayers];
extern BG_SLOT Bg_slots[kBgSlots];

// ---- boot ----
uint8_t Bg_data_init();
uint8_t Bg_tex_init();
// The loaded animation file and overwrite area forgotten, so that the next
// loads always read.
void Bg_overwrite_requests_clear();
// The boot's first animation load (area 0's set) and overwrite load; 0 when
// the frame service stops the game.
void Bg_anim_load_start();
uint8_t Bg_overwrite_load_start();

// ---- areas ----
// Offsets 0, zoom 1.0 (every draw reset).
void Bg_reset();
// 255 switches the background off; another area sets it up and opens its page
// file: 255, or 0 when the partition load was stopped.
uint8_t Bg_area_set(uint8_t area);
void Bg_stage_load();
uint8_t Bg_area7_preset();
void Bg_scroll_update();

// ---- the frame ----
void Bg_prepare();
void Bg_prepare_area7();
void Bg_draw();
void Bg_front_draw();
// The streaming pass of the page slots.
void Bg_reload();
// The three preparation passes, the back draw (layers and animations), the
// front draw, the three uploads and the streaming passes, as the frame calls
// them.
void Bg_frame_steps();
void Bg_draw_back();
void Bg_draw_front();
void Bg_tex_updates();
void Bg_frame_stream();

// ---- the stream of partition slot 1 (animation images, overwrites) ----
// One request at a time; Bg_stream_state is idle once it has ended.
void Bg_stream_step();
void BGAnmLoadTask(TASK* task);
void BGWriLoadTask(TASK* task);

// ---- animations ----
void Bg_anim_area_set(uint16_t area);
// Adds set n's records; 0xFFFF clears them all.
void Bg_anim_set(uint16_t n);
void Bg_anim_update();
void Bg_anim_prepare();
void Bg_anim_draw();
void Bg_anim_upload();

// ---- overwrites ----
// 255 when the area's list changed and its images are being read.
uint8_t Bg_write_area_set(uint16_t area);
void Bg_write_enable(int start, int count);
// Each entry also matches Bg_write_repeat - 1 places further along x, every
// Bg_write_spacing x 128 pixels; a newly loaded list sets both to 1.
extern int16_t Bg_write_repeat;
extern int16_t Bg_write_spacing;
void Bg_write_queue(int slot, int image);
void Bg_write_match(int slot, int layer, int32_t column, int32_t row);
void Bg_write_upload();

// Back to the state at program start, the textures released (tests).
void Bg_release();

// ---- dig (area 20) ----
void Bg_dig(int16_t x, int16_t y, int32_t dx, int32_t dy);
// The edge code the cell under the point keeps once dug; 0 while not dug,
// outside area 20 or where Bg_dig ignores the point.
uint8_t Bg_dig_cell(int16_t x, int16_t y);
void Bg_dig_upload();
