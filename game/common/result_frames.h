// What the in-game result screens share: the frames they count and the wait
// for a child's report.
#pragma once
#include <cstdint>

// The scene code of play, where one frame lasts two display refreshes.
constexpr int32_t kScenePlayCode = 99;

// Whether the result timers count this frame: every frame in play, else the
// frames with an even frame count, so they run at 30 counts a second both ways.
inline bool Result_frame_counted(int32_t sceneCode, uint16_t frameCount) {
  return sceneCode == kScenePlayCode || (frameCount & 1) == 0;
}

// A child reports to its maker by writing one of the maker's message bytes.
// A child that could not be made is the pool's dummy, which never runs: its
// report is taken as given at once (value `reported`), so no wait on it lasts
// for ever. Otherwise the byte is cleared for the child to write.
template <class Task>
void Child_wait_start(const Task* child, const Task* dummy, uint8_t* message, uint8_t reported = 255) {
  *message = child == dummy ? reported : 0;
}

// Whether the child is the dummy: its work is taken as done at once.
template <class Task>
bool Child_unmade(const Task* child, const Task* dummy) {
  return child == dummy;
}
