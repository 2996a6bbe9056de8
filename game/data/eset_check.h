// The check of an event table before the controller runs it in place. It
// walks every event that can run (from offset 2, from 2 + H, from every
// seek-chain entry and every opcode-5 target, each to its end byte) and
// refuses a table whose lengths, blocks, jumps, ids, expressions or chain
// could make the controller read outside the table, loop for ever in one
// frame or call past Enemy_Task_Table. The disc writer runs it too, so that
// no disc carries a table the game would stop on.
#pragma once
#include <cstdint>
#include <set>
#include <utility>

struct SpawnFault {
  uint32_t offset;   // of the event (or expression, chain entry) at fault
  const char* rule;  // what it breaks
};

// False with the first fault, true for a table the controller can run; the
// ids of every spawn record a walk reaches go into `spawned` when it is
// given, and each with its first work word (-1 for none) into `withWord`:
// some objects bind their banks by it.
bool Spawn_table_fault(const uint8_t* bytes, uint32_t size, SpawnFault* fault, std::set<uint16_t>* spawned = nullptr,
                       std::set<std::pair<uint16_t, int>>* withWord = nullptr);
