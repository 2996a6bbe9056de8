// The network game against a peer on the in-process air, on the virtual clock.
// Alice is the program (gPSPNetGame on the default handheld); Bob and Carol
// are scripted handhelds that call the network libraries as the other side's
// engine would.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "engine/psp/netgame.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"
#include "handheld/net/faults.h"
#include "handheld/net/net.h"
#include "handheld/net/packet.h"
#include "tests/support/air.h"

namespace ng {

constexpr SceNetEtherAddr kAlice{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
constexpr SceNetEtherAddr kBob{{0x02, 0x00, 0x00, 0x00, 0x00, 0xb0}};
constexpr SceNetEtherAddr kCarol{{0x02, 0x00, 0x00, 0x00, 0x00, 0xc4}};
constexpr int32_t kRoom = 5;
constexpr const char* kRoomName = "VKD4455";
constexpr int kBlock = 168;

using kz6test::same;
using kz6test::spawn;

inline hh::net::Options stationOptions(const SceNetEtherAddr& mac, const std::string& nickname) {
  return kz6test::airStation(mac, nickname, 42000);
}

// Sleeps in 1 ms steps (accepting callbacks) until the condition holds or the time passes.
inline bool waitFor(const std::function<bool()>& condition, uint64_t micros) {
  for (uint64_t waited = 0;; waited += 1000) {
    if (condition()) return true;
    if (waited >= micros) return false;
    sceKernelDelayThreadCB(1000);
  }
}

// What a scripted handheld's libraries told it.
struct PeerEvents {
  std::vector<int> control;
  std::vector<std::pair<int, SceNetEtherAddr>> matching;
  bool hasControl(int e) const {
    for (int x : control)
      if (x == e) return true;
    return false;
  }
  bool hasMatching(int e, const SceNetEtherAddr& mac) const {
    for (const auto& [x, m] : matching)
      if (x == e && same(m, mac)) return true;
    return false;
  }
};

// One scripted handheld: a matching client or host of a room, then (as a
// client) the game-mode room of the host it matched, publishing a counter.
struct ScriptedPeer {
  int slot = 0;  // 0 or 1
  hh::net::Station* station = nullptr;
  bool host = false;
  int32_t room = kRoom;
  bool sendRoom = true;
  // Client: whom to ask, and whether to go on to the room.
  SceNetEtherAddr target = kAlice;
  bool ask = true;
  bool enterRoom = true;
  // While in the room: publish a new block every 16 ms while set.
  bool publish = true;
  bool stop = false;
  // What happened.
  PeerEvents events;
  int matchingId = -1;
  bool inRoom = false;
  uint32_t counter = 0;
  uint8_t mine[kBlock] = {};
  uint8_t theirs[kBlock] = {};
};

inline void peerControl(int event, int, void* arg) { static_cast<PeerEvents*>(arg)->control.push_back(event); }

// Each scripted handheld has its own handler.
inline ScriptedPeer* gScripted[2] = {};

template <int N>
void peerMatching(int, int event, SceNetEtherAddr* mac, int, void*) {
  if (gScripted[N] && mac) gScripted[N]->events.matching.push_back({event, *mac});
}

inline void runPeer(ScriptedPeer& p) {
  ASSERT_EQ(sceNetInit(0x20000, 40, 0, 40, 0), 0);
  ASSERT_EQ(sceNetAdhocInit(), 0);
  SceNetAdhocctlAdhocId id{};
  std::memcpy(id.productCode, "KRTP77031", 9);
  ASSERT_EQ(sceNetAdhocctlInit(7168, 30, &id), 0);
  sceNetAdhocctlAddHandler(peerControl, &p.events);
  ASSERT_EQ(sceNetAdhocctlConnect("KZ"), 0);
  ASSERT_EQ(sceNetAdhocMatchingInit(0x8000), 0);
  gScripted[p.slot] = &p;
  p.matchingId =
      sceNetAdhocMatchingCreate(p.host ? PSP_ADHOC_MATCHING_MODE_HOST : PSP_ADHOC_MATCHING_MODE_CLIENT, 8, 1, 2048,
                                5'000'000, 10'000'000, 3, 500'000, p.slot == 0 ? peerMatching<0> : peerMatching<1>);
  ASSERT_GT(p.matchingId, 0);
  ASSERT_EQ(sceNetAdhocMatchingStart(p.matchingId, 16, 7168, 16, 0, p.sendRoom ? 4 : 0, p.sendRoom ? &p.room : nullptr),
            0);
  if (p.host) {
    // A host that only advertises (a stranger's room).
    waitFor([&] { return p.stop; }, 200'000'000);
    return;
  }
  if (!p.ask) {
    waitFor([&] { return p.stop; }, 200'000'000);
    return;
  }
  ASSERT_TRUE(waitFor([&] { return p.events.hasMatching(PSP_ADHOC_MATCHING_EVENT_HELLO, p.target); }, 12'000'000));
  ASSERT_EQ(sceNetAdhocMatchingSelectTarget(p.matchingId, &p.target, 0, nullptr), 0);
  ASSERT_TRUE(
      waitFor([&] { return p.events.hasMatching(PSP_ADHOC_MATCHING_EVENT_ESTABLISHED, p.target); }, 20'000'000));
  sceKernelDelayThreadCB(1'000'000);
  sceNetAdhocMatchingStop(p.matchingId);
  sceNetAdhocMatchingDelete(p.matchingId);
  sceNetAdhocMatchingTerm();
  if (!p.enterRoom) {
    waitFor([&] { return p.stop; }, 200'000'000);
    return;
  }
  ASSERT_EQ(sceNetAdhocctlDisconnect(), 0);
  ASSERT_TRUE(waitFor([&] { return p.events.hasControl(PSP_ADHOCCTL_EVENT_DISCONNECT); }, 1'000'000));
  ASSERT_EQ(sceNetAdhocctlJoinEnterGameMode(kRoomName, &p.target, 20'000'000, 0), 0);
  ASSERT_TRUE(waitFor([&] { return p.events.hasControl(PSP_ADHOCCTL_EVENT_GAME); }, 25'000'000));
  ASSERT_EQ(sceNetAdhocGameModeCreateMaster(p.mine, kBlock), 0);
  int replica = sceNetAdhocGameModeCreateReplica(&p.target, p.theirs, kBlock);
  ASSERT_GE(replica, 0);
  p.inRoom = true;
  while (!p.stop) {
    if (p.publish) {
      ++p.counter;
      std::memcpy(p.mine, &p.counter, sizeof p.counter);
      sceNetAdhocGameModeUpdateMaster();
    }
    SceNetAdhocGameModeOptData opt{16, 0, 0};
    sceNetAdhocGameModeUpdateReplica(replica, &opt);
    sceKernelDelayThreadCB(16'000);
  }
}

struct Dialog {
  bool error;
  int code;
  std::string text;
};

inline std::vector<Dialog>& dialogs() {
  static std::vector<Dialog> d;
  return d;
}
inline std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}

class NetGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hh::net::configure(stationOptions(kAlice, "Alice"));
    bob.station = hh::net::addStation(stationOptions(kBob, "Bob"));
    carol.station = hh::net::addStation(stationOptions(kCarol, "Carol"));
    carol.slot = 1;
    gScripted[0] = gScripted[1] = nullptr;
    // Only the program's start clears the flag: each test is a new start.
    gPSPNetGame.peerInfoValid = 0;
    dialogs().clear();
    lines().clear();
    setDebugTap([](const char* line) { lines().emplace_back(line); });
    SNetGameServices s;
    s.runErrorDialog = [](int code, const char* text) { dialogs().push_back({true, code, text ? text : ""}); };
    s.runMessageDialog = [](const char* text) { dialogs().push_back({false, 0, text}); };
    setNetGameServices(s);
  }
  void TearDown() override {
    setDebugTap(nullptr);
    setNetGameServices(SNetGameServices{});
    // Nothing is left for the static destructor to take down outside a session.
    gPSPNetGame.gameModeActive = 0;
    gPSPNetGame.isConnected = 0;
    hh::net::removeStation(bob.station);
    hh::net::removeStation(carol.station);
  }
  void run(std::function<void()> body, uint64_t micros = 200'000'000) {
    hh::kernel::Config c;
    c.maxVirtualMicros = micros;
    c.maxSwitches = 50'000'000;
    int status = hh::kernel::run(c, [&] {
      body();
      hh::kernel::exitProcess(0);
    });
    EXPECT_EQ(status, 0);
  }
  bool logged(const std::string& line) const {
    for (const auto& l : lines())
      if (l == line) return true;
    return false;
  }
  // Alice hosts: the lobby's calls until the match is made and matching ends.
  void hostLobby() {
    CPSPNetGame& g = gPSPNetGame;
    g.setHost();
    ASSERT_EQ(g.start(), 0);
    ASSERT_EQ(g.startMatching(kRoom), 0);
    ASSERT_TRUE(waitFor([&] { return g.countListEntries() > 0; }, 15'000'000));
    ASSERT_EQ(g.acceptChild(0), 0);
    ASSERT_TRUE(waitFor([&] { return g.getMatchingState() == 0; }, 5'000'000));
    sceKernelDelayThreadCB(1'000'000);
    g.endMatching();
  }
  // Then the room, with Bob publishing.
  void hostInRoom() {
    hostLobby();
    ASSERT_EQ(gPSPNetGame.startGameMode(master, kBlock, replica, kBlock), 0);
    ASSERT_TRUE(waitFor([&] { return gPSPNetGame.updateReplica() == 0; }, 2'000'000));
  }
  ScriptedPeer bob;
  ScriptedPeer carol;
  uint8_t master[kBlock] = {};
  uint8_t replica[kBlock] = {};
};

}  // namespace ng
