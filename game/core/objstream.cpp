#include "game/core/objstream.h"

// Filled by the object data issue.
void Stream_step() {}
void Obj_stream_requests_reset() {}
