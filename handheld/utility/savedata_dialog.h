// What every utility dialog (save data, network configuration) shares: the
// header its parameter block begins with, and the status sequence it goes
// through.
#pragma once
#include <cstdint>

#include "handheld/types.h"

struct SceUtilityDialogCommon {
  SceSize size;                                               // of the whole parameter block
  int language;                                               // a system language (sysparam.h)
  int confirmButton;                                          // 0 circle, 1 cross
  int graphicsThread, accessThread, fontThread, soundThread;  // priorities
  int result;                                                 // written by the utility when it finishes
  int reserved[4];
};
static_assert(sizeof(SceUtilityDialogCommon) == 48);

// Status of a utility dialog: started, then visible (the caller updates it
// once a frame) until it has finished, then shut down, then none again.
constexpr int SCE_UTILITY_STATUS_NONE = 0;
constexpr int SCE_UTILITY_STATUS_STARTING = 1;
constexpr int SCE_UTILITY_STATUS_VISIBLE = 2;
constexpr int SCE_UTILITY_STATUS_FINISHED = 3;
constexpr int SCE_UTILITY_STATUS_SHUTDOWN = 4;

// The player backed out of the dialog.
constexpr int SCE_UTILITY_RESULT_CANCELLED = 1;

// Error codes of the utility calls themselves (our own values).
namespace hh::err {
constexpr int kUtilityBadParam = static_cast<int>(0x80110004u);
constexpr int kUtilityBusy = static_cast<int>(0x80110005u);
constexpr int kUtilityWrongStatus = static_cast<int>(0x80110006u);
}  // namespace hh::err

namespace hh::utility {
// How a dialog paces: the status reads it stays starting, the updates it stays
// visible, the status reads it stays shut down.
constexpr int kStartingPolls = 2;
constexpr int kVisibleUpdates = 3;
constexpr int kShutdownPolls = 2;

// The status sequence itself, paced by the calls the caller makes.
struct DialogSequence {
  int status = SCE_UTILITY_STATUS_NONE;
  int polls = 0;
  int updates = 0;

  void start() {
    status = SCE_UTILITY_STATUS_STARTING;
    polls = updates = 0;
  }
  // A status read. True when the dialog has just gone back to none.
  bool poll() {
    if (status == SCE_UTILITY_STATUS_STARTING && ++polls > kStartingPolls) {
      status = SCE_UTILITY_STATUS_VISIBLE;
    } else if (status == SCE_UTILITY_STATUS_SHUTDOWN && ++polls > kShutdownPolls) {
      status = SCE_UTILITY_STATUS_NONE;
      return true;
    }
    return false;
  }
  // An update: kUtilityWrongStatus unless visible; 1 when the dialog's work is
  // due now (the caller does it, then the dialog has finished), else 0.
  int update() {
    if (status != SCE_UTILITY_STATUS_VISIBLE) return hh::err::kUtilityWrongStatus;
    if (++updates < kVisibleUpdates) return 0;
    status = SCE_UTILITY_STATUS_FINISHED;
    return 1;
  }
  int shutdown() {
    if (status != SCE_UTILITY_STATUS_FINISHED) return hh::err::kUtilityWrongStatus;
    status = SCE_UTILITY_STATUS_SHUTDOWN;
    polls = 0;
    return 0;
  }
};
}  // namespace hh::utility
