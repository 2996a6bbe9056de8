// The player characters' motions: the motion rows every body and upper-body
// animation is chosen through, and one motion map per character from motion
// number to the animation of its bank.
//
// Tables (little-endian rows):
//   Motion_Row_Table   111 rows of ten motion numbers (16-bit each), the
//                      first nine by condition; 0 is no motion
//   Player_Motion_Map  row: character (0-5), spare byte, entry count (16-bit),
//                      blob offset of the entries (32-bit); the entries are
//                      the animation of motion 0, 1, ... (16-bit, 0xFFFF none);
//                      a character at most once
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

constexpr uint32_t kMotionRows = 111;
constexpr uint32_t kMotionColumns = 10;
constexpr uint16_t kNoMotionAnim = 0xFFFF;

extern const TableDef kMotionRowTable;
extern const TableDef kPlayerMotionMapTable;

// Entry `column` of motion row `row`; 0 past the table or without program data.
uint16_t Motion_row_entry(uint32_t row, uint32_t column);
// The animation of the character's motion; kNoMotionAnim when its map has
// none (past the map, no map, or no program data).
uint16_t Player_motion_anim(uint32_t character, uint32_t motion);
