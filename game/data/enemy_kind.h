// Enemy ids and their kinds. Enemy_Kind_Table: the kind class of every enemy
// id 0x00-0xEA, which a task made by the stage spawn script takes when it is
// made. One row of kEnemyIds bytes, byte n the class of id n.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

constexpr uint32_t kEnemyIds = 235;

extern const TableDef kEnemyKindTable;

// The kind class of the id; 0 for an id of kEnemyIds or more, or without
// program data.
uint8_t Enemy_kind_of(uint32_t id);

// The rule of a spawn record wherever it lies (an event table's opcode 8, the
// scroll scripts' inline spawns): opcode 8, a length of 10 + 2k inside the
// available bytes, an enemy id below kEnemyIds. Null for a valid record, else
// the rule it breaks.
const char* Spawn_record_fault(const uint8_t* record, uint32_t available);
