// Basic types of the handheld's system calls, as this host layer declares them.
#pragma once
#include <cstddef>
#include <cstdint>

using SceUID = int32_t;
using SceSize = uint32_t;
using SceUInt = uint32_t;
using SceUInt32 = uint32_t;
using SceInt32 = int32_t;
using SceInt64 = int64_t;
using SceUInt64 = uint64_t;
using SceOff = int64_t;
using SceMode = int32_t;

// Error codes shared by several services (negative when read as int).
namespace hh::err {
// Each code has its top bit set, so it turns negative as an int: 0x80020065 becomes -2147352475.
// That lets callers test a result with < 0 while zero and positive values stay free for success.
constexpr int kIllegalArgument = static_cast<int>(0x80020065u);
constexpr int kUnknownThread = static_cast<int>(0x80020198u);
constexpr int kUnknownCallback = static_cast<int>(0x800201a1u);
constexpr int kUnknownSema = static_cast<int>(0x80020199u);
constexpr int kUnknownEventFlag = static_cast<int>(0x8002019au);
constexpr int kUnknownMutex = static_cast<int>(0x800201c3u);
constexpr int kWaitTimeout = static_cast<int>(0x800201a8u);
constexpr int kWaitCancelled = static_cast<int>(0x800201a9u);
constexpr int kWaitDeleted = static_cast<int>(0x800201b5u);
constexpr int kNotDormant = static_cast<int>(0x800201a4u);
constexpr int kDormant = static_cast<int>(0x800201a2u);
constexpr int kNoMemory = static_cast<int>(0x80020190u);
constexpr int kEventFlagPollFailed = static_cast<int>(0x800201afu);
constexpr int kSemaZero = static_cast<int>(0x800201adu);
constexpr int kSemaOverflow = static_cast<int>(0x800201aeu);
constexpr int kIllegalContext = static_cast<int>(0x80020064u);
// The two file-not-found codes are distinct values, so a check for one does not match the other.
constexpr int kFileNotFound = static_cast<int>(0x80010002u);
// The list is not in numerical order; search it for the value before adding a code, since two
// equal ones could not be told apart by a caller.
constexpr int kFileNotFoundDisc = static_cast<int>(0x80020320u);
}  // namespace hh::err
