// The animation-call rows' owners and operand counts, as the program data knows them.
#include "game/data/anim_calls.h"

#include <array>

namespace {

// Builds one table of owner, operand count and alias per animation call from short lists of rows,
// and answers questions from it. The lists are applied in layers, each overwriting part of what
// the earlier ones set. For most rows the length of a call is the table's count; the random branch
// row has to be measured from its own operands, which the layout function does against the bytes
// available.
struct Range {
  uint16_t first, last;
  uint8_t owner;
};

// Who supplies each row.
constexpr Range kOwners[] = {
    {0, 1, kOwnerCore},         {2, 16, kOwnerPlayers},     {17, 22, kOwnerVehicles},   {23, 27, kOwnerCore},
    {28, 28, kOwnerVehicles},   {29, 29, kOwnerCore},       {30, 34, kOwnerVehicles},   {35, 40, kOwnerScreens},
    {41, 45, kOwnerWorld},      {46, 74, kOwnerSoldiers},   {75, 77, kOwnerBosses},     {78, 93, kOwnerSoldiers},
    {94, 111, kOwnerBosses},    {112, 117, kOwnerMachines}, {118, 123, kOwnerSoldiers}, {124, 128, kOwnerMachines},
    {129, 138, kOwnerSoldiers}, {139, 139, kOwnerMachines}, {140, 140, kOwnerSoldiers}, {141, 150, kOwnerMachines},
    {151, 154, kOwnerLater},    {155, 169, kOwnerAliens},   {170, 204, kOwnerLater},    {205, 205, kOwnerCore},
    {206, 208, kOwnerLater},    {209, 214, kOwnerAliens},   {215, 215, kOwnerLater},    {216, 217, kOwnerAliens},
    {218, 221, kOwnerLater},    {222, 229, kOwnerAliens},   {230, 230, kOwnerCore},     {231, 231, kOwnerScreens},
};

// Rows whose routine is described without its number (the unnumbered
// soldier routines), and the rows
// whose operand widths are left unsaid: the clone's and the likeness
// soldier's shots (161-167, whose two kinds do not even agree on 163).
constexpr Range kUnknown[] = {
    {140, 140, 0},
    {161, 167, 0},
};

constexpr uint32_t kRandomBranch = 41;
// Row 41: lo, hi (two bytes), n; with pieces, six bytes nothing reads.
constexpr uint32_t kBranchOperands = 4;
// Counted in the span only when there are pieces: with n of 0 the call is just its four operands.
constexpr uint32_t kBranchSkipped = 6;

// Sets only the byte count of a row, leaving its owner and alias as they are.
struct Count {
  uint16_t index;
  uint8_t bytes;
};

// Rows that take operands; every other known row takes none.
constexpr Count kCounts[] = {
    {2, 2},  {3, 6},  {4, 6},  {5, 6},  {9, 3},  {11, 2}, {13, 3}, {14, 4}, {15, 4},  {19, 2},  {20, 2},  {21, 2},
    {23, 6}, {30, 2}, {31, 2}, {27, 2}, {42, 2}, {45, 2}, {66, 1}, {68, 1}, {154, 1}, {156, 2}, {193, 1}, {219, 1},
};

// The owner pass must come first because it assigns whole entries, with no operands and no alias
// (-1); run later, it would wipe the counts. The owner ranges cover rows 0 to 231 without a gap,
// and a row left out would keep aliasOf 0, which reads as an alias of row 0.
const std::array<AnimCallInfo, kAnimCalls> kTable = [] {
  std::array<AnimCallInfo, kAnimCalls> t{};
  for (const Range& r : kOwners)
    for (int i = r.first; i <= r.last; ++i) t[i] = AnimCallInfo{r.owner, 0, -1};
  for (const Count& c : kCounts) t[c.index].operandBytes = static_cast<int8_t>(c.bytes);
  // Only the bounds of these ranges are used; their owner of 0 never reaches the table.
  for (const Range& r : kUnknown)
    for (int i = r.first; i <= r.last; ++i) t[i].operandBytes = kAnimOperandsUnknown;
  t[kRandomBranch].operandBytes = kAnimOperandsVariable;
  t[78].aliasOf = 60;
  return t;
}();

}  // namespace

// An index out of range gets row 0's entry, so the caller must check the index itself; the operand
// count below reports such an index as unknown instead.
const AnimCallInfo& Anim_call_info(uint32_t index) { return kTable[index < kAnimCalls ? index : 0]; }

int Anim_call_operand_bytes(uint32_t index) {
  return index < kAnimCalls ? kTable[index].operandBytes : kAnimOperandsUnknown;
}

// Use the layout only when the result is kNone: it is cleared on entry but may be partly filled on
// a fault, as with kPiecesShort, where pieces and span are already set.
AnimCallFault Anim_call_layout(uint32_t index, const uint8_t* operands, uint32_t available, AnimCallLayout& layout) {
  layout = AnimCallLayout{};
  if (index >= kAnimCalls) return AnimCallFault::kNoRow;
  const int count = kTable[index].operandBytes;
  if (count == kAnimOperandsUnknown) return AnimCallFault::kUnknownCount;
  if (count != kAnimOperandsVariable) {
    if (static_cast<uint32_t>(count) > available) return AnimCallFault::kShort;
    layout.operands = layout.span = static_cast<uint32_t>(count);
    return AnimCallFault::kNone;
  }
  if (available < kBranchOperands) return AnimCallFault::kShort;
  layout.operands = layout.span = kBranchOperands;
  // The count is operand byte 3, readable only because four bytes were found available above.
  const uint32_t n = operands[3];
  if (n == 0) return AnimCallFault::kNone;
  if (n > kAnimMostPieces) return AnimCallFault::kTooManyPieces;
  layout.firstPiece = kBranchOperands + kBranchSkipped;
  layout.pieces = n;
  // With n of 2, piece 0 begins at 10 and the span is 10 + 2 * 10 = 30 bytes.
  layout.span = layout.firstPiece + n * kAnimPieceBytes;
  if (layout.span > available) return AnimCallFault::kPiecesShort;
  return AnimCallFault::kNone;
}

const char* Anim_call_owner_name(uint8_t owner) {
  switch (owner) {
    case kOwnerCore: return "the runtime core";
    case kOwnerWorld: return "the world objects";
    case kOwnerPlayers: return "the player characters";
    case kOwnerVehicles: return "the player vehicles";
    case kOwnerSoldiers: return "the enemy soldiers";
    case kOwnerMachines: return "the enemy vehicles";
    case kOwnerAliens: return "the aliens";
    case kOwnerLater: return "the later enemies";
    case kOwnerBosses: return "the bosses";
    case kOwnerScreens: return "the screens";
    default: return "nobody";
  }
}

// These rows must keep their count of 6 in kCounts. Row 23 also has six bytes but takes no block.
bool Anim_call_takes_block(uint32_t index) { return index >= 3 && index <= 5; }

// High 0x01 with low 0x20 gives 0x0120, 288; with low 0x80 the sign extension gives 0xFF80, so the
// result is -128.
int16_t Anim_block_offset(uint8_t high, uint8_t low) {
  return static_cast<int16_t>(static_cast<uint16_t>(high << 8) | static_cast<uint16_t>(static_cast<int8_t>(low)));
}
