// Anim_Call_Table: the 232 routines that animation scripts call (opcode 10)
// by row, each row {name, owner, operand byte count, routine}. The rows'
// owners and operand counts are fixed (game/data/anim_calls.h); the routines
// come from their subsystems, which register them at start-up:
//
//   Anim_call_table_init()       empties the table, registers the core's rows
//   Anim_call_register(...)      one row of a subsystem
//   Anim_call_register_kind(...) a row of the likeness banks (155-167) that
//                                runs one routine per kind of task
//
// Registering a row that another subsystem owns, a row twice, a count other
// than the row's, a row without a known count, or entry 78 (it runs entry
// 60's routine) is fatal. A routine reads its operands through the bounded
// reader it is given; reading past the row's count is fatal, and the script
// goes on just past the operands whatever the routine read (row 41 may pick
// one of its script pieces instead). A row with no routine logs "NAME not
// built" once and its operands are skipped.
#pragma once
#include <cstdint>

#include "game/common/handles.h"
#include "game/data/anim_calls.h"

struct TASK;

// The operand bytes of one call.
class AnimOperands {
 public:
  // `at`: the script offset of the first operand.
  AnimOperands(const uint8_t* bytes, const AnimCallLayout& layout, uint32_t index, DataOffset at)
      : bytes_(bytes), layout_(layout), index_(index), offset_(at), goOn_(layout.span) {}
  uint8_t u8();
  int8_t s8() { return static_cast<int8_t>(u8()); }
  // Big-endian, as every wider script operand.
  uint16_t u16();
  int16_t s16() { return static_cast<int16_t>(u16()); }
  uint32_t left() const { return layout_.operands - at_; }

  // Row 41's script pieces: how many, where piece k begins in the scripts,
  // and going on in piece k (without, the script goes on past the call).
  uint32_t pieces() const { return layout_.pieces; }
  DataOffset piece_at(uint32_t k) const;
  void go_on_in(uint32_t k);
  // Bytes from the first operand to where the script goes on.
  uint32_t go_on() const { return goOn_; }

 private:
  const uint8_t* bytes_;
  AnimCallLayout layout_;
  uint32_t index_;
  DataOffset offset_;
  uint32_t at_ = 0;
  uint32_t goOn_;
};

using AnimCallRoutine = void (*)(TASK* task, AnimOperands& operands);
// Whether the task is one that this kind's routine serves.
using AnimCallKind = bool (*)(const TASK* task);

void Anim_call_table_init();
void Anim_call_register(uint32_t index, uint8_t owner, const char* name, int operandBytes, AnimCallRoutine routine);
// Rows 155-167: up to two kinds per row (the clone's, the likeness soldier's).
void Anim_call_register_kind(uint32_t index, uint8_t owner, const char* name, int operandBytes, AnimCallRoutine routine,
                             AnimCallKind kind);

// Runs row index for the task on its operands (the interpreter's opcode 10),
// which lie at script offset `at` with `available` bytes of script from there;
// the bytes from there to where the script goes on.
uint32_t Anim_call(TASK* task, uint32_t index, const uint8_t* operands, uint32_t available, DataOffset at);
// The row's name: its routine's, or "Anim_call_N" while it has none.
const char* Anim_call_name(uint32_t index);
bool Anim_call_built(uint32_t index);
