// The background areas' tables, read and checked at load.
#include "game/data/bg_data.h"

#include "game/data/data_lists.h"

namespace {

// ---- Bg_Anim_Set_Table ----
constexpr uint32_t kListOffsetAt = 0, kListCountAt = 4;
constexpr uint32_t kAnimEntryBytes = 22;
constexpr uint32_t kMaxAnimEntries = 64;

// Decodes eleven consecutive little-endian 16-bit fields in the order BgAnimEntry declares them,
// so the struct's field order must follow the entry layout. The caller guarantees 22 readable
// bytes.
BgAnimEntry animEntry(const uint8_t* e) {
  return BgAnimEntry{Le_u16(e),      Le_u16(e + 2),  Le_s16(e + 4),  Le_s16(e + 6),  Le_u16(e + 8), Le_u16(e + 10),
                     Le_u16(e + 12), Le_u16(e + 14), Le_u16(e + 16), Le_u16(e + 18), Le_u16(e + 20)};
}

// The shift keeps the bits above the depth kind, so stray high flags are refused too: 0x12 is
// layer 2 with kind 4 and passes, 0x0C is kind 3 and fails, 0x20 gives 8 and fails.
bool depthKindKnown(uint16_t flags) {
  const uint16_t kind = flags >> 2;
  return kind <= 2 || (kind >= 4 && kind <= 6);
}

void validateAnimSets(const TableView& t, const ProgData&, TableCheck& check) {
  for (uint32_t n = 0; n < t.rows(); ++n) {
    // This must pass before the entries are decoded, since Blob_list answers a run outside the
    // blob with an empty list and no error. A set of 0 entries is accepted.
    if (!Blob_list_check(t, n, kListOffsetAt, kListCountAt, kAnimEntryBytes, 0, kMaxAnimEntries, check)) return;
    const BlobList list = Blob_list(t, n, kListOffsetAt, kListCountAt, kAnimEntryBytes);
    for (uint32_t i = 0; i < list.count; ++i) {
      const BgAnimEntry e = animEntry(list.entry(i));
      if (e.frames < 1 || e.frames > kBgAnimFrames)
        return check.fail(n, "entry %u has %u frames, 1 to %d allowed", i, e.frames, kBgAnimFrames);
      // Widened to 32 bits before multiplying: two 16-bit sides promoted to int could overflow,
      // while 65535 x 65535 still fits unsigned.
      const uint32_t tiles = uint32_t{e.columns} * e.rows;
      if (tiles < 1 || tiles > kBgAnimRecords)
        return check.fail(n, "entry %u places %u x %u tiles, 1 to %d allowed", i, e.columns, e.rows, kBgAnimRecords);
      if ((e.flags & 3) > 2 || !depthKindKnown(e.flags))
        return check.fail(n, "entry %u has flags 0x%x: layer 0-2, depth kind 0-2 or 4-6", i, e.flags);
      // The highest image number used: each frame starts one row's width of images after the one
      // before. With first 100, 3 x 2 tiles and 4 frames it is 100 + 5 + 9 = 114. Frames and tiles
      // are already known to be at least 1, so neither subtraction wraps.
      if (uint32_t{e.first} + tiles - 1 + uint32_t{e.frames - 1u} * e.columns > 0xFFFF)
        return check.fail(n, "entry %u's images run past image 65535", i);
    }
  }
}

// ---- Bg_Area_Table ----
constexpr uint32_t kAnimSetAt = 0;
// Layer l's width, height and map offset start at byte 4 + 8l, that is 4, 12 and 20, which fills
// the 28-byte row.
constexpr uint32_t kLayerAt = 4, kLayerBytes = 8;
constexpr uint32_t kMaxMapSide = 256;

void validateAreas(const TableView& t, const ProgData& data, TableCheck& check) {
  if (!Stage_rows_check(t, kBgAreas, "background areas", check)) return;
  // Set numbers are checked against another table, so the animation sets must be readable through
  // data when this runs.
  const uint32_t sets = data.table(kBgAnimSetTable).rows();
  for (uint32_t n = 0; n < t.rows(); ++n) {
    const uint16_t set = t.u16(n, kAnimSetAt);
    if (set != 0xFFFF && set >= sets) return check.fail(n, "animation set %u, the table has %u", set, sets);
    for (int l = 0; l < kBgLayers; ++l) {
      const uint32_t at = kLayerAt + l * kLayerBytes;
      const uint32_t w = t.u16(n, at), h = t.u16(n, at + 2), offset = t.u32(n, at + 4);
      // Limiting the sides first keeps the byte count below small: at most 256 x 256 x 4 = 262144,
      // which cannot wrap.
      if (w == 0 || h == 0 || w > kMaxMapSide || h > kMaxMapSide)
        return check.fail(n, "layer %d's map is %u x %u pages, each side 1 to %u", l, w, h, kMaxMapSide);
      const uint8_t* pages = t.blobAt(offset, w * h * 4);
      if (!pages) return check.fail(n, "layer %d's map at %u runs past the table's %u bytes", l, offset, t.blobSize());
      // Pages are stored column by column, hence the division by height in the message: with h =
      // 4, i = 9 is column 2, row 1.
      for (uint32_t i = 0; i < w * h; ++i) {
        const int32_t page = Le_s32(pages + 4 * i);
        if (page != kBgNoPage && (page < 0 || page >= kBgMaxPages))
          return check.fail(n, "layer %d, column %u, row %u: page %d, pages are 0-510 or -2", l, i / h, i % h, page);
      }
    }
  }
}

// ---- Bg_Write_Table ----
constexpr uint32_t kWriteEntryBytes = 6;

void validateWrites(const TableView& t, const ProgData&, TableCheck& check) {
  if (!Stage_rows_check(t, kBgAreas, "background areas", check)) return;
  for (uint32_t n = 0; n < t.rows(); ++n) {
    if (!Blob_list_check(t, n, kListOffsetAt, kListCountAt, kWriteEntryBytes, 0, kBgWriteEntries, check)) return;
    const BlobList list = Blob_list(t, n, kListOffsetAt, kListCountAt, kWriteEntryBytes);
    for (uint32_t i = 0; i < list.count; ++i) {
      // The layer follows the two 16-bit coordinates, at byte 4 of the entry.
      const int16_t layer = Le_s16(list.entry(i) + 4);
      if (layer < 0 || layer >= kBgLayers) return check.fail(n, "entry %u is on layer %d, not 0-2", i, layer);
    }
  }
}

// ---- Bg_Area7_Table ----
constexpr int kArea7 = 7;

BgArea7Slot area7Slot(const TableView& t, uint32_t s) {
  return BgArea7Slot{t.s16(s, 0), t.s16(s, 2), t.s16(s, 4), t.s16(s, 6)};
}

void validateArea7(const TableView& t, const ProgData& data, TableCheck& check) {
  if (!Stage_rows_check(t, kBgSlots, "page slots", check)) return;
  // An empty table is accepted before the areas are looked at, so data without stages passes.
  if (t.rows() == 0) return;
  const TableView& areas = data.table(kBgAreaTable);
  if (areas.rows() == 0) return check.fail(TableCheck::kWholeTable, "area 7's slots without the background areas");
  for (uint32_t s = 0; s < t.rows(); ++s) {
    const BgArea7Slot slot = area7Slot(t, s);
    // The 60 slots fall into three runs of 20, one per layer: slot 45 belongs to layer 2, whose
    // fields start at byte 20 of the area row.
    const uint32_t at = kLayerAt + (s / 20) * kLayerBytes;
    // Row 7 is there to read because validateAreas admits either no rows or all 24, and no rows
    // was refused above.
    const int32_t size = areas.u16(kArea7, at) * areas.u16(kArea7, at + 2);
    if (slot.mapIndex != kBgNoPage && (slot.mapIndex < 0 || slot.mapIndex >= size))
      return check.fail(s, "map index %d, layer %u's map of area 7 has %d pages", slot.mapIndex, s / 20, size);
    // Unlike the map index, which has -2 as its one special value, the starting state also takes
    // -3.
    if (slot.preset != -2 && slot.preset != -3 && (slot.preset < 0 || slot.preset >= kBgMaxPages))
      return check.fail(s, "starting state %d: a page 0-510, -2 or -3", slot.preset);
  }
}

// ---- Bg_Dig_Mask_Table ----
void validateDigMasks(const TableView& t, const ProgData&, TableCheck& check) {
  if (!Stage_rows_check(t, kBgDigMasks, "dig mask tables", check)) return;
  for (uint32_t n = 0; n < t.rows(); ++n) {
    if (!Blob_list_check(t, n, kListOffsetAt, kListCountAt, 1, 0, kBgDigMaskCodes, check)) return;
    const BlobList list = Blob_list(t, n, kListOffsetAt, kListCountAt, 1);
    // Entries are single bytes, so list.entry(i) points straight at the code offset.
    for (uint32_t i = 0; i < list.count; ++i)
      if (*list.entry(i) >= kBgDigMaskCodes)
        return check.fail(n, "offset %u is past a cell's 64 codes", *list.entry(i));
  }
}

// Looks the table up at every call, so the accessors below keep no pointer of their own between
// calls.
const TableView& view(const TableDef& def) { return Prog_data().table(def); }

}  // namespace

const TableDef kBgAnimSetTable{22, "Bg_Anim_Set_Table", 8, validateAnimSets};
const TableDef kBgAreaTable{23, "Bg_Area_Table", 28, validateAreas};
const TableDef kBgWriteTable{24, "Bg_Write_Table", 8, validateWrites};
const TableDef kBgArea7Table{25, "Bg_Area7_Table", 8, validateArea7};
const TableDef kBgDigMaskTable{26, "Bg_Dig_Mask_Table", 8, validateDigMasks};

bool Bg_area_present(uint32_t area) { return area < view(kBgAreaTable).rows(); }

uint16_t Bg_area_anim_set(uint32_t area) {
  return Bg_area_present(area) ? view(kBgAreaTable).u16(area, kAnimSetAt) : 0xFFFF;
}

// A missing area or layer yields the default map, with zero sides and null pages. Test for that
// before calling page, which dereferences without a check. Otherwise the page at a column and row
// is entry column x height + row.
BgLayerMap Bg_area_map(uint32_t area, int layer) {
  BgLayerMap map;
  if (!Bg_area_present(area) || layer < 0 || layer >= kBgLayers) return map;
  const TableView& t = view(kBgAreaTable);
  const uint32_t at = kLayerAt + static_cast<uint32_t>(layer) * kLayerBytes;
  map.width = t.u16(area, at);
  map.height = t.u16(area, at + 2);
  map.pages = t.blobAt(t.u32(area, at + 4), uint32_t{map.width} * map.height * 4);
  return map;
}

uint32_t Bg_anim_sets() { return view(kBgAnimSetTable).rows(); }

// Safe to ask for any n: Blob_list gives an empty list for a row past the table, so a loop up to
// this size simply does nothing.
uint32_t Bg_anim_set_size(uint32_t n) {
  return Blob_list(view(kBgAnimSetTable), n, kListOffsetAt, kListCountAt, kAnimEntryBytes).count;
}

// Needs i below Bg_anim_set_size(n), since entry only does pointer arithmetic and checks no bound.
BgAnimEntry Bg_anim_set_entry(uint32_t n, uint32_t i) {
  return animEntry(Blob_list(view(kBgAnimSetTable), n, kListOffsetAt, kListCountAt, kAnimEntryBytes).entry(i));
}

uint32_t Bg_write_list_size(uint32_t area) {
  return Blob_list(view(kBgWriteTable), area, kListOffsetAt, kListCountAt, kWriteEntryBytes).count;
}

// The same precondition holds here: i must be below Bg_write_list_size(area).
BgWriteEntry Bg_write_list_entry(uint32_t area, uint32_t i) {
  const uint8_t* e = Blob_list(view(kBgWriteTable), area, kListOffsetAt, kListCountAt, kWriteEntryBytes).entry(i);
  return BgWriteEntry{Le_s16(e), Le_s16(e + 2), Le_s16(e + 4)};
}

bool Bg_area7_present() { return view(kBgArea7Table).rows() == kBgSlots; }

// Reads the row directly, so call it only when Bg_area7_present is true and with a slot below
// kBgSlots.
BgArea7Slot Bg_area7_slot(uint32_t slot) { return area7Slot(view(kBgArea7Table), slot); }

uint32_t Bg_dig_mask_size(uint32_t bit) {
  return Blob_list(view(kBgDigMaskTable), bit, kListOffsetAt, kListCountAt, 1).count;
}

// i must be below Bg_dig_mask_size(bit); the load check keeps the returned offset in 0-63.
uint8_t Bg_dig_mask_code(uint32_t bit, uint32_t i) {
  return *Blob_list(view(kBgDigMaskTable), bit, kListOffsetAt, kListCountAt, 1).entry(i);
}
