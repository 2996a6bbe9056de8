// The text layer's cells: writing, printing and clearing, and its drawing.
#include "game/core/textlayer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/core/sys_work.h"
#include "game/core/task.h"
#include "game/data/fix_data.h"

namespace {

// Indexed by digit value, with the blank directly after the sixteen hex digits so that one lookup
// serves both.
constexpr char kDigits[] = "0123456789ABCDEF ";
constexpr uint8_t kBlank = 16;  // the space among the digit characters
constexpr uint16_t kPowers[5] = {1, 10, 100, 1000, 10000};
// The text cursor handed to writers for generated characters, which have no source text of their
// own to read on from.
const char* const kNoText = "";

// Moves the palette from attribute bits 8-11 to cell bits 12-15: 0x603 gives 0x6000.
uint16_t palette(uint16_t attribute) { return static_cast<uint16_t>((attribute & 0xF00) << 4); }
uint8_t mode(uint16_t attribute) { return static_cast<uint8_t>(attribute); }
uint8_t byteAt(const char* p) { return static_cast<uint8_t>(*p); }

// Digit i (0 the least significant) of n packed decimal digits at data.
uint8_t bcdDigit(const uint8_t* data, int i) { return (data[i / 2] >> (4 * (i & 1))) & 15; }

// Takes the least significant byte and walks down from digit n - 1. Bytes {0x05, 0x01} with n = 4
// print a blank, then 1, 0, 5: the zero after the 1 is no longer leading. Digit 0 ends the
// blanking, so a value of zero still shows one 0.
uint16_t printBcd(const uint8_t* low, FixWriter writer, uint16_t index, uint16_t attribute, bool showZeros, int n) {
  bool leading = !showZeros;
  for (int i = n - 1; i >= 0; --i) {
    const uint8_t d = bcdDigit(low, i);
    if (d != 0 || i == 0) leading = false;
    // Set again for each digit because a writer may move the cursor it is given.
    const char* cursor = kNoText;
    index = writer(&cursor, index, attribute, static_cast<uint8_t>(kDigits[leading ? kBlank : d]));
  }
  return index;
}

// Nibble j (0 the first printed) of n nibbles read in storage order.
uint8_t nibble(const uint8_t* data, int n, int j) {
  // An odd count skips the first byte's high nibble: three nibbles of {0x01, 0x23} read as 1, 2,
  // 3.
  const int at = j + (n & 1);
  return (at & 1) ? data[at / 2] & 15 : data[at / 2] >> 4;
}

// The returned index depends on the value, since skipped zeros take no cell: {0x00, 0x2A} with n =
// 4 prints 2A and advances two columns, not four.
uint16_t printHex(const uint8_t* data, FixWriter writer, uint16_t index, uint16_t attribute, int n) {
  bool leading = true;
  for (int j = 0; j < n; ++j) {
    const uint8_t d = nibble(data, n, j);
    if (d != 0 || j == n - 1) leading = false;
    if (leading) continue;
    const char* cursor = kNoText;
    index = writer(&cursor, index, attribute, static_cast<uint8_t>(kDigits[d]));
  }
  return index;
}

// Digit k counts from 1 at the units: 1234 with k = 2 gives 3. Places past the fifth return 0
// without touching the table, which ends at 10000; a 16-bit value has no more digits.
uint8_t decimalDigit(uint16_t value, int k) { return k <= 5 ? value / kPowers[k - 1] % 10 : 0; }

// An 'x' field's digit j (1-based) of width digits, the pointer at the most
// significant byte and the lower digits at lower addresses.
uint8_t fieldDigit(const uint8_t* high, uint16_t width, int j) {
  // The same shift for odd widths as in nibble, but the byte address goes down from the most
  // significant one. Width 3 starts at the low nibble of *high and takes its other two digits from
  // the byte below.
  const int at = j - 1 + (width & 1);
  const uint8_t byte = *(high - at / 2);
  return (at & 1) ? byte & 15 : byte >> 4;
}

// Whether the field at the format cursor has printed all it prints: a
// string field when its string is exhausted (it is neither cut nor padded to
// its width), any other when it has printed width characters.
bool fieldFinished(const FIX_PRINTER& pr, uint8_t conversion, uint16_t width) {
  // Before the first character no argument has been taken, so field must not be read yet; a width
  // of 0 ends the field here without using up an argument.
  if (pr.fieldState == 0) return width == 0;
  if (conversion == 's') return *pr.field == 0;
  return pr.fieldState == width;
}

uint16_t accent(const char** cursor, uint16_t value) {
  // "@", a mark, then a letter: the vowels take the accented entries.
  const uint8_t mark = byteAt(*cursor);
  // Text that ends after the "@" or after its mark gives back the "@" itself, and the cursor never
  // passes the terminator.
  if (mark == 0) return value;
  ++*cursor;
  // The mark picks the offset within a vowel's entries: ":" then "a" gives 128 + 1 = 129.
  int m = mark == '.' ? 0 : mark == ':' ? 1 : 2;
  // A backquote mark is followed by one more byte, which is skipped before the letter is read.
  if (mark == '`' && byteAt(*cursor) != 0) ++*cursor;
  const uint8_t letter = byteAt(*cursor);
  if (letter == 0) return value;
  ++*cursor;
  switch (letter) {
    case 'a': return static_cast<uint16_t>(128 + m);
    case 'u': return static_cast<uint16_t>(131 + m);
    case 'e': return static_cast<uint16_t>(134 + m);
    case 'o': return static_cast<uint16_t>(136 + m);
    default: return letter;
  }
}

// The half-width katakana with its voicing mark, when one follows.
uint8_t voiced(const char** cursor, uint8_t c) {
  const uint8_t mark = byteAt(*cursor);
  // Stays negative when the mark does not combine with c; the mark then remains in the text and
  // prints as a character of its own.
  int v = -1;
  if (mark == 0xDE) {
    if (c == 0xB3)
      v = 0xE0;
    else if (c >= 0xB6 && c <= 0xC4)
      v = c + 43;
    else if (c >= 0xCA && c <= 0xCE)
      v = 2 * c + 92;
  } else if (mark == 0xDF && c >= 0xCA && c <= 0xCE) {
    // The sum exceeds 255 and the final cast keeps its low byte: 0xCA gives 497, stored as 0xF1,
    // right after the 0xF0 that the other mark gives for the same character.
    v = 2 * c + 93;
  }
  if (v < 0) return c;
  ++*cursor;
  return static_cast<uint8_t>(v);
}

}  // namespace

// Takes an int so that an index plus an offset is tested before it could wrap to 16 bits. A
// dropped write does not mark the layer dirty.
void Fix_cell_set(int index, uint16_t value) {
  if (index < 1 || index >= kFixCells) return;
  Fix_cells[index] = value;
  Fix_dirty = 1;
}

// The cursor is unused, so callers with no text pass null. 'A' with attribute 0x603 becomes cell
// 0x6341. The index advances even when the cell was dropped, which lets text run off the right
// edge harmlessly.
uint16_t Fix_put(const char**, uint16_t index, uint16_t attribute, uint8_t c) {
  Fix_cell_set(index, static_cast<uint16_t>(palette(attribute) | (attribute & 0xF) << 8 | c));
  return static_cast<uint16_t>(index + kFixRows);
}

uint16_t Fix_fill(uint16_t index, uint16_t value, int columns, int rows) {
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) Fix_cell_set(index + c * kFixRows + r, value);
  return static_cast<uint16_t>(index + kFixRows * columns);
}

uint16_t Fix_put_block(uint16_t index, uint16_t first, int columns, int rows) {
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) Fix_cell_set(index + c * kFixRows + r, static_cast<uint16_t>(first + c + 16 * r));
  return static_cast<uint16_t>(index + kFixRows * columns);
}

// Each block's end becomes the base for the next offset. A block three columns wide at index 100
// ends at 196, so a following offset of -95 starts at 101, one row below the first block's corner.
// Offset -1 ends the list and cannot place a block.
void Fix_put_blocks(uint16_t index, const FIX_BLOCK* blocks) {
  for (const FIX_BLOCK* b = blocks; b->offset != -1; ++b)
    index = Fix_put_block(static_cast<uint16_t>(index + b->offset), static_cast<uint16_t>(b->first), b->size >> 8,
                          b->size & 0xFF);
}

uint16_t Fix_put_2x2(uint16_t index, uint16_t value) {
  Fix_cell_set(index, value);
  Fix_cell_set(index + 1, static_cast<uint16_t>(value + 16));
  Fix_cell_set(index + kFixRows, static_cast<uint16_t>(value + 1));
  Fix_cell_set(index + kFixRows + 1, static_cast<uint16_t>(value + 17));
  return static_cast<uint16_t>(index + 2 * kFixRows);
}

uint16_t Fix_put_big(uint16_t index, uint16_t attribute, uint8_t c) {
  // The low three bits choose a two-tile column, bit 3 the next 256 tiles and bits 4-6 a pair of
  // tile rows; bit 7 is ignored. 'A' (0x41) gives 0x800 + 2 + 128 = 0x882.
  const int value = 0x800 + 256 * ((c >> 3) & 1) + 2 * (c & 7) + 32 * ((c >> 4) & 7);
  return Fix_put_2x2(index, static_cast<uint16_t>(value + palette(attribute)));
}

// Writes the array directly, which also reaches index 0, a cell that Fix_cell_set refuses. The
// system task's work must exist, as captionShown is reset in it.
void Fix_clear() {
  for (int c = 0; c < kFixColumns; ++c) {
    const int column = c * kFixRows;
    Fix_cells[column] = Fix_cells[column + kFixRows - 1] = kFixBlack;
    for (int r = 1; r < kFixRows - 1; ++r) Fix_cells[column + r] = kFixEmpty;
  }
  Fix_dirty = 1;
  Sys_work()->captionShown = 0;
}

void Fix_fill_black() {
  for (uint16_t& cell : Fix_cells) cell = kFixBlack;
  Fix_dirty = 1;
}

uint16_t Fix_print_bcd(const uint8_t* data, uint16_t index, uint16_t attribute, bool showZeros, int n) {
  return printBcd(data, Fix_put, index, attribute, showZeros, n);
}

uint16_t Fix_print_bcd_fn(const uint8_t* high, FixWriter writer, uint16_t index, uint16_t attribute, bool showZeros,
                          int n) {
  // Steps down from the most significant byte to the least: five digits fill three bytes, so the
  // start is high - 2. A count of zero or less prints nothing and forms no pointer.
  return n > 0 ? printBcd(high - (n - 1) / 2, writer, index, attribute, showZeros, n) : index;
}

uint16_t Fix_print_hex(const uint8_t* data, uint16_t index, uint16_t attribute, int n) {
  return printHex(data, Fix_put, index, attribute, n);
}

uint16_t Fix_print_hex_fn(const uint8_t* data, FixWriter writer, uint16_t index, uint16_t attribute, int n) {
  return printHex(data, writer, index, attribute, n);
}

// Digits above the nth are cut off without notice: 12345 with n = 3 prints 345, while 42 with n =
// 4 prints two blanks and 42.
uint16_t Fix_print_num(uint16_t value, uint16_t index, uint16_t attribute, bool showZeros, int n) {
  bool leading = !showZeros;
  for (int k = n; k >= 1; --k) {
    const uint8_t d = decimalDigit(value, k);
    if (d != 0 || k == 1) leading = false;
    index = Fix_put(nullptr, index, attribute, static_cast<uint8_t>(kDigits[leading ? kBlank : d]));
  }
  return index;
}

uint16_t Fix_print_num_left(uint16_t value, uint16_t index, uint16_t attribute, bool showZeros, int n) {
  bool leading = !showZeros;
  for (int k = n; k >= 1; --k) {
    const uint8_t d = decimalDigit(value, k);
    if (d != 0 || k == 1) leading = false;
    if (!leading) index = Fix_put(nullptr, index, attribute, static_cast<uint8_t>(kDigits[d]));
  }
  return index;
}

// Loops so that several codes in a row are all applied to the caller's position, attribute and
// line start before one character is returned.
uint8_t Fix_escape(const char** cursor, uint16_t* position, uint16_t* attribute, int16_t* lineStart) {
  for (;;) {
    const char* p = *cursor;
    const uint8_t c = byteAt(p);
    if (c == 0) return 0;
    if (c != '\\') {
      *cursor = p + 1;
      return c;
    }
    const uint8_t code = byteAt(p + 1);
    // A code cut short by the string's end reads as the end, the cursor on it.
    int operands = code == 'c' || code == 'p' ? 1 : code == 'l' ? 2 : 0;
    // Tests the operands in order, so nothing past the terminator is read. It also means that an
    // operand byte of 0 cannot be written in a string: it ends the text.
    for (int k = 1; k <= operands; ++k)
      if (byteAt(p + 1 + k) == 0) {
        *cursor = p + 1 + k;
        return 0;
      }
    const uint8_t b1 = operands ? byteAt(p + 2) : 0;
    switch (code) {
      case 0: *cursor = p + 1; return 0;
      case 'c':
        *attribute = static_cast<uint16_t>((*attribute & 0xFF00) | b1);
        *cursor = p + 3;
        break;
      case 'p':
        *attribute = static_cast<uint16_t>((*attribute & 0x00FF) | (b1 & 15) << 8);
        *cursor = p + 3;
        break;
      // Operand bytes 2 and 5 set both the line start and the position to 2 * 32 + 5 = 69.
      case 'l':
        *lineStart = static_cast<int16_t>(b1 * kFixRows + byteAt(p + 3));
        *position = static_cast<uint16_t>(*lineStart);
        *cursor = p + 4;
        break;
      // Cells run down a column, so adding 1 moves one row down. The line start itself moves, and
      // a later "\r" returns to this new row.
      case 'n':
        *lineStart = static_cast<int16_t>(*lineStart + 1);
        *position = static_cast<uint16_t>(*lineStart);
        *cursor = p + 2;
        break;
      case 'r':
        *position = static_cast<uint16_t>(*lineStart);
        *cursor = p + 2;
        break;
      default: *cursor = p + 2; return code;
    }
  }
}

// Runs the escape reader on throwaway state. No writer is involved, so bytes that a writer would
// consume together, such as a two-byte Shift-JIS code, count separately.
uint16_t Fix_text_len(const char* text) {
  uint16_t position = 0, attribute = 0, count = 0;
  int16_t lineStart = 0;
  while (Fix_escape(&text, &position, &attribute, &lineStart) != 0) ++count;
  return count;
}

uint16_t Fix_print_str(const char* text, uint16_t index, uint16_t attribute) {
  return Fix_print_fn(text, Fix_put, index, attribute);
}

uint16_t Fix_print_fn(const char* text, FixWriter writer, uint16_t index, uint16_t attribute) {
  return Fix_print_n_fn(text, writer, index, attribute, 0);
}

uint16_t Fix_print_n_fn(const char* text, FixWriter writer, uint16_t index, uint16_t attribute, uint16_t n) {
  // The starting index is also the first line start, so "\n" and "\r" return to the column where
  // printing began.
  int16_t lineStart = static_cast<int16_t>(index);
  // Needs 32 bits, as 65536 does not fit the 16-bit count.
  uint32_t left = n == 0 ? 65536 : n;
  while (left-- > 0) {
    const uint8_t c = Fix_escape(&text, &index, &attribute, &lineStart);
    if (c == 0) break;
    // The writer may consume further bytes through text; together with c they use up one of the n
    // characters.
    index = writer(&text, index, attribute, c);
  }
  return index;
}

uint16_t Fix_print_sjis(const char* text, uint16_t index, uint16_t attribute) {
  return Fix_print_fn(text, Fix_put_sjis, index, attribute);
}

uint16_t Fix_parse_number(const char** cursor) {
  const char* p = *cursor;
  if (*p < '0' || *p > '9') return 0xFFFF;
  uint16_t value = 0;
  for (;;) {
    // Values wrap at 16 bits, and the digits 65535 give the same result as no number at all.
    value = static_cast<uint16_t>(value * 10 + (*p - '0'));
    if (p[1] < '0' || p[1] > '9') break;
    ++p;
  }
  *cursor = p;
  return value;
}

// Keeps the pointers to the format and the argument array without copying what they point to, so
// both must stay alive until the last step.
void Fix_printer_init(const char* format, FixWriter writer, const void* const* arguments, FIX_PRINTER* printer,
                      uint16_t index, uint16_t attribute) {
  printer->position = index;
  printer->lineStart = static_cast<int16_t>(index);
  printer->attribute = attribute;
  printer->format = format;
  printer->writer = writer;
  printer->arguments = arguments;
  printer->field = nullptr;
  printer->fieldState = 0;
}

// Advances the format by one printed character per call, with all progress held in the printer.
// While a field is unfinished the format cursor stays on its '%', so each call parses the field
// again and fieldState tells how far it has got.
uint8_t Fix_printer_step(FIX_PRINTER* pr) {
  for (;;) {
    const char* at = pr->format;
    const uint8_t c = Fix_escape(&at, &pr->position, &pr->attribute, &pr->lineStart);
    if (c == 0) {
      // Leaves the cursor on the terminator, so further calls return 255 again.
      pr->format = at;
      return 255;
    }
    if (c != '%') {
      pr->position = pr->writer(&at, pr->position, pr->attribute, c);
      pr->format = at;
      return 0;
    }
    // The field's '%' stays the format cursor until the field is finished.
    const char* percent = at - 1;
    if (*at == '%') {
      const char* holder = kNoText;
      pr->position = pr->writer(&holder, pr->position, pr->attribute, '%');
      pr->format = at + 1;
      return 0;
    }
    const bool zeros = *at == '0';
    if (zeros) ++at;
    uint16_t width = Fix_parse_number(&at);
    // Fix_parse_number stops on the last digit; this moves on to the conversion letter.
    if (width != 0xFFFF) ++at;
    const uint8_t conversion = byteAt(at);
    const char* after = conversion ? at + 1 : at;
    // A number field needs its width: without one it shows a byte, rather
    // than reading digits far past its value.
    if (conversion == 'x' && width == 0xFFFF) width = 2;
    // Tested before printing: a field completed by the previous call is left here, and the loop
    // goes on, so that this call still handles the next item or reports the end.
    if (fieldFinished(*pr, conversion, width)) {
      pr->format = after;
      pr->fieldState = 0;
      continue;
    }
    const char* holder = kNoText;
    if (conversion == 0) {
      // A '%' at the end of the format prints itself.
      pr->position = pr->writer(&holder, pr->position, pr->attribute, '%');
      pr->format = after;
      return 0;
    }
    pr->format = percent;
    // Takes the argument pointer once, at the field's first character; later calls continue from
    // field.
    if (pr->fieldState == 0) pr->field = static_cast<const uint8_t*>(*pr->arguments++);
    if (conversion == 's') {
      const char* text = reinterpret_cast<const char*>(pr->field);
      // Escape codes inside a string argument act on the printer's own position and attribute, and
      // stay in force after the field.
      const uint8_t ch = Fix_escape(&text, &pr->position, &pr->attribute, &pr->lineStart);
      if (ch != 0) pr->position = pr->writer(&text, pr->position, pr->attribute, ch);
      pr->field = reinterpret_cast<const uint8_t*>(text);
      // Counts even when the string gave no character. An empty string would otherwise remain at
      // state 0 and take another argument on the next call.
      ++pr->fieldState;
    } else if (conversion == 'x') {
      const int j = ++pr->fieldState;
      bool leading = !zeros && j < width;
      // Works out again from the first digit whether only zeros have been met, as no such flag is
      // kept between calls. Width 4 over 0x002A prints two blanks, then 2 and A; the last digit is
      // exempt, so zero shows one 0.
      for (int k = 1; k <= j && leading; ++k) leading = fieldDigit(pr->field, width, k) == 0;
      const uint8_t d = fieldDigit(pr->field, width, j);
      pr->position =
          pr->writer(&holder, pr->position, pr->attribute, static_cast<uint8_t>(kDigits[leading ? kBlank : d]));
    } else {
      pr->position = pr->writer(&holder, pr->position, pr->attribute, conversion);
      // An unknown conversion prints its letter once; setting the state to the width marks the
      // field finished. Its argument has been taken all the same.
      pr->fieldState = width;
    }
    return 0;
  }
}

uint8_t Fix_print(const char* format, FixWriter writer, const void* const* arguments, uint16_t index,
                  uint16_t attribute) {
  // One shared printer, so a writer must not call Fix_print itself: that would overwrite the state
  // of the format in progress.
  static FIX_PRINTER printer;
  Fix_printer_init(format, writer, arguments, &printer, index, attribute);
  while (Fix_printer_step(&printer) != 255) {
  }
  return 255;
}

uint16_t Fix_put_sjis(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c) {
  const uint8_t m = mode(attribute);
  if (m < 16) return Fix_put(cursor, index, attribute, c);
  // Joins a voicing mark before the mode is examined, so the cases below receive the combined
  // character and a cursor already past the mark.
  c = voiced(cursor, c);
  const uint16_t pal = palette(attribute);
  switch (m) {
    case 'A': return Fix_put_big(index, attribute, c);
    case 'H':
    // Only the low 12 bits of the table value are kept; the attribute's palette replaces the upper
    // four.
    case 'K': return Fix_put_2x2(index, static_cast<uint16_t>((Fix_char_value(m, c) & 0xFFF) | pal));
    case 'a': {
      // Sixteen characters share a pair of tile rows, upper halves first: 'A' (0x41) with palette
      // 0 uses 0xA00 + 128 + 1 = 0xA81, and 0xA91 below it.
      const uint16_t tile = static_cast<uint16_t>(0xA00 + 32 * ((c >> 4) & 7) + (c & 15) + pal);
      Fix_cell_set(index, tile);
      Fix_cell_set(index + 1, static_cast<uint16_t>(tile + 16));
      return static_cast<uint16_t>(index + kFixRows);
    }
    case '1':
      // The three tiles of a character lie 16 apart and go into successive rows of one column.
      for (int r = 0; r < 3; ++r) Fix_cell_set(index + r, static_cast<uint16_t>(0x480 + c + 16 * r + pal));
      return static_cast<uint16_t>(index + kFixRows);
    case 'h':
    case 'k': {
      const uint16_t entry = c == '@' ? accent(cursor, c) : c;
      Fix_cell_set(index, static_cast<uint16_t>(Fix_char_value(m, static_cast<uint8_t>(entry)) + pal));
      return static_cast<uint16_t>(index + kFixRows);
    }
    case 'X': {
      // ASCII and the half-width katakana range are single bytes and use the large sheet; other
      // values are the first byte of a two-byte code.
      if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) return Fix_put_big(index, attribute, c);
      const uint8_t second = byteAt(*cursor);
      // A code cut short by the end of the text leaves the cursor on the terminator, so the
      // caller's loop still stops.
      if (second != 0) ++*cursor;
      const uint16_t tile = Fix_kanji_tile(static_cast<uint16_t>(c << 8 | second));
      return Fix_put_2x2(index, static_cast<uint16_t>(tile + pal));
    }
    default: return Fix_put(cursor, index, static_cast<uint16_t>((attribute & 0xF00) | 3), c);
  }
}

void Fix_printf(int column, int row, uint16_t attribute, const char* format, ...) {
  // Room for one full row of 40 characters and the terminator; vsnprintf cuts anything longer.
  char line[kFixColumns + 1];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  // Plain text: a backslash in a value prints as itself.
  const char* cursor = line;
  uint16_t index = Fix_index(column, row);
  for (; *cursor; ++cursor) index = Fix_put(nullptr, index, attribute, static_cast<uint8_t>(*cursor));
}

void Fix_error_text(int column, int row, const char* line1, const char* line2, const char* prompt) {
  for (uint16_t& cell : Fix_cells) cell = kFixEmpty;
  Fix_dirty = 1;
  constexpr uint16_t kPlain = 3;  // bank 3, palette 0
  if (line1) Fix_print_str(line1, Fix_index(column, row), kPlain);
  if (line2) Fix_print_str(line2, Fix_index(column, row + 1), kPlain);
  if (prompt) Fix_print_str(prompt, Fix_index(4, 29), kPlain);
}

// The copy must have room for all of Fix_cells; its size is not checked.
void Fix_cells_save(uint16_t* copy) { std::memcpy(copy, Fix_cells, sizeof Fix_cells); }

void Fix_cells_restore(const uint16_t* copy) {
  std::memcpy(Fix_cells, copy, sizeof Fix_cells);
  Fix_dirty = 1;
}
