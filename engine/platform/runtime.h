// The platform spine beneath the engine: the local clock and engine timer, the
// platform poll, the system language, the engine's mutex and thread interface.
#pragma once
#include <cstdint>

// Whole milliseconds since start; 64 bits so that it never wraps.
extern uint64_t gMilliseconds;

float tickLocalClock();
// Engine ticks, 1,180 per millisecond, modulo 2^32: take differences modulo 2^32.
uint32_t readTimer();
void initInt();
// Ticks the clock, then polls the pad and the texture streaming.
void pollPlatform();
int systemLanguage();
void delayMilliseconds(double milliseconds);

// What the platform poll runs of the layers above this one; the engine's
// start-up installs it (installEngineLayers). A missing entry does nothing.
struct SPlatformPollServices {
  void (*pollControls)() = nullptr;
  void (*pollTextureStreaming)() = nullptr;
};
void setPlatformPollServices(const SPlatformPollServices& services);
const SPlatformPollServices& platformPollServices();

struct LocalDateTime {
  int32_t second, minute, hour, day, month, year;
  int32_t unused[3];
};
static_assert(sizeof(LocalDateTime) == 36);
void readLocalDateTime(LocalDateTime* out);

// The engine's mutex and thread interface: nothing behind it on this platform.
int createMutex();
int lockMutex(int mutex);
void unlockMutex(int mutex);
int getCurrentThreadId();
// Entry, argument, nine zero words, a flag word (1), one zero word.
struct ThreadStartRecord {
  int (*entry)(void*);
  void* argument;
  uint32_t zero[9];
  uint32_t flag;
  uint32_t last;
};
int platformStartThread(ThreadStartRecord* record);
int startThread(int (*entry)(void*), void* argument);

// Resets the clock and the language read between test sessions.
void resetPlatformRunState();
