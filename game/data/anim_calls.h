// What the program knows of the 232 rows of the animation-call table before
// any routine is registered: each row's owner (the subsystem that supplies
// its routine), the number of operand bytes that follow the row's index in a
// script, and the one alias (entry 78 runs entry 60's routine). The script
// check of the program data and the script assembler of mkdisc read the
// counts; the call table itself (game/core/anim_call.h) holds the routines.
//
// A count is known when the routine's own description gives it; a row whose
// routine is not described by number, or whose operand widths are left
// unsaid, is kAnimOperandsUnknown, and scripts may not call it. A subsystem
// that builds such a routine gives its row a count here.
//
// One row, 41 (the items' random speed and branch), is kAnimOperandsVariable:
// its operands say their own length. They are lo (byte), hi (two bytes) and n
// (a byte); with n of 1 or more six bytes that nothing reads follow, then n
// script pieces of kAnimPieceBytes, and the script goes on in one of them.
// Anim_call_layout reads that length the same way for the script check and
// for the interpreter.
#pragma once
#include <cstdint>

constexpr int kAnimCalls = 232;
constexpr int kAnimOperandsUnknown = -1;
constexpr int kAnimOperandsVariable = -2;
constexpr uint32_t kAnimPieceBytes = 10;
// n is a signed byte on the handheld: 0x80 or more would be a count of
// 65,408 or more pieces.
constexpr uint32_t kAnimMostPieces = 0x7F;

// The subsystems that own rows: the game runtime core (6) and 7 to 15.
enum AnimCallOwner : uint8_t {
  kOwnerCore = 6,
  kOwnerWorld = 7,
  kOwnerPlayers = 8,
  kOwnerVehicles = 9,
  kOwnerSoldiers = 10,
  kOwnerMachines = 11,
  kOwnerAliens = 12,
  kOwnerLater = 13,
  kOwnerBosses = 14,
  kOwnerScreens = 15,
};

struct AnimCallInfo {
  uint8_t owner;
  int8_t operandBytes;  // kAnimOperandsUnknown when not known
  int16_t aliasOf;      // -1, or the row whose routine this row runs
};

// The row of index i (i below kAnimCalls).
const AnimCallInfo& Anim_call_info(uint32_t index);
// The row's operand bytes; kAnimOperandsVariable for row 41;
// kAnimOperandsUnknown for an index of 232 or more.
int Anim_call_operand_bytes(uint32_t index);

// Where one call's bytes lie, counted from its first operand.
struct AnimCallLayout {
  uint32_t operands = 0;    // what its routine reads
  uint32_t span = 0;        // the whole call: operands, skipped bytes, pieces
  uint32_t pieces = 0;      // script pieces it may go on in (row 41)
  uint32_t firstPiece = 0;  // where piece 0 begins
};
enum class AnimCallFault : uint8_t {
  kNone,
  kNoRow,          // an index of 232 or more
  kUnknownCount,   // a row whose operand count is not known
  kShort,          // its operands run past the bytes there are
  kTooManyPieces,  // row 41 with n of 0x80 or more
  kPiecesShort,    // its skipped bytes or pieces run past the bytes there are
};
// The layout of the call of row `index` whose operands begin at `operands`,
// with `available` bytes from there to the end of the scripts.
AnimCallFault Anim_call_layout(uint32_t index, const uint8_t* operands, uint32_t available, AnimCallLayout& layout);
const char* Anim_call_owner_name(uint8_t owner);

// Rows 155-167 of the likeness banks (93-96) run the clone's routine for the
// clone and the likeness soldier's routine for the soldier.
constexpr uint32_t kAnimKindedFirst = 155;
constexpr uint32_t kAnimKindedLast = 167;

// The six-byte operand block of rows 3, 4 and 5 (a shot, the beam, a throw):
// byte 0 unread, byte 1 an angle, bytes 2-3 the x and 4-5 the y offset in
// pixels. Each offset is a big-endian pair read as the players' routines read
// it: the high byte shifted left 8, ORed with the low byte sign-extended, so a
// low byte of 0x80 or more gives its own negative value whatever the high
// byte. The script assembler refuses offsets that this reading changes.
constexpr uint32_t kAnimBlockBytes = 6;
constexpr uint32_t kAnimBlockX = 2, kAnimBlockY = 4;
bool Anim_call_takes_block(uint32_t index);
int16_t Anim_block_offset(uint8_t high, uint8_t low);
