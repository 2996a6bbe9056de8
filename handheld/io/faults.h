// Test hooks of the file and disc services: take the disc out and put it back,
// make reads and status calls fail, slow them down, tune the transfer timing.
#pragma once
#include <cstdint>
#include <string>

namespace hh::io {

enum class FaultOp { Read, Stat, Seek };

// The first armed fault whose filter matches a call on the disc applies to it.
struct Fault {
  FaultOp op = FaultOp::Read;
  // Non-zero: the call returns this code and transfers nothing.
  int error = 0;
  // 0 or more: a read transfers at most this many bytes.
  int shortCount = -1;
  // Added to the completion time of an asynchronous call.
  uint64_t extraMicros = 0;
  // Calls it applies to; -1 for every call until cleared.
  int times = 1;
  // Applies only when the path asked for, or the file's stored path, contains
  // this text (compared ignoring case); empty for any.
  std::string pathContains;
};

void injectFault(const Fault& fault);
void clearFaults();
// How many armed faults have applied so far.
int faultsApplied();

// Takes the disc out: the drive state becomes 0x01, reads on the disc fail with
// hh::err::kIoNotReady, and pending transfers finish with that code.
void ejectDisc();
// Puts it back: 0x0A (present, initialising) and, settleMicros later on the
// virtual clock, 0x22 (present, ready); at once outside a handheld thread.
void insertDisc(uint64_t settleMicros = 20000);
bool discInserted();

void setMemoryStickInserted(bool inserted);

// Completion time of an asynchronous call: latency + perSector for every
// started 2,048 bytes it moves.
void setAsyncTiming(uint64_t latencyMicros, uint64_t perSectorMicros);

// Closes every handle, clears faults and timing, re-inserts the disc at once
// and forgets activation and callbacks; the roots stay.
void resetIoState();

// The stable first logical block that status calls and directory reads give
// the disc file at this root-relative path (as stored, '/' separated).
uint32_t discBlockOf(const std::string& storedRelativePath);

}  // namespace hh::io
