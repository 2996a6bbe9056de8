// 32-bit handles that records of fixed layout (work areas other tasks read by
// offset, position records, data rows) hold where the game kept pointers.
// Each resolves through its owner; a handle whose record has died or been
// reused resolves to nothing.
#pragma once
#include <cstdint>

// A task: the record's slot (1-based, so that 0 is none) in bits 0-11 and the
// record's generation in bits 12-30. Bit 31 is always clear, which leaves it
// free for the position references below.
using TaskRef = uint32_t;
constexpr TaskRef kNoTask = 0;
constexpr int kTaskRefSlotBits = 12;
constexpr uint32_t kTaskRefSlotMask = (1u << kTaskRefSlotBits) - 1;
constexpr uint32_t kTaskRefGenerationMask = 0x7FFFF;  // 19 bits

constexpr TaskRef Task_ref_make(uint32_t slot, uint32_t generation) {
  return ((generation & kTaskRefGenerationMask) << kTaskRefSlotBits) | ((slot + 1) & kTaskRefSlotMask);
}
constexpr bool Task_ref_is_none(TaskRef ref) { return (ref & kTaskRefSlotMask) == 0; }
constexpr uint32_t Task_ref_slot(TaskRef ref) { return (ref & kTaskRefSlotMask) - 1; }
constexpr uint32_t Task_ref_generation(TaskRef ref) { return (ref >> kTaskRefSlotBits) & kTaskRefGenerationMask; }

// What a position record is relative to: none (0), a task's position (the
// task's TaskRef), or a registered static position record such as the map
// frame (bit 31 and the registration index).
using PosRef = uint32_t;
constexpr PosRef kNoPos = 0;
constexpr uint32_t kPosRefStatic = 0x80000000u;

constexpr PosRef Pos_ref_static(uint32_t index) { return kPosRefStatic | index; }
constexpr bool Pos_ref_is_static(PosRef ref) { return (ref & kPosRefStatic) != 0; }
constexpr uint32_t Pos_ref_static_index(PosRef ref) { return ref & ~kPosRefStatic; }

// Routines kept in work areas become ids into their owner's table, data kept
// there row indexes or offsets into the data they belong to.
using DataOffset = uint32_t;
