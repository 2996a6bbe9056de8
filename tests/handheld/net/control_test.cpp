// Ad-hoc control: peers of the group, game-mode rooms and their blocks, and
// the faults that tests can cause.
#include "handheld/utility/netconf.h"
#include "tests/handheld/net/net_fixture.h"

using namespace nt;

namespace {

// Drives ad-hoc control with simulated handhelds that share one in-process radio. The body given
// to run acts as Alice, while spawn starts threads that act for Bob or Carol on their own
// stations. The sides meet through the radio and through flags captured by reference, which also
// keep one side present until the other has finished looking. Times are microseconds of the kernel
// clock, and each waitFor carries a limit so that a missing event fails the test instead of
// hanging it. Faults such as a cut link are switched on and off from Alice's body.
class Control : public NetTest {};

constexpr SceUInt kTwentySeconds = 20'000'000;

// Answers for the station of the calling thread, so the same helper tells what Alice knows in her
// body and what Bob knows in his. The details are thrown away; only the success of the lookup
// counts.
bool peerKnown(const SceNetEtherAddr& mac) {
  SceNetAdhocctlPeerInfo info;
  return sceNetAdhocctlGetPeerInfo(&mac, sizeof info, &info) == 0;
}

TEST_F(Control, PeersOfTheGroupAreHeardWithNameAndTimeAndExpireWhenSilent) {
  ControlLog alice, bob, carol;
  bool bobDone = false;
  hh::net::Station* c = addCarol();
  run([&] {
    bringUp(&alice);
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      // A failed ASSERT returns from this lambda only: Bob's thread ends, while Alice's body runs
      // on until her own waits fail.
      ASSERT_TRUE(waitFor([] { return peerKnown(kAlice); }, 2'000'000));
      // Bob stays in the group while Alice inspects him, since his beacons are what keep him known
      // to her.
      waitFor([&] { return bobDone; }, 60'000'000);
      takeDown();
    });
    spawn("carol", 0x30, c, [&] { bringUp(&carol, "OTHER"); });
    ASSERT_TRUE(waitFor([] { return peerKnown(kBob); }, 2'000'000));
    SceNetAdhocctlPeerInfo info;
    ASSERT_EQ(sceNetAdhocctlGetPeerInfo(&kBob, sizeof info, &info), 0);
    EXPECT_STREQ(info.nickname, "Bob");
    EXPECT_TRUE(same(info.mac, kBob));
    EXPECT_LE(info.timestamp, hh::kernel::now());
    // Half a second between beacons plus 100 ms of slack.
    EXPECT_GE(info.timestamp + 600'000, hh::kernel::now());  // beacons every half second
    char name[128];
    ASSERT_EQ(sceNetAdhocctlGetNameByAddr(&kBob, name), 0);
    EXPECT_STREQ(name, "Bob");
    // A size one byte short is refused, so callers must pass the full size of the structure.
    EXPECT_EQ(sceNetAdhocctlGetPeerInfo(&kBob, sizeof info - 1, &info), hh::err::kAdhocctlInvalidArgument);
    // Another group is never heard.
    sceKernelDelayThread(3'000'000);
    EXPECT_FALSE(peerKnown(kCarol));
    EXPECT_EQ(sceNetAdhocctlGetNameByAddr(&kCarol, name), hh::err::kAdhocctlPeerNotFound);

    bobDone = true;
    uint64_t gone = hh::kernel::now();
    ASSERT_TRUE(waitFor([] { return !peerKnown(kBob); }, 20'000'000));
    // The lower bound shows that Bob's takedown does not remove him at once; he disappears only
    // after a long silence.
    EXPECT_GE(hh::kernel::now() - gone, 14'000'000u);
    takeDown();
  });
  EXPECT_TRUE(alice.has("connect"));
  EXPECT_TRUE(bob.has("connect"));
}

// Alice's first beacon goes out before Bob is in the group; Bob's own beacon
// on connecting makes Alice answer at once, so neither waits for a periodic
// beacon (half a second) to learn the other's name. Else a matching message
// may reach a handheld before its sender's name does.
TEST_F(Control, ALateComerAndTheGroupLearnEachOthersNameAtOnce) {
  ControlLog alice, bob;
  bool bobKnewAlice = false;
  run([&] {
    bringUp(&alice);
    // Bob starts about 100 ms after Alice's first beacon, well before her next one at 500 ms. The
    // 50 ms limits below therefore cannot be met by a periodic beacon, only by an immediate
    // answer.
    sceKernelDelayThread(100'000);
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      bobKnewAlice = waitFor([] { return peerKnown(kAlice); }, 50'000);
    });
    EXPECT_TRUE(waitFor([] { return peerKnown(kBob); }, 50'000));
    // Bob sets the flag on his own thread, so Alice waits for it before she takes her side down
    // and stops answering.
    EXPECT_TRUE(waitFor([&] { return bobKnewAlice; }, 100'000));
    char name[128];
    EXPECT_EQ(sceNetAdhocctlGetNameByAddr(&kBob, name), 0);
    takeDown();
  });
}

// The system's network configuration dialog, run as a program runs it: an
// ad-hoc action joins its group, or reports why it could not.
int runConnectDialog(const char* group) {
  SceUtilityNetconfAdhoc adhoc{};
  // The terminator is not copied; the zeroed structure supplies it when the group is shorter than
  // the field.
  std::memcpy(adhoc.name, group, std::strlen(group));
  SceUtilityNetconfParam p{};
  p.base.size = sizeof p;
  p.action = SCE_UTILITY_NETCONF_CONNECT_ADHOC;
  p.adhocParam = &adhoc;
  // A value that is neither success nor an error expected here, so a result of 0 must have been
  // written by the dialog.
  p.base.result = 12345;
  if (sceUtilityNetconfInitStart(&p) != 0) return -1;
  for (int turn = 0; turn < 100; ++turn) {
    const int status = sceUtilityNetconfGetStatus();
    if (status == SCE_UTILITY_STATUS_VISIBLE) sceUtilityNetconfUpdate(1);
    // A finished dialog has to be shut down by its caller before the status returns to NONE.
    if (status == SCE_UTILITY_STATUS_FINISHED) sceUtilityNetconfShutdownStart();
    // On the first turn NONE may still be the state from before the start, so it counts as the end
    // only from the second turn on.
    if (status == SCE_UTILITY_STATUS_NONE && turn > 0) return p.base.result;
    sceKernelDelayThread(100);
  }
  // 100 turns of 100 microseconds passed, about 10 ms, without the dialog coming to an end.
  return -2;
}

TEST_F(Control, TheConfigurationDialogJoinsItsAdhocGroup) {
  ControlLog alice;
  // The dialog's state outlives a single test, so it is cleared before the first run.
  hh::utility::resetNetconf();
  run([&] {
    EXPECT_EQ(runConnectDialog("KZ"), hh::err::kAdhocctlNotInitialized) << "no control library yet";
    // With no group name the libraries come up but no group is joined, which leaves the joining to
    // the dialog.
    bringUp(&alice, nullptr);
    hh::net::setWlanSwitch(false);
    EXPECT_EQ(runConnectDialog("KZ"), hh::err::kAdhocctlWlanOff);
    int state = -1;
    sceNetAdhocctlGetState(&state);
    EXPECT_EQ(state, PSP_ADHOCCTL_STATE_DISCONNECTED);
    hh::net::setWlanSwitch(true);
    EXPECT_EQ(runConnectDialog("KZ"), 0);
    sceNetAdhocctlGetState(&state);
    EXPECT_EQ(state, PSP_ADHOCCTL_STATE_CONNECTED);
    // The handler's event may come after the dialog has reported success, hence the short wait.
    EXPECT_TRUE(waitFor([&] { return alice.has("connect"); }, 100'000));
    takeDown();
  });
}

// Climbs the start-up order net, ad-hoc, control and tries each call one step too early, then once
// too often. Arguments are tested at the point where nothing else could explain the refusal. It
// calls the init functions itself instead of using bringUp, so no handler slot is taken when the
// limit is counted.
TEST_F(Control, CallsRefuseTheWrongOrderAndBadArguments) {
  run([&] {
    SceNetAdhocctlAdhocId id{};
    EXPECT_EQ(sceNetAdhocInit(), hh::err::kNetNotInitialized);
    // Both faults are present here, a null pointer and a missing init; the argument error is the
    // one reported.
    EXPECT_EQ(sceNetGetLocalEtherAddr(nullptr), hh::err::kNetInvalidArgument);
    SceNetEtherAddr mac;
    EXPECT_EQ(sceNetGetLocalEtherAddr(&mac), hh::err::kNetNotInitialized);
    ASSERT_EQ(sceNetInit(0x20000, 40, 0, 40, 0), 0);
    EXPECT_EQ(sceNetInit(0x20000, 40, 0, 40, 0), hh::err::kNetAlreadyInitialized);
    EXPECT_EQ(sceNetAdhocctlInit(7168, 30, &id), hh::err::kAdhocNotInitialized);
    ASSERT_EQ(sceNetAdhocInit(), 0);
    EXPECT_EQ(sceNetAdhocctlConnect("KZ"), hh::err::kAdhocctlNotInitialized);
    EXPECT_EQ(sceNetAdhocctlInit(7168, 30, nullptr), hh::err::kAdhocctlInvalidArgument);
    EXPECT_EQ(sceNetAdhocctlInit(7168, 200, &id), hh::err::kIllegalPriority);
    ASSERT_EQ(sceNetAdhocctlInit(7168, 30, &id), 0);
    EXPECT_EQ(sceNetAdhocctlInit(7168, 30, &id), hh::err::kAdhocctlAlreadyInitialized);
    EXPECT_EQ(sceNetGetLocalEtherAddr(&mac), 0);
    EXPECT_TRUE(same(mac, kAlice));
    uint8_t wlan[6];
    EXPECT_EQ(sceWlanGetEtherAddr(wlan), 0);
    EXPECT_EQ(std::memcmp(wlan, kAlice.data, 6), 0);

    EXPECT_EQ(sceNetAdhocctlConnect(""), hh::err::kAdhocctlInvalidArgument);
    // Nine characters are one too many; the eight of EIGHTCHR below just fit.
    EXPECT_EQ(sceNetAdhocctlConnect("NINELONGS"), hh::err::kAdhocctlInvalidArgument);
    EXPECT_EQ(sceNetAdhocctlConnect(nullptr), hh::err::kAdhocctlInvalidArgument);
    EXPECT_EQ(sceNetAdhocctlConnect("EIGHTCHR"), 0);
    EXPECT_EQ(sceNetAdhocctlConnect("KZ"), hh::err::kAdhocctlBusy);
    int state = -1;
    EXPECT_EQ(sceNetAdhocctlGetState(&state), 0);
    EXPECT_EQ(state, PSP_ADHOCCTL_STATE_CONNECTED);
    SceNetEtherAddr members[2] = {kAlice, kBob};
    // The list is valid, so the refusal comes from still being in a group; the same kind of call
    // gets past this check after the disconnect.
    EXPECT_EQ(sceNetAdhocctlCreateEnterGameMode("VKD00a1", 1, 2, members, kTwentySeconds, 0), hh::err::kAdhocctlBusy);
    EXPECT_EQ(sceNetAdhocctlDisconnect(), 0);
    SceNetEtherAddr strangers[2] = {kBob, kCarol};
    // The caller's own address is not in this list, and a host must be among its members.
    EXPECT_EQ(sceNetAdhocctlCreateEnterGameMode("VKD00a1", 1, 2, strangers, kTwentySeconds, 0),
              hh::err::kAdhocctlInvalidArgument);
    EXPECT_EQ(sceNetAdhocctlCreateEnterGameMode("VKD00a1", 1, 1, members, kTwentySeconds, 0),
              hh::err::kAdhocctlInvalidArgument);
    EXPECT_EQ(sceNetAdhocctlCreateEnterGameMode("VKD00a1", 1, 2, members, 0, 0), hh::err::kAdhocctlInvalidArgument);
    // Alice names herself as the host she wants to join.
    EXPECT_EQ(sceNetAdhocctlJoinEnterGameMode("VKD00a1", &kAlice, kTwentySeconds, 0),
              hh::err::kAdhocctlInvalidArgument);
    // None of the refused calls above may leave a room behind.
    EXPECT_EQ(sceNetAdhocctlExitGameMode(), hh::err::kGameModeNoRoom);

    // Ids count up from 0, and the same function may be registered repeatedly, each time under its
    // own id.
    for (int i = 0; i < kAdhocctlMaxHandlers; ++i) EXPECT_EQ(sceNetAdhocctlAddHandler(ControlLog::handler, nullptr), i);
    EXPECT_EQ(sceNetAdhocctlAddHandler(ControlLog::handler, nullptr), hh::err::kAdhocctlHandlerLimit);
    EXPECT_EQ(sceNetAdhocctlDelHandler(2), 0);
    EXPECT_EQ(sceNetAdhocctlDelHandler(2), hh::err::kAdhocctlUnknownHandler);
    EXPECT_EQ(sceNetAdhocctlDelHandler(4), hh::err::kAdhocctlUnknownHandler);
    // Id 2 is already gone, so its second deletion is refused and the result is ignored.
    for (int i = 0; i < kAdhocctlMaxHandlers; ++i) sceNetAdhocctlDelHandler(i);

    uint8_t block[16] = {};
    EXPECT_EQ(sceNetAdhocGameModeCreateMaster(block, 0), hh::err::kGameModeInvalidSize);
    EXPECT_EQ(sceNetAdhocGameModeCreateMaster(block, kGameModeMaxBlockSize + 1), hh::err::kGameModeInvalidSize);
    EXPECT_EQ(sceNetAdhocGameModeUpdateMaster(), hh::err::kGameModeNoMaster);
    // A master block may be created without a room, and only one can exist at a time.
    EXPECT_EQ(sceNetAdhocGameModeCreateMaster(block, sizeof block), 0);
    EXPECT_EQ(sceNetAdhocGameModeCreateMaster(block, sizeof block), hh::err::kGameModeMasterExists);
    EXPECT_EQ(sceNetAdhocGameModeUpdateReplica(99, nullptr), hh::err::kGameModeInvalidId);
    EXPECT_EQ(sceNetAdhocGameModeDeleteReplica(99), hh::err::kGameModeInvalidId);
    takeDown();
    // takeDown has already ended each library, so another Term finds nothing to end.
    EXPECT_EQ(sceNetAdhocctlTerm(), hh::err::kAdhocctlNotInitialized);
    EXPECT_EQ(sceNetTerm(), hh::err::kNetNotInitialized);
  });
}

TEST_F(Control, BothEnterTheRoomAndBlocksReplicateBothWays) {
  ControlLog alice, bob;
  bool bobSaw = false;
  bool aliceSaw = false;
  run([&] {
    bringUp(&alice);
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      enterRoom(bob, false);
      Blocks b;
      openBlocks(b, kAlice);
      // 7 is the published value. Alice writes 8 to her block right afterwards without publishing,
      // so if live memory were sent, Bob would see 8 and this wait would run out.
      bobSaw = awaitCopy(b, 7, 2'000'000);
      // The last byte of the 168-byte block, which shows that the whole block crossed and not just
      // its start.
      EXPECT_EQ(b.theirs[167], 0x77);
      b.mine[0] = 9;
      ASSERT_EQ(sceNetAdhocGameModeUpdateMaster(), 0);
      // Bob keeps his room open until Alice has read his 9.
      waitFor([&] { return aliceSaw; }, 5'000'000);
    });
    enterRoom(alice, true);
    Blocks a;
    openBlocks(a, kBob);
    a.mine[0] = 7;
    a.mine[167] = 0x77;
    uint64_t sent = hh::kernel::now();
    ASSERT_EQ(sceNetAdhocGameModeUpdateMaster(), 0);
    // Later changes do not touch what was published.
    a.mine[0] = 8;
    SceNetAdhocGameModeOptData opt{};
    ASSERT_TRUE(awaitCopy(a, 9, 3'000'000, &opt));
    aliceSaw = true;
    EXPECT_GE(opt.lastRecv, sent);
    EXPECT_LE(opt.lastRecv, hh::kernel::now());
    // The block is repeated while it is unchanged, and a repeat is no new copy.
    sceKernelDelayThread(500'000);
    SceNetAdhocGameModeOptData again{16, 0, 0};
    ASSERT_EQ(sceNetAdhocGameModeUpdateReplica(a.replica, &again), 0);
    // Bit 0 of the flag marks a copy that is new since the last update. Repeats arrived during the
    // 500 ms, yet neither the flag nor the receive time may move.
    EXPECT_EQ(again.flag & 1, 0u);
    EXPECT_EQ(again.lastRecv, opt.lastRecv);
    EXPECT_EQ(sceNetAdhocctlExitGameMode(), 0);
    EXPECT_TRUE(waitFor([&] { return alice.has("disconnect"); }, 100'000));
    takeDown();
  });
  EXPECT_TRUE(bobSaw);
  EXPECT_TRUE(aliceSaw);
}

// Bob has no thread here. As host, Alice lists a member who does not come; as client, she waits
// for a host who is not there. Both cases run the whole life of the libraries, so the second also
// shows that the first left nothing behind.
TEST_F(Control, EnteringARoomNobodyJoinsEndsInAnErrorAfterTwentySeconds) {
  struct Case {
    bool host;
  };
  for (Case c : {Case{true}, Case{false}}) {
    ControlLog log;
    uint64_t begun = 0, failed = 0;
    run([&] {
      bringUp(&log, nullptr);
      SceNetEtherAddr members[2] = {kAlice, kBob};
      begun = hh::kernel::now();
      int r = c.host ? sceNetAdhocctlCreateEnterGameMode("VKD00a1", 1, 2, members, kTwentySeconds, 0)
                     : sceNetAdhocctlJoinEnterGameMode("VKD00a1", &kBob, kTwentySeconds, 0);
      ASSERT_EQ(r, 0);
      // The limit lies above the 20-second timeout, so a late error is caught by the bounds below
      // rather than by this wait.
      ASSERT_TRUE(waitFor([&] { return !log.events.empty(); }, 25'000'000));
      failed = hh::kernel::now();
      // The room is gone: another can be entered.
      EXPECT_EQ(sceNetAdhocctlExitGameMode(), hh::err::kGameModeNoRoom);
      takeDown();
    });
    // Comparing the whole list proves that the error came once and that no other event came with
    // it.
    EXPECT_EQ(log.events, (std::vector<std::string>{"error 80410b08"})) << (c.host ? "host" : "client");
    EXPECT_GE(failed - begun, kTwentySeconds);
    EXPECT_LE(failed - begun, kTwentySeconds + 10'000u);
  }
}

// A room of two, then the faults between them.
TEST_F(Control, CutDelayedAndLostPacketsAndTheWirelessSwitch) {
  ControlLog alice, bob;
  bool done = false;
  // Written by Bob and read by Alice, this tells whether her block reached him, whereas her own
  // replica shows only the full round trip.
  uint8_t bobValue = 0;
  run([&] {
    bringUp(&alice);
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      enterRoom(bob, false);
      Blocks b;
      openBlocks(b, kAlice);
      // Bob publishes what he last received, so Alice sees the round trip.
      while (!done) {
        SceNetAdhocGameModeOptData opt{16, 0, 0};
        sceNetAdhocGameModeUpdateReplica(b.replica, &opt);
        // Bob publishes only when the value changes, so each of his updates answers one of
        // Alice's.
        if ((opt.flag & 1) && b.theirs[0] != bobValue) {
          bobValue = b.theirs[0];
          b.mine[0] = bobValue;
          sceNetAdhocGameModeUpdateMaster();
        }
        sceKernelDelayThread(1000);
      }
    });
    enterRoom(alice, true);
    Blocks a;
    openBlocks(a, kBob);
    auto publish = [&](uint8_t v) {
      a.mine[0] = v;
      sceNetAdhocGameModeUpdateMaster();
    };
    publish(1);
    ASSERT_TRUE(awaitCopy(a, 1, 1'000'000));

    // Cut: nothing crosses, in either direction, until it is mended.
    hh::net::setLinkCut(true);
    publish(2);
    EXPECT_FALSE(awaitCopy(a, 2, 3'000'000));
    // The missing echo alone could mean that only Bob's direction is cut; his unchanged value
    // shows that Alice's is cut too.
    EXPECT_EQ(bobValue, 1);
    hh::net::setLinkCut(false);
    // Nothing is published again after mending: the periodic repeats of the unchanged block carry
    // the 2 across.
    EXPECT_TRUE(awaitCopy(a, 2, 1'000'000));

    // Delay: the copy leaves 300 ms late.
    hh::net::setPacketDelay(300'000);
    uint64_t sent = hh::kernel::now();
    publish(3);
    ASSERT_TRUE(waitFor([&] { return bobValue == 3; }, 2'000'000));
    // Measured when the value reaches Bob, not at the echo, because his answer is delayed as well.
    EXPECT_GE(hh::kernel::now() - sent, 300'000u);
    hh::net::setPacketDelay(0);

    // Lost: the repeats bring it all the same.
    hh::net::dropPackets(3);
    publish(4);
    EXPECT_TRUE(awaitCopy(a, 4, 2'000'000));

    // The wireless switch off: reported, and the radio is silent.
    EXPECT_EQ(sceWlanGetSwitchState(), 1);
    hh::net::setWlanSwitch(false);
    EXPECT_EQ(sceWlanGetSwitchState(), 0);
    publish(5);
    EXPECT_FALSE(awaitCopy(a, 5, 2'000'000));
    hh::net::setWlanSwitch(true);
    EXPECT_TRUE(awaitCopy(a, 5, 1'000'000));
    // Ends Bob's loop, which has no time limit of its own.
    done = true;
    takeDown();
  });
}

// The disc callback publishes the block from "Callback Thread".
SceUID gCallback = -1;

// Runs on the thread that created the callback, during one of its callback waits. The value comes
// from the notification and the block pointer from the creation, so the handler needs no other
// state. It changes the block before publishing, as publishing takes a copy.
int publishFromCallback(int, int value, void* block) {
  static_cast<uint8_t*>(block)[0] = static_cast<uint8_t>(value);
  sceNetAdhocGameModeUpdateMaster();
  return 0;
}

TEST_F(Control, TheMasterIsPublishedFromAnotherThreadsCallback) {
  ControlLog alice, bob;
  bool received = false;
  run([&] {
    bringUp(&alice);
    spawn("bob", 0x30, this->bob, [&] {
      bringUp(&bob);
      enterRoom(bob, false);
      Blocks b;
      openBlocks(b, kAlice);
      received = awaitCopy(b, 42, 3'000'000);
    });
    enterRoom(alice, true);
    Blocks a;
    openBlocks(a, kBob);
    // No station is passed, so the thread works for Alice's handheld and her master is the one
    // published. The lower number makes it more urgent than the 0x30 threads.
    spawn("Callback Thread", 0x10, nullptr, [&] {
      gCallback = sceKernelCreateCallback("umd", publishFromCallback, a.mine);
      // Callbacks are delivered only in waits of the CB kind. 100 waits of 100 ms give 10 s,
      // longer than the test needs.
      for (int i = 0; i < 100; ++i) sceKernelDelayThreadCB(100'000);
    });
    // Gives the new thread time to create the callback, whose id is checked before it is used.
    sceKernelDelayThread(1000);
    ASSERT_GE(gCallback, 0);
    sceKernelNotifyCallback(gCallback, 42);
    waitFor([&] { return received; }, 3'000'000);
    takeDown();
  });
  EXPECT_TRUE(received);
}

}  // namespace
