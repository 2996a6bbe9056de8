// Writing and reading the profile's text form, line by line.
#include "frontend/profile_text.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/stream/scan.h"

bool writeProfileText(COutStream& out, int32_t& written, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0 || length >= static_cast<int>(sizeof text)) return false;
  int32_t n = out.write(text, length);
  if (n > 0) written += n;
  return n == length;
}

bool readProfileInt(CInStream& in, int32_t& out) {
  if (streamSkipBlanks(in) < 0) return false;
  int c = in.getc();
  const bool negative = c == '-';
  if (c == '-' || c == '+') c = in.getc();
  // The magnitude is kept up to one past the largest the sign allows.
  const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
  int64_t magnitude = 0;
  bool digits = false, tooLarge = false;
  while (c >= '0' && c <= '9') {
    digits = true;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) {
      tooLarge = true;
      magnitude = limit + 1;
    }
    c = in.getc();
  }
  if (c >= 0 && !in.ungetc(c)) return false;
  if (!digits || tooLarge) return false;
  out = static_cast<int32_t>(negative ? -magnitude : magnitude);
  // The rest of the line goes, readable or not, as "%d\n" drops it.
  streamSkipLines(in, 1);
  return true;
}
