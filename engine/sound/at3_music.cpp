// The ATRAC3plus music player thread and its track, loop and volume control.
#include "engine/sound/at3_music.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/paths.h"
#include "engine/sound/sound.h"
#include "engine/sound/sound_internal.h"
#include "handheld/audio/atrac.h"
#include "handheld/audio/waveaudio.h"
#include "handheld/kernel/kernel.h"

namespace {

constexpr int kMusicChannel = 1;
// 1024 bytes are 256 stereo samples, at two 16-bit values each.
constexpr int kOutputBatchBytes = 1024;
constexpr int kCompactAt = 0x6000;
constexpr uint32_t kMaxReadBytes = 0xC000;
constexpr int kAsyncMusicPriority = 1;

// The requested track, empty for none. stopMusic leaves it as it is, so startMusic also checks
// gThread before it takes a track for already playing.
char gName[64] = "";
// The music thread opens this and queues its reads from it, so it may change only while no such
// thread runs.
SFileInfo gTrack;
SceUID gFlag = -1;
SceUID gThread = -1;
int gAtracId = -1;
// The decoder streams through this buffer: it is filled once from the start of the file, and later
// reads go to the places the decoder names.
alignas(64) uint8_t gData[kMusicDataBufferBytes];
alignas(64) uint8_t gPcm[kMusicPcmBufferBytes];
alignas(64) uint8_t gSecond[kMusicSecondBufferBytes];

// Channel volume 0.5 gives 16384; results are held between 0 and 65535. It is asked for with each
// batch, so a change is heard from the next batch on.
int musicVolume() {
  float v = 32768.0f * gSound->getChannelEffectiveVolume(1);
  return v <= 0.0f ? 0 : (v >= 65535.0f ? 65535 : static_cast<int>(v));
}

// States 1 and 2 are a read still under way. The music thread takes 3 as done and anything else as
// failed.
bool readPending(int handle) {
  int s = asyncStatus(handle);
  return s == 1 || s == 2;
}

// Four bytes make one stereo sample. The count is set each time because batches differ in size,
// and the blocking write paces the decoding loop.
void output(int from, int bytes) {
  sceWaveAudioSetSample(kMusicChannel, bytes / 4);
  int volume = musicVolume();
  sceWaveAudioWriteBlocking(kMusicChannel, volume, volume, gPcm + from);
}

// Hands the decoder the tail after the loop when it wants one and it fits.
void setSecondBuffer(CInStreamRawFile& file, int id) {
  if (sceAtracIsSecondBufferNeeded(id) != 1) return;
  uint32_t position = 0, size = 0;
  if (sceAtracGetSecondBufferInfo(id, &position, &size) < 0) return;
  // A tail of exactly the buffer's size is refused too.
  if (size >= kMusicSecondBufferBytes) {
    debugPrintf("AT3 second buffer of %d bytes not large enough for %d bytes\n", kMusicSecondBufferBytes,
                static_cast<int>(size));
    return;
  }
  // The decoder is given the whole buffer, not just the tail's size, so the rest must be zero and
  // not left from an earlier track.
  std::memset(gSecond, 0, sizeof gSecond);
  file.seek(static_cast<int32_t>(position), 0);
  file.read(gSecond, static_cast<int32_t>(size));
  int r = sceAtracSetSecondBuffer(id, gSecond, kMusicSecondBufferBytes);
  if (r < 0) debugPrintf("Error setting AT3 Second buffer 0x%x\n", static_cast<unsigned>(r));
}

}  // namespace

const char* backgroundMusicName() { return gName; }
// Tells whether a thread handle is held. It stays held after a track has ended by itself, until
// stopMusic runs.
bool backgroundMusicThreadExists() { return gThread >= 0; }

// Forgets the thread and the flag without stopping or deleting them.
void resetBackgroundMusicForTests() {
  gName[0] = '\0';
  gFlag = gThread = -1;
  if (gAtracId >= 0) sceAtracReleaseAtracID(gAtracId);
  gAtracId = -1;
}

void setBackgroundMusic(const char* name) {
  if (name) {
    startMusic(nullptr, name, sizeof gName);
    return;
  }
  gName[0] = '\0';
  stopBackgroundMusic();
}

// The size counts the terminator and is held between 1 and 64: "theme" with size 5 becomes "them".
// The cut name is the one compared, so a long name still matches itself.
void startMusic(PSPSoundDevice*, const char* name, int size) {
  if (!name) return;
  char wanted[sizeof gName];
  int keep = std::clamp(size, 1, static_cast<int>(sizeof gName));
  std::snprintf(wanted, static_cast<size_t>(keep), "%s", name);
  if (std::strcmp(wanted, gName) == 0 && gThread >= 0) {
    debugPrintf("Nope, I'm not going to double-start music %s\n", wanted);
    return;
  }
  debugPrintf("Starting music %s\n", wanted);
  SFileInfo track{};
  if (!joinPath(track.name, sizeof track.name, "at3kz6", wanted) || !getFileInfo(track)) {
    // The track playing goes on, and keeps its name.
    debugPrintf("Could not get file info for %s; bail.\n", track.name[0] ? track.name : wanted);
    if (track.name[0]) reportMissingSoundFile(track.name);
    return;
  }
  // The old thread must be gone before gName, gTrack and the shared buffers are used for the new
  // track.
  stopMusic();
  std::memcpy(gName, wanted, sizeof gName);
  gTrack = track;
  gFlag = sceKernelCreateEventFlag("AT3BGMFLAG", PSP_EVENT_WAITMULTIPLE, 0, nullptr);
  if (gFlag < 0) {
    // Without its flag the thread could never be told to stop.
    debugPrintf("Unable to create thread flag: 0x%x\n", static_cast<unsigned>(gFlag));
    gFlag = -1;
    gName[0] = '\0';
    return;
  }
  gThread = sceKernelCreateThread("AT3 Background Music Play Thd", at3MusicThread, kMusicThreadPriority,
                                  kMusicThreadStack, 0, nullptr);
  if (gThread < 0) {
    debugPrintf("Unable to create thread: 0x%x\n", static_cast<unsigned>(gThread));
    sceKernelDeleteEventFlag(gFlag);
    gFlag = gThread = -1;
    gName[0] = '\0';
    return;
  }
  int r = sceKernelStartThread(gThread, 0, nullptr);
  if (r >= 0) {
    debugPrintf("Music started.\n");
    return;
  }
  // The thread never ran, so it can be deleted without a stop request or a wait.
  sceKernelDeleteThread(gThread);
  sceKernelDeleteEventFlag(gFlag);
  debugPrintf("Unable to start thread: 0x%x\n", static_cast<unsigned>(r));
  gFlag = gThread = -1;
  gName[0] = '\0';
}

void stopBackgroundMusic() { stopMusic(); }

// Asks the thread to stop and waits for it. The wait covers the sound still queued and a read
// still under way, since the thread finishes both before it returns.
void stopMusic() {
  if (gThread >= 0) {
    sceKernelSetEventFlag(gFlag, kMusicFlagStop);
    int r = sceKernelWaitThreadEndCB(gThread, nullptr);
    if (r != 0) debugPrintf("Thread did not end gracefully: 0x%x\n", static_cast<unsigned>(r));
    r = sceKernelTerminateDeleteThread(gThread);
    if (r != 0) debugPrintf("Thread did not delete gracefully: 0x%x\n", static_cast<unsigned>(r));
    r = sceKernelDeleteEventFlag(gFlag);
    if (r != 0) debugPrintf("Thread flag did not delete gracefully: 0x%x\n", static_cast<unsigned>(r));
    if (gAtracId > 0) {
      sceAtracReleaseAtracID(gAtracId);
      gAtracId = -1;
      sceAtracReinit(2, 2);
    }
  }
  gFlag = gThread = -1;
}

int at3MusicThread(SceSize, void*) {
  char name[sizeof gName];
  // A copy for the messages: setBackgroundMusic(nullptr) empties gName while this thread is still
  // running.
  std::memcpy(name, gName, sizeof name);
  CInStreamRawFile file;
  int readHandle = 0;
  uint32_t readSize = 0;
  bool played = false;
  if (!file.openInfo(gTrack, 1)) {
    debugPrintf("Could not open file %s\n", name);
    debugPrintf("Completed playback of at3 %s\n", name);
  } else {
    int32_t count = file.read(gData, kMusicDataBufferBytes);
    // A failed read is passed on as 0 bytes.
    gAtracId = sceAtracSetDataAndGetID(gData, count > 0 ? static_cast<SceSize>(count) : 0);
    if (gAtracId < 0) {
      debugPrintf("Unable to get atrac ID for %s: 0x%x\n", name, static_cast<unsigned>(gAtracId));
      gAtracId = -1;
    } else {
      played = true;
    }
  }
  if (played) {
    int id = gAtracId;
    // -1 repeats the loop without end. If this fails, the track still plays, and the end flag
    // finishes it.
    int r = sceAtracSetLoopNum(id, -1);
    if (r < 0) debugPrintf("Unable to set loop info for %s: Continuing anyhow. 0x%x\n", name, static_cast<unsigned>(r));
    int remain = 0;
    sceAtracGetRemainFrame(id, &remain);
    // Refilling starts when half of the first buffer's frames are left: 40 frames give 20. The
    // minimum of 1 keeps a very short count from turning refills off until nothing is left.
    int threshold = remain / 2;
    if (threshold < 1) threshold = 1;
    sceWaveAudioSetSample(kMusicChannel, 1024);
    // Needs the open file, so it comes before the close. All later reads go through the async
    // queue, which takes gTrack instead.
    setSecondBuffer(file, id);
    file.close();

    int writePos = 0, playPos = 0;
    for (;;) {
      int samples = 0, end = 0;
      remain = 0;
      r = sceAtracDecodeData(id, reinterpret_cast<int16_t*>(gPcm + writePos), &samples, &end, &remain);
      // A frame that is not ready is no failure: the pass goes on to the read handling below,
      // which can supply the missing data.
      if (r < 0 && r != hh::audio::kAtracErrorFrameNotReady) {
        int internal = 0;
        sceAtracGetInternalErrorInfo(id, &internal);
        debugPrintf("AT3 decode error 0x%x (%d): \n\twrite position was %d, sample was %d\n", static_cast<unsigned>(r),
                    internal, writePos, samples);
        break;
      }
      // One read at a time. The two special values mean that no more data is needed and are not
      // frame counts, so they are ruled out by name.
      if (!readHandle && remain <= threshold && remain != PSP_ATRAC_ALLDATA_IS_ON_MEMORY &&
          remain != PSP_ATRAC_NONLOOP_STREAM_DATA_IS_ON_MEMORY) {
        uint8_t* write = nullptr;
        uint32_t writable = 0, offset = 0;
        sceAtracGetStreamDataInfo(id, &write, &writable, &offset);
        uint32_t size = std::min(writable, kMaxReadBytes);
        if (size > 0) {
          readHandle = queueAsyncRead(gTrack, offset, size, write, kAsyncMusicPriority);
          if (readHandle <= 0) {
            debugPrintf("got a bad async handle; bail.\n");
            readHandle = 0;
            break;
          }
          // Kept until the read is done, when the decoder must be told how many bytes arrived.
          readSize = size;
        }
      }
      writePos += samples * 4;
      if (writePos - playPos >= kOutputBatchBytes) {
        // Rounded down to 64 bytes, so each batch starts on a 64-byte boundary of gPcm. With 1200
        // bytes waiting, 1152 go out and 48 stay for the next pass.
        int bytes = (writePos - playPos) & ~63;
        output(playPos, bytes);
        playPos += bytes;
      }
      // Fewer than 1024 bytes are waiting at this point, so the move is small. With writePos 24600
      // and playPos 24576, 24 bytes move to the front, and the positions become 24 and 0.
      if (writePos >= kCompactAt) {
        std::memmove(gPcm, gPcm + playPos, static_cast<size_t>(writePos - playPos));
        writePos -= playPos;
        playPos = 0;
      }
      if (readHandle) {
        // The decoder has nothing left, so another decode would be pointless until the read ends.
        if (remain == 0 && readPending(readHandle)) {
          debugOutput("Out of data to decode; forcing wait.\n");
          while (readPending(readHandle)) sceKernelDelayThreadCB(100);
        }
        int status = asyncStatus(readHandle);
        if (status == 3) {
          r = sceAtracAddStreamData(id, readSize);
          if (r < 0) debugPrintf("Error adding stream data: 0x%x\n", static_cast<unsigned>(r));
          releaseAsync(readHandle);
          readHandle = 0;
        } else if (status != 1 && status != 2) {
          // A read the I/O thread refused ends the track.
          debugPrintf("AT3 stream read failed for %s; bail.\n", name);
          releaseAsync(readHandle);
          readHandle = 0;
          break;
        }
      }
      uint32_t bits = 0;
      // The poll does not block, so a stop request takes effect at the end of the current pass.
      if (sceKernelPollEventFlag(gFlag, kMusicFlagStop, PSP_EVENT_WAITOR, &bits) == 0) {
        debugPrintf("Music finished through call. Exiting thread.\n");
        break;
      }
      if (end) break;
      sceKernelDelayThread(10000);
    }
    // The last part batch plays out, padded with silence to a whole batch.
    if (writePos > playPos) {
      // With playPos 2048 and writePos 2348, upto is 3072: 724 zero bytes follow the 300 real
      // ones.
      int upto = std::min(playPos + kOutputBatchBytes, kMusicPcmBufferBytes);
      if (upto > writePos) std::memset(gPcm + writePos, 0, static_cast<size_t>(upto - writePos));
      output(playPos, upto - playPos);
    }
    while (sceWaveAudioGetRestSample(kMusicChannel) > 0) sceKernelDelayThreadCB(1000);
    debugPrintf("Completed playback of at3 %s\n", name);
  }
  // Also reached when the decoder refused the data, with the file still open.
  file.close();
  // The read writes into the decoder's buffer, which the next track fills again, so the thread
  // must not end before it is done.
  if (readHandle) {
    while (readPending(readHandle)) sceKernelDelayThread(1000);
    releaseAsync(readHandle);
  }
  if (gAtracId >= 0) sceAtracReleaseAtracID(gAtracId);
  gAtracId = -1;
  return 0;
}
