// The system task's work area, whose caption bytes the credit captions and
// the text layer's clear share with the system task's sequence.
#pragma once
#include <cstddef>
#include <cstdint>

struct SYS_WORK {
  int16_t attractTimer;
  int16_t entryTimer[2];  // 0: not running
  uint16_t countdown;     // BCD seconds in the high byte, a sub-count in the low byte
  uint16_t countdownPreset;
  uint16_t creditValue;  // the credit bytes seen last frame
  uint8_t blinkPhase;    // captions show while it is at most 170
  uint8_t captionFlag;   // 255 while the credit and start captions show
  int8_t captionShown;   // the caption flag of the previous frame
  int8_t countdownHold;  // 255 while the countdown and entry timers hold
  uint8_t entrySide;     // the player whose entry timer runs; 255 both or none
};
static_assert(offsetof(SYS_WORK, countdown) == 6 && offsetof(SYS_WORK, creditValue) == 10);
static_assert(offsetof(SYS_WORK, blinkPhase) == 12 && offsetof(SYS_WORK, captionFlag) == 13);
static_assert(offsetof(SYS_WORK, captionShown) == 14 && offsetof(SYS_WORK, entrySide) == 16);

// The system task's own (static ring row 1).
SYS_WORK* Sys_work();
