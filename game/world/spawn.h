// The stage spawn script. Each stage area comes with an event table (the
// "eset_MMAA.bin" file) that the spawn controller, the free-object parent,
// runs once per frame in place: it waits on the stage progress, on frame
// counts or on small condition expressions, spawns objects by enemy id,
// sets scroll stops and starts reinforcement tasks (Hoju_Task) that run a
// sub-script of their own while a condition holds. Its 22 byte variables
// (Spawn_var) are what the expressions test: the live counts of twelve spawn
// groups, the players in play, riders and the players' screen positions.
//
// Event table: a 16-bit length H of the opening events, the opening events
// (run only from the table's start), then the rest, whose first event starts
// the seek chain. An event is an opcode byte and a length byte (the event's
// whole size), then its operands; Spawn_table_check (spawn_check.h) refuses
// a table the controller could not run safely.
//
// The stage flow calls, through the core's hook slots: Spawn_table_check
// after loading the table, then Spawn_script_set at every area start.
#pragma once
#include <cstdint>

#include "game/core/task.h"

constexpr uint32_t kEsetBufferSize = 8192;
constexpr int kSpawnVars = 22;

// Stores the table (null: none) and restarts the controller, from offset 2
// for position 0, else from the first seek-chain entry at or past position.
void Spawn_script_set(const uint8_t* table, uint16_t position);

// ---- spawn groups and variables ----
uint8_t Spawn_var(int index);
uint8_t Spawn_group_count(uint16_t n);
void Spawn_group_set(TASK* task, uint16_t n);
void Spawn_group_leave(TASK* task);
void Spawn_group_copy(const TASK* self, TASK* other);
uint8_t Spawn_count_total();
// The twelve group counts and their total to 0 (the live tasks keep their
// groups).
void Spawn_counts_clear();

// ---- spawning by enemy id ----
// Spawns the object of one spawn record (opcode 8, length, group, flags, x,
// y, enemy id, parameters) under the free-object parent; camera-relative
// placement is taken from the spawner's position, and the spawner's spawn
// counter and level column are updated. The spawner is the controller (the
// free-object parent) or a reinforcement task.
void Spawn_by_eid(TASK* spawner, const uint8_t* record);

// Enemy_Task_Table: kEnemyIds task functions by enemy id and a null entry.
// The owners of the objects register theirs at start-up; an id still empty
// spawns a stand-in that logs the id once and ends at once.
void Enemy_task_register(uint16_t id, TaskFn function);
// The function an id spawns: null past the table, the stand-in when empty.
TaskFn Enemy_task_of(uint16_t id);
// The id of a registered function, kEnemyIds when it has none.
uint16_t Enemy_id_of(TaskFn function);
// Kind class := Enemy_Kind_Table [object id].
void Enemy_set_kind(TASK* task);
// The ids that make no object (0x02, 0xD0, 0xE6-0xEA).
void Spawn_nop_Task(TASK* task);
// Back to this issue's own entries only, and the stand-in's reports forgotten
// (tests).
void Enemy_task_table_reset();

// ---- the controller and the reinforcement tasks ----
void Spawn_ctrl_start(TASK* task);
void Spawn_ctrl_step(TASK* task);
void Hoju_Task(TASK* task);
