// The stage tables' writers (their text forms are in README.md): maps as
// grids and text art, routes and route points as runs of values, scripts one
// opcode a line (joined with '\'), stage records with their areas.
#include <array>
#include <string>

#include "game/data/bg_data.h"
#include "game/data/collision_data.h"
#include "game/data/route_data.h"
#include "game/data/route_point_data.h"
#include "game/data/script_data.h"
#include "game/data/stage_data.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace {

// A 16-bit field written as given: signed or unsigned.
uint16_t half(RowReader& in) {
  // Reading 32 bits first lets one field take both spellings: -1 and 65535 each pass and are
  // stored as 0xFFFF. The range is checked before the cast, which would otherwise drop the high
  // bits of a value such as 70000 silently.
  const int32_t v = in.s32();
  if (v < -0x8000 || v > 0xFFFF) in.fail(std::to_string(v) + " does not fit a 16-bit field");
  return static_cast<uint16_t>(v);
}

// Low byte first, whatever machine the tool runs on: 0x1234 is appended as 34 12.
void put16(std::vector<uint8_t>& bytes, uint16_t v) {
  bytes.push_back(static_cast<uint8_t>(v));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}

// The low half goes first, so the four bytes are little-endian as well: 0x00012345 becomes 45 23
// 01 00.
void put32(std::vector<uint8_t>& bytes, uint32_t v) {
  put16(bytes, static_cast<uint16_t>(v));
  put16(bytes, static_cast<uint16_t>(v >> 16));
}

// A list row: the entries go into the blob, the row holds {offset, count, 0}.
void listRow(TableOut& out, const std::vector<uint8_t>& entries, uint32_t count) {
  out.put32(out.blobAdd(entries));
  out.put16(static_cast<uint16_t>(count));
  out.put16(0);
}

// ---- Collision_Map_Table ----
// The art's characters, the shapes they stand for, the cells' class (4
// water: an empty cell the game's water tests look for; 3 the ground some
// enemies park or hold still on) and layer (1: a floor that movers of layer 0
// alone pass through).
struct ArtCell {
  char ch;
  uint8_t shape;
  uint8_t cls;
  uint8_t layer;
};
// Shape 88 is the base that collisionRow subtracts, so '.' is stored as the word 0 and '~' differs
// from it only by its class.
constexpr ArtCell kArt[] = {
    {'.', 88, 0, 0}, {'#', 93, 0, 0},  {'_', 89, 0, 0}, {'^', 90, 0, 0}, {'-', 91, 0, 0}, {'=', 92, 0, 0},
    {'/', 60, 0, 0}, {'\\', 61, 0, 0}, {'~', 88, 4, 0}, {'%', 93, 0, 1}, {'$', 93, 3, 0},
};

void collisionRow(RowReader& in, TableOut& out) {
  // Each declarator is finished before the next begins, so the width is surely read before the
  // height; two reads as arguments of one call would have no such fixed order.
  const uint16_t w = in.u16(), h = in.u16();
  std::vector<std::string> art;
  // The art is twice as fine as the map's size both ways: a 3 by 2 map takes 4 rows of 6
  // characters.
  for (int r = 0; r < 2 * h; ++r) {
    art.push_back(in.text());
    if (art.back().size() != 2u * w)
      in.fail("art row " + std::to_string(r) + " has " + std::to_string(art.back().size()) + " cells, a " +
              std::to_string(w) + "-wide map has " + std::to_string(2 * w));
  }
  std::vector<uint8_t> cells;
  // One halfword per column leads the blob: the distance, in halfwords, from that entry itself to
  // the column's first cell. The "- c" makes it relative to the entry. With w = 1 and h = 1 the
  // entries are 2 and 3; entry 1 plus 3 gives halfword 4, where column 1 starts after two entries
  // and two cells.
  for (uint32_t c = 0; c < 2u * w; ++c) put16(cells, static_cast<uint16_t>(2 * w + c * 2 * h - c));
  // Columns are the outer loop because the offsets above count on each column's 2 * h cells lying
  // together, top cell first.
  for (uint32_t c = 0; c < 2u * w; ++c)
    for (uint32_t r = 0; r < 2u * h; ++r) {
      const ArtCell* cell = nullptr;
      for (const ArtCell& a : kArt)
        if (art[r][c] == a.ch) cell = &a;
      if (!cell) in.fail(std::string("'") + art[r][c] + "' is no cell of the art (. # _ ^ - = / \\ ~ % $)");
      // Layer from bit 14, class from bit 8, shape less 88 in the low byte: '%' gives 0x4005 and
      // '$' 0x0305. The mask keeps a shape below 88 from spilling its sign into the upper bits:
      // '/' is 60 - 88 = -28, stored as 0xE4.
      put16(cells, static_cast<uint16_t>(cell->layer << 14 | cell->cls << 8 | ((cell->shape - 88) & 0xFF)));
    }
  out.put16(w);
  out.put16(h);
  out.put32(out.blobAdd(cells));
  // The length is in halfwords and includes the column offsets: 6 for a 1 by 1 map, 2 offsets and
  // 4 cells.
  out.put32(static_cast<uint32_t>(cells.size() / 2));
}

// ---- Route_Table ----
void routeRow(RowReader& in, TableOut& out) {
  // The end value comes first in the text but closes the blob, after the last record, and is
  // repeated in the row.
  const uint16_t end = in.u16();
  std::vector<uint8_t> records;
  uint32_t count = 0;
  // A record is five halfwords, the third a fixed 0, so four values are read for each.
  while (!in.done()) {
    put16(records, in.u16());
    put16(records, static_cast<uint16_t>(in.s16()));
    put16(records, 0);
    put16(records, static_cast<uint16_t>(in.s16()));
    put16(records, static_cast<uint16_t>(in.s16()));
    ++count;
  }
  put16(records, end);
  // The closing pair is not part of the count; a route without records still has these four bytes
  // in its blob.
  put16(records, 0xFFFF);
  out.put32(out.blobAdd(records));
  out.put16(static_cast<uint16_t>(count));
  out.put16(end);
}

// ---- Bg_Anim_Set_Table ----
void animSetRow(RowReader& in, TableOut& out) {
  std::vector<uint8_t> entries;
  uint32_t count = 0;
  while (!in.done()) {
    // The row's end is looked for only between entries, so the values must come in whole groups of
    // eleven.
    for (int field = 0; field < 11; ++field) put16(entries, half(in));
    ++count;
  }
  listRow(out, entries, count);
}

// ---- Bg_Area_Table ----
void areaRow(RowReader& in, TableOut& out) {
  out.put16(half(in));
  out.put16(0);
  for (int layer = 0; layer < kBgLayers; ++layer) {
    const uint16_t w = in.u16(), h = in.u16();
    // Given row by row as it is seen, kept column by column.
    std::vector<int32_t> grid(size_t{w} * h);
    // With w = 3 and h = 2, the value in row 1, column 2 is read last and lands at index 1 + 2 * 2
    // = 5.
    for (uint32_t r = 0; r < h; ++r)
      for (uint32_t c = 0; c < w; ++c) grid[r + c * h] = in.s32();
    std::vector<uint8_t> pages;
    for (int32_t page : grid) put32(pages, static_cast<uint32_t>(page));
    out.put16(w);
    out.put16(h);
    out.put32(out.blobAdd(pages));
  }
}

// ---- counted lists: Bg_Write_Table, Bg_Dig_Mask_Table ----
void writeRow(RowReader& in, TableOut& out) {
  const uint16_t count = in.u16();
  std::vector<uint8_t> entries;
  // The count is of entries of three values each, so a count of 2 reads six values.
  for (uint32_t i = 0; i < count * 3u; ++i) put16(entries, static_cast<uint16_t>(in.s16()));
  listRow(out, entries, count);
}

void digMaskRow(RowReader& in, TableOut& out) {
  const uint16_t count = in.u16();
  std::vector<uint8_t> codes;
  for (uint32_t i = 0; i < count; ++i) codes.push_back(in.u8());
  listRow(out, codes, count);
}

void area7Row(RowReader& in, TableOut& out) {
  for (int field = 0; field < 4; ++field) out.put16(static_cast<uint16_t>(in.s16()));
}

// ---- route points ----
void itemKindRow(RowReader& in, TableOut& out) { out.put16(static_cast<uint16_t>(in.s16())); }

// Shared by the single points and the sets, so that a point has the same 12 bytes in both.
void routePointFields(RowReader& in, std::vector<uint8_t>& bytes) {
  for (int field = 0; field < 6; ++field) put16(bytes, half(in));
}

void routePointRow(RowReader& in, TableOut& out) {
  std::vector<uint8_t> point;
  routePointFields(in, point);
  // A single point stands in the row itself and uses no blob.
  for (uint8_t b : point) out.put8(b);
}

void routePointSetRow(RowReader& in, TableOut& out) {
  std::vector<uint8_t> rows;
  uint32_t count = 0;
  while (!in.done()) {
    // Three halfwords precede each point, which makes 18 bytes an entry.
    for (int field = 0; field < 3; ++field) put16(rows, in.u16());
    routePointFields(in, rows);
    ++count;
  }
  listRow(out, rows, count);
}

// ---- scripts ----
void scriptRow(TableOut& out, const std::vector<uint8_t>& bytes) {
  out.put32(out.blobAdd(bytes));
  // The length is in bytes, unlike listRow's count of entries.
  out.put32(static_cast<uint32_t>(bytes.size()));
}

// Reads opcodes up to and with the end opcode; `operands` writes one
// opcode's operands.
template <class Operands>
std::vector<uint8_t> scriptBytes(RowReader& in, Operands operands) {
  std::vector<uint8_t> bytes;
  for (;;) {
    if (in.done()) in.fail("the script has no end opcode (0xFFFF)");
    const uint16_t op = in.u16();
    put16(bytes, op);
    // The end opcode is stored before the return and takes no operands. The test is for shared
    // bits, not equality, so an opcode with any bit of kScriptEnd ends the script and never
    // reaches the range checks in `operands`.
    if (op & kScriptEnd) return bytes;
    operands(op, bytes);
  }
}

void scrollScriptRow(RowReader& in, TableOut& out) {
  scriptRow(out, scriptBytes(in, [&](uint16_t op, std::vector<uint8_t>& bytes) {
              if (op >= kScrollOps) in.fail("opcode " + std::to_string(op) + ": the scroll opcodes are 0-28");
              if (op == 11) {
                // stop, back distance, then the counted condition block
                put16(bytes, half(in));
                put16(bytes, half(in));
                const uint16_t count = in.u16();
                // The count is stored ahead of its values, as this opcode's length varies: a count
                // of 2 makes five operand halfwords in all.
                put16(bytes, count);
                for (uint32_t i = 0; i < count; ++i) put16(bytes, half(in));
              } else if (op == 14) {
                put32(bytes, static_cast<uint32_t>(in.s32()));
                put32(bytes, static_cast<uint32_t>(in.s32()));
              } else if (op == 23) {
                // group flags x y enemy-id k, then k parameters
                const uint8_t group = in.u8(), flags = in.u8();
                const int16_t x = in.s16(), y = in.s16();
                const uint16_t id = in.u16(), k = in.u16();
                // The record's length must fit one byte: 120 parameters give 10 + 240 = 250.
                if (k > 120) in.fail("a spawn record of more than 120 parameters");
                bytes.push_back(8);
                // The 10 covers the leading 8, this length byte, group, flags, x, y and id. The
                // parameter count is not stored itself but follows from the length: 16 means (16 -
                // 10) / 2 = 3 parameters.
                bytes.push_back(static_cast<uint8_t>(10 + 2 * k));
                bytes.push_back(group);
                bytes.push_back(flags);
                put16(bytes, static_cast<uint16_t>(x));
                put16(bytes, static_cast<uint16_t>(y));
                put16(bytes, id);
                for (uint32_t i = 0; i < k; ++i) put16(bytes, half(in));
              } else {
                for (int i = 0; i < Scroll_operand_halfwords(op); ++i) put16(bytes, half(in));
              }
            }));
}

void layerScriptRow(RowReader& in, TableOut& out) {
  scriptRow(out, scriptBytes(in, [&](uint16_t op, std::vector<uint8_t>& bytes) {
              if (op >= kLayerOps) in.fail("opcode " + std::to_string(op) + ": the layer opcodes are 0-7");
              // A branch (2-5) is n, or, dx, dy and the resume offset; its
              // record's spare halfword is written 0.
              const int given = op >= 2 && op <= 5 ? 5 : Layer_operand_halfwords(op);
              for (int i = 0; i < given; ++i) put16(bytes, half(in));
              // A branch thus fills six halfwords. Opcode 1 is excluded by number, so it gets no
              // padding even if its own operand count is five.
              if (given == 5 && op != 1) put16(bytes, 0);
            }));
}

// ---- Stage_Table ----
void stageRow(RowReader& in, TableOut& out) {
  const uint8_t flags = in.u8();
  std::vector<uint8_t> areas;
  uint32_t count = 0;
  while (!in.done()) {
    areas.push_back(in.u8());  // close kind
    areas.push_back(in.u8());  // reveal kind
    for (int field = 0; field < 5; ++field) put16(areas, in.u16());
    const std::string label = in.text();
    // The limit leaves at least one zero byte after the longest label; the zeroed array below pads
    // the shorter ones.
    if (label.size() >= kStageLabelBytes) in.fail("a label of more than 29 characters");
    std::array<uint8_t, kStageLabelBytes> text{};
    std::copy(label.begin(), label.end(), text.begin());
    areas.insert(areas.end(), text.begin(), text.end());
    put16(areas, in.u16());  // background area
    ++count;
  }
  // The row is written only now because the count is known once all areas are read.
  out.put8(flags);
  out.put8(0);
  out.put16(static_cast<uint16_t>(count));
  out.put32(out.blobAdd(areas));
}

}  // namespace

// A namespace-level const is private to its file by default; `extern` makes these definitions
// visible to the list in progdata_tables.cpp, which would not link without it.
extern const ProgTableWriter kCollisionMapWriter{&kCollisionMapTable, collisionRow};
extern const ProgTableWriter kLayerScriptWriter{&kLayerScriptTable, layerScriptRow};
extern const ProgTableWriter kRouteWriter{&kRouteTable, routeRow};
extern const ProgTableWriter kBgAnimSetWriter{&kBgAnimSetTable, animSetRow};
extern const ProgTableWriter kBgAreaWriter{&kBgAreaTable, areaRow};
extern const ProgTableWriter kBgArea7Writer{&kBgArea7Table, area7Row};
extern const ProgTableWriter kBgWriteWriter{&kBgWriteTable, writeRow};
extern const ProgTableWriter kBgDigMaskWriter{&kBgDigMaskTable, digMaskRow};
extern const ProgTableWriter kItemKindWriter{&kItemKindList, itemKindRow};
extern const ProgTableWriter kRoutePointSetWriter{&kRoutePointSetTable, routePointSetRow};
extern const ProgTableWriter kRoutePointWriter{&kRoutePointTable, routePointRow};
extern const ProgTableWriter kScrollScriptWriter{&kScrollScriptTable, scrollScriptRow};
extern const ProgTableWriter kStageWriter{&kStageTable, stageRow};

}  // namespace mkdisc
