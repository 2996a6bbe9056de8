// Motion_Script_Table: the motion scripts of the flying enemies and set
// pieces, as one area of 32-bit little-endian words (the blob) and one row
// per script, the word offset of its first record (32-bit). A task's script
// position is such a word offset; word 0 is a stop record, so a task that
// never set a script stands still.
//
// Records (first word the opcode, then its operands):
//   0 angle   1 segment L   2 arc d t s   3 wait n   4 jump address
//   5 word i = v   6 low half of word v, i   7 low byte of word v, i
//   8 routine r   9 sound n   10 end   11 and above: stop (one word)
//
// The load refuses what could hang the game or write outside the task: a
// record past the end of the area or a script going on past its last
// record, a jump to a word that is no record start, a loop of records that
// all go on at once (none a wait, end, stop, segment with L > 0 or arc with
// s > 0), a work word of 64 or more or word 61 (the script position), and a
// routine outside the motion routine table.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

// The motion routine table's size (opcode 8's routines).
constexpr uint32_t kMotionRoutines = 32;
// Work word 61, bytes 244-247: the script position.
constexpr uint32_t kMotionHandleWord = 61;

enum MotionOp : uint32_t {
  kMotionAngle = 0,
  kMotionSegment = 1,
  kMotionArc = 2,
  kMotionWait = 3,
  kMotionJump = 4,
  kMotionSet32 = 5,
  kMotionSet16 = 6,
  kMotionSet8 = 7,
  kMotionCall = 8,
  kMotionSound = 9,
  kMotionEnd = 10,
};

// The record's length in words (1 for the stops).
uint32_t Motion_record_words(uint32_t opcode);

extern const TableDef kMotionScriptTable;

// The area's words (null and 0 without program data).
const uint8_t* Motion_area(uint32_t* words);
// The word offset of script n, 0 (the stop) when there is no such script.
uint32_t Motion_script(uint32_t n);
