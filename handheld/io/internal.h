// Shared between the file manager and the disc drive: name resolution, the
// drive's presence and the fault table. Not for use outside handheld/io.
#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

#include "handheld/io/faults.h"

namespace hh::io::detail {

enum class Device { Disc, Stick };

struct Resolved {
  Device device = Device::Disc;
  std::filesystem::path host;  // the host file (may not exist yet)
  std::string stored;          // root-relative path as stored ('/' separated)
  bool exists = false;
  bool isDirectory = false;
  // Sector-address names open a window of the file's bytes.
  bool sectorName = false;
  int64_t windowSize = -1;
};

// 0 and the resolution, or a negative code: unknown device, a `..` part, a
// name that leaves its root, a missing directory on the way (0x80020320).
int resolve(const char* path, Resolved& out);

// Creates the memory-stick root when it is missing (first write).
bool ensureStickRoot();

// The drive: present or not, and a count of ejections so that a transfer that
// spans one can fail.
bool discPresent();
uint32_t ejectGeneration();
bool stickInserted();

// The fault that applies to a call on the disc, consumed; false when none.
bool takeFault(FaultOp op, const std::string& asked, const std::string& stored, Fault& out);

uint64_t asyncCost(uint64_t bytes);

// Lowers ASCII letters.
std::string lower(std::string text);

void resetHandles();
void resetDrive();
void resetFaults();

}  // namespace hh::io::detail
