// The game's fatal stop with a formatted message, through the port layer's error routine.
#include "game/common/fatal.h"

#include <cstdarg>
#include <cstdio>

#include "glue/kit_misc.h"

void Game_fatal(const char* format, ...) {
  char message[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(message, sizeof message, format, ap);
  va_end(ap);
  raiseGlueError(message);
}
