// Datagrams from the network that no handheld of ours would send.
#include "tests/handheld/net/net_fixture.h"

using namespace nt;

namespace {

// Feeds hand-built datagrams straight into Alice's receiving side and checks that her state stays
// as it was. The helpers encode valid frames, which the tests then damage or address wrongly, so
// that each case differs from a good one in a single respect. Two outcomes are told apart:
// malformed or misdirected datagrams raise the refused counter, while well-formed but useless ones
// are ignored without raising it. The counter runs on across tests, so it is read first and
// compared by difference.
class Hostile : public NetTest {};

// Must equal the product of the running stations, or frames would be refused for that alone;
// kProduct + 1 serves as the foreign one.
const uint32_t kProduct = wire::productHash("KRTP77031", 9);

// By default a frame comes from Carol to everyone. Carol has no station in these tests, so
// whatever Alice knows of her came from an injected frame.
std::vector<uint8_t> datagram(wire::Channel channel, uint8_t type, const std::vector<uint8_t>& payload,
                              SceNetEtherAddr src = kCarol, SceNetEtherAddr dst = wire::kBroadcast,
                              uint32_t product = kProduct) {
  return wire::encodeFrame(wire::Header{channel, type, product, src, dst}, payload);
}

// The byte count is separate from the string so that a caller can fill the whole nickname field
// and leave no terminator. Text beyond a field's size is cut off, and shorter text ends in the
// zeros of the structure.
std::vector<uint8_t> beacon(const char* group, const char* nickname, size_t nicknameBytes) {
  wire::Beacon b{};
  std::memcpy(b.group, group, strnlen(group, sizeof b.group));
  std::memcpy(b.nickname, nickname, std::min(nicknameBytes, sizeof b.nickname));
  return wire::encodeBeacon(b);
}

TEST_F(Hostile, MalformedAndForeignDatagramsAreRefusedAndChangeNothing) {
  ControlLog alice;
  run([&] {
    bringUp(&alice);
    sceKernelDelayThread(10'000);
    auto good = datagram(wire::Channel::Control, wire::control::kBeacon, beacon("KZ", "Carol", 5));
    std::vector<uint8_t> huge(3000, 0xee);
    huge[0] = 'K';
    auto truncatedHeader = good;
    // Ten bytes end inside the header, whose length field alone sits as far in as byte 24.
    truncatedHeader.resize(10);
    auto lengthLies = good;
    lengthLies[24] = 0xff;
    auto badType = good;
    // The encoded frame is patched in place, so these offsets follow the wire layout: the type at
    // byte 6, the length at byte 24.
    badType[6] = 200;
    SceNetEtherAddr zero{};
    struct Case {
      const char* what;
      std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"one byte", {0x4b}},
        {"a header cut short", truncatedHeader},
        {"larger than any buffer", huge},
        {"a length that lies", lengthLies},
        {"an unknown type", badType},
        {"another product", datagram(wire::Channel::Control, wire::control::kBeacon, beacon("KZ", "x", 1), kCarol,
                                     wire::kBroadcast, kProduct + 1)},
        {"for someone else",
         datagram(wire::Channel::Control, wire::control::kBeacon, beacon("KZ", "x", 1), kCarol, kBob)},
        {"from everyone",
         datagram(wire::Channel::Control, wire::control::kBeacon, beacon("KZ", "x", 1), wire::kBroadcast)},
        {"from nobody", datagram(wire::Channel::Control, wire::control::kBeacon, beacon("KZ", "x", 1), zero)},
        {"a beacon cut short", datagram(wire::Channel::Control, wire::control::kBeacon, std::vector<uint8_t>(20, 'K'))},
        {"a matching message with a short option",
         datagram(wire::Channel::Matching, wire::matching::kHello, {1, 0, 9, 0, 1})},
        {"a block without a room", datagram(wire::Channel::GameMode, wire::gamemode::kData, {'V', 'K'})},
        {"a segment too long", datagram(wire::Channel::Ptp, wire::ptp::kData, std::vector<uint8_t>(1100, 1))},
    };
    uint64_t refused = hh::net::refusedDatagrams();
    for (const Case& c : cases) {
      hh::net::injectDatagram(c.bytes);
      sceKernelDelayThread(5'000);
      // Each case must raise the counter by exactly one, so the expected value moves along with
      // it.
      EXPECT_EQ(hh::net::refusedDatagrams(), ++refused) << c.what;
    }
    SceNetAdhocctlPeerInfo info;
    // Several cases carried a beacon for Alice's own group in Carol's name; had one been accepted,
    // Carol would now be a peer.
    EXPECT_EQ(sceNetAdhocctlGetPeerInfo(&kCarol, sizeof info, &info), hh::err::kAdhocctlPeerNotFound);

    // A flood is taken a budget at a time, and all of it in the end.
    for (int i = 0; i < 2000; ++i) hh::net::injectDatagram({0, 1, 2});
    sceKernelDelayThread(100'000);
    // The 5 ms pauses sufficed for single datagrams; 2000 at once get 100 ms, and none may be lost
    // from the count.
    EXPECT_EQ(hh::net::refusedDatagrams(), refused + 2000);

    // Well formed but of no use: a beacon of another group, a matching message
    // for a port nobody listens on. Ignored, not refused.
    hh::net::injectDatagram(datagram(wire::Channel::Control, wire::control::kBeacon, beacon("XY", "x", 1)));
    hh::net::injectDatagram(datagram(wire::Channel::Matching, wire::matching::kHello, wire::encodeMatching({9, {}})));
    sceKernelDelayThread(5'000);
    EXPECT_EQ(hh::net::refusedDatagrams(), refused + 2000);
    EXPECT_EQ(sceNetAdhocctlGetPeerInfo(&kCarol, sizeof info, &info), hh::err::kAdhocctlPeerNotFound);
    takeDown();
  });
  // The one event is Alice's own connect, so no injected frame reached her handler.
  EXPECT_EQ(alice.events, (std::vector<std::string>{"connect"}));
}

TEST_F(Hostile, ANicknameWithoutTerminatorComesBackTerminated) {
  ControlLog alice;
  run([&] {
    bringUp(&alice);
    std::string name(200, 'N');
    hh::net::injectDatagram(datagram(wire::Channel::Control, wire::control::kBeacon, beacon("KZ", name.c_str(), 128)));
    sceKernelDelayThread(5'000);
    char nickname[kAdhocctlNicknameSize + 8];
    // The eight extra bytes hold a known pattern, so a write past the nickname buffer would show.
    std::memset(nickname, 'x', sizeof nickname);
    ASSERT_EQ(sceNetAdhocctlGetNameByAddr(&kCarol, nickname), 0);
    // All 128 bytes arrived as N; the last gives way to the terminator, leaving 127.
    EXPECT_EQ(std::strlen(nickname), 127u);
    EXPECT_EQ(nickname[kAdhocctlNicknameSize], 'x');  // nothing beyond the buffer
    SceNetAdhocctlPeerInfo info;
    ASSERT_EQ(sceNetAdhocctlGetPeerInfo(&kCarol, sizeof info, &info), 0);
    EXPECT_EQ(strnlen(info.nickname, sizeof info.nickname), 127u);
    takeDown();
  });
}

TEST_F(Hostile, InARoomBlocksOfTheWrongSizeOrFromStrangersAreDropped) {
  ControlLog alice, bob;
  bool done = false;
  run([&] {
    bringUp(&alice);
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      enterRoom(bob, false);
      Blocks b;
      openBlocks(b, kAlice);
      b.mine[0] = 1;
      sceNetAdhocGameModeUpdateMaster();
      // Bob has to stay, or his leaving could change the room under test.
      waitFor([&] { return done; }, 10'000'000);
    });
    enterRoom(alice, true);
    Blocks a;
    openBlocks(a, kBob);
    ASSERT_TRUE(awaitCopy(a, 1, 1'000'000));
    wire::GameModeMessage m;
    std::memcpy(m.room, "VKD00a1", 8);
    // Far above the numbers Bob's few real updates have used, so the blocks cannot be dropped
    // merely as old repeats.
    m.sequence = 1000;
    m.data.assign(100, 0xcc);
    uint64_t refused = hh::net::refusedDatagrams();
    // Bob's address, but a block the replica cannot hold.
    hh::net::injectDatagram(datagram(wire::Channel::GameMode, wire::gamemode::kData,
                                     wire::encodeGameMode(wire::gamemode::kData, m), kBob, kAlice));
    // The right size from someone outside the room.
    m.data.assign(168, 0xcc);
    hh::net::injectDatagram(datagram(wire::Channel::GameMode, wire::gamemode::kData,
                                     wire::encodeGameMode(wire::gamemode::kData, m), kCarol, kAlice));
    // The right size from Bob, for another room.
    std::memcpy(m.room, "VKD0000", 8);
    hh::net::injectDatagram(datagram(wire::Channel::GameMode, wire::gamemode::kData,
                                     wire::encodeGameMode(wire::gamemode::kData, m), kBob, kAlice));
    sceKernelDelayThread(300'000);
    // Of the three blocks only one counts as refused; the others are dropped without raising the
    // counter.
    EXPECT_EQ(hh::net::refusedDatagrams(), refused + 1);
    SceNetAdhocGameModeOptData opt{16, 0, 0};
    sceNetAdhocGameModeUpdateReplica(a.replica, &opt);
    // Bob's genuine repeats went on during the pause, and they are not new copies either, so the
    // flag stays clear.
    EXPECT_EQ(opt.flag & 1, 0u);
    EXPECT_EQ(a.theirs[0], 1);
    done = true;
    takeDown();
  });
}

}  // namespace
