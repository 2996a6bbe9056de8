// What the stage tables share: a row that names a run of fixed-size entries
// in its table's blob ({blob offset, count}), checked and read the same way
// everywhere, and the rule that a stage table is either empty (a disc without
// stages) or complete.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

// The entries of row n: `count` entries of `size` bytes from the blob offset
// at byte `offsetAt` of the row, the count a 16-bit value at `countAt`.
struct BlobList {
  const uint8_t* at = nullptr;
  uint32_t count = 0;
  uint32_t size = 0;
  const uint8_t* entry(uint32_t i) const { return at + size_t{i} * size; }
};

inline BlobList Blob_list(const TableView& t, uint32_t row, uint32_t offsetAt, uint32_t countAt, uint32_t size) {
  BlobList list;
  if (row >= t.rows()) return list;
  const uint32_t count = t.u16(row, countAt);
  const uint8_t* at = t.blobAt(t.u32(row, offsetAt), count * size);
  if (!at) return list;
  list.at = at;
  list.count = count;
  list.size = size;
  return list;
}

// Fails the check unless row n's list lies in the blob and holds from `least`
// to `most` entries; true when it passes.
inline bool Blob_list_check(const TableView& t, uint32_t row, uint32_t offsetAt, uint32_t countAt, uint32_t size,
                            uint32_t least, uint32_t most, TableCheck& check) {
  const uint32_t offset = t.u32(row, offsetAt), count = t.u16(row, countAt);
  if (count < least || count > most) {
    check.fail(row, "%u entries, from %u to %u allowed", count, least, most);
    return false;
  }
  if (!t.blobHas(offset, count * size)) {
    check.fail(row, "%u entries of %u bytes at %u run past the table's %u bytes", count, size, offset, t.blobSize());
    return false;
  }
  return true;
}

// Stage tables hold all their rows or none (a disc that plays no stage).
inline bool Stage_rows_check(const TableView& t, uint32_t rows, const char* what, TableCheck& check) {
  if (t.rows() == 0 || t.rows() == rows) return true;
  check.fail(TableCheck::kWholeTable, "%u rows, the game has %u %s (or none at all)", t.rows(), rows, what);
  return false;
}
