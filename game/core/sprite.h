// The sprite display list: every tile the game shows in a frame is one entry
// (at most 2,047 a frame) with a 16-bit key, drawn back to front (a higher key
// later, on top; equal keys in the order added). A task can collect its tiles
// in a pending group, which is sorted among itself and placed at the key the
// group was opened with. The root task closes and sorts the list at the start
// of each frame, the frame draws it, and the list is emptied.
//
// The renderer's calls (render.h) are reached through this header too.
#pragma once
#include <cstdint>

#include "game/core/render.h"
#include "glue/kit_draw.h"

struct TASK;

constexpr int kSpriteEntries = 2048;
constexpr int kSpriteMaxEntries = kSpriteEntries - 1;

struct SPRITE_ENTRY {
  uint16_t key;
  int16_t bank;
  uint16_t tile;
  uint8_t palette;
  // (left, top), (left, bottom), (right, top), (right, bottom) of the tile as
  // placed, in the 640 x 480 space. u and v arrive as 0 or 1 (the tile's start
  // or end edge); the grouped banks' become coordinates when added, the
  // others' when drawn.
  KitVertex v[4];
  uint8_t additive;  // added while the draw mode's top byte was 0xC0
};

// The blend of the sprites added from now on: top byte 0xC0 adds them to
// what lies below; anything else draws them as usual.
extern uint16_t Draw_mode;
constexpr uint16_t kDrawAdditive = 0xC000;

// 255 when added, 0 when dropped (off screen, or the list is full).
uint8_t Sprite_entry_add(uint16_t bank, uint16_t tile, bool screenFixed, uint8_t palette, const KitVertex v[4],
                         bool pending, uint16_t key);
void Sprite_list_flush(uint16_t key);
void Sprite_list_sort();
// The root task, at the start of every frame: flush with key 0, then sort.
void Sprite_list_close();
void Sprite_list_reset();
void Sprite_list_draw();

// Draws cell `cell` of the task's bank at its position plus the offsets.
void Sprite_put(TASK* task, uint16_t cell, int16_t xOffset, int16_t yOffset);
void Disp_off(TASK* task);
void Disp_on(TASK* task);

// Whether a bank keeps its tiles in the 256 x 256 pages of a group list.
bool Sprite_bank_grouped(int bank);

// ---- for the frame and the tests ----
uint16_t Sprite_entry_count();
const SPRITE_ENTRY& Sprite_entry(uint16_t index);
// The order list: indexes of entries in drawing order.
uint16_t Sprite_order_count();
uint16_t Sprite_order(uint16_t position);
uint16_t Sprite_group_key();
// Quads drawn this frame (the sprites and the overlays); only counted.
extern uint32_t Frame_draw_calls;
// The draw layer's per-frame word: the draw calls.
void Draw_layer_frame_clear();
