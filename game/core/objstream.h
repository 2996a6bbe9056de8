// Object data loading and streaming. Filled by the object data issue; until
// then nothing streams.
#pragma once

// One step of the object-data streaming, after every flip.
void Stream_step();
// The three object stream requests to none (every draw reset).
void Obj_stream_requests_reset();
