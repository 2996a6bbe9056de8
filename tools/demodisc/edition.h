// Which content the tool writes: the demo disc's mission, or the fixture base
// (the earlier content the end-to-end fixture discs are written from, kept so
// that their runs stay as they are while the mission grows).
#pragma once

namespace demodisc {

enum class Edition { kMission, kBase };

// Set once by main before anything is drawn.
inline Edition& edition() {
  static Edition e = Edition::kMission;
  return e;
}
inline bool mission() { return edition() == Edition::kMission; }

}  // namespace demodisc
