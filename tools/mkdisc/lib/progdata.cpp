// Parsing the program data's text form and writing "progdata.bin".
#include "tools/mkdisc/lib/progdata.h"

#include <cctype>
#include <sstream>

namespace mkdisc {

namespace {

using L = ProgDataLayout;

// Takes the vector and an offset, not a pointer, because writeProgData grows the vector between
// calls and may move its storage. There is no bounds check: the four bytes must already exist.
void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { Le_put32(bytes.data() + at, value); }

// Returns -1 for a character that is no hex digit; callers test for that before combining two
// digits.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using Token = RowReader::Token;

// A logical line: the physical lines joined by '\', with comments and trailing blanks removed.
struct Line {
  int number = 0;  // of its first physical line
  std::string text;
};

// Works in two stages. The constructor turns the text into logical lines; run then splits each
// into tokens and acts on the first one: '[' opens a table, '@' sets an option, and the rest are
// rows for the current table's writer. Faults found on the way are thrown as ProgDataError, so no
// partly built image is returned.
class Parser {
 public:
  Parser(const std::string& text, const std::string& source) : source_(source) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    Line pending;
    bool continued = false;
    while (std::getline(in, raw)) {
      ++number;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      if (!continued) pending = Line{number, ""};
      // A '\' at the end of a line (outside a comment) joins the next one.
      const std::string body = uncommented(raw, number);
      continued = !body.empty() && body.back() == '\\';
      // The space put in place of the '\' keeps values on the two lines apart: "12\" followed by
      // "34" gives 12 and 34, not 1234.
      pending.text += continued ? body.substr(0, body.size() - 1) + " " : body;
      if (!continued) lines_.push_back(pending);
    }
    // Reported at the first physical line of the unfinished group, as pending was never added to
    // lines_.
    if (continued) fail(pending.number, "the last line ends in '\\'");
  }

  // One line's values, as a row would hold them.
  std::vector<Token> tokensOf(const std::string& text) const { return tokenize(Line{1, uncommented(text, 1)}); }

  ProgImage run() {
    ProgImage image;
    ProgTable* table = nullptr;
    const ProgTableWriter* writer = nullptr;
    for (const Line& line : lines_) {
      std::vector<Token> tokens = tokenize(line);
      // Blank and comment-only lines were kept by the constructor and are dropped here; past this
      // point tokens[0] exists.
      if (tokens.empty()) continue;
      const Token& first = tokens[0];
      if (first.kind == Token::kWord && first.text.front() == '[') {
        // The length test leaves at least one character between the brackets, which name[0] below
        // relies on. A name with a blank in it splits into two tokens and is refused.
        if (tokens.size() != 1 || first.text.back() != ']' || first.text.size() < 3)
          fail(line.number, "expected: [TABLE]");
        const std::string name = first.text.substr(1, first.text.size() - 2);
        // Cleared first, so that a table given by number does not inherit the writer of the
        // section before it.
        writer = nullptr;
        uint32_t id = 0;
        if (std::isdigit(static_cast<unsigned char>(name[0]))) {
          // A table by number only: raw rows for ids the program does not know.
          id = number(line.number, name);
        } else {
          for (const ProgTableWriter* w : progTableWriters())
            if (name == w->def->name) writer = w;
          if (!writer) fail(line.number, "no table is named '" + name + "'");
          id = writer->def->id;
        }
        image.tables.push_back(ProgTable{});
        // Taken again after each push_back, which may move the tables and leave the old pointer
        // dangling.
        table = &image.tables.back();
        table->id = id;
        continue;
      }
      const std::string where = source_ + ":" + std::to_string(line.number) + ": ";
      if (first.kind == Token::kWord && first.text.front() == '@') {
        RowReader in(std::vector<Token>(tokens.begin() + 1, tokens.end()), where);
        // The same '@' line means different things by position: file options are known only before
        // the first table, so "@version" after a [TABLE] fails as an unknown table option.
        if (table)
          tableOption(first.text, in, *table);
        else
          fileOption(first.text, in, image);
        in.end();
        continue;
      }
      if (!table) fail(line.number, "a row before any [TABLE]");
      if (!writer) fail(line.number, "a table given by number takes only @ lines");
      RowReader in(std::move(tokens), where);
      // Remembered so that the bytes added by this one row can be measured; rows from "@raw" take
      // the other path and are not held to rowSize.
      const size_t before = table->rows.size();
      TableOut out(*table);
      writer->row(in, out);
      in.end();
      if (table->rows.size() - before != writer->def->rowSize)
        in.fail("the writer made " + std::to_string(table->rows.size() - before) + " bytes of a " +
                std::to_string(writer->def->rowSize) + "-byte row");
      // Counted only after the writer has run, so a note made while writing a row carries that
      // row's zero-based index.
      ++table->rowCount;
    }
    // Runs once all the text is read, since a finish may look at other tables in the image. Tables
    // are matched by their final id, so one given by number or changed with "@id" is checked too,
    // and an id without a writer is passed over.
    for (const ProgTable& t : image.tables)
      for (const ProgTableWriter* w : progTableWriters())
        if (w->def->id == t.id && w->finish) w->finish(image, t);
    return image;
  }

 private:
  [[noreturn]] void fail(int line, const std::string& message) const {
    throw ProgDataError(source_ + ":" + std::to_string(line) + ": " + message);
  }

  // Goes through a one-token RowReader, so table numbers and repeat counts follow the same rules
  // as row values: decimal or 0x hex, at most 32 bits.
  uint32_t number(int line, const std::string& text) const {
    RowReader in({Token{Token::kWord, text, {}}}, source_ + ":" + std::to_string(line) + ": ");
    return in.u32();
  }

  // The line less its comment; '#' inside a string or a byte run is kept.
  std::string uncommented(const std::string& raw, int line) const {
    bool inString = false;
    for (size_t i = 0; i < raw.size(); ++i) {
      const char c = raw[i];
      if (inString) {
        // Skips the escaped character, so that \" does not end the string and a '#' after it is
        // still part of the text.
        if (c == '\\')
          ++i;
        else if (c == '"')
          inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '#') {
        std::string body = raw.substr(0, i);
        while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.pop_back();
        return body;
      }
    }
    // Strings are checked per physical line, so one cannot run over a '\' join; a byte run can, as
    // its braces are matched later on the joined line.
    if (inString) fail(line, "string without its closing quote");
    std::string body = raw;
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back()))) body.pop_back();
    return body;
  }

  std::vector<Token> tokenize(const Line& line) const {
    std::vector<Token> tokens;
    const std::string& s = line.text;
    size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      // Commas count as blanks: "1, 2" and "1 2" give the same tokens, and a doubled comma adds no
      // empty value.
      if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
        ++i;
      } else if (c == '"') {
        Token token{Token::kString, {}, {}};
        for (++i;;) {
          if (i >= s.size()) fail(line.number, "string without its closing quote");
          const char d = s[i++];
          if (d == '"') break;
          if (d != '\\') {
            token.text += d;
            continue;
          }
          // A '\' as the last character yields 0 here, which falls to the default case and fails.
          const char e = i < s.size() ? s[i++] : 0;
          switch (e) {
            case 'n': token.text += '\n'; break;
            case 't': token.text += '\t'; break;
            case '\\': token.text += '\\'; break;
            case '"': token.text += '"'; break;
            // std::string keeps its own length, so the NUL becomes part of the text and does not
            // cut it.
            case '0': token.text += '\0'; break;
            case 'x': {
              // Exactly two digits are taken, each after a bounds test: "\x414" gives 'A' (4 * 16
              // + 1 = 65) and then the character '4'.
              const int hi = i < s.size() ? hexDigit(s[i]) : -1;
              const int lo = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
              if (hi < 0 || lo < 0) fail(line.number, "\\x needs two hex digits");
              token.text += static_cast<char>(hi * 16 + lo);
              i += 2;
              break;
            }
            default: fail(line.number, std::string("unknown escape \\") + e);
          }
        }
        tokens.push_back(std::move(token));
      } else if (c == '{') {
        const size_t close = s.find('}', i);
        if (close == std::string::npos) fail(line.number, "byte run without its closing '}'");
        tokens.push_back(byteRun(line.number, s.substr(i + 1, close - i - 1)));
        i = close + 1;
      } else {
        // A word also ends at a quote or an opening brace, so AB"c" is a word and a string.
        // Numbers, names, "[TABLE]" and "@option" are all words; their meaning is settled by
        // whoever takes them.
        Token token;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '"' && s[i] != '{' &&
               s[i] != ',')
          token.text += s[i++];
        tokens.push_back(std::move(token));
      }
    }
    return tokens;
  }

  // Pairs of hex digits; "XX*N" stands for N copies of byte XX.
  Token byteRun(int line, const std::string& body) const {
    Token token{Token::kBytes, {}, {}};
    std::istringstream in(body);
    std::string word;
    while (in >> word) {
      size_t star = word.find('*');
      // Without a star this is the whole word, as substr accepts npos. "0A1B" gives two bytes;
      // "FF*3" splits into "FF" and "3" and gives FF FF FF.
      const std::string digits = word.substr(0, star);
      size_t repeat = 1;
      if (star != std::string::npos) {
        if (digits.size() != 2) fail(line, "a repeat takes one byte: XX*N");
        repeat = number(line, word.substr(star + 1));
        // Caps one word, not the whole run, before the loop below starts allocating; 1 << 24 is
        // 16777216 copies.
        if (repeat > (1u << 24)) fail(line, "a repeat of more than 16 MiB");
      }
      if (digits.empty() || digits.size() % 2 != 0) fail(line, "bytes are pairs of hex digits, not '" + word + "'");
      std::vector<uint8_t> bytes;
      for (size_t k = 0; k < digits.size(); k += 2) {
        const int hi = hexDigit(digits[k]), lo = hexDigit(digits[k + 1]);
        if (hi < 0 || lo < 0) fail(line, "bad hex digits '" + word + "'");
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      }
      for (size_t n = 0; n < repeat; ++n) token.bytes.insert(token.bytes.end(), bytes.begin(), bytes.end());
    }
    return token;
  }

  // The directory options set what the entry will claim and leave the data where it is. Repeating
  // one replaces its value, while "@raw" and "@blob" append to what the table already holds.
  static void tableOption(const std::string& word, RowReader& in, ProgTable& table) {
    if (word == "@id")
      table.id = in.u32();
    else if (word == "@offset")
      table.offset = in.u32();
    else if (word == "@size")
      table.size = in.u32();
    else if (word == "@rows")
      table.rowCountOverride = in.u32();
    else if (word == "@blob_offset")
      table.blobOffset = in.u32();
    else if (word == "@blob_size")
      table.blobSize = in.u32();
    else if (word == "@raw") {
      // A row of any bytes at all, counted as one row.
      const std::vector<uint8_t> bytes = in.bytes();
      table.rows.insert(table.rows.end(), bytes.begin(), bytes.end());
      ++table.rowCount;
    } else if (word == "@blob") {
      const std::vector<uint8_t> bytes = in.bytes();
      table.blob.insert(table.blob.end(), bytes.begin(), bytes.end());
    } else {
      in.fail("unknown table option '" + word + "'");
    }
  }

  // Reached only while no table is open. "@tail" adds to earlier tails; the other options keep the
  // last value given.
  static void fileOption(const std::string& word, RowReader& in, ProgImage& image) {
    if (word == "@version")
      image.version = in.u32();
    else if (word == "@count")
      image.count = in.u32();
    else if (word == "@crc")
      image.crc = in.u32();
    else if (word == "@magic")
      image.magic = in.bytes();
    else if (word == "@tail") {
      const std::vector<uint8_t> bytes = in.bytes();
      image.tail.insert(image.tail.end(), bytes.begin(), bytes.end());
    } else {
      in.fail("unknown file option '" + word + "' (before the first [TABLE])");
    }
  }

  std::string source_;
  std::vector<Line> lines_;
};

}  // namespace

std::vector<uint8_t> writeProgData(const ProgImage& image) {
  const size_t count = image.tables.size();
  // Tracks where the next body goes. With 10 row bytes and 4 blob bytes, a table's rows start at
  // this offset, its blob 10 bytes on and the next table 14 bytes on, without padding.
  size_t at = L::kHeaderSize + count * L::kEntrySize;
  std::vector<uint8_t> bytes(at, 0);
  if (image.magic) {
    // An override shorter than four bytes is filled up with zeros; bytes past the fourth are
    // ignored.
    for (size_t i = 0; i < 4; ++i) bytes[i] = i < image.magic->size() ? (*image.magic)[i] : 0;
  } else {
    for (size_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(L::kMagic[i]);
  }
  Le_put16(bytes.data() + L::kVersionAt, static_cast<uint16_t>(image.version.value_or(L::kVersion)));
  Le_put16(bytes.data() + L::kCountAt, static_cast<uint16_t>(image.count.value_or(static_cast<uint32_t>(count))));
  for (size_t i = 0; i < count; ++i) {
    const ProgTable& t = image.tables[i];
    const size_t entry = L::kHeaderSize + i * L::kEntrySize;
    const uint32_t rowsAt = static_cast<uint32_t>(at);
    const uint32_t blobAt = static_cast<uint32_t>(at + t.rows.size());
    put32(bytes, entry + L::kIdAt, t.id);
    // The real positions are only defaults: an override changes this field, while the bodies below
    // are still laid out by their true sizes.
    put32(bytes, entry + L::kOffsetAt, t.offset.value_or(rowsAt));
    put32(bytes, entry + L::kSizeAt, t.size.value_or(static_cast<uint32_t>(t.rows.size())));
    put32(bytes, entry + L::kRowsAt, t.rowCountOverride.value_or(t.rowCount));
    put32(bytes, entry + L::kBlobOffsetAt, t.blobOffset.value_or(blobAt));
    put32(bytes, entry + L::kBlobSizeAt, t.blobSize.value_or(static_cast<uint32_t>(t.blob.size())));
    bytes.insert(bytes.end(), t.rows.begin(), t.rows.end());
    bytes.insert(bytes.end(), t.blob.begin(), t.blob.end());
    at = bytes.size();
  }
  bytes.insert(bytes.end(), image.tail.begin(), image.tail.end());
  // Must follow the last insert and the directory writes, because it covers the directory, the
  // bodies and the tail.
  const uint32_t crc = Crc32(bytes.data() + L::kHeaderSize, bytes.size() - L::kHeaderSize);
  put32(bytes, L::kCrcAt, image.crc.value_or(crc));
  return bytes;
}

ProgImage parseProgData(const std::string& text, const std::string& sourceName) {
  return Parser(text, sourceName).run();
}

// The Parser is built on empty text just to reach its tokenizer, so comments, strings and byte
// runs read as they do in a file. There is no joining of lines here: a final '\' stays in its
// word.
RowReader rowOf(const std::string& text, const std::string& sourceName) {
  return RowReader(Parser("", sourceName).tokensOf(text), sourceName + ": ");
}

// ---- rows ----

void RowReader::fail(const std::string& message) const { throw ProgDataError(where_ + message); }

// The one place that moves next_, so values are taken strictly in order. The reference points into
// tokens_ and lasts no longer than the reader.
const RowReader::Token& RowReader::take(const char* what) {
  if (next_ >= tokens_.size()) fail(std::string("the row ends where ") + what + " should follow");
  return tokens_[next_++];
}

int64_t RowReader::integer(int64_t low, int64_t high, const char* what) {
  const Token& t = take(what);
  if (t.kind != Token::kWord || t.text.empty()) fail(std::string("expected ") + what);
  const bool negative = t.text[0] == '-';
  const std::string digits = negative ? t.text.substr(1) : t.text;
  size_t used = 0;
  unsigned long long magnitude = 0;
  try {
    // std::stoull would itself accept leading blanks and a sign, so "--5" or "+5" would get
    // through without this test. The exception is caught just below and becomes a ProgDataError.
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) throw std::invalid_argument("");
    // The base is chosen here rather than detected, so "010" is ten and not octal eight.
    magnitude = std::stoull(digits, &used, digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0 ? 16 : 10);
  } catch (const std::exception&) {
    fail("bad number '" + t.text + "'");
  }
  // Comparing used with the length refuses trailing characters: "12ab" stops after 2, and a bare
  // "0x" after 1. The cap of 2^40 keeps the conversion to int64_t and the negation in range.
  if (used != digits.size() || magnitude > (1ull << 40)) fail("bad number '" + t.text + "'");
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < low || value > high)
    fail(t.text + " does not fit " + what + " (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  return value;
}

// In these five the bounds match the result type, so the cast loses nothing; a value outside fails
// instead of wrapping.
uint8_t RowReader::u8() { return static_cast<uint8_t>(integer(0, 0xFF, "an 8-bit value")); }
uint16_t RowReader::u16() { return static_cast<uint16_t>(integer(0, 0xFFFF, "a 16-bit value")); }
uint32_t RowReader::u32() { return static_cast<uint32_t>(integer(0, 0xFFFFFFFF, "a 32-bit value")); }
int16_t RowReader::s16() { return static_cast<int16_t>(integer(-0x8000, 0x7FFF, "a signed 16-bit value")); }
int32_t RowReader::s32() { return static_cast<int32_t>(integer(-0x80000000LL, 0x7FFFFFFF, "a signed 32-bit value")); }

std::string RowReader::text() {
  const Token& t = take("a string");
  if (t.kind != Token::kString) fail("expected a quoted string");
  return t.text;
}

// Accepts a number as well, because the tokenizer gives both the same kind.
std::string RowReader::word() {
  const Token& t = take("a word");
  if (t.kind != Token::kWord) fail("expected a word");
  return t.text;
}

std::vector<uint8_t> RowReader::bytes() {
  const Token& t = take("a byte run");
  if (t.kind != Token::kBytes) fail("expected a byte run {...}");
  return t.bytes;
}

// Called after the writer or option has taken its values, so a surplus value is an error and is
// not silently dropped.
void RowReader::end() {
  if (!done()) fail("more values than the row takes");
}

// Low byte first: 0x1234 is stored as 34 12. put32 builds on this, so 0x11223344 becomes 44 33 22
// 11.
void TableOut::put16(uint16_t v) {
  put8(static_cast<uint8_t>(v));
  put8(static_cast<uint8_t>(v >> 8));
}

void TableOut::put32(uint32_t v) {
  put16(static_cast<uint16_t>(v));
  put16(static_cast<uint16_t>(v >> 16));
}

// The offset is read before the insert and counts from the start of this table's blob, not of the
// file: adding 8 bytes to an empty blob returns 0 and the next call returns 8. Equal byte runs are
// not shared.
uint32_t TableOut::blobAdd(const std::vector<uint8_t>& bytes) {
  const uint32_t at = static_cast<uint32_t>(table_.blob.size());
  table_.blob.insert(table_.blob.end(), bytes.begin(), bytes.end());
  return at;
}

}  // namespace mkdisc
