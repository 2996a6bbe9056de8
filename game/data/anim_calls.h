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
#pragma once
#include <cstdint>

constexpr int kAnimCalls = 232;
constexpr int kAnimOperandsUnknown = -1;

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
// The row's operand bytes; kAnimOperandsUnknown for an index of 232 or more.
int Anim_call_operand_bytes(uint32_t index);
const char* Anim_call_owner_name(uint8_t owner);

// Rows 155-167 of the likeness banks (93-96) run the clone's routine for the
// clone and the likeness soldier's routine for the soldier.
constexpr uint32_t kAnimKindedFirst = 155;
constexpr uint32_t kAnimKindedLast = 167;
