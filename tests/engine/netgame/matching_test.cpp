// The lobby's side of CPSPNetGame: connecting, matching and the lists.
#include "tests/engine/netgame/netgame_fixture.h"

using namespace ng;

namespace {

// Tests the lobby half of gPSPNetGame in both roles: a host lists children that ask and accepts
// one, a client lists hosts of its own room and asks one. Some tests let scripted peers talk over
// the in-process air; others call the matching handlers directly with made-up addresses, to reach
// cases a real peer would not produce. A session runs setHost or setClient, start, startMatching,
// endMatching and end, in that order. The matching state reads 1 while matching, 0 once
// established and -1 after a timeout.
class NetMatching : public NetGameTest {};

TEST_F(NetMatching, AHostMatchesTheChildItAcceptsAndKnowsItsName) {
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    CPSPNetGame& g = gPSPNetGame;
    g.setHost();
    ASSERT_EQ(g.start(), 0);
    // A second start while connected is refused with -1 and leaves the connection up.
    EXPECT_EQ(g.start(), -1);
    EXPECT_EQ(g.isConnected, 1);
    g.setClient();  // no effect while connected
    EXPECT_EQ(g.isHost, 1);
    ASSERT_EQ(g.startMatching(kRoom), 0);
    EXPECT_EQ(g.getMatchingState(), 1);
    // Bob asks after he has heard Alice's hello, so an entry here means his request has arrived.
    // The wait is longer than the 12 seconds he allows himself for that hello.
    ASSERT_TRUE(waitFor([&] { return g.countListEntries() == 1; }, 15'000'000));
    char name[64];
    ASSERT_EQ(g.getNameByAddress(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Bob");
    EXPECT_EQ(g.getNameByAddress(1, name, sizeof name), -2);
    // A call for the other role gives -1 even with a valid index; the right role with an index
    // past the list gives -2, as in the next line.
    EXPECT_EQ(g.requestHost(0), -1);
    EXPECT_EQ(g.acceptChild(1), -2);
    EXPECT_EQ(g.getPeerName(name, sizeof name), -1);  // no peer yet
    ASSERT_EQ(g.acceptChild(0), 0);
    // acceptChild just sends the answer. The match is made when the established event comes in,
    // and that moves the state from 1 to 0 and fills peerInfo.
    ASSERT_TRUE(waitFor([&] { return g.getMatchingState() == 0; }, 5'000'000));
    EXPECT_EQ(g.peerInfoValid, 1);
    EXPECT_TRUE(same(g.peerInfo.mac, kBob));
    ASSERT_EQ(g.getPeerName(name, sizeof name), 0);
    EXPECT_STREQ(name, "Bob");
    // Exactly three letters and the terminator: the smallest buffer that holds the name uncut.
    char tiny[4];
    ASSERT_EQ(g.getPeerName(tiny, sizeof tiny), 0);
    EXPECT_STREQ(tiny, "Bob");
    g.endMatching();
    bob.stop = true;
    EXPECT_EQ(g.end(false), 0);
    EXPECT_EQ(g.isConnected, 0);
    EXPECT_EQ(g.getPeerName(name, sizeof name), -1);
  });
  EXPECT_TRUE(logged("Adding child to list\n"));
  EXPECT_TRUE(logged("Sending accept to child\n"));
  EXPECT_TRUE(logged("adhocMatchingHandler got established.\n"));
  EXPECT_TRUE(logged("Communications ended.\n"));
  ASSERT_FALSE(dialogs().empty());
  EXPECT_EQ(dialogs().back().text, "Disconnecting from network...");
}

TEST_F(NetMatching, AClientListsOnlyHostsOfItsRoomAndIgnoresAStrangersEstablished) {
  // Bob hosts room 5; Carol hosts room 99; a third host says hello without a room.
  bob.host = true;
  carol.host = true;
  carol.room = 99;
  hh::net::Station* dave = hh::net::addStation(stationOptions({{0x02, 0, 0, 0, 0, 0xd0}}, "Dave"));
  ScriptedPeer daveScript;
  daveScript.station = dave;
  daveScript.host = true;
  daveScript.sendRoom = false;
  daveScript.slot = 1;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    spawn("carol", 0x30, carol.station, [&] {
      // Carol's slot is shared with Dave: her events are not looked at.
      runPeer(carol);
    });
    spawn("dave", 0x30, dave, [&] { runPeer(daveScript); });
    CPSPNetGame& g = gPSPNetGame;
    g.setClient();
    ASSERT_EQ(g.start(), 0);
    ASSERT_EQ(g.startMatching(kRoom), 0);
    sceKernelDelayThreadCB(12'000'000);  // two rounds of hellos from everyone
    // Also shows that Bob's repeated hello adds no second entry.
    EXPECT_EQ(g.countListEntries(), 1);
    EXPECT_TRUE(same(hostList[0], kBob));
    char name[64];
    ASSERT_EQ(g.getNameByAddress(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "Bob");

    // An "established" from someone this side never asked changes nothing.
    SceNetEtherAddr stranger = kCarol;
    // Called as the library would, with an address that was never passed to requestHost. Believing
    // it would end matching with the wrong peer.
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_ESTABLISHED, &stranger, 0, nullptr);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_ACCEPT, &stranger, 0, nullptr);
    EXPECT_EQ(g.getMatchingState(), 1);
    EXPECT_EQ(g.peerInfoValid, 0);

    // Bob only advertises: he accepts nobody. The request stays pending.
    ASSERT_EQ(g.requestHost(0), 0);
    EXPECT_EQ(g.requestHost(1), -2);
    EXPECT_EQ(g.acceptChild(0), -1);
    g.endMatching();
    bob.stop = carol.stop = daveScript.stop = true;
    g.end(false);
  });
  // TearDown removes Bob and Carol only, so Dave's station has to go here, once the session that
  // used it is over.
  hh::net::removeStation(dave);
  EXPECT_TRUE(logged("Got a message from another room(99); ignoring\n"));
  EXPECT_TRUE(logged("No hello data sent.\n"));
  EXPECT_TRUE(logged("Got established from a host we did not ask; ignoring\n"));
  EXPECT_TRUE(logged("Got accept from a host we did not ask; ignoring\n"));
  EXPECT_FALSE(logged("adhocMatchingHandler got established.\n"));
}

// The handlers as the matching thread would call them, with made-up peers.
SceNetEtherAddr host(int i) { return SceNetEtherAddr{{0x02, 0x10, 0, 0, 0, static_cast<uint8_t>(i + 1)}}; }

TEST_F(NetMatching, TheHostListHoldsEightAndAFreedSlotIsUsedAgain) {
  run([&] {
    CPSPNetGame& g = gPSPNetGame;
    g.setClient();
    ASSERT_EQ(g.start(), 0);
    ASSERT_EQ(g.startMatching(kRoom), 0);
    int32_t room = kRoom;
    // Addresses end in i + 1. Hosts 0 to 7 fill the eight slots and the ninth, ending in 9, is
    // turned away.
    for (int i = 0; i < 9; ++i) {
      SceNetEtherAddr mac = host(i);
      adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &mac, 4, &room);
    }
    EXPECT_EQ(g.countListEntries(), 8);
    EXPECT_TRUE(logged("No more room on host list, ignoring hello.\n"));
    SceNetEtherAddr third = host(2);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &third, 4, &room);
    EXPECT_TRUE(logged("host already exists in list, ignoring\n"));
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_LEAVE, &third, 0, nullptr);
    EXPECT_EQ(g.countListEntries(), 7);
    // Leaving clears the slot in place instead of moving later entries down: the last byte was 3
    // and is now 0. Indexes of the other hosts stay valid.
    EXPECT_TRUE(hostList[2].data[5] == 0);
    SceNetEtherAddr ninth = host(8);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &ninth, 4, &room);
    EXPECT_EQ(g.countListEntries(), 8);
    // The newcomer takes the first free slot, 2, not the end of the list.
    EXPECT_TRUE(same(hostList[2], ninth));
    SceNetEtherAddr unknown = host(20);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_LEAVE, &unknown, 0, nullptr);
    EXPECT_TRUE(logged("Leaving client not on list, ignoring request\n"));

    // Room data too short to hold a number, in a block of exactly that size.
    auto shortData = std::make_unique<uint8_t[]>(2);
    SceNetEtherAddr odd = host(30);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &odd, 2, shortData.get());
    EXPECT_TRUE(logged("Got a message without a room number; ignoring\n"));
    EXPECT_EQ(g.countListEntries(), 8);

    // None of these hosts is a real peer: their names cannot be read, so each
    // is taken to have left when asked for.
    char name[16] = "unchanged";
    // Success with an empty name: the buffer is overwritten, and slot 0 is freed, which takes the
    // count from 8 to 7.
    EXPECT_EQ(g.getNameByAddress(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(g.countListEntries(), 7);
    EXPECT_TRUE(logged("error in getNameByAddress, 0x80410b07\n"));

    // A timeout ends the matching state.
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_TIMEOUT, &ninth, 0, nullptr);
    EXPECT_EQ(g.getMatchingState(), -1);
    // Messages from another room, or hellos without one, touch neither list nor state.
    int32_t otherRoom = kRoom + 1;
    SceNetEtherAddr fresh = host(40);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &fresh, 4, &otherRoom);
    // The ninth host is on the list, so this leave would remove it if the room were not compared.
    // A leave without room data is accepted, as earlier; a hello without it is not.
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_LEAVE, &ninth, 4, &otherRoom);
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &fresh, 0, nullptr);
    EXPECT_EQ(g.getMatchingState(), -1);
    EXPECT_EQ(g.countListEntries(), 7);
    // A valid hello brings the state back from -1 to 1 and fills the slot freed by the unreadable
    // name.
    adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &fresh, 4, &room);
    EXPECT_EQ(g.getMatchingState(), 1);
    EXPECT_EQ(g.countListEntries(), 8);
    g.endMatching();
    g.end(false);
  });
}

TEST_F(NetMatching, AHostTakesEstablishedOnlyFromTheChildItAccepted) {
  run([&] {
    CPSPNetGame& g = gPSPNetGame;
    g.setHost();
    ASSERT_EQ(g.start(), 0);
    ASSERT_EQ(g.startMatching(kRoom), 0);
    SceNetEtherAddr child = host(1), stranger = host(2);
    adhocMatchingHostHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_REQUEST, &child, 0, nullptr);
    // A repeated request must not take a second slot.
    adhocMatchingHostHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_REQUEST, &child, 0, nullptr);
    EXPECT_EQ(g.countListEntries(), 1);
    EXPECT_TRUE(logged("Child already exists in list, ignoring\n"));
    adhocMatchingHostHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_ESTABLISHED, &stranger, 0, nullptr);
    // The library never heard this child, so the accept fails and selects nobody.
    EXPECT_EQ(g.acceptChild(0), hh::err::kMatchingUnknownTarget);
    // The address now matches a listed child, but the failed accept left nobody selected, so even
    // this event is ignored.
    adhocMatchingHostHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_ESTABLISHED, &child, 0, nullptr);
    EXPECT_EQ(g.getMatchingState(), 1);
    EXPECT_EQ(g.peerInfoValid, 0);
    adhocMatchingHostHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_LEAVE, &child, 0, nullptr);
    EXPECT_EQ(g.countListEntries(), 0);
    g.endMatching();
    g.end(false);
  });
  EXPECT_TRUE(logged("Got established from a child we did not accept; ignoring\n"));
  EXPECT_TRUE(logged("Error 80410808 while selecting child\n"));
}

TEST_F(NetMatching, ANameFromTheNetworkIsShownSafelyWhateverItHolds) {
  struct Case {
    std::string sent;
    std::string shown;
  };
  // Names pass through masking and shortening. In "git" the letter t is entry 't' - 'A' = 51 of
  // the mask table, the fourth of its last eight, which is '$'. The last name ends in a cut-off
  // sequence but is short enough to stay as it is.
  const Case cases[] = {
      {std::string(128, '\xf0'), std::string(11, '\xf0') + "..."},  // no terminator, no valid character
      {"", "<blank>"},
      {"git", "&!$"},
      {"Bob\xe3\x81", "Bob\xe3\x81"},
  };
  for (const Case& c : cases) {
    // A new session for each name, so the list starts empty and Carol is always index 0.
    run([&] {
      CPSPNetGame& g = gPSPNetGame;
      g.setClient();
      ASSERT_EQ(g.start(), 0);
      ASSERT_EQ(g.startMatching(kRoom), 0);
      // A beacon from Carol with that name, then her hello.
      hh::net::wire::Beacon b{};
      // The same group and product code that the scripted peers use. No thread runs Carol here, so
      // this beacon is what ties a nickname to her address.
      std::memcpy(b.group, "KZ", 2);
      // The beacon starts zeroed, so a shorter name is terminated; the 128-byte one is not, and
      // the reader has to stop by length.
      std::memcpy(b.nickname, c.sent.data(), std::min(c.sent.size(), sizeof b.nickname));
      hh::net::wire::Header h{hh::net::wire::Channel::Control, hh::net::wire::control::kBeacon,
                              hh::net::wire::productHash("KRTP77031", 9), kCarol, hh::net::wire::kBroadcast};
      hh::net::injectDatagram(hh::net::wire::encodeFrame(h, hh::net::wire::encodeBeacon(b)));
      // Gives the network side time to take in the beacon before the name is looked up.
      sceKernelDelayThreadCB(10'000);
      int32_t room = kRoom;
      SceNetEtherAddr carolMac = kCarol;
      adhocMatchingClientHandler(g.matchingId, PSP_ADHOC_MATCHING_EVENT_HELLO, &carolMac, 4, &room);
      char name[64];
      ASSERT_EQ(g.getNameByAddress(0, name, sizeof name), 0);
      EXPECT_EQ(std::string(name), c.shown);
      g.endMatching();
      g.end(false);
    });
  }
}

TEST_F(NetMatching, AFailedStartLeavesEndToTidyUp) {
  run([&] {
    CPSPNetGame& g = gPSPNetGame;
    hh::net::setWlanSwitch(false);
    g.setHost();
    // The connect of the configuration dialog fails, and its result comes back.
    EXPECT_EQ(g.start(), hh::err::kAdhocctlWlanOff);
    EXPECT_EQ(g.isConnected, 0);
    // end must work after a failed start, when isConnected is still 0: it logs the fact, cleans up
    // and returns 0.
    EXPECT_EQ(g.end(true), 0);
    hh::net::setWlanSwitch(true);
    // Succeeds only if nothing from the failed attempt stands in the way.
    ASSERT_EQ(g.start(), 0);
    g.end(false);
  });
  EXPECT_TRUE(logged("CPSPNetGame::end called when not connected!\n"));
  EXPECT_TRUE(logged("Communications ended.\n"));
}

}  // namespace
