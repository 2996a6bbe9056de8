// kz6: the handheld game on a Linux host.
#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/progdata.h"
#include "engine/startup/psprun.h"
#include "game/core/boot.h"
#include "game/core/frame.h"
#include "glue/arcade_main.h"
#include "glue/gamemain.h"
#include "handheld/audio/mixer.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "handheld/host/headless/headless.h"
#include "handheld/host/host.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "handheld/net/faults.h"
#include "handheld/net/net.h"
#include "handheld/utility/sysparam.h"
#if KZ6_HAVE_SDL
#include "handheld/host/sdl/keymap.h"
#include "handheld/host/sdl/sdl.h"
#endif

#ifndef KZ6_DEFAULT_DISC
#define KZ6_DEFAULT_DISC "demodisc"
#endif

namespace {

int fail(const std::string& line) {
  std::fprintf(stderr, "kz6: %s\n", line.c_str());
  return 2;
}

bool readProfile(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the profile '" + path + "'";
    return false;
  }
  constexpr size_t kLimit = 64 * 1024;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (text.size() > kLimit) {
    error = "the profile '" + path + "' is too large to be a profile";
    return false;
  }
  // The launcher's argument is one text: it ends at its first zero byte.
  if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return true;
}

// The volumes the boot mounts; without one of them it cannot reach the menu.
const char* const kBootVolumes[] = {"KZ6AT3.POD", "KZ6PSPSND.POD", "PSPART.POD", "KZ6DATA.POD"};

// The disc's names are looked up without regard to case, as the disc does.
bool hasFileIgnoringCase(const std::string& folder, const char* name) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

bool checkDisc(const std::string& disc, std::string& error) {
  const std::string game = disc + "/PSP_GAME";
  if (!hasFileIgnoringCase(game, "USRDIR")) {
    error = "the disc folder '" + disc + "' holds no PSP_GAME/USRDIR folder";
    return false;
  }
  const std::string usrdir = game + "/USRDIR";
  for (const char* volume : kBootVolumes) {
    if (!hasFileIgnoringCase(usrdir, volume)) {
      error = "the disc has no volume " + std::string(volume) + " in '" + usrdir + "'";
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto parsed = parseOptions(args, error);
  if (!parsed) return fail(error);
  Options options = *parsed;
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
#if KZ6_HAVE_SDL
    std::fputs("\nWindow controls:\n", stdout);
    std::fputs(hh::host::sdlKeymapHelp(), stdout);
#endif
    return 0;
  }
  if (!resolveOptions(options, KZ6_DEFAULT_DISC, error)) return fail(error);
  if (!checkDisc(options.disc, error)) return fail(error);
  switch (loadProgramData(options.disc, error)) {
    case ProgDataRead::kLoaded: break;
    case ProgDataRead::kAbsent: return fail(error);
    case ProgDataRead::kBad:
      // A damaged table stops the program as the engine's fatal errors do.
      std::fprintf(stderr, "kz6: %s\n", error.c_str());
      return 3;
  }
  if (!options.input.empty() && !hh::ctrl::loadScript(options.input, error)) return fail(error);
  if (!options.wav.empty() && !options.headless) return fail("--wav needs --headless");

  std::vector<char> block;
  if (!options.profile.empty()) {
    std::string text;
    if (!readProfile(options.profile, text, error)) return fail(error);
    block.assign(text.begin(), text.end());
    block.push_back('\0');
  }

  std::unique_ptr<hh::host::Backend> backend;
  if (options.headless) {
    backend = hh::host::makeHeadlessBackend(options.wav);
    if (!backend) return fail("cannot write the sound to '" + options.wav + "'");
  } else {
#if KZ6_HAVE_SDL
    backend = hh::host::makeSdlBackend(options.scale, options.fullscreen);
    if (!backend) return fail("cannot open a window (run with --headless to play without one)");
#else
    return fail("this build has no window; run with --headless");
#endif
  }
  hh::host::setBackend(std::move(backend));

  hh::display::CaptureConfig capture;
  capture.frameLogPath = options.frameLog;
  capture.screenshots = options.screenshots;
  capture.lastScreenshotPath = options.lastScreenshot;
  capture.frameLimit = options.frames;
  if (!hh::display::configureCapture(capture)) return 2;  // it said why on stderr

  hh::net::Options net;
  net.nickname = options.nickname;
  if (!options.adhocPeer.empty() && !hh::net::parsePeerAddress(options.adhocPeer, &net.peerHost, &net.peerPort))
    return fail("--adhoc-peer needs HOST:PORT, not '" + options.adhocPeer + "'");
  hh::net::configure(net);
  if (options.wlanOff) hh::net::setWlanSwitch(false);

  hh::io::setDiscRoot(options.disc);
  hh::io::setMemoryStickRoot(options.ms);
  hh::utility::setSystemLanguage(options.language == "ja" ? 0 : 1);

  hh::kernel::Config config;
  config.gpi = options.gpi;
  config.handbackPath = options.handback;
  config.realtime = hh::host::backend().realtime();

  installGameMain();
  setArcadeMain(Game_main);
  int status = hh::kernel::run(config, userMainEntry, static_cast<SceSize>(block.size()),
                               block.empty() ? nullptr : block.data());
  releaseShellStatics();
  // Where the arcade game stood when the run ended, for the logs of replays.
  if ((options.gpi & 1) && World_running)
    std::printf("kz6: the game ended in mode %d, Head's frame %u\n", Current_game_mode, Frame_counter);
  // The last partial grain still belongs in the --wav file.
  hh::audio::mixerFlushAll();
  hh::display::finishCapture();
  hh::host::setBackend(nullptr);
  std::fflush(stdout);
  return status;
}
