// Background animations: up to 9 animated tiles from the animation sets,
// each shown through one of 5 animation pages while it (or one of its
// horizontal repeats) is on screen.
#include "game/core/bg_internal.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/loader.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "glue/kit_textures.h"

namespace {

// Expands animation sets into tile records, lends a texture page to each tile copy that is on
// screen, and draws those pages as quads. Filling the records starts the image stream when a set
// needs another file, and Bg_anim_update does nothing until that stream is idle. After that, each
// update frees and assigns pages and queues changed images, Bg_anim_prepare turns pages into quads
// for Bg_anim_draw, and Bg_anim_upload sends the queue to the textures.
constexpr int16_t kFree = -2, kPlaced = -1;
constexpr int kAnimPartition = 1;
constexpr int kMaxUploads = 9;
constexpr int32_t kTile = 128;      // map pixels
// The screen's 640 units plus one tile's 256: a wrapped tile travels from just off the left edge
// to just off the right one.
constexpr int32_t kWrapSpan = 896;  // units of the 640 x 480 space
constexpr int kPulseArea = 11;

struct AnimRecord {
  int16_t state;
  uint16_t flags;  // bits 0-1 the layer, bits 2-4 the depth kind
  int16_t x, y;
  uint16_t frames;
  uint16_t frame[kBgAnimFrames];
  // Frame counter ticks per image; 0 holds the first image.
  uint16_t period;
  // Spacing counts tiles between copies. A repeat of 0 means a single copy that wraps round the
  // screen, otherwise it is the number of copies.
  uint16_t spacing, repeat;
};

struct AnimPage {
  int8_t record = -1;  // -1: free
  int8_t instance = 0;
  int32_t image = -1;  // what its texture shows
  int32_t x = 0, y = 0;
};

AnimRecord gRecords[kBgAnimRecords];
AnimPage gPages[kBgAnimPages];
// The file last handed to the stream, so that sets sharing a file do not read it again; -1 makes
// the next set read.
int gLoadedFile = -1;
struct Upload {
  int page;
  int32_t image;
};
Upload gUploads[kMaxUploads];
int gUploadCount = 0;
BG_QUAD gQuads[kBgAnimPages];
int gQuadCount = 0;

// Pages refer to records by index and queued uploads refer to pages, so all three are cleared
// together.
void clearRecords() {
  for (AnimRecord& r : gRecords) r.state = kFree;
  for (AnimPage& p : gPages) p = AnimPage{};
  gUploadCount = 0;
}

// Adds to the records already placed; a caller that wants to replace them clears first. Each entry
// is a block of columns x rows tiles, and each tile takes one record.
void fill(uint16_t set) {
  const uint32_t entries = Bg_anim_set_size(set);
  for (uint32_t e = 0; e < entries; ++e) {
    const BgAnimEntry a = Bg_anim_set_entry(set, e);
    if (static_cast<int>(a.file) != gLoadedFile) {
      Bg_stream_start(BgStreamKind::kAnim, kAnimPartition, a.file);
      gLoadedFile = a.file;
    }
    int free = 0;
    for (uint32_t i = 0; i < uint32_t{a.columns} * a.rows; ++i) {
      while (free < kBgAnimRecords && gRecords[free].state != kFree) ++free;
      // With no record free, the rest of this entry and all later entries are left out.
      if (free == kBgAnimRecords) return;
      AnimRecord& r = gRecords[free];
      r.state = kPlaced;
      r.flags = a.flags;
      // Tiles run row by row: with 3 columns, tile 4 lies one tile right and one tile down from
      // the entry's corner.
      r.x = static_cast<int16_t>(a.x + static_cast<int32_t>(i % a.columns) * kTile);
      r.y = static_cast<int16_t>(a.y + static_cast<int32_t>(i / a.columns) * kTile);
      r.frames = a.frames;
      // Successive frames of a tile lie one row of images apart: with first 10 and 3 columns, tile
      // 1 shows images 11, 14, 17. Places past the entry's frame count repeat the first image.
      for (uint32_t k = 0; k < kBgAnimFrames; ++k)
        r.frame[k] = static_cast<uint16_t>(a.first + i + (k < a.frames ? k : 0) * a.columns);
      r.period = a.period;
      r.spacing = a.spacing;
      r.repeat = a.repeat;
    }
  }
}

// Where instance k of a record stands on screen.
void instancePos(const AnimRecord& r, int k, int32_t* x, int32_t* y) {
  // Map pixels are doubled into 640 x 480 units: spacing 3 puts copy 2 at 2 * 3 * 128 = 768
  // pixels, or 1536 units, to the right.
  const BG_LAYER& layer = Bg_layers[r.flags & 3];
  *x = layer.scrollX + 2 * (r.x + k * r.spacing * kTile);
  *y = layer.scrollY + 2 * r.y;
  // The second addition and modulo handle negative remainders, so x ends in -256 to 639: 700
  // becomes -196 and -300 becomes 596.
  if (r.repeat == 0) *x = ((*x + kPageUnits) % kWrapSpan + kWrapSpan) % kWrapSpan - kPageUnits;
}

bool onScreen(int32_t x, int32_t y) { return x > -kPageUnits && x < 640 && y > -kPageUnits && y < 480; }

bool holdsPage(int record, int instance) {
  for (const AnimPage& p : gPages)
    if (p.record == record && p.instance == instance) return true;
  return false;
}

// Kinds 0, 1 and 2 lie 256 nearer than the usual depths of layers 0, 1 and 2, and kinds 4, 5 and
// the default lie 256 behind them.
float depthOf(uint16_t flags) {
  switch (flags >> 2) {
    case 0: return 2560;
    case 1: return 1536;
    case 2: return 512;
    case 4: return 3072;
    case 5: return 2048;
    default: return 1024;
  }
}

// Area 11's grey that pulses with the frame counter.
uint32_t pulse() {
  // The level climbs from 128 to 252 over 32 frames and falls back over the next 32; alpha stays
  // that of the base colour.
  const uint32_t k = Frame_counter & 63, level = 128 + 4 * (k < 32 ? k : 63 - k);
  return (Base_draw_color & 0xFF000000u) | level << 16 | level << 8 | level;
}

}  // namespace

void Bg_anim_reset() {
  clearRecords();
  gLoadedFile = -1;
  gQuadCount = 0;
}

void Bg_anim_file_forget() { gLoadedFile = -1; }

void Bg_anim_area_set(uint16_t area) {
  clearRecords();
  const uint16_t set = Bg_area_anim_set(area);
  if (set != 0xFFFF) fill(set);
}

void Bg_anim_set(uint16_t n) {
  if (n == 0xFFFF) return clearRecords();
  fill(n);
}

void Bg_anim_update() {
  // The image buffer is still being filled, so pages and queue are left alone until the read has
  // ended.
  if (Bg_stream_state != kStreamIdle) return;
  gUploadCount = 0;
  // Pages whose tile has left the screen are given back, the others follow it.
  for (AnimPage& p : gPages) {
    if (p.record < 0) continue;
    instancePos(gRecords[p.record], p.instance, &p.x, &p.y);
    if (!onScreen(p.x, p.y)) p = AnimPage{};
  }
  for (int r = 0; r < kBgAnimRecords; ++r) {
    const AnimRecord& rec = gRecords[r];
    if (rec.state != kPlaced || !Bg_layer_on(rec.flags & 3)) continue;
    // With period 8 and 3 frames, counter 20 gives 20 / 8 = 2 and so the third image. A frame
    // count of 0 is treated as 1 to avoid a modulo by zero.
    const uint16_t image = rec.frame[rec.period ? (Frame_counter / rec.period) % (rec.frames ? rec.frames : 1) : 0];
    const int instances = rec.repeat ? rec.repeat : 1;
    for (int k = 0; k < instances; ++k) {
      int32_t x, y;
      instancePos(rec, k, &x, &y);
      // A copy that finds no free page stays unseen and tries again at the next update.
      if (!holdsPage(r, k) && onScreen(x, y))
        for (AnimPage& p : gPages)
          if (p.record < 0) {
            // Image -1 matches no real image, so the loop below queues an upload for the new page
            // at once.
            p = AnimPage{static_cast<int8_t>(r), static_cast<int8_t>(k), -1, x, y};
            break;
          }
    }
    for (int i = 0; i < kBgAnimPages; ++i) {
      AnimPage& p = gPages[i];
      // Only a changed image is queued. When the queue is full the page keeps its old image
      // number, so the change is found again next time.
      if (p.record != r || p.image == image || gUploadCount >= kMaxUploads) continue;
      p.image = image;
      gUploads[gUploadCount++] = Upload{i, image};
    }
  }
}

void Bg_anim_upload() {
  if (!gUploadCount) return;
  njSelectTextureList(Bg_anim_list());
  for (int i = 0; i < gUploadCount; ++i)
    njReLoadTexturePartNum(gUploads[i].page, Bg_stream_image(BgStreamKind::kAnim, gUploads[i].image), 0, kBgPageBytes);
  gUploadCount = 0;
}

void Bg_anim_prepare() {
  gQuadCount = 0;
  if (!Bg_state.on) return;
  const uint32_t color = Game_Work.area == kPulseArea ? pulse() : Base_draw_color;
  for (int i = 0; i < kBgAnimPages; ++i) {
    const AnimPage& p = gPages[i];
    if (p.record < 0 || p.image < 0) continue;
    // Depth goes to the vertices as a reciprocal, so nearer tiles get the larger z.
    const float z = 1.0f / depthOf(gRecords[p.record].flags);
    const float x0 = static_cast<float>(p.x), y0 = static_cast<float>(p.y);
    const float x1 = x0 + kPageUnits, y1 = y0 + kPageUnits;
    BG_QUAD& q = gQuads[gQuadCount++];
    q.v[0] = KitVertex{x0, y0, z, 0, 0, color};
    q.v[1] = KitVertex{x0, y1, z, 0, 1, color};
    q.v[2] = KitVertex{x1, y0, z, 1, 0, color};
    q.v[3] = KitVertex{x1, y1, z, 1, 1, color};
    View_debug_apply(q.v);
    // This is a page number in the animation list, 0 to 4, not one of the window's 60 slots.
    q.slot = i;
  }
}

void Bg_anim_draw() {
  if (!gQuadCount) return;
  njSelectTextureList(Bg_anim_list());
  for (int i = 0; i < gQuadCount; ++i) {
    njSetTextureNum(gQuads[i].slot);
    njDrawTextureEx(gQuads[i].v, 4, 0);
  }
}
