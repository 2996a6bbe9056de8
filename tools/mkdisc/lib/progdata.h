// "progdata.bin", the program's own tables, from their text form (see
// README.md): one [Table] section per table, a row per line, each table's
// rows parsed by its writer. The text can also say what no sound file holds
// (wrong sizes, counts, indexes, raw bytes), so that tests can build the
// files the loader must refuse.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/data/progdata.h"

namespace mkdisc {

// A bad line: the message starts "source:line: ".
struct ProgDataError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A row's fault that only the whole file can name (the bank an animation row
// belongs to): the row's writer notes it, the table's finish reports it.
struct ProgNote {
  uint32_t row;
  std::string where;  // "source:line: "
  std::string text;
};

// One table as it goes into the file, with the directory fields the text may
// override.
struct ProgTable {
  uint32_t id = 0;
  std::vector<uint8_t> rows;
  uint32_t rowCount = 0;
  std::vector<uint8_t> blob;
  std::optional<uint32_t> offset, size, rowCountOverride, blobOffset, blobSize;
  std::vector<ProgNote> notes;
};

struct ProgImage {
  std::vector<ProgTable> tables;
  std::optional<uint32_t> version, count, crc;
  std::optional<std::vector<uint8_t>> magic;
  std::vector<uint8_t> tail;  // raw bytes after the last table
};

// The header, the directory and the bodies in table order, each body's rows
// then its blob; the CRC over everything after the header unless overridden.
std::vector<uint8_t> writeProgData(const ProgImage& image);

// A row's values in the order its table's writer asks for them.
class RowReader {
 public:
  struct Token {
    enum Kind { kWord, kString, kBytes } kind = kWord;
    std::string text;            // kWord, kString
    std::vector<uint8_t> bytes;  // kBytes
  };
  RowReader(std::vector<Token> tokens, std::string where) : tokens_(std::move(tokens)), where_(std::move(where)) {}

  // Integers: decimal or 0x hex, a leading '-' for the signed ones; each
  // must fit its width.
  uint8_t u8();
  uint16_t u16();
  uint32_t u32();
  int16_t s16();
  int32_t s32();
  // Any integer from low to high; what names it in a failure.
  int64_t integer(int64_t low, int64_t high, const char* what);
  std::string text();
  std::vector<uint8_t> bytes();
  // A bare word (a name or a mnemonic).
  std::string word();
  bool done() const { return next_ >= tokens_.size(); }
  // The kind of the next value; false at the end of the row.
  bool nextIs(Token::Kind kind) const { return !done() && tokens_[next_].kind == kind; }
  // The next word without taking it, empty when the next value is no word.
  std::string peekWord() const { return nextIs(Token::kWord) ? tokens_[next_].text : std::string(); }
  // Fails unless every value has been taken.
  void end();
  [[noreturn]] void fail(const std::string& message) const;
  const std::string& where() const { return where_; }

 private:
  const Token& take(const char* what);

  std::vector<Token> tokens_;
  size_t next_ = 0;
  std::string where_;
};

// What a table's writer fills for each row.
class TableOut {
 public:
  explicit TableOut(ProgTable& table) : table_(table) {}
  void put8(uint8_t v) { table_.rows.push_back(v); }
  void put16(uint16_t v);
  void put32(uint32_t v);
  // Appends bytes to the table's blob; returns their offset in it.
  uint32_t blobAdd(const std::vector<uint8_t>& bytes);
  uint32_t blobSize() const { return static_cast<uint32_t>(table_.blob.size()); }
  // A fault of the row being written, for the table's finish.
  void note(const std::string& where, const std::string& text) {
    table_.notes.push_back(ProgNote{table_.rowCount, where, text});
  }

 private:
  ProgTable& table_;
};

struct ProgTableWriter {
  const TableDef* def;
  // Reads one row and writes exactly def->rowSize bytes of it.
  void (*row)(RowReader& in, TableOut& out);
  // Once the whole text is read: throws for what the table's notes say.
  void (*finish)(const ProgImage& image, const ProgTable& table) = nullptr;
};

// Every table mkdisc can write (progdata_tables.cpp).
std::span<const ProgTableWriter* const> progTableWriters();

// Parses the text form; sourceName labels the errors.
ProgImage parseProgData(const std::string& text, const std::string& sourceName);
// The values of one line of the text form, as a row's reader.
RowReader rowOf(const std::string& text, const std::string& sourceName);

}  // namespace mkdisc
