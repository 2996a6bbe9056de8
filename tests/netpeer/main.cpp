// netpeer: plays one side of a two-player match over UDP on this machine, the
// way the lobby and the frame synchronisation drive CPSPNetGame: connect,
// match, enter game mode, then exchange numbered 168-byte blocks in lock step.
//
//   netpeer --host|--client [--room N] [--port-base P] [--nickname NAME]
//           [--blocks N] [--seconds S]
//
// Prints "netpeer: ..." lines and ends with status 0 when every block came
// through both ways; 2 matching failed, 3 game mode failed, 4 the exchange
// failed, 1 bad arguments, 124 out of time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/psp/netgame.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"
#include "handheld/net/net.h"

namespace {

constexpr int kBlockSize = 168;

struct Settings {
  bool host = false;
  bool sideGiven = false;
  int room = 7;
  int blocks = 50;
  int seconds = 60;
  std::string nickname;
  uint16_t portBase = hh::net::kDefaultPortBase;
};
Settings gSettings;

[[noreturn]] void finish(int status, const char* what) {
  std::printf("netpeer: %s\n", what);
  std::fflush(stdout);
  hh::kernel::exitProcess(status);
}

uint8_t patternByte(uint32_t step, int i, bool host) {
  return static_cast<uint8_t>(step * 31 + i * 7 + (host ? 1 : 2));
}

void writeBlock(uint8_t* block, uint32_t step) {
  std::memcpy(block, &step, sizeof step);
  block[4] = gSettings.host ? 'H' : 'C';
  for (int i = 5; i < kBlockSize; ++i) block[i] = patternByte(step, i, gSettings.host);
}

// The peer's step, or -1 when the block is not one the peer could have written.
int64_t readBlock(const uint8_t* block) {
  uint32_t step;
  std::memcpy(&step, block, sizeof step);
  if (block[4] != (gSettings.host ? 'C' : 'H')) return -1;
  for (int i = 5; i < kBlockSize; ++i)
    if (block[i] != patternByte(step, i, !gSettings.host)) return -1;
  return step;
}

void match() {
  CPSPNetGame& g = gPSPNetGame;
  if (gSettings.host) {
    g.setHost();
  } else {
    g.setClient();
  }
  if (g.start() != 0) {
    g.end(true);
    finish(2, "could not start the network");
  }
  if (g.startMatching(gSettings.room) != 0) finish(2, "could not start matching");
  std::set<std::string> listed;
  bool selected = false;
  for (;;) {
    if (g.checkNetworkError() == kNetErrorShown) finish(2, "network error while matching");
    int state = g.getMatchingState();
    if (state < 1) {
      if (state < 0) finish(2, "matching failed");
      break;
    }
    int entries = g.countListEntries();
    for (int i = 0; i < entries; ++i) {
      char name[64];
      if (g.getNameByAddress(i, name, sizeof name) == 0 && name[0] && listed.insert(name).second)
        std::printf("netpeer: listed %s\n", name);
    }
    if (!selected && entries > 0) selected = (gSettings.host ? g.acceptChild(0) : g.requestHost(0)) == 0;
    sceKernelDelayThreadCB(16'000);
  }
  std::printf("netpeer: matched\n");
  sceKernelDelayThreadCB(1'000'000);
  g.endMatching();
}

void play() {
  CPSPNetGame& g = gPSPNetGame;
  static uint8_t mine[kBlockSize];
  static uint8_t theirs[kBlockSize];
  if (g.checkNetworkError() == kNetErrorShown) finish(3, "network error before game mode");
  writeBlock(mine, 0);
  if (g.startGameMode(mine, kBlockSize, theirs, kBlockSize) != 0) finish(3, "could not enter game mode");
  std::printf("netpeer: in game mode\n");
  for (int step = 1; step <= gSettings.blocks; ++step) {
    writeBlock(mine, static_cast<uint32_t>(step));
    g.updateGameMode();
    for (int turn = 0;; ++turn) {
      int r = g.updateReplica();
      if (r == 0) {
        int64_t seen = readBlock(theirs);
        if (seen < 0) finish(4, "a block arrived damaged");
        if (seen >= step) break;
      } else if (r != -2) {
        finish(4, "the replica failed");
      }
      if (turn % 100 == 99 && g.checkNetworkError() == kNetErrorShown) finish(4, "network error in game mode");
      sceKernelDelayThreadCB(1000);
    }
  }
  std::printf("netpeer: exchanged %d blocks\n", gSettings.blocks);
  char name[64];
  if (g.getPeerName(name, sizeof name) == 0) std::printf("netpeer: peer is %s\n", name);
  // Keep publishing a while, so the peer has our last block before we go.
  for (int i = 0; i < 50; ++i) {
    g.updateGameMode();
    sceKernelDelayThreadCB(10'000);
  }
  g.leaveGameMode();
  g.end(false);
}

bool parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (a == "--host" || a == "--client") {
      gSettings.host = a == "--host";
      gSettings.sideGiven = true;
    } else if (a == "--room" || a == "--blocks" || a == "--seconds" || a == "--port-base") {
      const char* v = value();
      if (!v) return false;
      char* end = nullptr;
      long n = std::strtol(v, &end, 10);
      if (*end || n < 0 || n > 65535) return false;
      if (a == "--room") gSettings.room = static_cast<int>(n);
      if (a == "--blocks") gSettings.blocks = static_cast<int>(n);
      if (a == "--seconds") gSettings.seconds = static_cast<int>(n);
      if (a == "--port-base") gSettings.portBase = static_cast<uint16_t>(n);
    } else if (a == "--nickname") {
      const char* v = value();
      if (!v) return false;
      gSettings.nickname = v;
    } else {
      return false;
    }
  }
  return gSettings.sideGiven && gSettings.portBase > 1024;
}

}  // namespace

int main(int argc, char** argv) {
  if (!parse(argc, argv)) {
    std::fprintf(stderr,
                 "usage: netpeer --host|--client [--room N] [--port-base P] [--nickname NAME] "
                 "[--blocks N] [--seconds S]\n");
    return 1;
  }
  hh::net::Options options;
  options.nickname = gSettings.nickname.empty() ? (gSettings.host ? "Host" : "Client") : gSettings.nickname;
  options.portBase = gSettings.portBase;
  hh::net::configure(options);
  hh::kernel::Config config;
  config.realtime = true;
  config.gpi = 1;  // the engine's log on the standard output
  config.maxVirtualMicros = static_cast<uint64_t>(gSettings.seconds) * 1'000'000;
  int status = hh::kernel::run(
      config,
      [] {
        match();
        play();
        finish(0, "done");
      },
      "threadMain", 0x30);
  std::fflush(stdout);
  return status;
}
