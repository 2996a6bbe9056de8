// kz6: the handheld game on a Linux host, the whole run from its arguments.
#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/progdata.h"
#include "engine/startup/psprun.h"
#include "game/alien/alien_hooks.h"
#include "game/boss/boss_hooks.h"
#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/overlay.h"
#include "game/core/stage.h"
#include "game/core/system.h"
#include "game/enemy/enemy_state.h"
#include "game/enemy_vehicle/tk254.h"
#include "game/later_enemy/later_enemy_hooks.h"
#include "game/player/player_hooks.h"
#include "game/player/player_trace.h"
#include "game/screen/screen_hooks.h"
#include "game/soldier/soldier_hooks.h"
#include "game/vehicle/vehicle_hooks.h"
#include "game/world/world_hooks.h"
#include "glue/arcade_main.h"
#include "glue/gamemain.h"
#include "handheld/audio/mixer.h"
#include "handheld/ctrl/ctrl.h"
#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "handheld/ge/capture.h"
#include "handheld/ge/ge.h"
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

// The launcher's text is at most a few kilobytes; a larger file is no profile.
constexpr size_t kProfileLimit = 64 * 1024;

int fail(const std::string& line) {
  std::fprintf(stderr, "kz6: %s\n", line.c_str());
  return 2;
}

// Every file the user asked the program to write must be writable before the
// run begins, so that a bad path ends it at once rather than after the play.
bool checkOutputs(const Options& o, std::string& error) {
  for (const auto& [flip, path] : o.screenshots)
    if (!checkOutputPath(path, "screenshot", error)) return false;
  if (!o.lastScreenshot.empty() && !checkOutputPath(o.lastScreenshot, "screenshot", error)) return false;
  if (!o.frameLog.empty() && !checkOutputPath(o.frameLog, "frame log", error)) return false;
  if (!o.playerTrace.empty() && !checkOutputPath(o.playerTrace, "player trace", error)) return false;
  if (!o.wav.empty() && !checkOutputPath(o.wav, "sound file", error)) return false;
  if (!o.handback.empty() && !checkOutputPath(o.handback, "hand-back file", error)) return false;
  return true;
}

}  // namespace

int Program_main(const std::vector<std::string>& args) {
  std::string error;
  auto parsed = parseOptions(args, error);
  if (!parsed) return fail(error);
  Options options = *parsed;
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
#if KZ6_HAVE_SDL
    std::fputs("\n", stdout);
    std::fputs(hh::host::sdlKeymapHelp(), stdout);
#endif
    return 0;
  }
  if (!resolveOptions(options, KZ6_DEFAULT_DISC, error)) return fail(error);
  // Absent or damaged, the program data makes a disc that cannot be used.
  if (loadProgramData(options.disc, error) != ProgDataRead::kLoaded) return fail(error);
  if (options.testStage >= 0) {
    // The stage's areas are known once the program data is in.
    const int areas = Stage_area_count(options.testStage);
    const std::string asked =
        "--test-stage " + std::to_string(options.testStage) + ":" + std::to_string(options.testArea) + ": ";
    if (Stage_table_present() && options.testArea >= areas)
      return fail(asked + "stage " + std::to_string(options.testStage) + " has " + std::to_string(areas) +
                  (areas == 1 ? " area" : " areas"));
    // An end marker has nothing to play: entered, it ends the game at once.
    if (Stage_table_present() && Stage_area_is_end(options.testStage, options.testArea))
      return fail(asked + "area " + std::to_string(options.testArea) + " of stage " +
                  std::to_string(options.testStage) + " marks the end of a demo or of the game: nothing to play");
    setModeMenuSkipped(true);
    Sys_test_stage_request(options.testStage, options.testArea, options.playMode);
  }
  if (!options.input.empty() && !hh::ctrl::loadScript(options.input, error)) return fail(error);
  if (!options.wav.empty() && !options.headless) return fail("--wav needs --headless");
  if (!checkOutputs(options, error)) return fail(error);

  std::vector<char> block;
  if (!options.profile.empty()) {
    std::string text;
    if (!readProfileFile(options.profile, kProfileLimit, text, error)) return fail(error);
    // The launcher's argument is one text: it ends at its first zero byte.
    if (auto nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    block.assign(text.begin(), text.end());
    block.push_back('\0');
  }
  setProfileSource(options.profile);

  std::unique_ptr<hh::host::Backend> backend;
  if (options.headless) {
    backend = hh::host::makeHeadlessBackend(options.wav, &error);
    if (!backend) return fail(error);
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
  if (!hh::display::configureCapture(capture, &error)) return fail(error);
  if (options.geCaptureFlip) hh::ge::captureFlip(options.geCaptureFlip, options.geCapture);
  hh::ge::RasterConfig raster;
  raster.reference = options.geReference;
  // Headless runs keep to one core: tests and batches run many of them side by side.
  raster.threads = options.geThreads  ? options.geThreads
                   : options.headless ? 1
                                      : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  hh::ge::configureRaster(raster);
  hh::display::useReferenceConversion(options.geReference);

  hh::net::Options net;
  net.nickname = options.nickname;
  net.portBase = options.adhocPorts;
  net.portCount = kAdhocPortCount;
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
  World_hooks_install();
  player::Player_hooks_install();
  vehicle::Vehicle_hooks_install();
  soldier::Soldier_hooks_install();
  enemy::Enemy_hooks_install();
  enemy_vehicle::Enemy_vehicle_hooks_install();
  alien::Alien_hooks_install();
  later_enemy::Later_enemy_hooks_install();
  boss::Boss_hooks_install();
  if (!options.playerTrace.empty() && !player::Player_trace_open(options.playerTrace, error)) return fail(error);
  Screen_hooks_install();
  setArcadeMain(Game_main);
  int status = hh::kernel::run(config, userMainEntry, static_cast<SceSize>(block.size()),
                               block.empty() ? nullptr : block.data());
  releaseShellStatics();
  player::Player_trace_close();
  // Where the arcade game stood when the run ended, for the logs of replays.
  if ((options.gpi & 1) && World_running)
    std::printf("kz6: the game ended in mode %d, Head's frame %u\n", Current_game_mode, Frame_counter);
  // The last partial grain still belongs in the --wav file.
  hh::audio::mixerFlushAll();
  // Each output that could not be written said so; the run then failed.
  const bool pictures = hh::display::finishCapture();
  const bool frame = hh::ge::finishCapture();
  const bool sound = hh::host::backend().finish();
  const bool displayLost = hh::host::backend().displayLost();
  hh::host::setBackend(nullptr);
  if (status == 0 && !(pictures && frame && sound)) status = 3;
  // A game that stopped on its error screen failed, however the run then ended.
  if (status == 0 && Error_halted) status = 3;
  std::fflush(stdout);
  // The window's libraries would still talk to the lost display on the way out.
  if (displayLost) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}
