// The handheld's character-code conversion library: UTF-8 decoding.
#pragma once
#include <cstdint>

// Decodes the character at *text and moves *text past it. At the terminator
// (or for a null text) returns 0 and does not move. An invalid sequence (a
// stray continuation byte, a cut or overlong sequence, a surrogate, a code above
// U+10FFFF) gives the error character and moves past its longest valid start,
// at least one byte; it never reads past a terminator.
unsigned int sceCccDecodeUTF8(const unsigned char** text);
// The character an invalid sequence decodes to (U+FFFD at first); returns the
// previous one.
unsigned int sceCccSetErrorCharUTF8(unsigned int code);
