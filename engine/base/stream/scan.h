// Text reading over any input stream: formatted scanning, lines, quoted
// strings, skipping; and copying a stream's bytes to an output stream. All
// stop at the end of the stream and pass -2 (a read error) through.
#pragma once
#include <cstdarg>
#include <cstdint>

class CInStream;
class COutStream;

// scanf-like. %s and %[ store at most their width in characters (callers give
// one) plus the terminator. The assignments made; -1 when the input ended
// before any conversion matched, or after a read error.
int streamScanf(CInStream& stream, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int streamVScanf(CInStream& stream, const char* format, va_list args) __attribute__((format(scanf, 2, 0)));
int32_t streamReadLine(CInStream& stream, char* buffer, int32_t size);
int32_t streamReadQuoted(CInStream& stream, char* buffer, int32_t size);
int32_t streamSkipLines(CInStream& stream, int32_t n);
int32_t streamSkipBlanks(CInStream& stream);
int32_t copyStream(CInStream& in, COutStream& out, int32_t n);
