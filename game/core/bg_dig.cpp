// Dug ground (area 20): the 20 slots of layer 1 keep their page's codes in
// memory; digging a cell clears codes there by the mask tables, and the
// marked pages are uploaded again with their edges smoothed.
#include <cstring>

#include "game/core/bg_internal.h"
#include "game/core/game_work.h"
#include "game/core/scroll_layer.h"
#include "glue/kit_textures.h"

namespace {

constexpr int kCells = 16;  // per page side; a cell is 8 x 8 game pixels, 8 x 8 codes
constexpr int kCodeSide = 128;

uint8_t gCells[kSlotsPerLayer][kCells * kCells];
uint8_t gMarks[kSlotsPerLayer];
uint8_t gCodes[kSlotsPerLayer][kCodeBytes];

uint32_t twiddle(uint32_t v) {
  uint32_t t = 0;
  for (int b = 0; b < 10; ++b) t |= ((v >> b) & 1u) << (2 * b);
  return t;
}

// The code at (x, y) of a page's 128 x 128 codes, stored twiddled.
uint32_t codeAt(int x, int y) { return twiddle(static_cast<uint32_t>(y)) | twiddle(static_cast<uint32_t>(x)) << 1; }

// The first of a cell's 64 codes, which lie together in twiddled order.
uint32_t cellBase(int cell) { return codeAt(8 * (cell % kCells), 8 * (cell / kCells)); }

int mod(int v, int m) { return ((v % m) + m) % m; }

// The page of the window beside page p (columns and rows wrap with it).
int neighbourPage(int p, int dc, int dr) {
  return mod(p / kWindowColumns + dr, kWindowRows) * kWindowColumns + mod(p % kWindowColumns + dc, kWindowColumns);
}

bool rowRefilling(int page) {
  const int row = page / kWindowColumns;
  for (int c = 0; c < kWindowColumns; ++c)
    if (Bg_slots[kSlotsPerLayer + row * kWindowColumns + c].wanted >= 0) return true;
  return false;
}

void mark(int page) { gMarks[page] = 1; }

void digMask(int page, int cell, uint8_t code) {
  const uint32_t base = cellBase(cell);
  for (uint32_t bit = 0; bit < kBgDigMasks; ++bit) {
    if (!(code & (1u << bit))) continue;
    for (uint32_t i = 0; i < Bg_dig_mask_size(bit); ++i) gCodes[page][base + Bg_dig_mask_code(bit, i)] = 0;
  }
}

// Whether the cell beside (cx, cy) of page p, across page edges, is dug.
bool dugBeside(int p, int cx, int cy, int dx, int dy) {
  const int x = cx + dx, y = cy + dy;
  int page = p;
  if (x < 0 || x >= kCells) page = neighbourPage(page, x < 0 ? -1 : 1, 0);
  if (y < 0 || y >= kCells) page = neighbourPage(page, 0, y < 0 ? -1 : 1);
  return gCells[page][mod(y, kCells) * kCells + mod(x, kCells)] != 0;
}

// Clears the codes of the cell's edge (or corner) that faces a dug neighbour.
void digEdges(int page) {
  for (int cell = 0; cell < kCells * kCells; ++cell) {
    if (!gCells[page][cell]) continue;
    const int cx = cell % kCells, cy = cell / kCells;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        if ((!dx && !dy) || !dugBeside(page, cx, cy, dx, dy)) continue;
        for (int i = 0; i < 8; ++i) {
          const int x = dx < 0 ? 0 : dx > 0 ? 7 : i, y = dy < 0 ? 0 : dy > 0 ? 7 : i;
          gCodes[page][codeAt(8 * cx + x, 8 * cy + y)] = 0;
        }
      }
  }
}

// The page and cell under a point of area 20, or false where nothing digs:
// a point left of the map, as one above its top.
bool digCell(int16_t x, int16_t y, int* page, int* cell) {
  if (!Bg_state.on || Game_Work.area != kDigArea) return false;
  const int32_t depth = Layer_map_height(Bg_scroll_layer(1)) * 16 - y;
  if (depth < 0 || x < 0) return false;
  const int column = (2 * x % 1280) / kPageUnits, row = (2 * depth % 1024) / kPageUnits;
  *page = row * kWindowColumns + column;
  *cell = kCells * ((depth % kCodeSide) / 8) + (x % kCodeSide) / 8;
  return true;
}

}  // namespace

uint8_t* Bg_dig_codes(int page) { return gCodes[page]; }

void Bg_dig_reset() {
  std::memset(gCells, 0, sizeof gCells);
  std::memset(gMarks, 0, sizeof gMarks);
}

void Bg_dig(int16_t x, int16_t y, int32_t dx, int32_t dy) {
  int page, cell;
  if (!digCell(x, y, &page, &cell)) return;
  const int column = page % kWindowColumns;
  const int cellColumn = cell % kCells, cellRow = cell / kCells;
  mark(page);
  if (cellColumn == 0 && column > 0) mark(page - 1);
  if (cellColumn == kCells - 1 && column < kWindowColumns - 1) mark(page + 1);
  if (cellRow == 0 && !rowRefilling(neighbourPage(page, 0, -1))) mark(neighbourPage(page, 0, -1));
  if (cellRow == kCells - 1 && !rowRefilling(neighbourPage(page, 0, 1))) mark(neighbourPage(page, 0, 1));
  uint8_t code = dx == 0 ? 0x10 : dx < 0 ? 0x1A : 0x15;
  code = static_cast<uint8_t>(code + (dy < 0 ? 3 : dy > 0 ? 0xC : 0));
  digMask(page, cell, code);
  gCells[page][cell] = code;
}

uint8_t Bg_dig_cell(int16_t x, int16_t y) {
  int page, cell;
  return digCell(x, y, &page, &cell) ? gCells[page][cell] : 0;
}

void Bg_dig_upload() {
  if (!Bg_state.on || Game_Work.area != kDigArea) return;
  for (int page = 0; page < kSlotsPerLayer; ++page) {
    const int slot = kSlotsPerLayer + page;
    if (!gMarks[page] || Bg_slots[slot].wanted != kSlotShown) continue;
    digEdges(page);
    njSelectTextureList(Bg_page_list());
    njReLoadTexturePartNum(slot, gCodes[page], kCodebookBytes, kCodeBytes);
    gMarks[page] = 0;
  }
}
