// Object banks. Filled by the object banks issue; until then the calls do
// nothing.
#pragma once

struct TASK;

// Drops the task's reference to its object bank.
void Obj_release(TASK* task);
