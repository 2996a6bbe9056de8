// Level values: difficulty-dependent numbers from the objects' level tables
// (Level_Table in the program data), by the difficulty setting and the
// object's level column, one or two players.
#pragma once
#include <cstdint>

struct TASK;

// 8 while both player tasks are alive (columns 8-15 serve two players).
uint8_t Level_players_col();
// The value of table n for the task; a table number the program data does
// not hold is a fatal error.
uint16_t Level_value(const TASK* task, uint32_t table);
