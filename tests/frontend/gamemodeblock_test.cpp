// Tests of the game-mode block and its exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/startup/psprun.h"
#include "handheld/io/umd.h"
#include "tests/frontend/fixture.h"

namespace fe {
namespace {

using Bytes = std::array<uint8_t, sizeof(GameModeBlock)>;

// A block written byte by byte at its documented offsets, as the peer's
// program puts it on the air.
struct BlockBytes {
  Bytes b{};
  BlockBytes& flags(uint8_t paused, uint8_t spare, uint8_t quit, uint8_t disc) {
    b[0] = paused, b[1] = spare, b[2] = quit, b[3] = disc;
    return *this;
  }
  BlockBytes& shared(int32_t v) { return word(4, v); }
  BlockBytes& slot(int i, int32_t step, unsigned buttons) {
    word(8 + 16 * i, step);
    for (int k = 0; k < 12; ++k) b[static_cast<size_t>(8 + 16 * i + 4 + k)] = (buttons >> k) & 1;
    return *this;
  }
  BlockBytes& word(int at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) b[static_cast<size_t>(at + k)] = static_cast<uint8_t>(u >> (8 * k));
    return *this;
  }
};

Bytes bytesOf(const GameModeBlock& block) {
  Bytes out;
  std::memcpy(out.data(), &block, out.size());
  return out;
}

unsigned maskOf(const uint8_t* buttons) {
  unsigned m = 0;
  for (int i = 0; i < kLogicalButtons; ++i) {
    EXPECT_LE(buttons[i], 1) << i;
    if (buttons[i]) m |= 1u << i;
  }
  return m;
}

void setButtons(CPlayerInput& input, unsigned mask) {
  for (int i = 0; i < kLogicalButtons; ++i) input.buttons[i] = (mask >> i) & 1;
}

// The platform's game mode between this side and a scripted peer: what was
// published, and the peer's block waiting to be pulled.
struct Air {
  bool active = true, connected = true, host = true;
  std::vector<Bytes> published;
  std::optional<Bytes> inbox;
  int pullError = 0;
  int startResult = 0, errorCheck = 0;
  int starts = 0;
  int pulls = 0;
};
Air gAir;

void linkToAir() {
  gAir = Air{};
  NetGameLink link;
  link.isActive = [] { return gAir.active; };
  link.isConnected = [] { return gAir.connected; };
  link.isHost = [] { return gAir.host; };
  link.updateGameMode = [] {
    gAir.published.push_back(bytesOf(gGameModeMaster));
    return 0;
  };
  link.updateReplica = [] {
    ++gAir.pulls;
    if (gAir.pullError) return gAir.pullError;
    if (!gAir.inbox) return -2;
    std::memcpy(&gGameModeReplica, gAir.inbox->data(), sizeof gGameModeReplica);
    gAir.inbox.reset();
    return 0;
  };
  link.checkNetworkError = [] { return gAir.errorCheck; };
  link.startGameMode = [](void* own, int ownSize, void* peer, int peerSize) {
    ++gAir.starts;
    EXPECT_EQ(own, &gGameModeMaster);
    EXPECT_EQ(peer, &gGameModeReplica);
    EXPECT_EQ(ownSize, 168);
    EXPECT_EQ(peerSize, 168);
    return gAir.startResult;
  };
  setNetGameLink(link);
}

class GameMode : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    linkToAir();
  }
};

TEST_F(GameMode, BlockLayout) {
  GameModeBlock block{};
  block.paused = 1;
  block.quit = 2;
  block.discEjected = 3;
  block.sharedValue = -2;
  block.slots[9].step = 0x01020304;
  block.slots[9].buttons[11] = 1;
  Bytes b = bytesOf(block);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[2], 2);
  EXPECT_EQ(b[3], 3);
  EXPECT_EQ(b[4], 0xFE);
  EXPECT_EQ(b[7], 0xFF);
  EXPECT_EQ(b[152], 0x04);
  EXPECT_EQ(b[155], 0x01);
  EXPECT_EQ(b[167], 1);
}

TEST_F(GameMode, StartPreparesBothBlocks) {
  gGameModeMaster.slots[3].step = 9;
  EXPECT_EQ(startGameModeSync(), 0);
  EXPECT_EQ(gAir.starts, 1);
  EXPECT_TRUE(logged("updating game mode master info."));
  ASSERT_EQ(gAir.published.size(), 1u);
  Bytes own = gAir.published[0];
  EXPECT_EQ(own, BlockBytes{}.shared(-1).b);
  Bytes peer = bytesOf(gGameModeReplica);
  EXPECT_EQ(peer[0], 0);
  EXPECT_EQ(peer[1], 0xFF);
  EXPECT_EQ(peer[2], 0);
  EXPECT_EQ(peer[3], 0);
  EXPECT_EQ(gGameModeReplica.sharedValue, -1);
  for (const FrameInputSlot& slot : gGameModeReplica.slots) EXPECT_EQ(slot.step, -1);
  EXPECT_EQ(exchangeStep, 1);

  struct Case {
    int errorCheck, startResult, result, starts;
  } cases[] = {{-1001, 0, -2, 0}, {-1, 0, 0, 1}, {0, -5, -1, 1}, {0, 1, -1, 1}};
  for (const Case& c : cases) {
    linkToAir();
    gAir.errorCheck = c.errorCheck;
    gAir.startResult = c.startResult;
    exchangeStep = 40;
    EXPECT_EQ(startGameModeSync(), c.result);
    EXPECT_EQ(gAir.starts, c.starts);
    EXPECT_EQ(exchangeStep, c.result == 0 ? 1 : 40);
  }

  // Single play only resets the exchange.
  setNetGameLink(NetGameLink{});
  exchangeStep = 7;
  pauseRequest = 1;
  ownStepButtons[2] = peerStepButtons[3] = 1;
  EXPECT_EQ(startGameModeSync(), 0);
  EXPECT_EQ(exchangeStep, 1);
  EXPECT_EQ(pauseRequest, 0);
  EXPECT_EQ(maskOf(ownStepButtons) | maskOf(peerStepButtons), 0u);
}

// Against a peer whose blocks are fed in as bytes: nothing plays before the
// peer's first block, a retried step keeps its first buttons, and each side's
// buttons reach the game one step after they were sampled.
TEST_F(GameMode, LockStepAgainstAScriptedPeer) {
  ASSERT_EQ(startGameModeSync(), 0);
  CPlayerInput& input = gPlayer1Input;
  auto own = [](int step) { return (step * 37u + 5u) & 0xFFFu; };
  auto peer = [](int step) { return (step * 91u + 3u) & 0xDFFu; };

  setButtons(input, own(1));
  for (int attempt = 0; attempt < 3; ++attempt) EXPECT_EQ(exchangeFrameInput(input), -3);
  setButtons(input, 0xFFF);  // sampled again while retrying: not written
  EXPECT_EQ(exchangeFrameInput(input), -3);
  ASSERT_EQ(gAir.published.size(), 2u);  // the start, then step 1 once
  EXPECT_EQ(gAir.published[1], (BlockBytes{}.shared(-1).slot(9, 1, own(1)).b));

  // The peer's program: a zeroed block, then its step t in slot t mod 10; at
  // our step s its blocks up to its step s - 1 have arrived.
  BlockBytes peerBlock;
  peerBlock.shared(-1);
  for (int s = 1; s <= 25; ++s) {
    SCOPED_TRACE(s);
    if (s > 1) peerBlock.slot((s - 1) % 10, s - 1, peer(s - 1));
    gAir.inbox = peerBlock.b;
    if (s > 1) setButtons(input, own(s));
    ASSERT_EQ(exchangeFrameInput(input), 0);
    EXPECT_EQ(maskOf(ownStepButtons), s == 1 ? 0u : own(s - 1));
    EXPECT_EQ(maskOf(peerStepButtons), s == 1 ? 0u : peer(s - 1));
    EXPECT_EQ(exchangeStep, s + 1);
    // One step ahead of the peer is as far as this side gets.
    if (s == 10) {
      setButtons(input, own(s + 1));
      EXPECT_EQ(exchangeFrameInput(input), -3);
    }
  }
  // The ring keeps the last ten own steps; the oldest went first.
  std::vector<int> steps;
  for (const FrameInputSlot& slot : gGameModeMaster.slots) steps.push_back(slot.step);
  std::sort(steps.begin(), steps.end());
  EXPECT_EQ(steps, (std::vector<int>{16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  for (const FrameInputSlot& slot : gGameModeMaster.slots) EXPECT_EQ(maskOf(slot.buttons), own(slot.step));
}

TEST_F(GameMode, PullErrorsOtherThanNothingNewAreReturned) {
  ASSERT_EQ(startGameModeSync(), 0);
  gAir.pullError = -0x7FFF;
  EXPECT_EQ(exchangeFrameInput(gPlayer1Input), -0x7FFF);
  EXPECT_EQ(exchangeStep, 1);
  gAir.pullError = 0;
  gAir.inbox = BlockBytes{}.b;
  EXPECT_EQ(exchangeFrameInput(gPlayer1Input), 0);
}

TEST_F(GameMode, PausingClearsThePauseButtonEverywhere) {
  ASSERT_EQ(startGameModeSync(), 0);
  gPlayer1Input.setPhysicalButton(12, kLogicalPause);
  setButtons(gPlayer1Input, 1u << kLogicalPause | 1u << 2);
  gAir.inbox = BlockBytes{}.b;
  ASSERT_EQ(exchangeFrameInput(gPlayer1Input), 0);

  setNetPauseFlag(true);
  EXPECT_EQ(gAir.published.back()[0], 1);
  for (const FrameInputSlot& slot : gGameModeMaster.slots) EXPECT_EQ(slot.buttons[kLogicalPause], 0);
  EXPECT_TRUE(selfPaused());

  // Each exchange while paused clears it again, and lets go of the pad
  // button behind it.
  gAir.inbox = BlockBytes{}.slot(0, 1, 0).b;
  gPad.down[12] = true;
  setButtons(gPlayer1Input, 0);
  ASSERT_EQ(exchangeFrameInput(gPlayer1Input), 0);
  EXPECT_EQ(gPad.released, std::vector<int>{12});
  EXPECT_FALSE(gPad.down[12]);
  EXPECT_EQ(maskOf(ownStepButtons), 1u << 2);  // step 1's, less the pause button
  for (const FrameInputSlot& slot : gGameModeMaster.slots) EXPECT_EQ(slot.buttons[kLogicalPause], 0);

  setNetPauseFlag(false);
  EXPECT_EQ(gAir.published.back()[0], 0);
  EXPECT_FALSE(selfPaused());
}

TEST_F(GameMode, FlagsTravelBothWays) {
  ASSERT_EQ(startGameModeSync(), 0);
  EXPECT_FALSE(peerPaused());
  gAir.inbox = BlockBytes{}.flags(1, 0, 0, 0).b;
  EXPECT_TRUE(peerPaused());
  gAir.inbox = BlockBytes{}.flags(0, 0, 1, 1).b;
  EXPECT_TRUE(peerQuit());
  EXPECT_TRUE(peerDiscEjected());
  EXPECT_FALSE(peerPaused());
  gAir.inbox = BlockBytes{}.flags(0, 7, 0, 0).shared(1234).b;
  EXPECT_TRUE(peerFlag1());

  size_t before = gAir.published.size();
  setNetQuitFlag(true);
  EXPECT_EQ(gAir.published.back()[2], 1);
  setNetFlag1(true);
  EXPECT_EQ(gAir.published.back()[1], 1);
  EXPECT_EQ(setNetSharedValue(99), 1);
  EXPECT_EQ(gAir.published.back()[4], 99);
  EXPECT_EQ(gAir.published.size(), before + 3);
  EXPECT_EQ(getNetSharedValue(), 99);
  gAir.host = false;
  EXPECT_EQ(getNetSharedValue(), 1234);
  EXPECT_EQ(setNetSharedValue(5), 1);  // only the host sets it
  EXPECT_EQ(gGameModeMaster.sharedValue, 99);

  // Single play: nothing is pulled or published and the peer reads as idle.
  gAir.active = false;
  int pulls = gAir.pulls;
  before = gAir.published.size();
  EXPECT_FALSE(peerPaused());
  EXPECT_FALSE(peerDiscEjected());
  EXPECT_FALSE(selfPaused());
  setNetQuitFlag(false);
  setNetPauseFlag(true);
  EXPECT_EQ(gAir.pulls, pulls);
  EXPECT_EQ(gAir.published.size(), before);
}

TEST_F(GameMode, TheDiscCallbackSetsAndPublishesTheEjectedFlag) {
  setDiscStateHandler(setNetDiscEjected);
  // Single play: the flag is kept and nothing is sent.
  gAir.connected = false;
  umdCallback(0, PSP_UMD_NOT_PRESENT, nullptr);
  EXPECT_TRUE(ownDiscEjected());
  EXPECT_TRUE(gAir.published.empty());
  umdCallback(0, PSP_UMD_PRESENT, nullptr);
  EXPECT_FALSE(ownDiscEjected());

  // Connected: the block goes to the peer at once.
  gAir.connected = true;
  umdCallback(0, PSP_UMD_NOT_PRESENT, nullptr);
  ASSERT_EQ(gAir.published.size(), 1u);
  EXPECT_EQ(gAir.published[0][3], 1);
  setNetDiscEjected(0);
  EXPECT_EQ(gAir.published.back()[3], 0);
  EXPECT_FALSE(ownDiscEjected());
  setDiscStateHandler(nullptr);
}

// Peer blocks are outside data: whatever their bytes, the exchange only
// compares step numbers and plays buttons as 0 or 1.
TEST_F(GameMode, HostilePeerBlocksAreHarmless) {
  ASSERT_EQ(startGameModeSync(), 0);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 2000; ++round) {
    Bytes b;
    for (uint8_t& byte : b) byte = static_cast<uint8_t>(next() >> 16);
    // Now and then make a slot match the step asked for.
    if (round % 3 == 0) {
      BlockBytes bb{b};
      bb.word(8 + 16 * static_cast<int>(next() % 10), exchangeStep - 1);
      b = bb.b;
    }
    gAir.inbox = b;
    setButtons(gPlayer1Input, next() & 0xFFF);
    int r = exchangeFrameInput(gPlayer1Input);
    ASSERT_TRUE(r == 0 || r == -3) << r;
    maskOf(ownStepButtons);
    maskOf(peerStepButtons);
    (void)peerPaused();
    (void)peerQuit();
    (void)getNetSharedValue();
  }

  // Slots that all claim the step: the first in slot order is played.
  BlockBytes all;
  for (int i = 0; i < 10; ++i) all.slot(i, exchangeStep - 1, 1u << i);
  all.b[8 + 4 + 5] = 0xFF;  // slot 0, button 5: a byte that is not 0 or 1
  gAir.inbox = all.b;
  ASSERT_EQ(exchangeFrameInput(gPlayer1Input), 0);
  EXPECT_EQ(maskOf(peerStepButtons), 1u | 1u << 5);

  // Extreme step numbers, and the exchange's own counter at its end.
  clearGameModeSync();
  exchangeStep = INT32_MAX;
  BlockBytes edge;
  edge.slot(0, INT32_MIN, 0).slot(1, INT32_MAX - 1, 0x3).slot(2, -1, 0xFFF);
  gAir.inbox = edge.b;
  for (FrameInputSlot& slot : gGameModeMaster.slots) slot.step = INT32_MAX - 1;
  ASSERT_EQ(exchangeFrameInput(gPlayer1Input), 0);
  EXPECT_EQ(maskOf(peerStepButtons), 0x3u);
  EXPECT_EQ(exchangeStep, INT32_MIN);
  gAir.inbox = edge.slot(3, INT32_MAX, 0x10).b;
  ASSERT_EQ(exchangeFrameInput(gPlayer1Input), 0);
  EXPECT_EQ(maskOf(peerStepButtons), 0x10u);
}

// Two handhelds running the real exchange against each other, one at a time:
// each side's globals are swapped in for its turn, and a publish puts the
// block in the other side's inbox.
struct Side {
  GameModeBlock master{}, replica{};
  int32_t step = 1;
  uint8_t own[kLogicalButtons]{}, peer[kLogicalButtons]{};
  std::optional<Bytes> inbox;
  bool host = false;
  std::vector<std::pair<unsigned, unsigned>> played;  // player 1, player 2 per step
};
Side gSides[2];
int gTurn = 0;

void swapIn(Side& s) {
  gGameModeMaster = s.master;
  gGameModeReplica = s.replica;
  exchangeStep = s.step;
  std::memcpy(ownStepButtons, s.own, sizeof s.own);
  std::memcpy(peerStepButtons, s.peer, sizeof s.peer);
}
void swapOut(Side& s) {
  s.master = gGameModeMaster;
  s.replica = gGameModeReplica;
  s.step = exchangeStep;
  std::memcpy(s.own, ownStepButtons, sizeof s.own);
  std::memcpy(s.peer, peerStepButtons, sizeof s.peer);
}

TEST_F(GameMode, TwoSidesPlayTheSameInputOneStepLate) {
  NetGameLink link;
  link.isActive = [] { return true; };
  link.isConnected = [] { return true; };
  link.isHost = [] { return gSides[gTurn].host; };
  link.updateGameMode = [] {
    gSides[1 - gTurn].inbox = bytesOf(gGameModeMaster);
    return 0;
  };
  link.updateReplica = [] {
    Side& s = gSides[gTurn];
    if (!s.inbox) return -2;
    std::memcpy(&gGameModeReplica, s.inbox->data(), sizeof gGameModeReplica);
    s.inbox.reset();
    return 0;
  };
  link.startGameMode = [](void*, int, void*, int) { return 0; };
  setNetGameLink(link);
  gSides[0] = Side{};
  gSides[1] = Side{};
  gSides[0].host = true;
  for (int t = 0; t < 2; ++t) {
    gTurn = t;
    swapIn(gSides[t]);
    ASSERT_EQ(startGameModeSync(), 0);
    swapOut(gSides[t]);
  }
  // Each side's pad, by step; the client runs its turns less often.
  auto pad = [](int side, int step) { return side == 0 ? (step * 7u) & 0xFFFu : (step * 13u + 1) & 0xFFFu; };
  constexpr int kSteps = 40;
  int attempts = 0;
  while ((gSides[0].played.size() < kSteps || gSides[1].played.size() < kSteps) && attempts < 10000) {
    ++attempts;
    gTurn = attempts % 3 == 0 ? 1 : 0;
    Side& s = gSides[gTurn];
    if (s.played.size() >= kSteps) continue;
    swapIn(s);
    CPlayerInput& input = s.host ? gPlayer1Input : gPlayer2Input;
    input.setLocal(true);
    setButtons(input, pad(gTurn, exchangeStep));
    if (exchangeFrameInput(input) == 0) {
      unsigned mine = maskOf(ownStepButtons), theirs = maskOf(peerStepButtons);
      s.played.emplace_back(s.host ? mine : theirs, s.host ? theirs : mine);
    }
    swapOut(s);
  }
  ASSERT_EQ(gSides[0].played.size(), size_t(kSteps));
  ASSERT_EQ(gSides[1].played.size(), size_t(kSteps));
  EXPECT_EQ(gSides[0].played, gSides[1].played);
  for (int i = 1; i < kSteps; ++i) {
    // Played at step i + 1: what each pad held at step i.
    EXPECT_EQ(gSides[0].played[static_cast<size_t>(i)].first, pad(0, i)) << i;
    EXPECT_EQ(gSides[0].played[static_cast<size_t>(i)].second, pad(1, i)) << i;
  }
  EXPECT_EQ(gSides[0].played[0], std::make_pair(0u, 0u));
}

}  // namespace
}  // namespace fe
