// The engine's log, its debug output and the fatal stop with its source and line.
#include "engine/platform/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/platform/platform.h"

// Gathers debug text into lines, hands each finished line to the tap and then to the platform's
// debug print, and ends the program on fatal errors. Text without a line feed stays in the shared
// buffer until a later call completes the line. A fatal error is logged through the same path,
// then printed to the console, and only then passed to the handler, which may leave by throwing.
const char* gFatalSourceFile = nullptr;
int32_t gFatalSourceLine = 0;

namespace {
constexpr int kLineBuffer = 1024;
constexpr int kLineLimit = 1019;  // characters before the line is forced out
char gLine[kLineBuffer];
int gLineLength = 0;
int gIndent = 0;
char gFatalMessage[4096];
FatalHandler gFatalHandler = nullptr;
DebugTap gTap = nullptr;

void emitLine() {
  gLine[gLineLength++] = '\n';
  gLine[gLineLength] = '\0';
  debugTapLine(gLine);
  platformDebugPrint(gLine);
  gLineLength = 0;
  gLine[0] = '\0';
}
}  // namespace

void debugOutput(const char* text) {
  if (!text) return;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\r') continue;
    if (c == '\n' || gLineLength >= kLineLimit) {
      emitLine();
      continue;
    }
    if (gLineLength == 0) {
      // Indentation is added when a line's first character arrives, so a change of level in
      // mid-line shows from the next line on; level 2 gives 10 spaces.
      int spaces = gIndent * 5;
      if (spaces > kLineLimit) spaces = kLineLimit;
      std::memset(gLine, ' ', spaces);
      gLineLength = spaces;
      if (gLineLength >= kLineLimit) {
        emitLine();
        continue;
      }
    }
    gLine[gLineLength++] = c;
    gLine[gLineLength] = '\0';
  }
}

void debugPrintf(const char* format, ...) {
  char buffer[kLineBuffer];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  debugOutput(buffer);
}

void adjustDebugIndent(int step) {
  gIndent += step;
  if (gIndent < 0) gIndent = 0;
}

int debugIndentLevel() { return gIndent; }

void resetDebugOutput() {
  gLineLength = 0;
  gLine[0] = '\0';
  gIndent = 0;
}

void setDebugTap(DebugTap tap) { gTap = tap; }
void debugTapLine(const char* line) {
  if (gTap) gTap(line);
}

void setFatalHandler(FatalHandler handler) { gFatalHandler = handler; }
void throwingFatalHandler(const char* message) { throw FatalError(message); }

int32_t getLargestAvailableMemoryBlock(int32_t minimum) {
  int64_t low = minimum < 1024 ? 1024 : minimum;
  int64_t high = int64_t{1} << 29;
  int32_t result = 0;
  while (low + 1024 < high) {
    // Bisects in steps of 1024: a minimum of 16 is raised to 1024, so the first trial is 268436480
    // bytes. A success moves low up, a failure moves high down, and each block is freed before the
    // next trial.
    int64_t mid = ((low + high) / 2 + 512) & ~int64_t{1023};
    void* block = heapAlloc(static_cast<size_t>(mid));
    if (block) {
      heapFree(block);
      low = mid;
      result = static_cast<int32_t>(mid);
    } else {
      high = mid;
    }
  }
  return result;
}

void raiseFatalError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(gFatalMessage, sizeof gFatalMessage, format, ap);
  va_end(ap);
  int32_t freeBytes = getLargestAvailableMemoryBlock(16);
  debugPrintf("GTFO : %s\n", gFatalMessage);
  // One line on the console, whatever line feeds the message carries, so
  // that whatever is printed next starts a line of its own.
  char oneLine[sizeof gFatalMessage];
  size_t length = 0;
  // Turns "bad\nfile\n" into "bad file " here, and the loop below trims the last space.
  for (const char* p = gFatalMessage; *p; ++p) oneLine[length++] = *p == '\n' || *p == '\r' ? ' ' : *p;
  while (length > 0 && oneLine[length - 1] == ' ') --length;
  oneLine[length] = '\0';
  char console[sizeof gFatalMessage + 64];
  std::snprintf(console, sizeof console, "GTFO: %s (%d bytes free)\n", oneLine, freeBytes);
  platformConsolePrint(console);
  if (gFatalHandler) gFatalHandler(gFatalMessage);
  // On this host the breakpoint trap becomes the end of the program.
  platformExit(3);
}
