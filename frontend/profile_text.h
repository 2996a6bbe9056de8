// Writing the profile text: every line is formatted first and then written
// in one call, so that a stream that takes only part of it is noticed.
#pragma once
#include <cstdint>

class COutStream;

// True when the formatted text (at most 255 characters) went to the stream
// whole; the characters written are added to written.
bool writeProfileText(COutStream& out, int32_t& written, const char* format, ...) __attribute__((format(printf, 3, 4)));
