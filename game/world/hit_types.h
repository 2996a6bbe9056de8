// The records of the hit system that the ride table and the object services
// read: HIT_BOX, and a victim's damage definition HIT_DEF (with the program
// data's table of them). The hit pages and the damage rules that use the rest
// of HIT_DEF are the hit system's own (hits.h).
#pragma once
#include <cstdint>

#include "game/data/hit_def.h"

struct TASK;
// Debug: queues the outline of the box placed on the task, in screen pixels
// (y up); mirroring negates the offset and the size of that axis.
void Hit_box_draw(const TASK* task, const HIT_BOX* box, uint32_t colour);
