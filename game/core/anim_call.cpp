// Anim_Call_Table: registering the animation-call rows' routines and running a row.
#include "game/core/anim_call.h"

#include <cstdio>
#include <initializer_list>

#include "game/common/fatal.h"
#include "game/core/hooks.h"
#include "game/core/task.h"
#include "glue/kit_misc.h"

namespace {

// Maps script call numbers to the routines that play them. Anim_call_table_init has to run first:
// it empties the rows, registers the core's own and then lets the subsystems add theirs through
// gCoreHooks. Each registration is checked against the fixed row information before it is stored.
// When a script makes a call, Anim_call checks the operand layout, picks a routine, gives it a
// bounded AnimOperands reader and returns how far the script moves on.
constexpr int kKindsPerRow = 2;

// A row holds either one routine for every task or a few kinds with a test each; both registration
// functions refuse to mix the two.
struct Row {
  const char* name = nullptr;
  uint8_t owner = 0;  // the registering subsystem, 0 none yet
  AnimCallRoutine routine = nullptr;
  struct Kind {
    uint8_t owner;
    const char* name;
    AnimCallRoutine routine;
    AnimCallKind serves;
  } kinds[kKindsPerRow] = {};
  int kindCount = 0;
  bool reported = false;
};

Row gRows[kAnimCalls];
// One buffer per row, so a returned name stays valid and names of different rows can be used
// together.
char gPlaceholder[kAnimCalls][16];

void requireRow(uint32_t index, uint8_t owner, const char* name, int operandBytes) {
  // The range check comes first because the lookup below and the callers' row access both rely on
  // a valid index.
  if (index >= kAnimCalls) Game_fatal("Anim_call_register - %s: row %u, the table has %d", name, index, kAnimCalls);
  const AnimCallInfo& info = Anim_call_info(index);
  if (info.aliasOf >= 0) Game_fatal("Anim_call_register - %s: row %u runs row %d's routine", name, index, info.aliasOf);
  // Rows in the kinded range also accept kOwnerLater, which lets a second subsystem add its kind
  // to a row it does not own.
  if (info.owner != owner && !(index >= kAnimKindedFirst && index <= kAnimKindedLast && owner == kOwnerLater))
    Game_fatal("Anim_call_register - %s: row %u belongs to %s, not to %s", name, index,
               Anim_call_owner_name(info.owner), Anim_call_owner_name(owner));
  if (info.operandBytes == kAnimOperandsUnknown)
    Game_fatal("Anim_call_register - %s: row %u has no known operand count", name, index);
  if (operandBytes != info.operandBytes)
    Game_fatal("Anim_call_register - %s: row %u takes %d operand bytes, not %d", name, index, info.operandBytes,
               operandBytes);
}

// ---- the core's routines ----
void Anime_flip_x(TASK* task, AnimOperands&) { task->drawFlags ^= 1; }
void Anime_flip_y(TASK* task, AnimOperands&) { task->drawFlags ^= 2; }
void Anime_skip(TASK*, AnimOperands&) {}

}  // namespace

uint8_t AnimOperands::u8() {
  if (at_ >= layout_.operands)
    Game_fatal("%s - read past its %u operand bytes", Anim_call_name(index_), layout_.operands);
  return bytes_[at_++];
}

uint16_t AnimOperands::u16() {
  // The high byte is read in a statement of its own because C++ does not fix the order in which
  // the operands of | are evaluated. Bytes 0x12, 0x34 give 0x1234.
  const uint8_t high = u8();
  return static_cast<uint16_t>(high << 8 | u8());
}

DataOffset AnimOperands::piece_at(uint32_t k) const {
  if (k >= layout_.pieces) Game_fatal("%s - piece %u of %u", Anim_call_name(index_), k, layout_.pieces);
  return offset_ + layout_.firstPiece + k * kAnimPieceBytes;
}

// Stored relative to the first operand, since the interpreter adds the result to its position
// there.
void AnimOperands::go_on_in(uint32_t k) { goOn_ = piece_at(k) - offset_; }

void Anim_call_table_init() {
  // Clearing the rows also clears their reported flags, so a missing routine is logged again after
  // another init.
  for (Row& r : gRows) r = Row{};
  Anim_call_register(0, kOwnerCore, "Anime_flip_x", 0, Anime_flip_x);
  Anim_call_register(1, kOwnerCore, "Anime_flip_y", 0, Anime_flip_y);
  Anim_call_register(23, kOwnerCore, "Anime_skip6", 6, Anime_skip);
  Anim_call_register(27, kOwnerCore, "Anime_skip2", 2, Anime_skip);
  for (uint32_t none : {24u, 25u, 26u, 29u, 205u, 230u})
    Anim_call_register(none, kOwnerCore, "Anime_call_none", 0, Anime_skip);
  // The subsystems' rows; a program without them plays their calls as "not built".
  if (gCoreHooks.Anim_calls_register) gCoreHooks.Anim_calls_register();
}

void Anim_call_register(uint32_t index, uint8_t owner, const char* name, int operandBytes, AnimCallRoutine routine) {
  requireRow(index, owner, name, operandBytes);
  Row& r = gRows[index];
  // Any kind already present blocks a plain routine too; otherwise the routine would hide the
  // kinds, which Anim_call tries only when there is none.
  if (r.routine || r.kindCount) Game_fatal("Anim_call_register - %s: row %u already runs %s", name, index, r.name);
  r.name = name;
  r.owner = owner;
  r.routine = routine;
}

void Anim_call_register_kind(uint32_t index, uint8_t owner, const char* name, int operandBytes, AnimCallRoutine routine,
                             AnimCallKind kind) {
  if (index < kAnimKindedFirst || index > kAnimKindedLast)
    Game_fatal("Anim_call_register_kind - %s: row %u runs one routine for every task", name, index);
  requireRow(index, owner, name, operandBytes);
  Row& r = gRows[index];
  if (r.routine) Game_fatal("Anim_call_register_kind - %s: row %u already runs %s", name, index, r.name);
  for (int k = 0; k < r.kindCount; ++k)
    if (r.kinds[k].owner == owner)
      Game_fatal("Anim_call_register_kind - %s: row %u already runs %s for %s", name, index, r.kinds[k].name,
                 Anim_call_owner_name(owner));
  if (r.kindCount == kKindsPerRow) Game_fatal("Anim_call_register_kind - %s: row %u has two kinds", name, index);
  r.kinds[r.kindCount++] = Row::Kind{owner, name, routine, kind};
  // The first kind names the row for registration messages only; Anim_call_name gives the numbered
  // name for a row with kinds.
  if (!r.name) r.name = name;
}

uint32_t Anim_call(TASK* task, uint32_t index, const uint8_t* operands, uint32_t available, DataOffset at) {
  AnimCallLayout layout;
  switch (Anim_call_layout(index, operands, available, layout)) {
    case AnimCallFault::kNone: break;
    case AnimCallFault::kNoRow: Game_fatal("Anim_call - row %u, the table has %d", index, kAnimCalls);
    case AnimCallFault::kUnknownCount: Game_fatal("Anim_call - row %u has no known operand count", index);
    case AnimCallFault::kShort:
    case AnimCallFault::kPiecesShort:
      Game_fatal("Anim_call - %s: its operands run past the scripts", Anim_call_name(index));
    case AnimCallFault::kTooManyPieces:
      Game_fatal("Anim_call - %s: a piece count of %u", Anim_call_name(index), operands[3]);
  }
  const int16_t alias = Anim_call_info(index).aliasOf;
  // An alias borrows the other row's routine and its reported flag, while the operand layout and
  // the logged name stay those of the calling row.
  Row& r = gRows[alias >= 0 ? static_cast<uint32_t>(alias) : index];
  AnimCallRoutine routine = r.routine;
  // Kinds are tried in registration order and the first whose test accepts the task wins. If none
  // does, the call is handled like a row without a routine.
  for (int k = 0; !routine && k < r.kindCount; ++k)
    if (r.kinds[k].serves(task)) routine = r.kinds[k].routine;
  AnimOperands ops(operands, layout, index, at);
  if (routine) {
    routine(task, ops);
  } else if (!r.reported) {
    r.reported = true;
    logPrintf("%s not built\n", Anim_call_name(index));
  }
  // This is the layout's span unless the routine chose a piece, so a routine that reads too few
  // operands cannot put the script out of step.
  return ops.go_on();
}

const char* Anim_call_name(uint32_t index) {
  if (index >= kAnimCalls) return "Anim_call";
  if (gRows[index].name && !gRows[index].kindCount) return gRows[index].name;
  std::snprintf(gPlaceholder[index], sizeof gPlaceholder[index], "Anim_call_%u", index);
  return gPlaceholder[index];
}

// True for a row with kinds even if none of them would serve a given task.
bool Anim_call_built(uint32_t index) { return index < kAnimCalls && (gRows[index].routine || gRows[index].kindCount); }
