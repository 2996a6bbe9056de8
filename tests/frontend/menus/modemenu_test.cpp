// The game-mode menu and the lobby, over a scripted network game: outcomes,
// the peer list and its selection, requests, failures and the music.
#include "frontend/modemenu.h"

#include <gtest/gtest.h>

#include "engine/platform/debug.h"
#include "engine/platform/runtime.h"
#include "frontend/background.h"
#include "frontend/lobby.h"
#include "handheld/kernel/session.h"
#include "handheld/utility/sysparam.h"
#include "tests/frontend/menus/menu_fixture.h"

using namespace menutest;

namespace {

class ModeMenu : public MenuFixture {
 protected:
  // The textures are added once the base set-up is done and before a test body runs, so they are
  // in place when startMenu loads them.
  void SetUp() override {
    MenuFixture::SetUp();
    addMenuTextures();
  }
};

// Textures come first, then init, then activation. The tests step the menu only after all three; a
// menu left inactive would start no sounds.
void startMenu(CNetworkMenu& menu) {
  loadMenuTextures();
  menu.init();
  menu.setActive(true);
}

// The cast is unchecked. It holds because the lobby is the submenu these tests open; with no
// submenu the result is null, which is why callers assert on it before using it.
CMatchingMenu* lobbyOf(CNetworkMenu& menu) { return static_cast<CMatchingMenu*>(menu.activeMenu); }

TEST_F(ModeMenu, Outcomes) {
  struct Case {
    const char* name;
    std::vector<Pad> pad;
    int32_t lastAnswer;
    bool connected;
  };
  // Down moves through single player, host and join. In the last case three downs go 0, 1, 2 and
  // back to 0, so the cross picks single player and gives the same answer as the first case, with
  // no network started.
  const Case cases[] = {
      {"single player", tap(1, kCross), 1, false},
      {"circle backs out", tap(1, kCircle), 0, false},
      {"down wraps past join", tap(1, kDown) + tap(3, kDown) + tap(5, kDown) + tap(7, kCross), 1, false},
  };
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      // A fresh network for each case keeps the call counts and the connected flag from running on
      // into the next one.
      gNet = FakeNet{};
      CNetworkMenu menu;
      startMenu(menu);
      std::vector<int32_t> answers = step(menu, c.pad, 12);
      EXPECT_FALSE(menu.isActive());
      EXPECT_EQ(answers.back(), c.lastAnswer);
      EXPECT_EQ(gNet.connected, c.connected);
      EXPECT_EQ(gNet.calledCount("start"), 0);
      menu.kill();
    }
  });
}

TEST_F(ModeMenu, TheMusicStartsOnTheFirstFrameOfTheFirstMenuOnly) {
  run([] {
    {
      CNetworkMenu menu;
      startMenu(menu);
      step(menu, {}, 3);
      // Three frames were drawn and one start is logged, so the music is not started again on
      // every frame.
      EXPECT_EQ(gSounds.music, (std::vector<std::string>{"kz_ui_01.at3"}));
      menu.kill();
    }
    EXPECT_EQ(gSounds.music, (std::vector<std::string>{"kz_ui_01.at3", ""}));
    CNetworkMenu again;
    startMenu(again);
    step(again, {}, 3);
    // The count is unchanged after three frames of a second menu object. The fact that the music
    // has started is therefore remembered outside the menu, and a new menu does not start it
    // again.
    EXPECT_EQ(gSounds.music.size(), 2u);
    again.kill();
    EXPECT_TRUE(ModeMenu::logged("Killing network menu"));
  });
}

TEST_F(ModeMenu, TheClockAdvancesByTheFrameTimeAlsoWhileTheLobbyIsOpen) {
  run([] {
    CNetworkMenu menu;
    startMenu(menu);
    step(menu, tap(1, kDown) + tap(3, kCross), 10);
    ASSERT_NE(lobbyOf(menu), nullptr);
    // Ten frames at 1/30 s make 0.333 s. The lobby opens around the fourth frame, so a clock that
    // stopped for the lobby would fall short, and one advanced by both menus would overshoot.
    EXPECT_NEAR(menuClock, 10.0f / 30, 1e-4);
    menu.kill();
  });
}

TEST_F(ModeMenu, AFailedNetworkStartEndsItForciblyAndStaysInTheMenu) {
  run([] {
    // The failing result is set before the menu runs; it is returned when the cross on the host
    // item starts the network.
    gNet.startResult = 0x80410d00;
    CNetworkMenu menu;
    startMenu(menu);
    std::vector<int32_t> answers = step(menu, tap(1, kDown) + tap(3, kCross), 6);
    EXPECT_EQ(menu.activeMenu, nullptr);
    EXPECT_TRUE(menu.isActive());
    // Index 3 is the turn in which the cross is read. The failure is handled within that turn: it
    // answers 0 and the menu carries on.
    EXPECT_EQ(answers[3], 0);
    // No startMatching follows the failed start, and the network is ended with 1, where leaving a
    // lobby that did start ends it with 0.
    EXPECT_EQ(gNet.calls, (std::vector<std::string>{"setHost", "start", "end(1)"}));
    EXPECT_EQ(gNet.errorChecks, 1) << "the error check tells the player why, when it knows";
    EXPECT_TRUE(ModeMenu::logged("gPSPNetGame->start() returned 0x80410d00"));
    // The sound output is stopped once and started once, so the failing path puts back what it
    // switched off.
    EXPECT_EQ(gSounds.outputStops, 1);
    EXPECT_EQ(gSounds.outputStarts, 1);
    // The menu shows again: its texts are cached once more.
    EXPECT_GE(menu.buttons[0].label.slot, 0);
    menu.kill();
  });
}

TEST_F(ModeMenu, HostWithNoPeerShowsBackAndCircleEndsTheNetwork) {
  run([] {
    CNetworkMenu menu;
    startMenu(menu);
    step(menu, tap(1, kDown) + tap(3, kCross), 6);
    CMatchingMenu* lobby = lobbyOf(menu);
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->started);
    // The host role has to be set before the network starts, and matching begins after the start
    // has succeeded.
    EXPECT_EQ(gNet.calls, (std::vector<std::string>{"setHost", "start", "startMatching(-1)"}));
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x97\x8B Back");
    EXPECT_STREQ(lobby->status.text, "Confirm Players");
    const uint64_t before = hh::kernel::now();
    std::vector<int32_t> answers = step(menu, tap(1, kCircle), 4);
    // Time is counted in microseconds. Four frames at 1/30 s come to about 133,000, so most of the
    // second that passes here is spent by the lobby while it closes.
    EXPECT_GE(hh::kernel::now() - before, 1'000'000u);
    EXPECT_EQ(menu.activeMenu, nullptr);
    EXPECT_TRUE(menu.isActive());
    EXPECT_EQ(answers[1], -1);
    EXPECT_EQ(gNet.calledCount("endMatching"), 1);
    EXPECT_EQ(gNet.calledCount("end(0)"), 1);
    // The sound carries no tag, so stopping the lobby's tagged sounds as it is deleted does not
    // cut it off.
    EXPECT_EQ(gSounds.tagOf("UI_back.wav"), nullptr);
    menu.kill();
  });
}

TEST_F(ModeMenu, TheSelectionNeverPointsPastTheLastListedPeer) {
  run([] {
    gNet.peers = {"Ann", "Bob", "Cy"};
    CNetworkMenu menu;
    startMenu(menu);
    // Two downs and a cross choose join; the two downs after that move the lobby's selection from
    // 0 to 2, the last of three peers.
    step(menu, tap(1, kDown) + tap(3, kDown) + tap(5, kCross) + tap(7, kDown) + tap(9, kDown), 11);
    CMatchingMenu* lobby = lobbyOf(menu);
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(gNet.calledCount("setClient"), 1);
    EXPECT_EQ(lobby->selection, 2);
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x95\xB3 Connect    \xE2\x97\x8B Back");
    gNet.peers.pop_back();
    step(menu, {}, 2);
    // With the third peer gone the list holds indices 0 and 1, so the selection is pulled back
    // from 2 to 1 and the third row loses its text.
    EXPECT_EQ(lobby->selection, 1);
    EXPECT_EQ(lobby->buttons[2].label.text, nullptr);
    menu.kill();
  });
}

TEST_F(ModeMenu, UpAndDownWrapOverTheListedPeers) {
  run([] {
    gNet.peers = {"Ann", "Bob", "Cy"};
    CNetworkMenu menu;
    startMenu(menu);
    step(menu, tap(1, kDown) + tap(3, kCross), 5);
    CMatchingMenu* lobby = lobbyOf(menu);
    ASSERT_NE(lobby, nullptr);
    // A script counts its flips from the start of its own step call, so it begins at 1 again. Up
    // from 0 wraps to 2, and the down after it wraps back to 0.
    step(menu, tap(1, kUp), 3);
    EXPECT_EQ(lobby->selection, 2);
    step(menu, tap(1, kDown), 3);
    EXPECT_EQ(lobby->selection, 0);
    EXPECT_EQ(gSounds.count("UI_nav_up.wav"), 1);
    menu.kill();
  });
}

TEST_F(ModeMenu, AskingAPeerSetsTheStatusAndWhilePendingCrossDoesNothing) {
  // The translation shows that the message is looked up first and the peer's name put in
  // afterwards; the name itself consists of conversions.
  addMessages({{"Joining %s", "Rejoindre %s"}});
  run([] {
    gNet.peers = {"Ann", "%s%n%x"};
    CNetworkMenu menu;
    startMenu(menu);
    // Up from the first item wraps to join. The second cross then asks the peer at index 1, the
    // one with the odd name.
    step(menu, tap(1, kUp) + tap(3, kCross) + tap(5, kDown) + tap(7, kCross), 9);
    CMatchingMenu* lobby = lobbyOf(menu);
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->requestPending);
    EXPECT_EQ(gNet.calls.back(), "requestHost(1)");
    // A name with conversions is shown as it is, never formatted.
    EXPECT_STREQ(lobby->status.text, "Rejoindre %s%n%x");
    EXPECT_STREQ(menu.helpLabel.text, "\xE2\x97\x8B Cancel");
    // The press is consumed without effect: there is still one request, and it is still pending.
    step(menu, tap(1, kCross), 3);
    EXPECT_EQ(gNet.calledCount("requestHost(1)"), 1);
    EXPECT_TRUE(lobby->requestPending);
    // The asked peer leaves: the request is dropped.
    gNet.peers = {"Ann"};
    step(menu, {}, 2);
    EXPECT_FALSE(lobby->requestPending);
    EXPECT_STREQ(lobby->status.text, "Confirm Players");
    // A cross consumed while pending does not fire later.
    EXPECT_EQ(gNet.calls.back(), "requestHost(1)");
    menu.kill();
  });
}

TEST_F(ModeMenu, CircleLeavesTheLobbyWhileARequestIsPending) {
  run([] {
    gNet.peers = {"Ann"};
    CNetworkMenu menu;
    startMenu(menu);
    // The second cross asks Ann, and the circle comes while that request is open. It closes the
    // whole lobby and ends the network instead of just dropping the request.
    step(menu, tap(1, kUp) + tap(3, kCross) + tap(5, kCross) + tap(7, kCircle), 9);
    EXPECT_EQ(gNet.calledCount("requestHost(0)"), 1);
    EXPECT_EQ(menu.activeMenu, nullptr);
    EXPECT_TRUE(menu.isActive());
    EXPECT_EQ(gNet.calledCount("end(0)"), 1);
    menu.kill();
  });
}

TEST_F(ModeMenu, AnEstablishedPairClosesBothWithAnswerOneAndTheNetworkUp) {
  run([] {
    gNet.peers = {"Ann"};
    CNetworkMenu menu;
    startMenu(menu);
    step(menu, tap(1, kDown) + tap(3, kCross) + tap(5, kCross), 7);
    ASSERT_NE(lobbyOf(menu), nullptr);
    // A host accepts a child where a joining player requests a host; the number is the peer's
    // place in the list.
    EXPECT_EQ(gNet.calls.back(), "acceptChild(0)");
    EXPECT_STREQ(lobbyOf(menu)->status.text, "Hosting Ann");
    // State 0 stands for an established pair. The lobby then ends matching but leaves the network
    // up, as the game that follows needs it, and its answer 1 closes the mode menu as well.
    gNet.matchingState = 0;
    std::vector<int32_t> answers = step(menu, {}, 3);
    EXPECT_EQ(answers.back(), 1);
    EXPECT_FALSE(menu.isActive());
    EXPECT_EQ(menu.activeMenu, nullptr);
    EXPECT_TRUE(gNet.connected);
    EXPECT_EQ(gNet.calledCount("end(0)"), 0);
    EXPECT_EQ(gNet.calledCount("endMatching"), 1);
    menu.kill();
  });
}

TEST_F(ModeMenu, ANetworkErrorOrAFailedMatchingEndsTheLobby) {
  struct Case {
    const char* name;
    int error, state;
  };
  // One case sets the error and leaves the matching state at 1, the other sets state -1 without an
  // error, so each cause is shown to be enough by itself.
  const Case cases[] = {{"error dialog shown", -1001, 1}, {"matching timed out", 0, -1}};
  run([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      gNet = FakeNet{};
      CNetworkMenu menu;
      startMenu(menu);
      step(menu, tap(1, kDown) + tap(3, kCross), 5);
      ASSERT_NE(lobbyOf(menu), nullptr);
      gNet.networkError = c.error;
      gNet.matchingState = c.state;
      step(menu, {}, 3);
      EXPECT_EQ(menu.activeMenu, nullptr);
      EXPECT_TRUE(menu.isActive());
      EXPECT_EQ(gNet.calledCount("end(0)"), 1);
      EXPECT_FALSE(gNet.connected);
      menu.kill();
    }
  });
}

TEST_F(ModeMenu, OnAJapaneseSystemTheStatusNamesTheSideUntilARequestIsDropped) {
  // The language is global and has to be set before the lobby builds its status text.
  hh::utility::setSystemLanguage(hh::utility::kLanguageJapanese);
  run([] {
    gNet.peers = {"Ann"};
    CNetworkMenu menu;
    startMenu(menu);
    step(menu, tap(1, kDown) + tap(3, kCross), 5);
    CMatchingMenu* lobby = lobbyOf(menu);
    ASSERT_NE(lobby, nullptr);
    EXPECT_STREQ(lobby->status.text, "Confirm Players:HOST");
    step(menu, tap(1, kCross), 3);
    ASSERT_TRUE(lobby->requestPending);
    // The asked peer leaves: the status is the plain text, not the side's.
    gNet.peers.clear();
    step(menu, {}, 2);
    EXPECT_FALSE(lobby->requestPending);
    EXPECT_STREQ(lobby->status.text, "Confirm Players");
    menu.kill();
  });
  // Restored outside the run body, because a failed ASSERT returns from the lambda alone and this
  // line is still reached. Without it later tests would run with the Japanese texts.
  hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
  resetPlatformRunState();
}

}  // namespace
