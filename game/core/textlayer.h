// The text layer: 40 x 32 cells of 8 x 8 pixels over the game (Fix_cells,
// column-major: index = column * 32 + row). Every write checks 1 <= index <=
// 1279 and drops other cells, so index 0 is never written. The printers carry
// an attribute: bits 0-7 the character mode (below 16 also the tile bank of
// plain characters), bits 8-11 the palette.
//
// Strings may hold escape codes, their operands raw bytes: "\c" b the
// character mode, "\p" b the palette, "\l" c r a new line start at column c
// row r, "\n" the next row, "\r" back to the line start; a backslash before
// any other byte prints that byte.
#pragma once
#include <cstdint>

#include "game/core/shared.h"

constexpr uint16_t kFixCells = kFixColumns * kFixRows;
constexpr uint16_t kFixEmpty = 0xFF;    // a transparent cell
constexpr uint16_t kFixBlack = 0x7000;  // an opaque black cell

constexpr uint16_t Fix_index(int column, int row) { return static_cast<uint16_t>(column * kFixRows + row); }

// (cursor holder, index, attribute, character) -> the next index. The holder
// lets a writer read, and consume, the bytes after the character.
using FixWriter = uint16_t (*)(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c);

// ---- cells and rectangles ----
// One cell, when the index lies in the layer (also marks the layer dirty).
void Fix_cell_set(int index, uint16_t value);
// A plain character: (palette << 12) | (bank << 8) | c; index + 32.
uint16_t Fix_put(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c);
// value into columns x rows cells; index + 32 * columns.
uint16_t Fix_fill(uint16_t index, uint16_t value, int columns, int rows);
// Cell (column, row) := first + column + 16 * row; index + 32 * columns.
uint16_t Fix_put_block(uint16_t index, uint16_t first, int columns, int rows);
// Blocks of {offset (-1 ends), first tile, columns << 8 | rows}: the first at
// index + offset, each later one at the previous block's end + its offset.
struct FIX_BLOCK {
  int16_t offset;
  int16_t first;
  uint16_t size;
};
void Fix_put_blocks(uint16_t index, const FIX_BLOCK* blocks);
// value, value + 16 / value + 1, value + 17 as a 2 x 2 block; index + 64.
uint16_t Fix_put_2x2(uint16_t index, uint16_t value);
// A large character from the 0x800 sheet; index + 64.
uint16_t Fix_put_big(uint16_t index, uint16_t attribute, uint8_t c);
// Rows 1-30 of every column transparent, rows 0 and 31 black; the system
// task's caption-shown byte is cleared.
void Fix_clear();
// Every cell black.
void Fix_fill_black();

// ---- numbers (show zeros: leading zeros as digits, else as blanks) ----
// n packed decimal digits, least significant byte first, printed most
// significant first; the last digit always shows. The writer form takes the
// data at its most significant byte.
uint16_t Fix_print_bcd(const uint8_t* data, uint16_t index, uint16_t attribute, bool showZeros, int n);
uint16_t Fix_print_bcd_fn(const uint8_t* high, FixWriter writer, uint16_t index, uint16_t attribute, bool showZeros,
                          int n);
// n nibbles in storage order (for odd n the first byte's low nibble leads);
// leading zero nibbles take no cell, except the last.
uint16_t Fix_print_hex(const uint8_t* data, uint16_t index, uint16_t attribute, int n);
uint16_t Fix_print_hex_fn(const uint8_t* data, FixWriter writer, uint16_t index, uint16_t attribute, int n);
// value right-aligned in n cells (digits beyond the fifth are 0).
uint16_t Fix_print_num(uint16_t value, uint16_t index, uint16_t attribute, bool showZeros, int n);
// The same digits with leading zeros taking no cell, unless shown.
uint16_t Fix_print_num_left(uint16_t value, uint16_t index, uint16_t attribute, bool showZeros, int n);

// ---- strings ----
// The next character after any escape codes (0 at the end, where the cursor
// stays); the cursor moves past it.
uint8_t Fix_escape(const char** cursor, uint16_t* position, uint16_t* attribute, int16_t* lineStart);
// The characters the string prints (escape codes do not count).
uint16_t Fix_text_len(const char* text);
uint16_t Fix_print_str(const char* text, uint16_t index, uint16_t attribute);
uint16_t Fix_print_fn(const char* text, FixWriter writer, uint16_t index, uint16_t attribute);
// At most n characters; n = 0 allows 65536.
uint16_t Fix_print_n_fn(const char* text, FixWriter writer, uint16_t index, uint16_t attribute, uint16_t n);
uint16_t Fix_print_sjis(const char* text, uint16_t index, uint16_t attribute);
// Decimal digits at the cursor, left on the last digit; 0xFFFF, cursor
// unmoved, when the first character is not a digit.
uint16_t Fix_parse_number(const char** cursor);

// ---- the formatter: "%s" and "%x" fields (a '0' before the width fills
// with zeros), one argument pointer per field; "%%" prints one '%' ----
struct FIX_PRINTER {
  uint16_t position;
  int16_t lineStart;
  uint16_t attribute;
  const char* format;
  FixWriter writer;
  const void* const* arguments;
  const uint8_t* field;
  uint16_t fieldState;  // characters of the current field printed, 0 between fields
};
void Fix_printer_init(const char* format, FixWriter writer, const void* const* arguments, FIX_PRINTER* printer,
                      uint16_t index, uint16_t attribute);
// Prints the next character: 255 when the format is done (nothing printed).
uint8_t Fix_printer_step(FIX_PRINTER* printer);
// The whole format at once; 255.
uint8_t Fix_print(const char* format, FixWriter writer, const void* const* arguments, uint16_t index,
                  uint16_t attribute);

// ---- the character mapper: the writer for mixed text ----
// Modes below 16 print plain characters; '0' and unknown modes bank 3; 'A'
// large characters; 'H', 'K' 2 x 2 blocks and 'h', 'k' single cells from the
// program data's tables ('h', 'k' compose "@" mark letter accents); 'a' and
// '1' tall characters; 'X' Shift-JIS with two-byte codes from the kanji
// table. A half-width katakana followed by a voicing mark takes it first.
uint16_t Fix_put_sjis(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c);

// printf's format at (column, row) with the attribute, for the debug
// statistics (at most one line of 40 characters).
void Fix_printf(int column, int row, uint16_t attribute, const char* format, ...) __attribute__((format(printf, 4, 5)));

// ---- the error screens ----
// The layer made transparent, line 1 at (column, row), line 2 (may be null)
// below it and the prompt (may be null) at column 4, row 29, in palette 0.
void Fix_error_text(int column, int row, const char* line1, const char* line2, const char* prompt);
// A copy of the cells, and the cells back from it (a screen that returns
// gives the game its text back).
void Fix_cells_save(uint16_t* copy);
void Fix_cells_restore(const uint16_t* copy);
