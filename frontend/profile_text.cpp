#include "frontend/profile_text.h"

#include <cstdarg>
#include <cstdio>

#include "engine/base/stream/outstream.h"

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
