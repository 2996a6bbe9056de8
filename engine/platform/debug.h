// The engine's one log and its one stop for unrecoverable errors.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

// Every caller of raiseFatalError stores its source and line here first
// (FATAL_ERROR does it); the routine itself does not read them.
extern const char* gFatalSourceFile;
extern int32_t gFatalSourceLine;

void debugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugOutput(const char* text);
void adjustDebugIndent(int step);
int debugIndentLevel();

[[noreturn]] void raiseFatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define FATAL_ERROR(site, ...) (gFatalSourceFile = (site), gFatalSourceLine = __LINE__, raiseFatalError(__VA_ARGS__))

// Largest block the heap could hand out now (a multiple of 1024; 0 if none),
// by trial allocation.
int32_t getLargestAvailableMemoryBlock(int32_t minimum);

// ---- test hooks ----
// Called with the formatted message after the fatal lines are printed; a test
// handler throws (FatalError). If it returns, the program ends with status 3.
using FatalHandler = void (*)(const char* message);
void setFatalHandler(FatalHandler handler);
struct FatalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The ready-made test handler: throws FatalError(message).
void throwingFatalHandler(const char* message);

// Sees every finished debug line, whatever the debug switch says.
using DebugTap = void (*)(const char* line);
void setDebugTap(DebugTap tap);
void debugTapLine(const char* line);
// Empties the line being gathered and resets the indentation.
void resetDebugOutput();
