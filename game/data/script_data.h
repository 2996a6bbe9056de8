// The scroll scripts and the layer scripts: byte code of 16-bit little-endian
// halfwords, an opcode and its operands, ended by an opcode with bit 15 set.
// Scroll_Script_Table (one script per stage area, referenced by the stage
// records by row) and Layer_Script_Table (layer script number n is row n - 1;
// number 0 is none). Row: the script's blob offset and its length in
// bytes (32-bit each).
//
// Every script is walked to its end when the file loads: its opcodes exist,
// their operands are whole, and the numbers in them (routes, layer scripts,
// animation sets, collision maps, route-point tables, layers) name something
// there is. A layer script's branch resumes at a byte offset into its own
// script that starts an opcode (0 ends the script).
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kLayerScriptTable;
extern const TableDef kScrollScriptTable;

constexpr uint16_t kScriptEnd = 0x8000;  // the bit that ends a script
constexpr int kScrollOps = 29;
constexpr int kLayerOps = 8;
// A layer script's map header: a 16-bit field, the map number, width and
// height in 16-pixel units, a 16-bit field.
constexpr uint32_t kMapHeaderBytes = 10;
// A layer script's branch record: or, dx, dy, then the resume offset and a
// spare halfword.
constexpr uint32_t kBranchBytes = 10;
constexpr uint32_t kBranchResumeAt = 6;
// Opcode 11's condition block needs this many halfwords for its kind (kind,
// then its values); other kinds need only the kind.
constexpr uint16_t Scroll_lock_halfwords(uint16_t kind) { return kind == 0 ? 2 : kind == 1 ? 5 : kind == 2 ? 9 : 1; }

// The bytes of the scroll-script record at `at` (opcode included), or 0 when
// the opcode does not exist or the record does not fit in `left` bytes.
uint32_t Scroll_record_bytes(const uint8_t* at, uint32_t left);
uint32_t Layer_record_bytes(const uint8_t* at, uint32_t left);
// The operand halfwords of an opcode of fixed length (11 and 23 add their own).
uint8_t Scroll_operand_halfwords(uint16_t op);
uint8_t Layer_operand_halfwords(uint16_t op);

struct Script {
  const uint8_t* bytes = nullptr;
  uint32_t length = 0;
};
uint32_t Scroll_scripts();
uint32_t Layer_scripts();
// Scroll script n (a row) and layer script n (a number), or an empty one (no
// bytes) when there is none.
Script Scroll_script(uint32_t n);
Script Layer_script(uint32_t n);
