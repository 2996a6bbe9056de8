// Peer-to-peer links between two handhelds.
#include "tests/handheld/net/net_fixture.h"

using namespace nt;

namespace {

// Exercises the ad-hoc PTP calls on the in-process air: a two-way transfer with dropped packets,
// the time-out, would-block and refusal results, and the argument checks. Each test body runs as
// Alice's thread through run(); where a test needs Bob, he is a second thread spawned on the
// station the fixture added. Each side brings its libraries up before it opens a link or listens.
// The threads share results through locals captured by reference, and run() returns only when
// Alice's body has ended the session. Times are virtual microseconds, which is why the bounds on
// elapsed time can be tight.
class Ptp : public NetTest {};

constexpr uint16_t kPort = 7;

// Byte i is seed + 7 * i modulo 256, so pattern(3, 99) is 99, 106, 113. The two directions use
// different seeds, so a side that got its own bytes back would not pass.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

// Reads exactly `size` bytes, or what came before the link ended.
std::vector<uint8_t> receiveAll(int link, size_t size) {
  std::vector<uint8_t> got;
  uint8_t buffer[700];
  while (got.size() < size) {
    // The call takes the room in length and replaces it with the count received, so it has to be
    // set back to 700 on each pass.
    int length = sizeof buffer;
    // A time-out and a closed link both end the loop with a short result, which the caller's
    // comparison then reports.
    if (sceNetAdhocPtpRecv(link, buffer, &length, 5'000'000, 0) != 0) break;
    got.insert(got.end(), buffer, buffer + length);
  }
  return got;
}

TEST_F(Ptp, ALinkCarriesBytesBothWaysInOrderThroughLostPackets) {
  ControlLog alice, bob;
  std::vector<uint8_t> bobGot;
  // Stays 0 until Bob's last receive returns, so Alice can wait for it to change.
  int bobEnd = 0;
  run([&] {
    bringUp(&alice);
    // The local log named bob hides the fixture's station of the same name, hence this->.
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      int listener = sceNetAdhocPtpListen(&kBob, kPort, 8192, 200'000, 50, 5, 0);
      ASSERT_GT(listener, 0);
      SceNetEtherAddr from{};
      uint16_t fromPort = 0;
      int link = sceNetAdhocPtpAccept(listener, &from, &fromPort, 5'000'000, 0);
      ASSERT_GT(link, 0);
      EXPECT_TRUE(same(from, kAlice));
      // Alice opens with source port 0, which asks the library to choose one; chosen ports are
      // expected from 0x8000 up.
      EXPECT_GE(fromPort, 0x8000);
      bobGot = receiveAll(link, 5000);
      std::vector<uint8_t> reply = pattern(3000, 99);
      int length = static_cast<int>(reply.size());
      EXPECT_EQ(sceNetAdhocPtpSend(link, reply.data(), &length, 5'000'000, 0), 0);
      uint8_t more[16];
      int room = sizeof more;
      // Alice sends nothing after her message, so this receive ends with her close. Its 10 s
      // exceed her half-second delay, so a time-out here would mean that the close never reached
      // Bob.
      bobEnd = sceNetAdhocPtpRecv(link, more, &room, 10'000'000, 0);
    });
    int link = sceNetAdhocPtpOpen(&kAlice, 0, &kBob, kPort, 8192, 200'000, 50, 0);
    ASSERT_GT(link, 0);
    ASSERT_EQ(sceNetAdhocPtpConnect(link, 5'000'000, 0), 0);
    std::vector<uint8_t> message = pattern(5000, 1);
    // Set after the connect, so that the losses fall on data and not on the opening handshake.
    hh::net::dropPackets(2);  // the first two segments are lost
    int length = static_cast<int>(message.size());
    ASSERT_EQ(sceNetAdhocPtpSend(link, message.data(), &length, 5'000'000, 0), 0);
    EXPECT_EQ(length, 5000);
    std::vector<uint8_t> reply = receiveAll(link, 3000);
    EXPECT_EQ(reply, pattern(3000, 99));
    // Gives Bob time to finish his send and sit in the last receive before the link closes under
    // him.
    sceKernelDelayThread(500'000);
    EXPECT_EQ(sceNetAdhocPtpClose(link, 0), 0);
    // The session ends when this body returns, so without the wait Bob could be stopped before he
    // stores his result.
    ASSERT_TRUE(waitFor([&] { return bobEnd != 0; }, 2'000'000));
    takeDown();
  });
  EXPECT_EQ(bobGot, pattern(5000, 1));
  EXPECT_EQ(bobEnd, hh::err::kAdhocDisconnected);
}

TEST_F(Ptp, WaitsEndAtTheirTimeOutAndNobodyListeningIsRefused) {
  ControlLog alice, bob;
  run([&] {
    bringUp(&alice);
    bool ready = false;
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      ready = true;
      // Bob's libraries must stay up to answer with a refusal. The waits below add up to a little
      // over 7 s, and the session ends with Alice's body, so the 30 s never run out.
      sceKernelDelayThread(30'000'000);
    });
    ASSERT_TRUE(waitFor([&] { return ready; }, 100'000));
    int listener = sceNetAdhocPtpListen(&kAlice, kPort, 8192, 500'000, 250, 5, 0);
    ASSERT_GT(listener, 0);
    uint64_t begun = hh::kernel::now();
    EXPECT_EQ(sceNetAdhocPtpAccept(listener, nullptr, nullptr, 5'000'000, 0), hh::err::kAdhocTimeout);
    EXPECT_GE(hh::kernel::now() - begun, 5'000'000u);
    // Allows 10 ms of virtual time beyond the time-out.
    EXPECT_LE(hh::kernel::now() - begun, 5'010'000u);
    // With the non-blocking flag set, an empty queue gives a result of its own instead of a
    // time-out.
    EXPECT_EQ(sceNetAdhocPtpAccept(listener, nullptr, nullptr, 0, 1), hh::err::kAdhocWouldBlock);

    // Bob has no listener on the port: his station refuses at once.
    int link = sceNetAdhocPtpOpen(&kAlice, 0, &kBob, kPort, 8192, 500'000, 250, 0);
    ASSERT_GT(link, 0);
    begun = hh::kernel::now();
    EXPECT_EQ(sceNetAdhocPtpConnect(link, 5'000'000, 0), hh::err::kAdhocDisconnected);
    // Far below the 5 s time-out, which shows that an answer ended the wait.
    EXPECT_LT(hh::kernel::now() - begun, 100'000u);
    int length = 1;
    uint8_t byte = 0;
    // The link's number still works after the refusal, but reports disconnected, unlike a link
    // that was never connected, which gives kAdhocNotConnected.
    EXPECT_EQ(sceNetAdhocPtpSend(link, &byte, &length, 0, 1), hh::err::kAdhocDisconnected);

    // A peer that is not there at all: the connect gives up at its time-out.
    hh::net::setLinkCut(true);
    // With the air cut no refusal can come back, so the same kind of connect now runs to its full
    // 2 s.
    int lost = sceNetAdhocPtpOpen(&kAlice, 0, &kBob, 8, 8192, 500'000, 250, 0);
    begun = hh::kernel::now();
    EXPECT_EQ(sceNetAdhocPtpConnect(lost, 2'000'000, 0), hh::err::kAdhocTimeout);
    EXPECT_GE(hh::kernel::now() - begun, 2'000'000u);
    hh::net::setLinkCut(false);
    takeDown();
  });
}

TEST_F(Ptp, CallsCheckTheirArguments) {
  run([&] {
    ControlLog log;
    bringUp(&log);
    struct Case {
      const char* what;
      int result;
      int expected;
    };
    SceNetEtherAddr broadcast = wire::kBroadcast;
    SceNetEtherAddr zero{};
    // The calls run in order while the table is being built; the loop below only compares the
    // stored results.
    const Case cases[] = {
        {"another's source", sceNetAdhocPtpOpen(&kBob, 0, &kCarol, 1, 8192, 1, 1, 0), hh::err::kAdhocInvalidAddress},
        {"to everyone", sceNetAdhocPtpOpen(&kAlice, 0, &broadcast, 1, 8192, 1, 1, 0), hh::err::kAdhocInvalidAddress},
        {"to nobody", sceNetAdhocPtpOpen(&kAlice, 0, &zero, 1, 8192, 1, 1, 0), hh::err::kAdhocInvalidAddress},
        {"to ourselves", sceNetAdhocPtpOpen(&kAlice, 0, &kAlice, 1, 8192, 1, 1, 0), hh::err::kAdhocInvalidAddress},
        {"port 0", sceNetAdhocPtpOpen(&kAlice, 0, &kBob, 0, 8192, 1, 1, 0), hh::err::kAdhocInvalidPort},
        {"no buffer", sceNetAdhocPtpOpen(&kAlice, 0, &kBob, 1, 0, 1, 1, 0), hh::err::kAdhocInvalidArgument},
        {"no retransmits", sceNetAdhocPtpOpen(&kAlice, 0, &kBob, 1, 8192, 1, 0, 0), hh::err::kAdhocInvalidArgument},
        {"listen port 0", sceNetAdhocPtpListen(&kAlice, 0, 8192, 1, 1, 1, 0), hh::err::kAdhocInvalidPort},
        {"no backlog", sceNetAdhocPtpListen(&kAlice, 5, 8192, 1, 1, 0, 0), hh::err::kAdhocInvalidArgument},
        {"unknown link", sceNetAdhocPtpConnect(99, 1, 1), hh::err::kAdhocInvalidSocket},
        {"close unknown", sceNetAdhocPtpClose(99, 0), hh::err::kAdhocInvalidSocket},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    // Port 5 is still free here, which also shows that the refused "no backlog" call above did not
    // claim it.
    int listener = sceNetAdhocPtpListen(&kAlice, 5, 8192, 1, 1, 1, 0);
    EXPECT_GT(listener, 0);
    EXPECT_EQ(sceNetAdhocPtpListen(&kAlice, 5, 8192, 1, 1, 1, 0), hh::err::kAdhocPortInUse);
    // A listener has a valid number, but it is not a link that can be connected.
    EXPECT_EQ(sceNetAdhocPtpConnect(listener, 1, 1), hh::err::kAdhocInvalidSocket);
    int open = sceNetAdhocPtpOpen(&kAlice, 0, &kBob, 1, 8192, 1, 1, 0);
    int length = 1;
    uint8_t byte = 0;
    EXPECT_EQ(sceNetAdhocPtpSend(open, &byte, &length, 0, 1), hh::err::kAdhocNotConnected);
    length = -1;
    // The link is still unconnected, yet the bad length is what gets reported, so the argument
    // check comes before the check of the link's state.
    EXPECT_EQ(sceNetAdhocPtpSend(open, &byte, &length, 0, 1), hh::err::kAdhocInvalidArgument);
    length = 0;
    EXPECT_EQ(sceNetAdhocPtpRecv(open, &byte, &length, 0, 1), hh::err::kAdhocInvalidArgument);
    takeDown();
  });
}

}  // namespace
