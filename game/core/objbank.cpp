#include "game/core/objbank.h"

// Filled by the object banks issue.
void Obj_release(TASK*) {}
