// The loader: whole files into the heap buffer, the data partitions and the base data.
#include "game/core/loader.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/grouplists.h"
#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "glue/kit_draw.h"
#include "glue/kit_files.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

// Reads disc files into one shared heap buffer, mounts AFS partitions in slots, and draws the text
// layer with fonts loaded the same way. GdLoad and GdSeekLoad both fill Load_buffer, and GdFree
// must give it back before the next load, or an error is raised. Long waits poll Frame_service,
// and its 0 is handed up to the caller as a stop. Text cells become quads that are kept between
// frames and built again only when Fix_dirty is set.
const char* const Afs_Name_Table[kAfsNames] = {
    "KZ6_PVRALL.afs", "KZ6_MAPANM.afs", "KZ6_MAPWRI.afs", "KZ6_ADXALL.afs", "KZ6_0101.afs", "KZ6_0102.afs",
    "KZ6_0103.afs",   "KZ6_0104.afs",   "KZ6_0201.afs",   "KZ6_0202.afs",   "KZ6_0301.afs", "KZ6_0204.afs",
    "KZ6_0205.afs",   "KZ6_0301.afs",   "KZ6_0302.afs",   "KZ6_0303.afs",   "KZ6_0304.afs", "KZ6_0305.afs",
    "KZ6_0401.afs",   "KZ6_0402.afs",   "KZ6_0403.afs",   "KZ6_0404.afs",   "KZ6_0501.afs", "KZ6_0502.afs",
    "KZ6_0503.afs",   "KZ6_0504.afs",   "KZ6_0505.afs",   "KZ6_0506.afs",
};

uint8_t* Load_buffer = nullptr;
uint32_t Load_size = 0;
AfsHandle* Afs_slot_file[kAfsSlots] = {};
int32_t Afs_slot_word[kAfsSlots] = {};
int32_t Bg_request = kStreamIdle;
int32_t Bg_stream_state = kStreamIdle;
int32_t Obj_stream_state = kStreamIdle;
int32_t Stream_amount = 2048;
uint16_t Stage_partition = 0;

namespace {

constexpr int kAttempts = 3;
// Extra bytes GdLoad allocates behind the whole sectors; they are zeroed along with the unused end
// of the last sector.
constexpr uint32_t kSlack = 0x4800;
// No file of the game comes near this; a size beyond it is a bad disc.
constexpr int32_t kLargestFile = 64 << 20;

GdFsHandle gFile = nullptr;

// ---- the text layer's font textures and quads ----
constexpr int kFixPages = 8;
TextureSource gFixSources[kFixPages];
TextureListEntry gFixEntries[kFixPages];
TextureList gFixList{};
bool gFixLoaded = false;

struct FixQuad {
  KitVertex v[4];
  int32_t page;
};
FixQuad gFixQuads[kFixColumns * kFixRows];
int gFixQuadCount = 0;

GdFsHandle openFile(const char* name) {
  for (int attempt = 0; attempt < kAttempts; ++attempt)
    if (GdFsHandle file = gsFsOpen(name, nullptr)) return file;
  Game_shutdown_kit();
  return nullptr;
}

void closeFile() {
  if (gFile) gsFsClose(gFile);
  gFile = nullptr;
}

// The size goes into the allocation sums, so a negative one or one above 64 MiB halts before it is
// used.
int32_t fileSize(const char* name, const char* call) {
  int32_t size = 0;
  gdFsGetFileSize(gFile, &size);
  if (size < 0 || size > kLargestFile) Game_fatal("%s - %s has a size of %d bytes", call, name, size);
  return size;
}

[[noreturn]] void readFailed(const char* call, const char* name) {
  closeFile();
  Game_shutdown_kit();
  Game_fatal("%s - cannot read %s", call, name);
}

// Scales the colour channels by r, g and b over 255, rounding down, and keeps alpha: 0xFFC0C0C0 by
// 128 each gives 0xFF606060.
uint32_t scaled(uint32_t color, uint32_t r, uint32_t g, uint32_t b) {
  const uint32_t cr = (color >> 16 & 0xFF) * r / 255, cg = (color >> 8 & 0xFF) * g / 255, cb = (color & 0xFF) * b / 255;
  return (color & 0xFF000000u) | cr << 16 | cg << 8 | cb;
}

}  // namespace

// Takes the tile number's high four bits. A bank without a page gives -1, and its cells draw
// nothing; page 7 is never answered here, as the text colours 1 to 3 choose it in place of page 0.
int32_t Fix_bank_page(uint32_t bank) {
  switch (bank) {
    case 3: return 0;
    case 4: return 1;
    // The result screens' plain, large, tall and two-byte characters: on
    // the pages the first two banks leave free.
    case 0: return 2;
    case 8: return 3;
    case 9: return 4;
    case 10: return 5;
    case 12: return 6;
    default: return -1;
  }
}

namespace {

// Builds the quad of cell (c, r); false for a cell that draws nothing.
bool fixQuad(int c, int r, uint16_t cell, FixQuad& q) {
  const uint32_t tile = cell & 0xFFF;
  const uint32_t colour = cell >> 12;
  if (tile == 0xFF || tile == 0x320) return false;
  float u = 0, v = 0;
  uint32_t top = Base_draw_color, bottom = Base_draw_color;
  // These cells share one spot of page 1, column 12 of row 13, drawn with black corners. Tiles
  // 0xFF and 0x320 have already been dropped, even in colour 7.
  if (colour == 7 || tile == 0) {
    q.page = 1;
    u = 0.75390625f;
    v = 0.81640625f;
    top = bottom = 0xFF000000u;
  } else {
    q.page = Fix_bank_page(tile >> 8);
    if (q.page < 0) return false;
    // A page is 16 by 16 cells, and the added 1/256 keeps sampling off the cell's edge. Cell
    // 0x1341 is colour 1, bank 3, column 1, row 4, so u is 17/256 and v is 65/256.
    u = static_cast<float>(cell & 15) * 0.0625f + 0.00390625f;
    v = static_cast<float>((cell >> 4) & 15) * 0.0625f + 0.00390625f;
    switch (colour) {
      case 1:
        bottom = scaled(Base_draw_color, 0xF8, 0xAC, 0x20);
        if (q.page == 0) q.page = 7;
        break;
      case 2:
        top = scaled(Base_draw_color, 0xF8, 0xEC, 0x80);
        bottom = scaled(Base_draw_color, 0xE0, 0x70, 0);
        if (q.page == 0) q.page = 7;
        break;
      case 3:
        if (q.page == 0) q.page = 7;
        break;
      case 6: top = bottom = scaled(Base_draw_color, 128, 128, 128); break;
      case 12:
        // Under ten seconds left the text pulses.
        if (Stage_time < 0xA00) {
          // The low six bits give a triangle wave: 40 has bit 32 set and 8 below it, so k is 31 -
          // 8 = 23 and the scale is 184. As quads are kept, the pulse moves only when Fix_dirty is
          // set again.
          uint32_t k = Stage_time & 31;
          if (Stage_time & 32) k = 31 - k;
          top = bottom = scaled(Base_draw_color, 8 * k, 8 * k, 8 * k);
        }
        break;
      default: break;
    }
  }
  // Row 1 is the top line on screen, from y 0 to 16; row 0 would lie above it.
  const float x0 = 16.0f * c, x1 = x0 + 16, y0 = 16.0f * r - 16, y1 = 16.0f * r;
  const float u1 = u - 0.00390625f + 0.0625f - 0.0078125f, v1 = v - 0.00390625f + 0.0625f - 0.0078125f;
  q.v[0] = KitVertex{x0, y0, 1.0f, u, v, top};
  q.v[1] = KitVertex{x0, y1, 1.0f, u, v1, bottom};
  q.v[2] = KitVertex{x1, y0, 1.0f, u1, v, top};
  q.v[3] = KitVertex{x1, y1, 1.0f, u1, v1, bottom};
  View_transform_corners(q.v);
  return true;
}

}  // namespace

// Loads the whole file and returns its length rounded up to sectors, while Load_size keeps the
// exact byte count. A file one byte longer than a sector takes two sectors. The file stays open
// until GdFree or the next GdLoad.
uint32_t GdLoad(const char* name) {
  closeFile();
  gFile = openFile(name);
  const int32_t size = fileSize(name, "GdLoad");
  const uint32_t sectors = (static_cast<uint32_t>(size) + kKitSectorSize - 1) / kKitSectorSize;
  if (Load_buffer) raiseGlueError("GdLoad - Not released!");
  const uint32_t bytes = sectors * kKitSectorSize + kSlack;
  Load_buffer = static_cast<uint8_t*>(syMalloc(bytes));
  logPrintf("GdLoad - Requesting %d bytes\n", static_cast<int>(bytes));
  if (!Load_buffer) raiseGlueError("GdLoad - out of memory");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Each retry reads the file from its start again.
    if (attempt > 0) gdFsSeek(gFile, 0, 0);
    if (gdFsRead(gFile, static_cast<int>(sectors), Load_buffer) == 0) {
      Load_size = static_cast<uint32_t>(size);
      std::memset(Load_buffer + size, 0, bytes - static_cast<uint32_t>(size));
      return sectors * kKitSectorSize;
    }
  }
  readFailed("GdLoad", name);
}

// Loads count sectors from sector first on. The name is used only when no file is open, so call
// GdFree before turning to another file.
uint32_t GdSeekLoad(const char* name, int32_t first, int32_t count) {
  if (!gFile) gFile = openFile(name);
  const int32_t size = fileSize(name, "GdSeekLoad");
  const int64_t sectors = (int64_t{size} + kKitSectorSize - 1) / kKitSectorSize;
  // Summed in 64 bits so that large arguments cannot wrap. In a file of three sectors, first 1
  // with count 2 fits, while first 2 with count 2 fails with nothing allocated.
  if (first < 0 || count < 0 || sectors < int64_t{first} + count) return kLoadFailed;
  if (Load_buffer) raiseGlueError("GdSeekLoad - Buffer already allocated");
  const uint32_t bytes = static_cast<uint32_t>(count) * kKitSectorSize;
  Load_buffer = static_cast<uint8_t*>(syMalloc(bytes ? bytes : 1));
  logPrintf("GdSeekLoad - Requesting %d bytes\n", static_cast<int>(bytes));
  if (!Load_buffer) raiseGlueError("GdSeekLoad - Out of memory");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (gdFsSeek(gFile, first, 0) != 0) continue;
    if (gdFsRead(gFile, count, Load_buffer) != 0) continue;
    // The last sector may be only partly file data: sector 2 of a file two and a half sectors long
    // gives a Load_size of half a sector, and the rest is zeroed.
    const int64_t inFile = int64_t{size} - int64_t{first} * kKitSectorSize;
    Load_size = static_cast<uint32_t>(inFile < bytes ? inFile : bytes);
    std::memset(Load_buffer + Load_size, 0, bytes - Load_size);
    return bytes;
  }
  readFailed("GdSeekLoad", name);
}

// Closes the file in either case; 255 says that a buffer was freed, 0 that there was none.
uint8_t GdFree() {
  closeFile();
  if (!Load_buffer) return 0;
  syHeapFree(Load_buffer);
  Load_buffer = nullptr;
  Load_size = 0;
  return 255;
}

// Whatever the slot held is closed first. Blocks until the load state is 3, running a frame
// service between polls, and gives 0 if that service stops the game.
uint8_t Afs_partition_load(int partition, int slot) {
  Afs_slot_close(slot);
  Afs_slot_word[slot] = 0;
  ADXF_LoadPartitionNw(slot, Afs_Name_Table[partition], nullptr, &Afs_slot_word[slot]);
  while (ADXF_GetPartitionLoadState(slot) != 3)
    if (!Frame_service()) return 0;
  return 255;
}

// Clearing the handle makes a second close do nothing, which Draw_reset relies on when it closes
// all slots twice.
void Afs_slot_close(int slot) {
  if (Afs_slot_file[slot]) ADXF_Close(Afs_slot_file[slot]);
  Afs_slot_file[slot] = nullptr;
}

void Afs_close_all() {
  for (int slot = 0; slot < kAfsSlots; ++slot) Afs_slot_close(slot);
}

namespace {

// Streams the background until its stream state is idle; 0 when the frame
// service stops the game.
uint8_t streamBackground() {
  while (Bg_stream_state != kStreamIdle) {
    Bg_stream_step();
    if (!Frame_service()) return 0;
  }
  return 255;
}

}  // namespace

// Draw_reset must come before the loads, since it closes the slots and sets the streams idle. The
// background animation is streamed to its end before the overwrite load starts, as both are waited
// for through Bg_stream_state. Any step that answers 0 ends the start-up.
uint8_t Game_data_init() {
  Game_mode_init();
  Draw_reset();
  if (!Bg_data_init()) return 0;
  if (!Fix_tex_load()) return 0;
  if (!Bg_tex_init()) return 0;
  Bg_overwrite_requests_clear();
  Bg_anim_load_start();
  if (!streamBackground()) return 0;
  if (!Bg_overwrite_load_start()) return 0;
  return streamBackground();
}

uint8_t Fix_tex_load() {
  GdLoad("fix.pvm");
  njMakeTextureList(&gFixList, gFixEntries, gFixSources, kFixPages);
  for (int i = 0; i < kFixPages; ++i) {
    njInitTextureSource(&gFixSources[i], nullptr, 0x300, 128, 128);
    njSetTextureName(&gFixEntries[i], &gFixSources[i], 0x20000 + static_cast<uint32_t>(i), 0x40800000);
  }
  if (!Frame_service()) return 0;
  // The textures are made from Load_buffer, so GdFree has to wait until this call is done.
  if (nuLoadTexturePvmMemory(Load_buffer, &gFixList, Load_size, "fix.pvm") < 0)
    Error_halt(15, 16, "FixList Load Error", nullptr);
  gFixLoaded = true;
  Fix_dirty = 1;
  GdFree();
  return 255;
}

void Draw_reset() {
  Bg_reset();
  View_reset();
  // The colour is built into the text quads, so Fix_dirty has to be set whenever it changes.
  Base_draw_color = (Debug_flags & (1u << 28)) ? 0xFFFFFFFFu : 0xFFC0C0C0u;
  Fix_dirty = 1;
  Bg_area_set(255);
  Bg_request = Bg_stream_state = Obj_stream_state = kStreamIdle;
  Afs_close_all();
  Obj_stream_requests_reset();
  Draw_layer_frame_clear();
  Stage_partition = 0;
  std::memset(Bg_colors, 0, sizeof Bg_colors);
  Afs_close_all();
}

void Fix_draw() {
  if (Fix_dirty) {
    Fix_dirty = 0;
    gFixQuadCount = 0;
    for (int c = 0; c < kFixColumns; ++c)
      for (int r = 1; r < kFixRows - 1; ++r)
        if (fixQuad(c, r, Fix_cells[c * kFixRows + r], gFixQuads[gFixQuadCount])) ++gFixQuadCount;
  }
  // Until the font textures are in, there is nothing to draw with.
  if (!gFixLoaded) return;
  njSelectTextureList(&gFixList);
  for (int i = 0; i < gFixQuadCount; ++i) {
    njSetTextureNum(gFixQuads[i].page);
    njDrawTextureEx(gFixQuads[i].v, 4, 255);
  }
}

int Fix_quads() { return gFixQuadCount; }
int32_t Fix_quad_page(int i) { return i >= 0 && i < gFixQuadCount ? gFixQuads[i].page : -1; }

// The board restart comes last, after the services and the coin handling have been ended.
void Game_shutdown_kit() {
  System_services_shutdown();
  sxaCoinFinish();
  sxaRestartBoard();
}

// Drops the text quads without setting Fix_dirty, so no text is drawn until something sets it, as
// Fix_tex_load does after loading the fonts again.
void Loader_reset() {
  closeFile();
  if (Load_buffer) syHeapFree(Load_buffer);
  Load_buffer = nullptr;
  Load_size = 0;
  if (gFixLoaded) njReleaseTexture(&gFixList);
  gFixLoaded = false;
  Obj_stream_reset();
  Group_lists_reset();
  Bg_release();
  gFixQuadCount = 0;
  for (AfsHandle*& file : Afs_slot_file) file = nullptr;
  Bg_request = Bg_stream_state = Obj_stream_state = kStreamIdle;
  Stream_amount = 2048;
  Stage_partition = 0;
}
