// CPSPNetGame in game mode: the room, the blocks and the network error check.
#include "handheld/power/power.h"
#include "tests/engine/netgame/netgame_fixture.h"

using namespace ng;

namespace {

// Plays gPSPNetGame as the host of a two-player game-mode room, with Bob scripted on a thread of
// his own under the virtual clock. The room tests first go through the fixture's lobby (start,
// match, endMatching), then startGameMode; from there blocks cross through master and replica, and
// checkNetworkError turns trouble into -1001 and a dialog. Values are often kept in locals outside
// run, because log lines and dialogs are examined after the session has ended. The message table
// test needs no session and calls the global object directly.
class NetGameMode : public NetGameTest {};

// Copied with memcpy because a byte block promises no alignment for a uint32_t. Bob writes his
// counter the same way, so both sides agree on byte order.
uint32_t counterOf(const uint8_t* block) {
  uint32_t v;
  std::memcpy(&v, block, sizeof v);
  return v;
}

TEST_F(NetGameMode, TheRoomIsNamedFromTheHostAndBlocksCrossBothWays) {
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    hostInRoom();
    CPSPNetGame& g = gPSPNetGame;
    EXPECT_EQ(g.gameModeActive, 1);
    EXPECT_GT(counterOf(replica), 0u);
    // hostInRoom returned straight after an update that gave 0. With no sleep since then Bob has
    // had no turn to publish, so the next call must give -2 and leave this time alone.
    uint64_t last = g.lastReplicaTime;
    // Nothing new between two of Bob's updates.
    EXPECT_EQ(g.updateReplica(), -2);
    EXPECT_EQ(g.lastReplicaTime, last);
    ASSERT_TRUE(waitFor([&] { return g.updateReplica() == 0; }, 100'000));
    EXPECT_GT(g.lastReplicaTime, last);

    master[0] = 0x5a;
    EXPECT_EQ(g.updateGameMode(), 0);
    EXPECT_TRUE(waitFor([&] { return bob.theirs[0] == 0x5a; }, 1'000'000));
    EXPECT_EQ(g.checkNetworkError(), 0);
    int seen = g.timeSincePeerSeen();
    EXPECT_GE(seen, 0);
    EXPECT_LT(seen, 1'000'000);
    EXPECT_EQ(g.pollPeerInfo(), -1);

    EXPECT_EQ(g.leaveGameMode(), 0);
    EXPECT_EQ(g.gameModeActive, 0);
    EXPECT_EQ(adhocEvents, 0u);
    // Outside a room the answer is -1, distinct from the -2 that means a room with no new data.
    EXPECT_EQ(g.updateGameMode(), -1);
    EXPECT_EQ(g.updateReplica(), -1);
    bob.stop = true;
    g.end(false);
  });
  EXPECT_TRUE(logged("Entering game mode (host)\n"));
  EXPECT_TRUE(logged("room name is VKD4455\n"));
  EXPECT_TRUE(logged("local address is 00:11:22:33:44:55\n"));
  EXPECT_TRUE(logged("remote address is 02:00:00:00:00:b0\n"));
  EXPECT_TRUE(logged("Got an adhocctl gamemode event\n"));
}

TEST_F(NetGameMode, ThirtyOneSilentSecondsShowTheTimeOutOnceThirtyDoNot) {
  uint64_t quietFrom = 0;
  std::vector<int> results;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    hostInRoom();
    CPSPNetGame& g = gPSPNetGame;
    // Bob stays in the room and keeps reading; he just stops updating his master block. The
    // silence is therefore in the data, not a peer leaving.
    bob.publish = false;
    // The last copy Bob sent is in; from its arrival the silence counts.
    sceKernelDelayThreadCB(100'000);
    // Drains what is still on its way, so lastReplicaTime is final before the deadlines are
    // computed from it.
    while (g.updateReplica() == 0) {
    }
    quietFrom = g.lastReplicaTime;
    hh::kernel::sleepUntil(quietFrom + 30'000'000);
    results.push_back(g.checkNetworkError());
    // The time-out goes by whole seconds of the clock. If the last copy came at 12,345,678, the
    // check at 42,345,678 sees 42 - 12 = 30 and passes, 42,999,000 passes too, and 43,000,000
    // gives 31 and reports, after about 30.65 real seconds of silence.
    uint64_t wholeSecond = (quietFrom / 1'000'000 + 31) * 1'000'000;
    hh::kernel::sleepUntil(wholeSecond - 1000);
    results.push_back(g.checkNetworkError());
    hh::kernel::sleepUntil(wholeSecond);
    results.push_back(g.checkNetworkError());
    results.push_back(g.checkNetworkError());  // reported once
    EXPECT_EQ(g.updateReplica(), -2);
    bob.stop = true;
    g.end(false);
  });
  EXPECT_EQ(results, (std::vector<int>{0, 0, -1001, 0}));
  ASSERT_EQ(dialogs().size(), 2u);  // the time-out, then "Disconnecting"
  EXPECT_TRUE(dialogs()[0].error);
  EXPECT_EQ(dialogs()[0].text, "Network Error: Connection to Client lost.");
  EXPECT_TRUE(logged("CPSPNetGame::checkNetworkError() : Error dialog complete for timeout.\n"));
}

TEST_F(NetGameMode, ACutLinkEndsInTheTimeOutDialog) {
  int result = 0;
  uint64_t cutAt = 0, shownAt = 0;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    hostInRoom();
    CPSPNetGame& g = gPSPNetGame;
    cutAt = hh::kernel::now();
    hh::net::setLinkCut(true);
    // The frame loop: the replica, and the error check every frame.
    for (int frame = 0; frame < 40 * 30 && result == 0; ++frame) {
      g.updateReplica();
      result = g.checkNetworkError();
      sceKernelDelayThreadCB(33'000);
    }
    // Read one 33 ms delay after the check that reported, since the loop tests result after
    // sleeping. The loop itself gives up after 1200 frames, 39.6 seconds, which lies beyond the
    // upper bound below.
    shownAt = hh::kernel::now();
    hh::net::setLinkCut(false);
    bob.stop = true;
    g.end(false);
  });
  EXPECT_EQ(result, -1001);
  EXPECT_GE(shownAt - cutAt, 30'000'000u);
  EXPECT_LE(shownAt - cutAt, 32'100'000u);
  ASSERT_FALSE(dialogs().empty());
  EXPECT_EQ(dialogs()[0].text, "Network Error: Connection to Client lost.");
}

TEST_F(NetGameMode, TheSwitchSleepAndControlErrorsEachShowTheirDialog) {
  std::vector<int> results;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    hostInRoom();
    CPSPNetGame& g = gPSPNetGame;
    // The switch: reported while it stays off.
    hh::net::setWlanSwitch(false);
    results.push_back(g.checkNetworkError());
    // The switch is a state and not an event: a second check reports again and shows a second
    // dialog, unlike the suspend and control errors below.
    results.push_back(g.checkNetworkError());
    hh::net::setWlanSwitch(true);
    results.push_back(g.checkNetworkError());
    // A suspend: the "netpower" callback runs in the game thread's wait.
    hh::power::raiseEvent(PSP_POWER_CB_SUSPENDING);
    // Only a wait of the CB kind lets a pending callback run; with sceKernelDelayThread the flag
    // would not be set before the check.
    sceKernelDelayThreadCB(1000);
    EXPECT_EQ(g.powerFlags, 2u);
    results.push_back(g.checkNetworkError());
    results.push_back(g.checkNetworkError());
    // Control errors: -1, then a system code; each reported once.
    adhocctlHandler(PSP_ADHOCCTL_EVENT_ERROR, -1, nullptr);
    results.push_back(g.checkNetworkError());
    results.push_back(g.checkNetworkError());
    adhocctlHandler(PSP_ADHOCCTL_EVENT_ERROR, hh::err::kAdhocctlTimeout, nullptr);
    results.push_back(g.checkNetworkError());
    results.push_back(g.checkNetworkError());
    bob.stop = true;
    g.end(false);
  });
  // In order: switch off twice, switch on, suspend and its repeat, error -1 and its repeat, system
  // code and its repeat. The five failures match the first five dialogs; a 0 shows none.
  EXPECT_EQ(results, (std::vector<int>{-1001, -1001, 0, -1001, 0, -1001, 0, -1001, 0}));
  std::vector<std::string> texts;
  for (const auto& d : dialogs()) texts.push_back(d.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "A network error occurred. The WLAN switch was turned off.",
                       "A network error occurred. The WLAN switch was turned off.",
                       "A network error occurred. Connection was lost due to sleep mode.",
                       "An unspecified error has occurred.",
                       "Network Error: Connection to Client lost.",
                       "Disconnecting from network...",
                   }));
  ASSERT_GE(dialogs().size(), 5u);
  EXPECT_EQ(dialogs()[4].code, hh::err::kAdhocctlTimeout);
}

TEST_F(NetGameMode, APeerThatNeverJoinsFailsTheEntryAfterTwentySeconds) {
  int result = 0;
  uint64_t begun = 0, ended = 0;
  // Bob still completes the match, then idles until stop, so the lobby succeeds and the failure
  // falls in startGameMode.
  bob.enterRoom = false;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    hostLobby();
    begun = hh::kernel::now();
    result = gPSPNetGame.startGameMode(master, kBlock, replica, kBlock);
    ended = hh::kernel::now();
    EXPECT_EQ(gPSPNetGame.gameModeActive, 0);
    // The error is still there for the check, which reports it once.
    EXPECT_EQ(gPSPNetGame.checkNetworkError(), -1001);
    EXPECT_EQ(gPSPNetGame.checkNetworkError(), 0);
    bob.stop = true;
    gPSPNetGame.end(false);
  });
  EXPECT_EQ(result, hh::err::kAdhocctlTimeout);
  EXPECT_GE(ended - begun, 20'000'000u);
  EXPECT_LE(ended - begun, 20'100'000u);
  EXPECT_TRUE(logged("Error with adhocclt is 0x80410b08\n"));
  EXPECT_TRUE(logged("Error in startGameMode(): 0x80410b08\n"));
}

TEST_F(NetGameMode, AnErrorEventWithoutACodeIsStillAFailure) {
  int result = 0;
  bob.enterRoom = false;
  run([&] {
    spawn("bob", 0x30, bob.station, [&] { runPeer(bob); });
    hostLobby();
    spawn("control", 0x20, nullptr, [] {
      sceKernelDelayThread(500'000);
      // Arrives half a second into startGameMode, well before the 20 second limit, so the result
      // below comes from this event. Code 0 must not be handed back as success, hence -1.
      adhocctlHandler(PSP_ADHOCCTL_EVENT_ERROR, 0, nullptr);
    });
    result = gPSPNetGame.startGameMode(master, kBlock, replica, kBlock);
    EXPECT_EQ(gPSPNetGame.gameModeActive, 0);
    bob.stop = true;
    gPSPNetGame.end(false);
  });
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(logged("Error with adhocclt is 0x0\n"));
}

TEST_F(NetGameMode, TheMessageTableTakesTypesZeroTo255) {
  // Static so that the handler lambda can reach it without a capture; a capturing lambda would not
  // convert to a plain function pointer.
  static std::vector<std::pair<int32_t, int32_t>> calls;
  calls.clear();
  SNetMessageHandler handler{[](int32_t a, int32_t b) { calls.push_back({a, b}); }};
  SNetMessageHandler empty{nullptr};
  CPSPNetGame& g = gPSPNetGame;
  struct Case {
    int type;
    SNetMessageHandler* handler;
    int expected;
  };
  // A null handler pointer is refused, but a handler holding a null function is stored;
  // dispatching type 8 then fails with -1 instead of calling through null.
  const Case sets[] = {{0, &handler, 0},   {255, &handler, 0}, {256, &handler, -1},
                       {-1, &handler, -1}, {7, nullptr, -1},   {8, &empty, 0}};
  for (const Case& c : sets) EXPECT_EQ(g.setMessageHandler(c.type, c.handler), c.expected) << c.type;
  EXPECT_EQ(g.dispatchMessage(0, 1, 2), 0);
  EXPECT_EQ(g.dispatchMessage(255, 3, 4), 0);
  EXPECT_EQ(g.dispatchMessage(256, 0, 0), -1);
  EXPECT_EQ(g.dispatchMessage(-1, 0, 0), -1);
  // Cut down to a byte, -256 and 256 would both become 0 and reach the handler of type 0. The
  // range must be tested on the full int.
  EXPECT_EQ(g.dispatchMessage(-256, 0, 0), -1);
  EXPECT_EQ(g.dispatchMessage(7, 0, 0), -1);
  EXPECT_EQ(g.dispatchMessage(8, 0, 0), -1);
  EXPECT_EQ(calls, (std::vector<std::pair<int32_t, int32_t>>{{1, 2}, {3, 4}}));
  EXPECT_EQ(g.reservedQuery(), -1);
  EXPECT_EQ(g.timeSincePeerSeen(), -1);
}

}  // namespace
