// Two handhelds of one process over real UDP sockets on 127.0.0.1, with the
// clock held to real time, as network play runs.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/handheld/net/net_fixture.h"

using namespace nt;

namespace {

// A range of its own for each test process, below the ephemeral ports.
uint16_t portBase() { return static_cast<uint16_t>(20000 + (::getpid() % 1000) * 8); }

// Both stations of a test may share these options: they get the same eight ports and each settles
// on a free one. For process id 1234 the base is 20000 + 234 * 8 = 21872, so the range is 21872 to
// 21879.
hh::net::Options udpOptions(const char* nickname) {
  hh::net::Options o;
  o.nickname = nickname;
  o.portBase = portBase();
  o.portCount = 8;
  return o;
}

// Sends one datagram to a loopback port from a socket outside the library, so the bytes arrive
// without any framing. A failed ASSERT leaves only this helper, not the calling test.
void sendRaw(uint16_t port, const std::vector<uint8_t>& bytes) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::close(fd);
}

TEST(Udp, TwoInstancesFindEachOtherAndShareBlocks) {
  hh::net::configure(udpOptions("Alice"));
  hh::net::Station* other = hh::net::addStation(udpOptions("Bob"));
  SceNetEtherAddr alice = hh::net::stationMac();
  SceNetEtherAddr bob = hh::net::stationMac(other);
  uint16_t alicePort = hh::net::stationPort();
  uint16_t bobPort = hh::net::stationPort(other);
  // Alice is configured first and gets the first port of the range; Bob finds it taken and moves
  // on to the next.
  EXPECT_EQ(alicePort, portBase());
  EXPECT_EQ(bobPort, portBase() + 1);
  // Addresses differ by the port in their last two bytes.
  EXPECT_EQ(alice.data[0], 0x02);
  // The port is stored high byte first: 21872 is 0x5570, so the address ends in 55:70.
  EXPECT_EQ((alice.data[4] << 8) | alice.data[5], alicePort);
  EXPECT_EQ((bob.data[4] << 8) | bob.data[5], bobPort);

  hh::kernel::Config config = bounded(20'000'000);
  config.realtime = true;
  // Each side sets its own flag and waits for the other's, so neither leaves the room before both
  // copies have arrived.
  bool bobGot = false;
  bool aliceGot = false;
  uint64_t refusedBefore = 0, refusedAfter = 0;
  int status = hh::kernel::run(config, [&] {
    ControlLog aliceLog, bobLog;
    bringUp(&aliceLog);
    spawn("bob", 0x30, other, [&] {
      bringUp(&bobLog);
      char name[128];
      // The lookup fails until Alice's station has been heard, so polling it doubles as the wait
      // for discovery.
      ASSERT_TRUE(waitFor([&] { return sceNetAdhocctlGetNameByAddr(&alice, name) == 0; }, 3'000'000));
      EXPECT_STREQ(name, "Alice");
      ASSERT_EQ(sceNetAdhocctlDisconnect(), 0);
      ASSERT_EQ(sceNetAdhocctlJoinEnterGameMode("VKDroom", &alice, 5'000'000, 0), 0);
      ASSERT_TRUE(waitFor([&] { return bobLog.has("game"); }, 5'000'000));
      Blocks b;
      openBlocks(b, alice);
      // The two sides mark their blocks with different first bytes, so each can only be satisfied
      // by the other's data.
      b.mine[0] = 0xb0;
      sceNetAdhocGameModeUpdateMaster();
      bobGot = awaitCopy(b, 0xa1, 3'000'000);
      // The blocks live on this thread's stack and the room needs both members, so Bob stays until
      // Alice has her copy.
      waitFor([&] { return aliceGot; }, 3'000'000);
    });
    char name[128];
    ASSERT_TRUE(waitFor([&] { return sceNetAdhocctlGetNameByAddr(&bob, name) == 0; }, 3'000'000));
    EXPECT_STREQ(name, "Bob");
    ASSERT_EQ(sceNetAdhocctlDisconnect(), 0);
    SceNetEtherAddr members[2] = {alice, bob};
    ASSERT_EQ(sceNetAdhocctlCreateEnterGameMode("VKDroom", 1, 2, members, 5'000'000, 0), 0);
    ASSERT_TRUE(waitFor([&] { return aliceLog.has("game"); }, 5'000'000));
    Blocks a;
    openBlocks(a, bob);
    a.mine[0] = 0xa1;
    sceNetAdhocGameModeUpdateMaster();
    aliceGot = awaitCopy(a, 0xb0, 3'000'000);
    // exitProcess below ends the session for both threads, so Alice must not reach it while Bob is
    // still waiting for his copy.
    waitFor([&] { return bobGot; }, 3'000'000);

    // Garbage from some other program on the machine.
    refusedBefore = hh::net::refusedDatagrams();
    // Five bytes cannot hold a frame header, so the decoder has to turn this datagram away.
    sendRaw(alicePort, {'n', 'o', 'i', 's', 'e'});
    waitFor([&] { return hh::net::refusedDatagrams() > refusedBefore; }, 1'000'000);
    refusedAfter = hh::net::refusedDatagrams();
    takeDown();
    hh::kernel::exitProcess(0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(aliceGot);
  EXPECT_TRUE(bobGot);
  // Exactly one more: the stations' own traffic in the meantime must not count as refused.
  EXPECT_EQ(refusedAfter, refusedBefore + 1);
  hh::net::removeStation(other);
}

TEST(Udp, InstancesNamedByAddressFindEachOther) {
  // As --adhoc-peer names another machine; here both are on 127.0.0.1.
  hh::net::Options a = udpOptions("Alice");
  hh::net::Options b = udpOptions("Bob");
  a.portCount = b.portCount = 1;
  // Each range holds one port, and the two lie four apart, for example 21872 and 21876. Neither
  // range covers the other station, so only the peer settings lead from one to the other.
  b.portBase = static_cast<uint16_t>(a.portBase + 4);
  a.peerHost = b.peerHost = "127.0.0.1";
  a.peerPort = b.portBase;
  b.peerPort = a.portBase;
  hh::net::configure(a);
  hh::net::Station* other = hh::net::addStation(b);
  SceNetEtherAddr alice = hh::net::stationMac();
  SceNetEtherAddr bob = hh::net::stationMac(other);
  hh::kernel::Config config = bounded(10'000'000);
  config.realtime = true;
  // They stay empty when a lookup runs out of time, and the comparisons after the run then fail.
  std::string aliceSaw, bobSaw;
  int status = hh::kernel::run(config, [&] {
    ControlLog aliceLog, bobLog;
    bringUp(&aliceLog);
    bool done = false;
    spawn("bob", 0x30, other, [&] {
      bringUp(&bobLog);
      char name[128];
      if (waitFor([&] { return sceNetAdhocctlGetNameByAddr(&alice, name) == 0; }, 3'000'000)) bobSaw = name;
      // Bob keeps his station up after finding Alice, because she may not have found him yet.
      waitFor([&] { return done; }, 3'000'000);
      takeDown();
    });
    char name[128];
    if (waitFor([&] { return sceNetAdhocctlGetNameByAddr(&bob, name) == 0; }, 3'000'000)) aliceSaw = name;
    done = true;
    // Bob polls done every millisecond; the 10 ms let him notice it and take his libraries down
    // before the session ends.
    sceKernelDelayThread(10'000);
    takeDown();
    hh::kernel::exitProcess(0);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(aliceSaw, "Bob");
  EXPECT_EQ(bobSaw, "Alice");
  hh::net::removeStation(other);
}

TEST(Udp, AFullPortRangeLeavesTheLibraryWithoutTransport) {
  hh::net::Options o = udpOptions("Alice");
  o.portCount = 1;
  hh::net::configure(o);
  // Someone else holds the one port of the range.
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(o.portBase);
  // The port has to be held before sceNetInit runs, since that is the call expected to report the
  // missing transport.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  int status = hh::kernel::run(bounded(1'000'000), [&] {
    // Called directly because bringUp asserts that this very call succeeds.
    EXPECT_EQ(sceNetInit(0x20000, 40, 0, 40, 0), hh::err::kNetNoTransport);
    hh::kernel::exitProcess(0);
  });
  EXPECT_EQ(status, 0);
  ::close(fd);
}

}  // namespace
