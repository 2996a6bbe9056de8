// Loading "progdata.bin": the header, CRC, directory and every table's validator.
#include "game/data/progdata.h"

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

using L = ProgDataLayout;

// Turns the bytes of the data file into checked table views, or refuses them with one message.
// ProgData::load first checks the header, CRC and directory on local variables, then installs the
// views and runs each table's validator, which reports through TableCheck. Any refusal clears
// everything, so callers find either a complete set of tables or empty views. Messages longer than
// 511 characters are cut.
std::string formatted(const char* format, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, ap);
  return text;
}

// Declared apart from its body to carry the attribute, which lets the compiler check arguments
// against the format.
std::string fault(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string fault(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = std::string(kProgDataFile) + ": " + formatted(format, ap);
  va_end(ap);
  return text;
}

// The 64-bit sum can't wrap: offset 0xFFFFFFFF with size 2 would come to 1 in 32 bits and pass.
bool inside(uint64_t offset, uint64_t size, uint64_t fileSize) { return offset + size <= fileSize; }

// Has no rows and null pointers, so callers must test rows() before reading a field.
const TableView kEmpty;

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t size, uint32_t crc) {
  // crc32_z takes a size_t length, so large buffers aren't cut to zlib's 32-bit length type.
  return static_cast<uint32_t>(crc32_z(crc, bytes, size));
}

void TableCheck::fail(uint32_t row, const char* format, ...) {
  // Later calls are ignored, so the message and row stay those of the first fault.
  if (failed_) return;
  failed_ = true;
  row_ = row;
  va_list ap;
  va_start(ap, format);
  message_ = formatted(format, ap);
  va_end(ap);
}

const TableDef* Prog_table_def(uint32_t id) {
  for (const TableDef* def : Prog_tables())
    if (def->id == id) return def;
  return nullptr;
}

void ProgData::clear() {
  // A refused load clears twice and so adds 2; compare generations for equality only.
  ++generation_;
  bytes_.clear();
  tables_.clear();
  loaded_ = false;
}

const TableView& ProgData::table(const TableDef& def) const {
  // The reference points into tables_, so it must not be kept across a load or clear.
  for (const auto& [id, view] : tables_)
    if (id == def.id) return view;
  return kEmpty;
}

bool ProgData::load(std::vector<uint8_t> bytes, std::string& error, std::span<const TableDef* const> defs) {
  // The previous data goes first, so a failed load doesn't bring it back.
  clear();
  const uint64_t fileSize = bytes.size();
  const uint8_t* file = bytes.data();
  auto refuse = [&](std::string message) {
    error = std::move(message);
    clear();
    return false;
  };
  // Searches the list passed in, which may differ from Prog_tables().
  auto findDef = [&](uint32_t id) -> const TableDef* {
    for (const TableDef* def : defs)
      if (def->id == id) return def;
    return nullptr;
  };

  if (fileSize < L::kHeaderSize)
    return refuse(fault("%llu bytes, too short for the header", (unsigned long long)fileSize));
  if (std::memcmp(file, L::kMagic, 4) != 0) return refuse(fault("not a program-data file"));
  const uint16_t version = Le_u16(file + L::kVersionAt);
  if (version != L::kVersion) return refuse(fault("version %u, this program reads version %u", version, L::kVersion));
  const uint32_t stored = Le_u32(file + L::kCrcAt);
  // The CRC leaves out the header, so the version and table count need their own checks.
  const uint32_t actual = Crc32(file + L::kHeaderSize, fileSize - L::kHeaderSize);
  if (stored != actual) return refuse(fault("CRC-32 0x%08x, the contents give 0x%08x", stored, actual));
  const uint32_t count = Le_u16(file + L::kCountAt);
  if (count > L::kMaxTables) return refuse(fault("%u tables, at most %u", count, L::kMaxTables));
  // Two tables need 12 + 2 * 24 = 60 bytes.
  if (!inside(L::kHeaderSize, uint64_t{count} * L::kEntrySize, fileSize))
    return refuse(fault("the directory of %u tables runs past the end of the file", count));

  std::vector<std::pair<uint32_t, TableView>> tables;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = file + L::kHeaderSize + i * L::kEntrySize;
    const uint32_t id = Le_u32(entry + L::kIdAt);
    const TableDef* def = findDef(id);
    if (!def) return refuse(fault("table 0x%x: not a table of this program", id));
    for (const auto& [seen, view] : tables)
      if (seen == id) return refuse(fault("table %s: given twice", def->name));
    const uint32_t offset = Le_u32(entry + L::kOffsetAt), size = Le_u32(entry + L::kSizeAt);
    const uint32_t rows = Le_u32(entry + L::kRowsAt);
    const uint32_t blobOffset = Le_u32(entry + L::kBlobOffsetAt), blobSize = Le_u32(entry + L::kBlobSizeAt);
    if (!inside(offset, size, fileSize))
      return refuse(fault("table %s: rows at %u, %u bytes, lie past the end of the file (%llu bytes)", def->name,
                          offset, size, (unsigned long long)fileSize));
    if (!inside(blobOffset, blobSize, fileSize))
      return refuse(fault("table %s: blob at %u, %u bytes, lies past the end of the file (%llu bytes)", def->name,
                          blobOffset, blobSize, (unsigned long long)fileSize));
    // Makes every row index below the row count lie inside the file: 3 rows of 8 bytes must be
    // exactly 24.
    if (uint64_t{rows} * def->rowSize != size)
      return refuse(fault("table %s: %u bytes are not %u rows of %u bytes", def->name, size, rows, def->rowSize));
    tables.emplace_back(id, TableView(file + offset, rows, def->rowSize, file + blobOffset, blobSize));
  }
  // With unknown and repeated ids refused above, this leaves exactly one view per definition.
  for (const TableDef* def : defs) {
    bool present = false;
    for (const auto& [id, view] : tables) present = present || id == def->id;
    if (!present) return refuse(fault("table %s: missing", def->name));
  }

  // Moving the vector hands over its buffer, so the views' pointers into it stay valid; a copy
  // would leave them pointing at the old one.
  bytes_ = std::move(bytes);
  tables_ = std::move(tables);
  loaded_ = true;
  // Runs after the views are installed, because a validator may look up other tables through
  // *this.
  for (const TableDef* def : defs) {
    if (!def->validate) continue;
    TableCheck check;
    def->validate(table(*def), *this, check);
    if (!check.failed()) continue;
    if (check.row() == TableCheck::kWholeTable)
      return refuse(fault("table %s: %s", def->name, check.message().c_str()));
    return refuse(fault("table %s, row %u: %s", def->name, check.row(), check.message().c_str()));
  }
  return true;
}

ProgData& Prog_data() {
  // Created on the first call, so it's also usable from static initializers.
  static ProgData data;
  return data;
}
