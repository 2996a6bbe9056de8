// Overwrites: pages replaced by prepared images when the stage changes (a
// wall blown away), armed by the stage objects and shown for as long as the
// slot stands at the entry's place.
#include "game/core/bg_internal.h"
#include "game/core/loader.h"

namespace {

constexpr int16_t kOff = -2, kEnd = -1, kDone = 0, kArmed = 1;
constexpr int kWritePartition = 2;
constexpr int32_t kTile = 128;

struct WriteEntry {
  int16_t state;
  int16_t x, y, layer;
  uint32_t arming;  // which Bg_write_enable armed it last
};
WriteEntry gEntries[kBgWriteEntries + 1];
uint32_t gArmings = 0;
int gLoadedArea = -1;

struct Upload {
  int slot;
  int image;
};
Upload gQueue[kBgWriteEntries];
int gQueued = 0;

void queue(int slot, int image) {
  for (int i = 0; i < gQueued; ++i)
    if (gQueue[i].slot == slot && gQueue[i].image == image) return;
  if (gQueued < kBgWriteEntries) gQueue[gQueued++] = Upload{slot, image};
}

}  // namespace

int16_t Bg_write_repeat = 1;
int16_t Bg_write_spacing = 1;

void Bg_write_reset() {
  for (WriteEntry& e : gEntries) e = WriteEntry{kEnd, 0, 0, 0, 0};
  gQueued = 0;
}

void Bg_overwrite_requests_clear() {
  gLoadedArea = -1;
  Bg_anim_file_forget();
}

void Bg_anim_load_start() { Bg_anim_area_set(0); }

uint8_t Bg_overwrite_load_start() {
  // Without stage data there is nothing to read.
  if (!Bg_area_present(0)) return 255;
  gLoadedArea = -1;
  return Bg_write_area_set(0);
}

uint8_t Bg_write_area_set(uint16_t area) {
  Bg_write_reset();
  Bg_write_repeat = Bg_write_spacing = 1;
  const uint32_t count = Bg_write_list_size(area);
  for (uint32_t i = 0; i < count; ++i) {
    const BgWriteEntry e = Bg_write_list_entry(area, i);
    gEntries[i] = WriteEntry{kOff, e.x, e.y, e.layer, 0};
  }
  if (static_cast<int>(area) == gLoadedArea || !Bg_area_present(area)) return 0;
  gLoadedArea = area;
  return Bg_stream_start(BgStreamKind::kWrite, kWritePartition, area) ? 255 : 0;
}

void Bg_write_enable(int start, int count) {
  ++gArmings;
  for (int i = start; i < start + count && i < kBgWriteEntries && gEntries[i].state != kEnd; ++i)
    if (i >= 0) {
      gEntries[i].state = kArmed;
      gEntries[i].arming = gArmings;
    }
}

void Bg_write_queue(int slot, int image) { queue(slot, image); }

void Bg_write_match(int slot, int layer, int32_t column, int32_t row) {
  const int repeats = Bg_write_repeat > 1 ? Bg_write_repeat : 1;
  const int32_t x = column * kTile;
  BG_SLOT& s = Bg_slots[slot];
  // Of the entries at this place the slot shows the one armed last (of one
  // arming, the last in the list), so a wall's later stages stay shown.
  int shown = -1;
  bool fresh = false;
  for (int i = 0; i < kBgWriteEntries && gEntries[i].state != kEnd; ++i) {
    WriteEntry& e = gEntries[i];
    if ((e.state != kArmed && e.state != kDone) || e.layer != layer || e.y != row * kTile) continue;
    int k = 0;
    while (k < repeats && e.x + int32_t{k} * Bg_write_spacing * kTile != x) ++k;
    if (k == repeats) continue;
    // Where the map has no page, the upload marks the slot overwritten.
    if (s.wanted != kSlotEmpty && s.wanted != kSlotOverwritten) s.wanted = kSlotShown;
    if (shown < 0 || e.arming >= gEntries[shown].arming) shown = i;
    fresh = fresh || e.state == kArmed;
    e.state = kDone;
  }
  // A slot that took another page since shows the image again.
  if (shown >= 0 && (fresh || s.overwrite != shown)) queue(slot, shown);
}

void Bg_write_upload() {
  for (int i = 0; i < gQueued; ++i) {
    const Upload& u = gQueue[i];
    Bg_slot_upload(u.slot, Bg_stream_image(BgStreamKind::kWrite, u.image));
    BG_SLOT& s = Bg_slots[u.slot];
    // The texture no longer holds the page it had.
    s.loaded = kSlotUnknown;
    s.overwrite = static_cast<int16_t>(u.image);
    if (s.wanted == kSlotEmpty || s.wanted == kSlotUnknown) s.wanted = kSlotOverwritten;
  }
  gQueued = 0;
}
