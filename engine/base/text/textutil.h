// The engine's free text functions. Those that change a text work in place on
// a writable NUL-terminated buffer; white space is the C library's isspace.
#pragma once
#include <cstddef>
#include <cstdint>

class CStrList;

void trimString(char* text);
void removeWhiteSpace(char* text);
bool containsWhiteSpace(const char* text);
// Cuts at the first "//"; the cut position, or null when there is none.
char* stripComment(char* text);
const char* skipWhiteSpace(const char* text);
const unsigned char* skipWhiteSpace(const unsigned char* text);
char* skipWhiteSpace(char* text);
void stripQuotes(char* text);
// Copies up to a TAB or the end (at most outSize - 1 characters; the rest of
// the field is skipped); the position after the TAB, or the end.
const char* copyTabField(const char* text, char* out, size_t outSize);
bool matchWildcard(const char* pattern, const char* text, bool caseSensitive);
// n characters through tolower; 0 when equal, 1 when a's is the smaller, -1
// when it is the larger. Stops, equal, where both texts end together.
int compareNoCaseN(const char* a, const char* b, int32_t n);
const char* findNoCase(const char* text, const char* part);
// Case-folded: ((h + toupper(b)) * 314159821) mod (2^32 - 5) per byte, h
// starting as the seed sign-extended.
uint32_t hashString(const char* text, uint32_t seed);
void unescapeString(char* text);
// name(arg, key=value, key="text"): the name (at most 63 characters) into a
// 64-byte buffer; keys (63) and values (255) appended to the lists. False on
// a syntax error or a part too long.
bool parseCall(const char* text, char* name, CStrList& keys, CStrList& values);
