// "Async IO Thread": background reads of byte ranges of files that the file
// lookup has described, served one at a time by caller priority and queue
// order. A handle is a slot 1 to 127; 0 means nothing was queued.
#pragma once
#include <cstdint>

struct SFileInfo;

// When on, synchronous file access is reported (nothing turns it on).
extern uint8_t asyncOnlyMode;

constexpr int kAsyncSlots = 128;
constexpr int kAsyncReadRetries = 8;

void initAsyncIO();
void shutdownAsyncIO();
int queueAsyncRead(const SFileInfo& info, uint32_t offset, uint32_t count, void* destination, int32_t priority);
int queueAsyncReadDefault(const SFileInfo& info, uint32_t offset, uint32_t count, void* destination);
// 0 free, 1 queued, 2 reading, 3 done, -1 failed; -1 for a handle outside 1 to 127.
int asyncStatus(int handle);
void releaseAsync(int handle);
void lockAsyncQueue();
void unlockAsyncQueue();
// 0 stopped, 1 starting, 2 running, -1 stop requested.
int asyncThreadState();
