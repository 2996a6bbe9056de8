// Ladders: objects that carry one make a LADDER_CHILD_TASK, which publishes
// the ladder's base, height and number every frame; soldiers look the list
// up and climb. Two lists take turns by the frame counter's parity, so readers
// always see the whole of the previous frame's list.
#pragma once
#include <cstdint>

struct TASK;

constexpr int kLadderEntries = 8;

struct LADDER {
  int32_t x, y;   // the base, 16.16 relative to the map frame
  int8_t height;  // whole pixels
  uint8_t number;
};

struct LADDER_LIST {
  LADDER entries[kLadderEntries];
  uint16_t count;
};
// A and B: odd frames register into B and read A, even frames the reverse.
extern LADDER_LIST Ladder_Lists[2];

// LADDER_CHILD_TASK's work area.
struct LADDER_WORK {
  uint16_t height;
  uint8_t number;
  uint8_t tied;  // 255: lives and dies with its parent
};

void Ladder_reset();
// Empties the list that registers this frame (before the objects run).
void Ladder_frame();
// A ladder of height pixels at (ox, oy) pixels from the parent's position.
TASK* Ladder_make(TASK* parent, int16_t ox, int16_t oy, uint16_t height);
void Ladder_add(const TASK* task, LADDER_LIST* list, uint16_t height, uint8_t number);
// The ladder whose line the task's x crosses in this frame's move: its number
// (-1 none) and half (1 lower, 2 upper).
int16_t Ladder_cross_test(const TASK* task, uint8_t* half);
// The nearest ladder within reach.
int16_t Ladder_near_test(const TASK* task, uint8_t* half);
// Moves the task onto ladder number; answers the whole pixels left to the top,
// bit 15 set below the base or above the top, 0xFFFF when there is no such
// ladder (the climber leaves it).
uint16_t Ladder_attach(TASK* task, uint8_t number);
// The list that registers in this frame and the one readers read.
LADDER_LIST* Ladder_list_registering();
const LADDER_LIST* Ladder_list_reading();
