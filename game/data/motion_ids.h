// The rows of Motion_Script_Table that the program's flyers play, by owner,
// numbered from each owner's first row. The demo disc's program data and
// every fixture that spawns these objects carry the rows at these numbers.
#pragma once
#include <cstdint>

enum MotionScriptId : uint32_t {
  // The helicopter line's six loops: shape s (0-2) starting towards the left
  // at kTk254cLoopScripts + 2 s, towards the right at the row after it.
  kTk254cLoopScripts = 0,
  // The drone squadron's paths 0-2: path p facing left at kTk314Paths + 2 p,
  // facing right at the row after it.
  kTk314Paths = 6,
  // The flying gunners' formation courses 0-37, one row each.
  kTk349Courses = 12,
  kMotionScriptsKnown = 50,
};
