// Two handhelds on the in-process air, on the virtual clock: the default one
// ("Alice") and a second station ("Bob"), with helpers to run threads as
// either and to record the events their libraries deliver.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"
#include "handheld/net/faults.h"
#include "handheld/net/net.h"
#include "handheld/net/packet.h"
#include "tests/support/air.h"

namespace nt {

namespace wire = hh::net::wire;

constexpr SceNetEtherAddr kAlice{{0x02, 0x00, 0x00, 0x00, 0x00, 0xa1}};
constexpr SceNetEtherAddr kBob{{0x02, 0x00, 0x00, 0x00, 0x00, 0xb0}};
constexpr SceNetEtherAddr kCarol{{0x02, 0x00, 0x00, 0x00, 0x00, 0xc4}};
constexpr uint16_t kAirPorts = 41000;

using kz6test::same;
using kz6test::spawn;

inline hh::net::Options stationOptions(const SceNetEtherAddr& mac, const char* nickname) {
  return kz6test::airStation(mac, nickname, kAirPorts);
}

inline hh::kernel::Config bounded(uint64_t micros = 120'000'000) {
  hh::kernel::Config c;
  c.maxVirtualMicros = micros;
  c.maxSwitches = 20'000'000;
  return c;
}

inline std::string macName(const SceNetEtherAddr* mac) {
  if (!mac) return "?";
  if (same(*mac, kAlice)) return "alice";
  if (same(*mac, kBob)) return "bob";
  if (same(*mac, kCarol)) return "carol";
  return "other";
}

// Control events seen by one station's handler, as "connect", "game", "error 80410b08".
struct ControlLog {
  std::vector<std::string> events;
  static void handler(int event, int error, void* arg) {
    static const char* names[] = {"error", "connect", "disconnect", "scan", "game"};
    std::string e = event >= 0 && event <= 4 ? names[event] : "other";
    if (event == PSP_ADHOCCTL_EVENT_ERROR) {
      char code[16];
      std::snprintf(code, sizeof code, " %08x", static_cast<unsigned>(error));
      e += code;
    }
    static_cast<ControlLog*>(arg)->events.push_back(e);
  }
  bool has(const std::string& e) const {
    for (const auto& x : events)
      if (x == e) return true;
    return false;
  }
};

// The libraries up to a connected ad-hoc group, with a handler logging into `log`.
inline void bringUp(ControlLog* log, const char* group = "KZ") {
  ASSERT_EQ(sceNetInit(0x20000, 40, 0, 40, 0), 0);
  ASSERT_EQ(sceNetAdhocInit(), 0);
  SceNetAdhocctlAdhocId id{};
  std::memcpy(id.productCode, "KRTP77031", 9);
  ASSERT_EQ(sceNetAdhocctlInit(7168, 30, &id), 0);
  ASSERT_GE(sceNetAdhocctlAddHandler(ControlLog::handler, log), 0);
  if (group) {
    ASSERT_EQ(sceNetAdhocctlConnect(group), 0);
  }
}

inline void takeDown() {
  sceNetAdhocctlTerm();
  sceNetAdhocTerm();
  sceNetTerm();
}

// Sleeps in 1 ms steps until the condition holds or the time passes.
inline bool waitFor(const std::function<bool()>& condition, uint64_t micros) {
  for (uint64_t waited = 0;; waited += 1000) {
    if (condition()) return true;
    if (waited >= micros) return false;
    sceKernelDelayThread(1000);
  }
}

// Alice hosts the room, Bob joins; both leave with a game event in their logs.
inline void enterRoom(ControlLog& log, bool host) {
  ASSERT_EQ(sceNetAdhocctlDisconnect(), 0);
  ASSERT_TRUE(waitFor([&] { return log.has("disconnect"); }, 1'000'000));
  SceNetEtherAddr members[2] = {kAlice, kBob};
  if (host) {
    ASSERT_EQ(sceNetAdhocctlCreateEnterGameMode("VKD00a1", 1, 2, members, 20'000'000, 0), 0);
  } else {
    ASSERT_EQ(sceNetAdhocctlJoinEnterGameMode("VKD00a1", &kAlice, 20'000'000, 0), 0);
  }
  ASSERT_TRUE(waitFor([&] { return log.has("game"); }, 5'000'000));
  int state = -1;
  sceNetAdhocctlGetState(&state);
  EXPECT_EQ(state, PSP_ADHOCCTL_STATE_GAMEMODE);
}

struct Blocks {
  uint8_t mine[168] = {};
  uint8_t theirs[168] = {};
  int replica = -1;
};

inline void openBlocks(Blocks& b, const SceNetEtherAddr& other) {
  ASSERT_EQ(sceNetAdhocGameModeCreateMaster(b.mine, sizeof b.mine), 0);
  b.replica = sceNetAdhocGameModeCreateReplica(&other, b.theirs, sizeof b.theirs);
  ASSERT_GE(b.replica, 0);
}

// The peer's copy with the first byte `value`, or false when it does not come in time.
inline bool awaitCopy(Blocks& b, uint8_t value, uint64_t micros, SceNetAdhocGameModeOptData* seen = nullptr) {
  return waitFor(
      [&] {
        SceNetAdhocGameModeOptData opt{16, 0, 0};
        if (sceNetAdhocGameModeUpdateReplica(b.replica, &opt) != 0) return false;
        if ((opt.flag & 1) && b.theirs[0] == value) {
          if (seen) *seen = opt;
          return true;
        }
        return false;
      },
      micros);
}

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hh::net::configure(stationOptions(kAlice, "Alice"));
    bob = hh::net::addStation(stationOptions(kBob, "Bob"));
  }
  void TearDown() override {
    hh::net::removeStation(bob);
    for (auto* s : extra) hh::net::removeStation(s);
  }
  hh::net::Station* addCarol(const char* nickname = "Carol") {
    extra.push_back(hh::net::addStation(stationOptions(kCarol, nickname)));
    return extra.back();
  }
  // Runs the body as Alice's game thread, in a bounded session that ends
  // when the body returns.
  void run(std::function<void()> body, uint64_t micros = 120'000'000) {
    int status = hh::kernel::run(bounded(micros), [&] {
      body();
      hh::kernel::exitProcess(0);
    });
    EXPECT_EQ(status, 0);
  }
  hh::net::Station* bob = nullptr;
  std::vector<hh::net::Station*> extra;
};

}  // namespace nt
