// Playing a ".pmf" movie full screen, with its modules loaded and unloaded around it.
#include "engine/psp/video.h"

#include <cstdio>
#include <cstring>

#include "engine/graphics/fontcache_screen.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "engine/psp/dialogs.h"
#include "handheld/audio/avmodule.h"
#include "handheld/audio/waveaudio.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/display.h"
#include "handheld/kernel/kernel.h"
#include "handheld/memory/memory.h"
#include "handheld/mpeg/psmfplayer.h"
#include "handheld/utility/netconf.h"

namespace {

// The player keeps using this block for as long as it exists, so playVideo allocates it before
// scePsmfPlayerCreate and frees it only after scePsmfPlayerDelete.
constexpr SceSize kPlayerWorkSize = 0x300000;
constexpr SceSize kWorkBufferSize = 0x100000;
constexpr int kAudioChannel = 2;

// A negative id means the module is not loaded; unloadVideoModules relies on this to skip an
// entry.
struct MovieModule {
  const char* name;
  SceUID id;
};
// The order of the table is the load order. unloadVideoModules walks it backwards, so
// libpsmfplayer.prx goes before psmf.prx.
MovieModule gMovieModules[2] = {{"psmf.prx", -1}, {"libpsmfplayer.prx", -1}};
SModuleLoadOption gMovieLoadOption = {sizeof(SModuleLoadOption), 2, 2, 0, 1};
// Here 0, not -1, stands for no module loaded.
SceUID gDummyModule = 0;

// The number is what the utility takes; the name only completes the failure message.
struct NetModule {
  int number;
  const char* name;
};
// Loaded from top to bottom and unloaded from bottom to top, so a new entry must stand after those
// it depends on.
constexpr NetModule kNetModules[] = {
    {PSP_NET_MODULE_COMMON, "COMMON"},
    {PSP_NET_MODULE_INET, "INET"},
    {PSP_NET_MODULE_ADHOC, "ADHOC"},
    {PSP_NET_MODULE_PARSEURI, "PARSE_URI"},
    {PSP_NET_MODULE_PARSEHTTP, "PARSE_HTTP"},
    {PSP_NET_MODULE_SSL, "PARSE_SSL"},
    {PSP_NET_MODULE_HTTP, "HTTP"},
};

// Shared by playVideo and the three threads. Its status is their common end signal: each main loop
// runs until the player is in STANDBY, which scePsmfPlayerStop brings about.
ScePsmfPlayer gPlayer = 0;
// Valid only within runThreads. While it is negative, setMovieControl drops its request.
SceUID gControlFlag = -1;
void* gAudioBuffers[2] = {};
int gFramesDrawn = 0;

int playerStatus() { return scePsmfPlayerGetCurrentStatus(&gPlayer); }

// Gives the player a whole picture in video memory at four bytes a pixel, so one line takes 512 *
// 4 = 2048 bytes.
void* movieFrame() {
  return hh::mem::ptr(hh::mem::kVramBase + kMovieFrameOffset, kMovieFrameStride * kPsmfVideoHeight * 4);
}

// Decodes and draws until the player is in STANDBY. The end of the movie alone does not end this
// loop: the status is then FINISHED, and the control thread has to see that and stop the player.
int displayThread(SceSize, void*) {
  bool presentedLast = false;
  while (playerStatus() != SCE_PSMF_PLAYER_STATUS_STANDBY) {
    scePsmfPlayerUpdate(&gPlayer);
    // Filled in anew for each call, since the player gets it through a writable pointer. The
    // drawing below takes the picture's address from this struct after the call.
    ScePsmfPlayerVideoData video{kMovieFrameStride, movieFrame(), 0};
    const int rc = scePsmfPlayerGetVideoData(&gPlayer, &video);
    // No picture is ready yet, which is no error. Waiting for the next vertical blank gives the
    // CPU to the other threads before the next try.
    if (rc == SCE_PSMF_PLAYER_NO_DATA) {
      sceDisplayWaitVblankStart();
      continue;
    }
    if (rc < 0) {
      debugPrintf("error in scePsmfPlayerGetVideoData: 0x%x\n", static_cast<unsigned>(rc));
      // An error that persists must not keep the other threads off the CPU.
      sceDisplayWaitVblankStart();
      continue;
    }
    char line[32];
    std::snprintf(line, sizeof line, "thdraw %d", ++gFramesDrawn);
    debugScreenPrint(30, 30, line);
    CPlatformScreen& screen = platformScreen();
    // The texture is declared 512 by 512 to match the stride; the sprite then shows only its 480
    // by 272 corner, the visible screen.
    screen.selectRawTexture(video.displayBuffer, 512, 512, kMovieFrameStride);
    screen.drawSprite(0, 0, 480, 272, 0, 0, 480, 272, 0);
    // The buffers are switched for every second picture only: pictures 1, 3 and 5 toggle, 2 and 4
    // do not.
    if (!presentedLast) screen.toggle();
    presentedLast = !presentedLast;
    // Nobody presses buttons during a movie, so the idle timer is reset with each picture drawn;
    // otherwise the console could treat the play as idle time.
    sceKernelPowerTick(6);
  }
  return 0;
}

// Decodes into one buffer while the other may still be sounding. After the player has stopped, it
// waits until the channel has no samples left, because runThreads frees both buffers once this
// thread has ended.
int audioThread(SceSize, void*) {
  int current = 0;
  while (playerStatus() != SCE_PSMF_PLAYER_STATUS_STANDBY) {
    const int rc = scePsmfPlayerGetAudioData(&gPlayer, gAudioBuffers[current]);
    if (rc == 0) {
      sceWaveAudioWriteBlocking(kAudioChannel, 0x8000, 0x8000, gAudioBuffers[current]);
      // Swapped only after a successful write, so a pass without data tries the same buffer again.
      current ^= 1;
    } else if (rc != SCE_PSMF_PLAYER_NO_DATA) {
      // A real decoding error stops the player, and with it the other two threads as well, not
      // only the sound.
      debugPrintf("Error: scePsmfGetAudioData 0x%x\n", static_cast<unsigned>(rc));
      scePsmfPlayerStop(&gPlayer);
    }
    sceDisplayWaitVblankStart();
  }
  while (sceWaveAudioGetRestSample(kAudioChannel) > 0) sceKernelDelayThread(1000);
  return 0;
}

// Turns the end of the movie, an error, a button or a posted request into a player stop or a mode
// change. It looks once per vertical blank, so a request waits about one frame at most.
int controlThread(SceSize, void*) {
  while (playerStatus() != SCE_PSMF_PLAYER_STATUS_STANDBY) {
    const int status = playerStatus();
    if (status == SCE_PSMF_PLAYER_STATUS_ERROR || status == SCE_PSMF_PLAYER_STATUS_FINISHED)
      scePsmfPlayerStop(&gPlayer);
    SceCtrlData pad{};
    // Either button alone is enough: START gives 0x0008 & 0x4008 = 0x0008, which is not zero.
    if (sceCtrlReadBufferPositive(&pad, 1) > 0 && (pad.Buttons & kMovieStopButtons)) scePsmfPlayerStop(&gPlayer);
    SceKernelEventFlagInfo info{};
    info.size = sizeof info;
    // If the flag cannot be read, the pattern counts as 0, that is, no request.
    const uint32_t request = sceKernelReferEventFlagStatus(gControlFlag, &info) >= 0 ? info.currentPattern : 0;
    if (request == kMovieControlStop) {
      scePsmfPlayerStop(&gPlayer);
      sceKernelClearEventFlag(gControlFlag, 0);
    } else if (request == kMovieControlPause) {
      // The pause pattern is left in the flag on purpose of setMovieControl's check: a resume is
      // accepted only while the flag still holds the pause. The mode is therefore set again on
      // each pass until another request comes.
      if (playerStatus() == SCE_PSMF_PLAYER_STATUS_PLAYING)
        scePsmfPlayerChangePlayMode(&gPlayer, SCE_PSMF_PLAYER_MODE_PAUSE, 1);
    } else if (request == kMovieControlResume) {
      if (playerStatus() == SCE_PSMF_PLAYER_STATUS_PLAYING)
        scePsmfPlayerChangePlayMode(&gPlayer, SCE_PSMF_PLAYER_MODE_PLAY, 1);
      sceKernelClearEventFlag(gControlFlag, 0);
    }
    sceDisplayWaitVblankStart();
  }
  return 0;
}

// Clearing the pointers makes a second call harmless to the old blocks: after a failure in
// createAudioThread, runThreads calls this again at its end.
void freeAudioBuffers() {
  for (void*& b : gAudioBuffers) {
    heapFree(b);
    b = nullptr;
  }
}

// Returns the thread's id or a negative error. On failure both buffers are given back, so the
// caller has only the id to check.
SceUID createAudioThread(int priority) {
  for (int i = 0; i < 2; ++i) {
    gAudioBuffers[i] = heapAlloc(SCE_PSMF_PLAYER_AUDIO_OUT_SIZE);
    if (!gAudioBuffers[i]) {
      debugPrintf("Error: could not allocate %d for audio buffer %d", SCE_PSMF_PLAYER_AUDIO_OUT_SIZE, i);
      freeAudioBuffers();
      return hh::err::kNoMemory;
    }
  }
  int rc = sceWaveAudioSetSample(kAudioChannel, kPsmfAudioSamples);
  if (rc < 0) {
    debugPrintf("Error in sceWaveAudioSetSample: 0x%x\n", static_cast<unsigned>(rc));
    freeAudioBuffers();
    return rc;
  }
  const SceUID thread = sceKernelCreateThread("audioThread for PSMF", audioThread, priority, 2048, 0, nullptr);
  if (thread < 0) {
    debugPrintf("Error: could not create audio thread 0x%x\n", static_cast<unsigned>(thread));
    freeAudioBuffers();
  }
  return thread;
}

// The flag must exist before the thread, which reads it in its loop. It starts with pattern 0, the
// value of kMovieControlNone.
SceUID createControlThread(int priority) {
  gControlFlag = sceKernelCreateEventFlag("psmfControlCurrentStatus", 0, 0, nullptr);
  if (gControlFlag < 0) {
    debugPrintf("unalbe to create event flag 0x%x\n", static_cast<unsigned>(gControlFlag));
    return gControlFlag;
  }
  const SceUID thread = sceKernelCreateThread("PSMF control thread", controlThread, priority, 2048, 0, nullptr);
  if (thread < 0) {
    debugPrintf("unable to create control thread 0x%x\n", static_cast<unsigned>(thread));
    sceKernelDeleteEventFlag(gControlFlag);
    // Back to -1, so that neither setMovieControl nor the cleanup in runThreads uses the deleted
    // flag.
    gControlFlag = -1;
  }
  return thread;
}

// Creates and starts the three threads and waits for their end.
void runThreads() {
  // A lower number means a higher priority. With the caller at 32, sound runs at 32, pictures at
  // 33 and control at 34, so sound is served first.
  const int priority = sceKernelGetThreadCurrentPriority();
  SceUID threads[3] = {-1, -1, -1};
  bool started[3] = {};
  threads[0] =
      sceKernelCreateThread("PSMF video playback", displayThread, priority + 1, 8192, PSP_THREAD_ATTR_VFPU, nullptr);
  if (threads[0] < 0) {
    debugPrintf("fatal error: createDisplayThread 0x%x\n", static_cast<unsigned>(threads[0]));
  } else if ((threads[1] = createAudioThread(priority)) < 0) {
    debugPrintf("fatal error: createAudioThread 0x%x\n", static_cast<unsigned>(threads[1]));
  } else if ((threads[2] = createControlThread(priority + 2)) < 0) {
    debugPrintf("fatal error: createControlThread 0x%x\n", static_cast<unsigned>(threads[2]));
  } else {
    static const char* const kStartFailures[] = {"fatal error: startDisplayThread 0x%x\n",
                                                 "fatal error: startAudioThread 0x%x\n",
                                                 "fatal error: startControlThread 0x%x\n"};
    for (int i = 0; i < 3; ++i) {
      const int rc = sceKernelStartThread(threads[i], 0, nullptr);
      if (rc < 0) {
        if (i == 1) debugPrintf("sceKernelStartThread error 0x%x\n", static_cast<unsigned>(rc));
        if (i == 2) debugPrintf("sceKernelStartThread on control thread: 0x%x\n", static_cast<unsigned>(rc));
        debugPrintf(kStartFailures[i], static_cast<unsigned>(rc));
        // The threads after a failed one are not started. If the audio thread fails, started is
        // {true, false, false}: the display thread is waited for, and all three are deleted.
        break;
      }
      started[i] = true;
    }
  }
  // Without all three running nobody would end the play: stop it so the
  // started ones finish.
  if (!(started[0] && started[1] && started[2])) scePsmfPlayerStop(&gPlayer);

  static const char* const kWaitFailures[] = {"fatal error: waitDisplayThreadEnd 0x%x\n",
                                              "fatal error: waitAudioThreadEnd 0x%x\n",
                                              "fatal error: waitControlThreadEnd 0x%x\n"};
  static const char* const kReleaseFailures[] = {"fatal error: releaseDisplayThread 0x%x\n",
                                                 "fatal error: releaseAudioThread 0x%x\n",
                                                 "fatal error: releaseControlThread 0x%x\n"};
  // Started threads are waited for before anything is deleted, since they use the control flag and
  // the audio buffers freed below. The CB form of the wait lets the caller's callbacks run during
  // the movie.
  for (int i = 0; i < 3; ++i) {
    if (!started[i]) continue;
    const int rc = sceKernelWaitThreadEndCB(threads[i], nullptr);
    if (rc < 0) debugPrintf(kWaitFailures[i], static_cast<unsigned>(rc));
  }
  for (int i = 0; i < 3; ++i) {
    if (threads[i] < 0) continue;
    const int rc = sceKernelDeleteThread(threads[i]);
    if (rc < 0) debugPrintf(kReleaseFailures[i], static_cast<unsigned>(rc));
  }
  if (gControlFlag >= 0) sceKernelDeleteEventFlag(gControlFlag);
  gControlFlag = -1;
  freeAudioBuffers();
}

}  // namespace

SceUID movieModuleId(int index) { return index >= 0 && index < 2 ? gMovieModules[index].id : -1; }
SceUID movieDummyModuleId() { return gDummyModule; }
int movieFramesDrawn() { return gFramesDrawn; }

// Returns 0 whether the request was posted or dropped.
int setMovieControl(int request) {
  if (gControlFlag < 0) return 0;
  SceKernelEventFlagInfo info{};
  info.size = sizeof info;
  const uint32_t current = sceKernelReferEventFlagStatus(gControlFlag, &info) >= 0 ? info.currentPattern : 0;
  if (request == kMovieControlResume && current != kMovieControlPause) return 0;
  // Setting a flag only adds bits, so the old request has to go first: a stop (1) set over a
  // pending pause (2) would read as 3, a resume.
  sceKernelClearEventFlag(gControlFlag, 0);
  sceKernelSetEventFlag(gControlFlag, static_cast<uint32_t>(request));
  return 0;
}

// Returns 0, or the first negative code after undoing the loads.
int loadMovieNetModules() {
  for (size_t i = 0; i < sizeof kNetModules / sizeof kNetModules[0]; ++i) {
    const int rc = sceUtilityLoadNetModule(kNetModules[i].number);
    if (rc < 0) {
      std::printf("sceUtilityLoadNetModule(SCE_UTILITY_NET_MODULE_%s) failed. ret = 0x%x\n", kNetModules[i].name,
                  static_cast<unsigned>(rc));
      std::fflush(stdout);
      // With i at 0 nothing has been loaded, so there is nothing to undo. Otherwise the unload
      // walks the whole table and ignores the results.
      if (i > 0) unloadMovieNetModules();
      return rc;
    }
  }
  const SceUID id = loadModule("pspnet_ap_dialog_dummy.prx", nullptr, nullptr);
  if (id < 0) {
    std::printf("sceKernelLoadModule() failed. ret = 0x%x\n", static_cast<unsigned>(id));
    std::fflush(stdout);
    unloadMovieNetModules();
    return id;
  }
  gDummyModule = id;
  return 0;
}

void unloadMovieNetModules() {
  // The dummy module was loaded last, so it is stopped first.
  if (gDummyModule != 0) {
    stopModule(gDummyModule);
    gDummyModule = 0;
  }
  for (int i = static_cast<int>(sizeof kNetModules / sizeof kNetModules[0]) - 1; i >= 0; --i)
    sceUtilityUnloadNetModule(kNetModules[i].number);
}

// Loads from the bottom up: codec, MPEG base, the two movie modules, then the network modules.
// Only 0 means that everything is loaded; playVideo does not start otherwise.
int loadVideoModules() {
  int rc = sceUtilityLoadAvModule(PSP_AV_MODULE_AVCODEC);
  if (rc < 0) {
    debugPrintf("Unable to load AV module 0x%x\n", static_cast<unsigned>(rc));
    return -1;
  }
  rc = sceUtilityLoadAvModule(PSP_AV_MODULE_MPEGBASE);
  if (rc < 0) {
    debugPrintf("Unable to load MPEG module 0x%x\n", static_cast<unsigned>(rc));
    sceUtilityUnloadAvModule(PSP_AV_MODULE_AVCODEC);
    return -1;
  }
  for (MovieModule& m : gMovieModules) {
    m.id = loadModule(m.name, &gMovieLoadOption, nullptr);
    if (m.id < 0) {
      debugPrintf("Could not load module %s! video playback will not work.\n", m.name);
      unloadVideoModules();
      return -1;
    }
  }
  return loadMovieNetModules();
}

int unloadVideoModules() {
  for (int i = 1; i >= 0; --i) {
    MovieModule& m = gMovieModules[i];
    if (m.id >= 0) {
      if (stopModule(m.id) < 0) {
        debugPrintf("Could not unload module %s!\n", m.name);
        // A module that will not stop keeps its id and ends the unload here, before the AV modules
        // are touched. A later call tries it again.
        return -1;
      }
      m.id = -1;
    }
    debugPrintf("unloading module %s\n", m.name);
  }
  int rc = sceUtilityUnloadAvModule(PSP_AV_MODULE_MPEGBASE);
  if (rc < 0) debugPrintf("Error unloading MPEG module 0x%x\n", static_cast<unsigned>(rc));
  rc = sceUtilityUnloadAvModule(PSP_AV_MODULE_AVCODEC);
  if (rc < 0) debugPrintf("Error unloading AV module 0x%x\n", static_cast<unsigned>(rc));
  unloadMovieNetModules();
  return 0;
}

// The name is looked up before any module is loaded, so a missing movie costs neither memory nor
// loading time. A null name becomes ".pmf".
int playVideo(const char* baseName) {
  SFileInfo info{};
  std::snprintf(info.name, sizeof info.name, "%s.pmf", baseName ? baseName : "");
  if (!getFileInfo(info)) {
    debugPrintf("could not get file info for %s, aborting video\n", info.name);
    return -1;
  }
  gFramesDrawn = 0;
  void* playerWork = nullptr;
  if (loadVideoModules() == 0) {
    debugPrintf("modules loaded, starting PSMF initialization\n");
    playerWork = heapAlloc(kPlayerWorkSize);
    if (!playerWork) {
      debugPrintf("Ran out of memory allocating param.bufaddr\n");
    } else {
      // Sound output is set up before MPEG, and each later step is nested in the success of the
      // one before. If sceMpegInit fails, only the sound output has to be shut down.
      sceWaveInit();
      int rc = sceMpegInit();
      if (rc < 0) {
        debugPrintf("fatal error: sceMpegInit() 0x%x", static_cast<unsigned>(rc));
        sceWaveExit();
      } else {
        ScePsmfPlayerCreateData create{playerWork, kPlayerWorkSize, 32};
        debugPrintf("creating PSMF player\n");
        rc = scePsmfPlayerCreate(&gPlayer, &create);
        if (rc < 0) {
          debugPrintf("fatal error: scePsmfPlayerCreate 0x%x\n", static_cast<unsigned>(rc));
        } else {
          debugPrintf("setting PSMF player\n");
          ScePsmfPlayerInfo movie{};
          const ScePsmfPlayerStartData start{SCE_PSMF_PLAYER_VIDEO_CODEC, 0, SCE_PSMF_PLAYER_AUDIO_CODEC, 0,
                                             SCE_PSMF_PLAYER_MODE_PLAY,   1};
          if ((rc = scePsmfPlayerSetPsmf(&gPlayer, info.path)) < 0) {
            debugPrintf("fatal error: scePsmfPlayerSetPsmf 0x%x\n", static_cast<unsigned>(rc));
          } else if ((rc = scePsmfPlayerGetPsmfInfo(&gPlayer, &movie)) < 0) {
            debugPrintf("fatal error: scePsmfPlayerGetPsmfInfo() 0x%x\n", static_cast<unsigned>(rc));
          } else {
            debugPrintf("avc   num = %d\n", movie.videoStreams);
            debugPrintf("atrac num = %d\n", movie.atracStreams);
            debugPrintf("pcm   num = %d\n", movie.pcmStreams);
            debugPrintf("play time = %u\n", movie.playTime);
            debugPrintf("starting PSMF player\n");
            if ((rc = scePsmfPlayerStart(&gPlayer, &start, 0)) < 0) {
              debugPrintf("fatal error: scePsmfPlayerStart 0x%x\n", static_cast<unsigned>(rc));
            } else {
              void* work = heapAllocAligned(64, kWorkBufferSize);
              if (!work) {
                debugPrintf("fatal error: unable to allocate workbuf\n");
              } else {
                // Blocks until the movie has ended and the three threads are gone, so the teardown
                // below has the player to itself.
                runThreads();
                heapFree(work);
              }
            }
          }
        }
        // Undoes the setup in reverse order. A failing step is only logged, so the later ones
        // still run.
        debugPrintf("stopping player\n");
        if ((rc = scePsmfPlayerStop(&gPlayer)) < 0)
          debugPrintf("fatal error: scePsmfPlayerStop 0x%x\n", static_cast<unsigned>(rc));
        debugPrintf("releasing psmf\n");
        if ((rc = scePsmfPlayerReleasePsmf(&gPlayer)) < 0)
          debugPrintf("fatal error: scePsmfPlayerReleasePsmf 0x%x\n", static_cast<unsigned>(rc));
        debugPrintf("deleting player\n");
        if ((rc = scePsmfPlayerDelete(&gPlayer)) < 0)
          debugPrintf("fatal error: scePsmfPlayerDelete 0x%x\n", static_cast<unsigned>(rc));
        debugPrintf("ending MPEG\n");
        if ((rc = sceMpegFinish()) < 0) debugPrintf("fatal error: sceMpegFinish 0x%x\n", static_cast<unsigned>(rc));
        sceWaveExit();
      }
    }
  }
  // The player has been deleted by now and no longer uses its work memory.
  heapFree(playerWork);
  unloadVideoModules();
  return -1;
}
