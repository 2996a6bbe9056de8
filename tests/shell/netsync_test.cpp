// Tests of the network frame sync.
#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace shell_test {
namespace {

// Drives syncNetworkFrame step by step against a scripted peer and checks its return code, the
// button records it hands to the two players, and the screens it shows. Each test body runs inside
// session() and sets up the link, then the peer's state, then the queued START answers, before it
// takes a step. The peer changes the replica block when it is pulled, so its events are timed in
// pulls. A hand-back shows up as a thrown HandedBack, which stepHandsBack turns into a bool.
constexpr const char* kStart = "Press the START button to\nreturn to the Main Menu.";

// The logical button that the default map puts on a physical one.
int logicalOn(int physical) {
  // The lowest index wins if two logical buttons share the physical one. The map is the one SetUp
  // installs with init(true).
  for (int i = 0; i < kLogicalButtons; ++i)
    if (gPlayer1Input.getPhysicalButton(i) == physical) return i;
  return -1;
}

void pressCross() {
  PadSource pad;
  pad.buttonDown = [](int physical) { return physical == kPadCross; };
  setPadSource(pad);
}

// One step; whether it handed back.
bool stepHandsBack(int* result = nullptr) {
  // The recording handBack service throws, so control leaves syncNetworkFrame mid-step and result
  // keeps the caller's value. Callers start it at 99 to tell that apart from a returned 0.
  try {
    const int r = syncNetworkFrame();
    if (result) *result = r;
  } catch (const HandedBack&) {
    return true;
  }
  return false;
}

using NetSyncTest = ShellTest;

TEST_F(NetSyncTest, BypassTouchesNeitherPadNorPointersNorNetwork) {
  // Static so that the captureless lambda can count in it; it outlives the test body and is
  // therefore zeroed before use.
  static int padReads;
  padReads = 0;
  PadSource pad;
  pad.buttonDown = [](int) {
    ++padReads;
    return true;
  };
  setPadSource(pad);
  session([] {
    startNetwork(true);
    // Starting the network may already pull, so the check compares against this count and not
    // against zero.
    const int pullsBefore = peer().pulls;
    inputSyncBypass = 1;
    EXPECT_EQ(syncNetworkFrame(), 0);
    EXPECT_EQ(padReads, 0);
    EXPECT_EQ(player1Buttons, nullptr);
    EXPECT_EQ(player2Buttons, nullptr);
    EXPECT_EQ(peer().pulls, pullsBefore);
  });
}

TEST_F(NetSyncTest, SinglePlayPlaysThePadAsPlayer1AndNothingAsPlayer2) {
  pressCross();
  session([] {
    const int cross = logicalOn(kPadCross);
    // With -1 no index would match below, and the loop would expect an empty record for player 1.
    ASSERT_GE(cross, 0);
    // Filled with ones so that the zeros expected for player 2 prove the step cleared the record.
    std::memset(peerStepButtons, 1, sizeof peerStepButtons);
    EXPECT_EQ(syncNetworkFrame(), 0);
    EXPECT_EQ(player1Buttons, ownStepButtons);
    EXPECT_EQ(player2Buttons, peerStepButtons);
    for (int i = 0; i < kLogicalButtons; ++i) {
      EXPECT_EQ(player1Buttons[i], i == cross ? 1 : 0) << i;
      EXPECT_EQ(player2Buttons[i], 0) << i;
    }
  });
}

TEST_F(NetSyncTest, EachSidePlaysBothSidesButtonsOneStepLateAsItsPlayer) {
  pressCross();
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "client");
    // Both roles run in one test, so the fixture state is rebuilt for each. That also resets the
    // pad source, which is why the press is installed again afterwards.
    SetUp();
    pressCross();
    session([host] {
      startNetwork(host);
      peer().buttons[3] = 1;
      const int cross = logicalOn(kPadCross);
      // The client's first step sends player 2's record before it was ever
      // sampled; from its second step on the pad feeds player 2.
      for (int step = 0; step < 3; ++step) ASSERT_EQ(syncNetworkFrame(), 0) << step;
      // The counter stands at 1 after the start and each completed step adds one, so three steps
      // give 4.
      EXPECT_EQ(exchangeStep, 4);
      EXPECT_EQ(activeInput, host ? &gPlayer1Input : &gPlayer2Input);
      uint8_t* own = host ? player1Buttons : player2Buttons;
      uint8_t* other = host ? player2Buttons : player1Buttons;
      EXPECT_EQ(own, ownStepButtons);
      EXPECT_EQ(other, peerStepButtons);
      EXPECT_EQ(own[cross], 1);
      EXPECT_EQ(other[3], 1);
      // If the map puts cross on logical button 3, the peer's own press lands on this index too.
      EXPECT_EQ(other[cross], cross == 3 ? 1 : 0);
    });
  }
}

TEST_F(NetSyncTest, LaggingPeerMakesTheStepWaitWithoutAdvancing) {
  session([] {
    startNetwork(true);
    // Pulls still succeed, but the replica's slots no longer take over this side's step numbers.
    peer().keepsPace = false;
    EXPECT_EQ(syncNetworkFrame(), -3);
    // The step number must stay put on -3, so that the next call retries the same step once the
    // peer catches up.
    EXPECT_EQ(exchangeStep, 1);
    peer().keepsPace = true;
    EXPECT_EQ(syncNetworkFrame(), 0);
    EXPECT_EQ(exchangeStep, 2);
  });
}

TEST_F(NetSyncTest, NetworkErrorsEndPlayFromTheThirdFrameOrAtOnceWhenFatal) {
  struct Case {
    int frame;
    int code;
    bool handsBack;
    int screens;
  };
  // Code -1 is tolerated on frames 0 and 2 and ends play on frame 3. kNetErrorShown ends it even
  // on frame 0, without a screen of its own.
  const Case cases[] = {
      {0, -1, false, 0}, {2, -1, false, 0}, {3, -1, true, 2}, {40, -7, true, 2}, {0, kNetErrorShown, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " code " << c.code);
    SetUp();
    session([&c] {
      startNetwork(true);
      peer().errorCode = c.code;
      endFrameCount = c.frame;
      // START is pressed on the second screen, hence two screens in the cases that show any.
      rec().startAnswers = {false, true};
      int result = 99;
      EXPECT_EQ(stepHandsBack(&result), c.handsBack);
      if (!c.handsBack) {
        EXPECT_EQ(result, 0);
      }
      EXPECT_EQ(rec().ends, c.handsBack ? 1 : 0);
      ASSERT_EQ(static_cast<int>(rec().screens.size()), c.screens);
      if (c.screens) {
        EXPECT_EQ(rec().screens[0], std::string("Network Error: Connection to Client lost.\n") + kStart);
        char line[96];
        std::snprintf(line, sizeof line, "Network error %d (0x%x) on frame %d", c.code, static_cast<unsigned>(c.code),
                      c.frame);
        // One line is logged for the error although the screen is shown twice.
        EXPECT_EQ(countLogged(line), 1) << line;
      }
    });
  }
}

TEST_F(NetSyncTest, ExchangeFailuresShowTheLostConnectionScreenOnceTheBudgetIsSpent) {
  session([] {
    startNetwork(false);
    // Set after startNetwork, which asserts that the start succeeds. From here each pull returns
    // -5 before the fake touches the replica.
    peer().pullResult = -5;
    rec().startAnswers = {false, false, true};
    EXPECT_TRUE(stepHandsBack());
    EXPECT_GE(peer().pulls, kSyncBudget);
    EXPECT_EQ(rec().screens.size(), 3u);
    EXPECT_EQ(rec().screens[0], std::string("Network Error: Connection to Host lost.\n") + kStart);
    // -5 as 32 unsigned bits is 0xfffffffb. This line appears once for each of the three screens.
    EXPECT_EQ(countLogged("Network sync error -5 (0xfffffffb) on frame 0"), 3);
    EXPECT_EQ(rec().ends, 1);
  });
}

TEST_F(NetSyncTest, OwnDiscOutWaitsOnTheReplaceScreenAndStartHandsBack) {
  session([] {
    startNetwork(true);
    // The flag sits in the master block, which is this side's own; the peer's disc is reported
    // through the replica.
    gGameModeMaster.discEjected = 1;
    rec().startAnswers = {false, false, true};
    EXPECT_TRUE(stepHandsBack());
    ASSERT_EQ(rec().screens.size(), 3u);
    EXPECT_EQ(rec().screens[0], std::string("Please replace your game disc\nto continue.\n") + kStart);
  });
}

TEST_F(NetSyncTest, PeerDiscOutWaitsUntilThePeersBlockShowsItBack) {
  session([] {
    startNetwork(false);
    peer().discOut = true;
    peer().discBackAfterPulls = 20;
    int result = 99;
    // No answers are queued, so START reads as not pressed on every screen and only the disc's
    // return can end the wait.
    EXPECT_FALSE(stepHandsBack(&result));
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(rec().screens.empty());
    EXPECT_EQ(rec().screens[0], std::string("The Host has ejected their\ngame disc.\nPlease wait.\n") + kStart);
  });
}

TEST_F(NetSyncTest, PausedPeerShowsItsNameAndKeepsTheBlocksMovingUntilItResumes) {
  session([] {
    startNetwork(true);
    peer().paused = true;
    peer().unpauseAfterPulls = 30;
    const int publishesBefore = peer().publishes;
    int result = 99;
    EXPECT_FALSE(stepHandsBack(&result));
    EXPECT_EQ(result, 0);
    ASSERT_GE(rec().screens.size(), 2u);
    EXPECT_EQ(rec().screens[0], std::string("Rival has paused the game.\n") + kStart);
    // At least one publish per screen shown, so this side's block keeps going out while it waits.
    EXPECT_GE(peer().publishes - publishesBefore, static_cast<int>(rec().screens.size()));
  });
}

TEST_F(NetSyncTest, PeerWhoQuitsWhilePausedEndsOnTheOpponentQuitScreen) {
  session([] {
    startNetwork(true);
    peer().paused = true;
    peer().quitAfterPulls = 12;
    rec().startAnswers = {false, false, false, false, false, false, false, false};
    // START comes on the ninth screen, so the twelfth pull has to have happened by then for the
    // last screen to be the quit one.
    rec().startAnswers.push_back(true);
    EXPECT_TRUE(stepHandsBack());
    EXPECT_EQ(rec().screens.back(), std::string("Your opponent has quit.\n") + kStart);
    EXPECT_EQ(rec().ends, 1);
  });
}

TEST_F(NetSyncTest, PeerWhoLeftIsNamedOnItsScreen) {
  session([] {
    startNetwork(true);
    // Leaving without a pause first gives a different text, which names the peer by its role.
    peer().quit = true;
    rec().startAnswers = {true};
    EXPECT_TRUE(stepHandsBack());
    ASSERT_EQ(rec().screens.size(), 1u);
    EXPECT_EQ(rec().screens[0], std::string("The Client has left the game.\n") + kStart);
    EXPECT_EQ(rec().ends, 1);
  });
}

}  // namespace
}  // namespace shell_test
