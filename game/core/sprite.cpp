// The sprite display list: entries by key, drawn back to front.
#include "game/core/sprite.h"

#include <cstring>

#include "game/core/anime.h"
#include "game/core/grouplists.h"
#include "game/core/objbank.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

// Collects the frame's quads, orders them by key and draws them. Sprite_put works out a cell's
// screen place and passes it to Sprite_render; Sprite_entry_add drops or stores a quad and files
// its index in the order list or the pending group. Sprite_list_close moves the pending group over
// and sorts, Sprite_list_draw walks the result, and Sprite_list_reset empties it. Entries stay
// where they were stored and just their indexes move. The sort uses the pending array as scratch
// space, so it must follow a flush.
uint32_t Frame_draw_calls = 0;

uint16_t Draw_mode = 0;

namespace {

// The count is raised before it is used, so entries fill 1 to 2,047 and slot 0 stays unused.
SPRITE_ENTRY gEntries[kSpriteEntries];
uint16_t gEntryCount = 0;  // the entry added last has this index
uint16_t gOrder[kSpriteEntries];
uint16_t gOrderCount = 0;
uint16_t gPending[kSpriteEntries];
uint16_t gPendingCount = 0;
// The key the open group was given; its tiles receive it at the next flush.
uint16_t gGroupKey = 0;
// Once per bank: a page beyond the bank's texture list.
bool gPageLogged[kObjBankRows];

// The four start and end edges of a 64 x 64 page's tile columns and rows.
constexpr float kStartEdge[4] = {2 / 256.0f, 66 / 256.0f, 130 / 256.0f, 194 / 256.0f};
// Both edges lie two texels inside the tile: column 1 covers texels 64 to 128 and is read from 66
// to 126.
constexpr float kEndEdge[4] = {62 / 256.0f, 126 / 256.0f, 190 / 256.0f, 254 / 256.0f};

// A 256 x 256 page's edges, half a texel inside the tile.
float groupedEdge(int cell, float marker) { return (16.0f * cell + (marker != 0 ? 15.5f : 0.5f)) / 256.0f; }

bool onScreen(const KitVertex& v) { return v.x >= 0 && v.x < 640 && v.y >= 0 && v.y < 480; }

}  // namespace

bool Sprite_bank_grouped(int bank) { return (bank >= 21 && bank <= 26) || (bank >= 114 && bank <= 118) || bank == 121; }

uint8_t Sprite_entry_add(uint16_t bank, uint16_t tile, bool screenFixed, uint8_t palette, const KitVertex v[4],
                         bool pending, uint16_t key) {
  KitVertex q[4];
  std::memcpy(q, v, sizeof q);
  // Worked on a copy, so the caller's corners stay as they were. The screen test below needs the
  // corners after the view is applied.
  View_apply(q, screenFixed);
  if (!onScreen(q[0]) && !onScreen(q[1]) && !onScreen(q[2]) && !onScreen(q[3])) return 0;
  // This limit also protects gOrder and gPending, since an entry's index is in one of them at a
  // time.
  if (gEntryCount >= kSpriteMaxEntries) return 0;
  const uint16_t index = ++gEntryCount;
  if (pending)
    gPending[gPendingCount++] = index;
  else
    gOrder[gOrderCount++] = index;
  SPRITE_ENTRY& e = gEntries[index];
  e.key = key;
  e.bank = static_cast<int16_t>(bank);
  e.tile = tile;
  e.palette = palette;
  e.additive = (Draw_mode & 0xFF00) == kDrawAdditive ? 1 : 0;
  std::memcpy(e.v, q, sizeof q);
  if (Sprite_bank_grouped(bank))
    for (KitVertex& c : e.v) {
      // The low four bits of the tile are its column, the next four its row and the rest its page.
      // Tile 0x123 is column 3, row 2 of page 1, and its u runs from 48.5/256 to 63.5/256.
      c.u = groupedEdge(tile & 15, c.u);
      c.v = groupedEdge((tile >> 4) & 15, c.v);
    }
  return 255;
}

void Sprite_list_flush(uint16_t key) {
  // The key passed in belongs to the next group; the tiles flushed now take the key given at the
  // previous flush.
  const uint16_t groupKey = gGroupKey;
  gGroupKey = key;
  while (gPendingCount > 0) {
    int best = 0;
    // The strict comparison picks the earliest of equal keys, and the memmove below keeps the rest
    // in order, so equal tiles stay in the order added.
    for (int i = 1; i < gPendingCount; ++i)
      if (gEntries[gPending[i]].key < gEntries[gPending[best]].key) best = i;
    const uint16_t index = gPending[best];
    // A tile's own key has done its work once its turn in the group is found. Tiles with keys 3,
    // 1, 2 in a group opened at 500 are appended as 1, 2, 3 and all become 500, which the stable
    // sort then keeps together.
    gEntries[index].key = groupKey;
    gOrder[gOrderCount++] = index;
    std::memmove(gPending + best, gPending + best + 1, sizeof(uint16_t) * (gPendingCount - best - 1));
    --gPendingCount;
  }
}

// A radix sort in two passes: by low byte into gPending, then by high byte back into gOrder. The
// second pass keeps the first one's order among equal high bytes. Keys 0x0102, 0x0201, 0x0101
// become 0x0201, 0x0101, 0x0102 and then 0x0101, 0x0102, 0x0201.
void Sprite_list_sort() {
  if (gOrderCount == 0) return;
  uint16_t low[256] = {}, high[256] = {};
  for (int i = 0; i < gOrderCount; ++i) {
    ++low[gEntries[gOrder[i]].key & 0xFF];
    ++high[gEntries[gOrder[i]].key >> 8];
  }
  for (int b = 1; b < 256; ++b) {
    low[b] = static_cast<uint16_t>(low[b] + low[b - 1]);
    high[b] = static_cast<uint16_t>(high[b] + high[b - 1]);
  }
  // Running totals are end positions: walking backwards keeps equal keys in order.
  for (int i = gOrderCount - 1; i >= 0; --i) gPending[--low[gEntries[gOrder[i]].key & 0xFF]] = gOrder[i];
  for (int i = gOrderCount - 1; i >= 0; --i) gOrder[--high[gEntries[gPending[i]].key >> 8]] = gPending[i];
}

void Sprite_list_close() {
  Sprite_list_flush(0);
  Sprite_list_sort();
}

void Sprite_list_reset() {
  // The pending group is not cleared here, so a close must come first; otherwise its old indexes
  // would refer to newly stored entries.
  gEntryCount = 0;
  gOrderCount = 0;
}

void Sprite_list_draw() {
  // Palette bank for tiles outside the grouped banks, one more for each such tile drawn; grouped
  // tiles use their page number instead.
  int others = 0;
  for (int n = 0; n < gEntryCount && n < gOrderCount; ++n) {
    const SPRITE_ENTRY& e = gEntries[gOrder[n]];
    KitVertex v[4];
    // Edges and depth are changed on a copy, so drawing leaves the stored entry intact.
    std::memcpy(v, e.v, sizeof v);
    int32_t page = 0;
    TextureList* list = nullptr;
    if (Sprite_bank_grouped(e.bank)) {
      if (e.tile >= Group_tile_limit(e.bank)) continue;
      list = Group_list_of_bank(e.bank);
      page = e.tile >> 8;
      if (!list) continue;
      njSelectTextureList(list);
      njSetPaletteBank(page, e.palette);
    } else {
      const OBJ_BANK_ROW& row = Obj_Bank_Table[e.bank & (kObjBankRows - 1)];
      // Sixteen tiles fill a page, four to a row. A t of 37 is page 2, column 1, row 1.
      const int32_t t = row.tileBase / 128 + e.tile;
      page = t / 16;
      list = row.textureList;
      if (!list || page < 0 || page >= list->count) {
        // Disc data named a page the bank does not have: skip the tile.
        if (!gPageLogged[e.bank & (kObjBankRows - 1)]) {
          gPageLogged[e.bank & (kObjBankRows - 1)] = true;
          logPrintf("Sprite_list_draw - bank %d: tile %u lies past its texture pages\n", e.bank, e.tile);
        }
        continue;
      }
      for (KitVertex& c : v) {
        c.u = c.u != 0 ? kEndEdge[t & 3] : kStartEdge[t & 3];
        c.v = c.v != 0 ? kEndEdge[(t >> 2) & 3] : kStartEdge[(t >> 2) & 3];
      }
      njSelectTextureList(list);
      njSetPaletteBank(others++, e.palette);
    }
    njSetTextureNum(page);
    if (v[0].z != 1.0f)
      for (KitVertex& c : v) c.z = 1.0f / c.z;
    ++Frame_draw_calls;
    if (e.additive) njSetBlendFactor(1, 5);
    njDrawTextureEx(v, 4, 255);
    // Puts the usual blend back, or the quads after this one would be added as well.
    if (e.additive) njSetBlendFactor(1, 6);
  }
}

void Sprite_put(TASK* task, uint16_t cell, int16_t xOffset, int16_t yOffset) {
  const TASK_POS* p = task->posLink;
  // A zoom byte of 255 means the task's own zoom word applies; any other value gives byte + 1, so
  // 63 becomes 64. The result is written back and stays in force when the byte returns to 255.
  const int16_t zoomX = task->zoomByteX != 255 ? static_cast<int16_t>(task->zoomByteX + 1) : task->zoomX;
  const int16_t zoomY = task->zoomByteY != 255 ? static_cast<int16_t>(task->zoomByteY + 1) : task->zoomY;
  task->zoomX = zoomX;
  task->zoomY = zoomY;
  // Positions carry their whole pixels in the upper 16 bits. World y grows upwards and screen y
  // downwards, hence the reversed difference and the 240: position 100, camera 0 and offset 10
  // give 130. The carry bits each take one pixel off.
  const int32_t sx = xOffset + (p->absX >> 16) - (Camera_x >> 16) - ((p->carry & 1) ? 1 : 0);
  const int32_t sy = (Camera_y >> 16) - (p->absY >> 16) - yOffset + 240 - ((p->carry & 2) ? 1 : 0);
  if (task->bankNumber == 21 && cell >= 178 && cell <= 197) task->animeLink->number = 0xFFFFFFFFu;
  Sprite_render(Obj_cell(task->bankNumber, cell), sx, sy, 0, 0, task->bankNumber, task->palSlot, task->drawFlags & 1,
                task->drawFlags & 2, zoomX, zoomY, task->animeLink->rotation, task->drawLayer, task->drawFlags & 0x40,
                static_cast<uint16_t>(task->drawPriority), task);
}

void Disp_off(TASK* task) {
  task->drawLayer = 0;
  task->drawFlags |= 4;
}

// The layer becomes 1 whatever it was before Disp_off.
void Disp_on(TASK* task) {
  task->drawLayer = 1;
  task->drawFlags &= static_cast<uint8_t>(~4);
}

uint16_t Sprite_entry_count() { return gEntryCount; }
// The index wraps at 2,048, so a large one still lands in the array.
const SPRITE_ENTRY& Sprite_entry(uint16_t index) { return gEntries[index % kSpriteEntries]; }
uint16_t Sprite_order_count() { return gOrderCount; }
uint16_t Sprite_order(uint16_t position) { return gOrder[position % kSpriteEntries]; }
uint16_t Sprite_group_key() { return gGroupKey; }

void Draw_layer_frame_clear() { Frame_draw_calls = 0; }
