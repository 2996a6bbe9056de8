// Writing and reading the profile text: every line is formatted first and
// then written in one call, so that a stream that takes only part of it is
// noticed; numbers are read as "%d\n" reads them, but only when they fit.
#pragma once
#include <cstdint>

class CInStream;
class COutStream;

// True when the formatted text (at most 255 characters) went to the stream
// whole; the characters written are added to written.
bool writeProfileText(COutStream& out, int32_t& written, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Reads a signed decimal number after any white space and drops the rest of
// its line. False when there is no number, or when it does not fit 32 bits
// (such a number is refused, never wrapped).
bool readProfileInt(CInStream& in, int32_t& out);
