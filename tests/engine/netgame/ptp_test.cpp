// CPSPNetGame's peer-to-peer link.
#include "tests/engine/netgame/netgame_fixture.h"

using namespace ng;

namespace {

// Runs gPSPNetGame against made-up peers on a simulated ad hoc network. Each peer is a thread with
// its own station that calls the sceNet functions directly, while the test body plays the game's
// side. Peers leave their results in captured locals, which are checked after run() returns.
class NetPtp : public NetGameTest {};

// Both sides must use the same port; the lonely client waits on kPort + 1, where nobody calls.
constexpr uint16_t kPort = 0x4b5a;

void librariesUp() {
  ASSERT_EQ(sceNetInit(0x20000, 40, 0, 40, 0), 0);
  ASSERT_EQ(sceNetAdhocInit(), 0);
  SceNetAdhocctlAdhocId id{};
  std::memcpy(id.productCode, "KRTP77031", 9);
  ASSERT_EQ(sceNetAdhocctlInit(7168, 30, &id), 0);
  ASSERT_EQ(sceNetAdhocctlConnect("KZ"), 0);
}

// Opens a link to Alice; the result of the connect, and of a read after it.
void connectToAlice(const SceNetEtherAddr& self, uint64_t after, int* connected, int* read, const char* say) {
  librariesUp();
  // The delay decides who reaches the game first: Carol calls after 0.1 s, Bob after 0.6 s.
  sceKernelDelayThread(static_cast<SceUInt>(after));
  int link = sceNetAdhocPtpOpen(&self, 0, &kAlice, kPort, 8192, 500'000, 250, 0);
  ASSERT_GT(link, 0);
  *connected = sceNetAdhocPtpConnect(link, 5'000'000, 0);
  if (say) {
    int length = static_cast<int>(std::strlen(say));
    sceNetAdhocPtpSend(link, say, &length, 1'000'000, 0);
  }
  char buffer[8];
  int length = sizeof buffer;
  *read = sceNetAdhocPtpRecv(link, buffer, &length, 3'000'000, 0);
}

TEST_F(NetPtp, TheClientTakesOnlyItsPeersLink) {
  // The results start at 1, which no check accepts, so a peer that never ran fails the test.
  int carolConnected = 1, carolRead = 1, bobConnected = 1, bobRead = 1;
  int result = 1;
  std::string heard;
  run([&] {
    spawn("carol", 0x30, carol.station, [&] { connectToAlice(kCarol, 100'000, &carolConnected, &carolRead, nullptr); });
    spawn("bob", 0x30, bob.station, [&] { connectToAlice(kBob, 600'000, &bobConnected, &bobRead, "hi"); });
    CPSPNetGame& g = gPSPNetGame;
    g.setClient();
    ASSERT_EQ(g.start(), 0);
    g.peerInfo.mac = kBob;
    result = g.connectPtp(&kBob, kPort);
    char buffer[8] = {};
    int length = sizeof buffer - 1;
    if (sceNetAdhocPtpRecv(g.ptpSocket, buffer, &length, 2'000'000, 0) == 0) heard.assign(buffer, length);
    // These 4 s outlast the 3 s read timeout in connectToAlice(), so the peers' reads finish
    // before the game closes down.
    sceKernelDelayThread(4'000'000);
    g.end(false);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(heard, "hi");
  // Carol was let in by the library, then shut out by the game (her connect
  // may already have seen both).
  EXPECT_TRUE(carolConnected == 0 || carolConnected == hh::err::kAdhocDisconnected) << carolConnected;
  EXPECT_EQ(carolRead, hh::err::kAdhocDisconnected);
  EXPECT_EQ(bobConnected, 0);
  EXPECT_TRUE(logged("Got a socket connection from an unexpected address.\n"));
  EXPECT_TRUE(logged("PTP connection successfully created.\n"));
}

TEST_F(NetPtp, TheHostConnectsAndALonelyClientTimesOut) {
  int hostResult = 1, clientResult = 1;
  uint64_t waited = 0;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] {
      librariesUp();
      int listener = sceNetAdhocPtpListen(&kBob, kPort, 8192, 500'000, 250, 5, 0);
      ASSERT_GT(listener, 0);
      EXPECT_GT(sceNetAdhocPtpAccept(listener, nullptr, nullptr, 5'000'000, 0), 0);
      // Bob stays up for 10 s, longer than the game's 5 s wait as a client below.
      sceKernelDelayThread(10'000'000);
    });
    CPSPNetGame& g = gPSPNetGame;
    g.setHost();
    ASSERT_EQ(g.start(), 0);
    // Gives Bob time to open his listener before the host calls him.
    sceKernelDelayThread(100'000);
    hostResult = g.connectPtp(&kBob, kPort);
    EXPECT_GT(g.ptpSocket, 0);
    g.end(false);
    g.setClient();
    ASSERT_EQ(g.start(), 0);
    uint64_t begun = hh::kernel::now();
    clientResult = g.connectPtp(&kBob, kPort + 1);
    waited = hh::kernel::now() - begun;
    g.end(false);
  });
  EXPECT_EQ(hostResult, 0);
  EXPECT_EQ(clientResult, hh::err::kAdhocTimeout);
  // The wait must run its full 5 s and may overrun by at most 0.1 s.
  EXPECT_GE(waited, 5'000'000u);
  EXPECT_LE(waited, 5'100'000u);
  EXPECT_TRUE(logged("PTP host connection begun\n"));
  EXPECT_TRUE(logged("PTP join connection begun\n"));
  EXPECT_TRUE(logged("Error accepting PTP connection 0x8041070b\n"));
}

}  // namespace
