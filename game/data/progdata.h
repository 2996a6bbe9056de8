// The program's own tables: "progdata.bin" in "KZ6DATA.POD". The file is
// checked whole before anything reads it, then read through one small typed
// view per table (each table's own header, beside its definition).
//
// Layout, little-endian:
//   header     magic "KZPD", version (16-bit), table count (16-bit), CRC-32 of
//              every byte after the header
//   directory  per table: id, rows offset, rows size, row count, blob offset,
//              blob size (32-bit each; offsets from the start of the file)
//   bodies     each table's rows (row count x row size bytes) and its blob,
//              the bytes its rows refer to by offset
//
// A subsystem adds a table with one file that defines its TableDef (id, name,
// row size and a validator that checks every index and offset against its
// target) and one line in tables.cpp; mkdisc gets the matching writer.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/common/le.h"

constexpr const char* kProgDataFile = "progdata.bin";
constexpr const char* kProgDataVolume = "KZ6DATA.POD";

struct ProgDataLayout {
  static constexpr char kMagic[4] = {'K', 'Z', 'P', 'D'};
  static constexpr uint16_t kVersion = 1;
  static constexpr uint32_t kVersionAt = 4;
  static constexpr uint32_t kCountAt = 6;
  static constexpr uint32_t kCrcAt = 8;
  static constexpr uint32_t kHeaderSize = 12;
  static constexpr uint32_t kEntrySize = 24;
  // Within a directory entry.
  static constexpr uint32_t kIdAt = 0, kOffsetAt = 4, kSizeAt = 8, kRowsAt = 12, kBlobOffsetAt = 16, kBlobSizeAt = 20;
  static constexpr uint32_t kMaxTables = 1024;
};

// CRC-32 of the usual polynomial (0xEDB88320 reflected), continuing from crc.
uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc = 0);

// One loaded table: its rows and its blob, both inside the loaded file.
class TableView {
 public:
  TableView() = default;
  TableView(const uint8_t* rows, uint32_t rowCount, uint32_t rowSize, const uint8_t* blob, uint32_t blobSize)
      : rows_(rows), rowCount_(rowCount), rowSize_(rowSize), blob_(blob), blobSize_(blobSize) {}

  uint32_t rows() const { return rowCount_; }
  uint32_t rowSize() const { return rowSize_; }
  const uint8_t* row(uint32_t index) const { return rows_ + size_t{index} * rowSize_; }
  // Fields of a row by byte offset; row and offset must lie inside the table.
  uint8_t u8(uint32_t index, uint32_t at) const { return row(index)[at]; }
  uint16_t u16(uint32_t index, uint32_t at) const { return Le_u16(row(index) + at); }
  int16_t s16(uint32_t index, uint32_t at) const { return Le_s16(row(index) + at); }
  uint32_t u32(uint32_t index, uint32_t at) const { return Le_u32(row(index) + at); }
  int32_t s32(uint32_t index, uint32_t at) const { return Le_s32(row(index) + at); }

  const uint8_t* blob() const { return blob_; }
  uint32_t blobSize() const { return blobSize_; }
  bool blobHas(uint32_t offset, uint32_t length) const { return uint64_t{offset} + length <= blobSize_; }
  // The blob's bytes [offset, offset + length), or null when they do not lie in it.
  const uint8_t* blobAt(uint32_t offset, uint32_t length) const {
    return blobHas(offset, length) ? blob_ + offset : nullptr;
  }

 private:
  const uint8_t* rows_ = nullptr;
  uint32_t rowCount_ = 0;
  uint32_t rowSize_ = 0;
  const uint8_t* blob_ = nullptr;
  uint32_t blobSize_ = 0;
};

class ProgData;

// What a validator reports: the first fault only, with the row it lies in
// (kWholeTable for a fault of the table as a whole).
class TableCheck {
 public:
  static constexpr uint32_t kWholeTable = 0xFFFFFFFFu;
  void fail(uint32_t row, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool failed() const { return failed_; }
  uint32_t row() const { return row_; }
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  uint32_t row_ = kWholeTable;
  std::string message_;
};

struct TableDef {
  uint32_t id;
  const char* name;
  uint32_t rowSize;
  // Checks the rows against their targets (the own blob, other tables); runs
  // once every table is present.
  void (*validate)(const TableView& table, const ProgData& data, TableCheck& check);
};

// Every table the program reads, in the order they are validated.
std::span<const TableDef* const> Prog_tables();
const TableDef* Prog_table_def(uint32_t id);

class ProgData {
 public:
  // Checks header, CRC, directory ranges, rows x row size = size, no table
  // unknown, twice or missing, then every validator. On the first fault
  // returns false with error "progdata.bin: ..." and holds nothing.
  bool load(std::vector<uint8_t> bytes, std::string& error, std::span<const TableDef* const> defs = Prog_tables());
  void clear();
  bool loaded() const { return loaded_; }
  // Changes at every load and clear, so that records derived from the tables
  // know when to rebuild.
  uint32_t generation() const { return generation_; }
  // The table's view; an empty one when the table is not loaded.
  const TableView& table(const TableDef& def) const;

 private:
  std::vector<uint8_t> bytes_;
  std::vector<std::pair<uint32_t, TableView>> tables_;
  bool loaded_ = false;
  uint32_t generation_ = 0;
};

// The program's copy: installed by the start-up, or by tests.
ProgData& Prog_data();
