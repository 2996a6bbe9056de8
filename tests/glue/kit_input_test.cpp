// Tests of the kit's board calls.
#include "glue/kit_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/glue/glue_fixture.h"

namespace {

using glue_test::fatalOf;

// Drives the board's pad, backup memory and credit calls from plain arrays and globals. Player
// button arrays go in through player1Buttons and player2Buttons, and sxaInputGetData turns them
// into a pad record for a port, raising pauseRequest on the way. The profile's credit mode and the
// network link decide whether play is free and whose pause button counts. SetUp resets the kit's
// input state first and points the arrays afterwards; tests that change the link or the bypass
// flag do so between calls.
class KitInput : public glue_test::GlueTest {
 protected:
  void SetUp() override {
    GlueTest::SetUp();
    resetKitInput();
    pauseRequest = 0;
    player1Buttons = p1;
    player2Buttons = p2;
  }
  void TearDown() override {
    resetKitInput();
    GlueTest::TearDown();
  }
  // Network play on this side as host or client.
  static void network(bool host) {
    static bool isHost;
    isHost = host;
    NetGameLink link;
    link.isActive = [] { return true; };
    link.isHost = [] { return isHost; };
    setNetGameLink(link);
  }
  uint8_t p1[12] = {};
  uint8_t p2[12] = {};
};

TEST_F(KitInput, LogicalButtonsBecomeBoardBits) {
  struct Case {
    std::vector<int> held;
    uint32_t bits;
  };
  // Left hides right, but up and down held together both pass, as the last row shows: its 0x81F7
  // holds both of them with left, start and the five bits from 0x10 to 0x100.
  const Case cases[] = {
      {{}, 0},
      {{5}, kSxaUp},
      {{6}, kSxaDown},
      {{7}, kSxaLeft},
      {{8}, kSxaRight},
      {{7, 8}, kSxaLeft},  // left wins over right
      {{3}, 0x10},
      {{2}, 0x20},
      {{4}, 0x40},
      {{11}, 0x80},
      {{10}, 0x100},
      {{1}, kSxaStart},
      {{0}, 0},  // no bit for logical 0
      {{9}, 0},  // nor for the pause button
      {{1, 2, 3, 4, 5, 6, 7, 10, 11}, 0x81F7},
  };
  for (const Case& c : cases) {
    std::memset(p1, 0, sizeof p1);
    for (int b : c.held) p1[b] = 1;
    SxaPadData* pad = sxaInputGetData(0);
    EXPECT_EQ(pad->buttons, c.bits) << c.held.size();
    EXPECT_EQ(pad->copy, c.bits);
    EXPECT_EQ(pad->word1, 0u);
    // Player 2 plays its own array.
    std::memcpy(p2, p1, sizeof p1);
    EXPECT_EQ(sxaInputGetData(1)->buttons, c.bits);
  }
  // Ports 2 and 3 are accepted but have no player array, so they read as nothing held.
  EXPECT_EQ(sxaInputGetData(2)->buttons, 0u);
  EXPECT_EQ(sxaInputGetData(3)->buttons, 0u);
  // Before the frame step has pointed the arrays, nothing is held.
  player1Buttons = nullptr;
  EXPECT_EQ(sxaInputGetData(0)->buttons, 0u);
}

TEST_F(KitInput, TheBypassKeepsEachRecordAndThePortIsTestedFirst) {
  p1[5] = 1;
  SxaPadData* pad = sxaInputGetData(0);
  ASSERT_EQ(pad->buttons, kSxaUp);
  // With the bypass on, the record keeps its last contents. The release of up is not seen, and
  // neither is the pause button pressed here.
  inputSyncBypass = 1;
  p1[5] = 0;
  p1[9] = 1;
  EXPECT_EQ(sxaInputGetData(0)->buttons, kSxaUp);
  EXPECT_EQ(pauseRequest, 0);
  for (int port : {4, 5, -1, 1000})
    EXPECT_EQ(fatalOf([&] { sxaInputGetData(port); }), "sxaInputGetData - bad input") << port;
  // With the bypass off the arrays are read again, so up, released meanwhile, disappears from the
  // record.
  inputSyncBypass = 0;
  EXPECT_EQ(fatalOf([] { sxaInputGetData(4); }), "sxaInputGetData - bad input");
  EXPECT_EQ(sxaInputGetData(0)->buttons, 0u);
}

TEST_F(KitInput, OnlyTheLocalPlayersPauseButtonRequestsThePause) {
  struct Case {
    const char* side;
    int port;
    bool opens;
  };
  // In single play either port may pause. In network play the local player is port 0 on the host
  // and port 1 on the client, and the other port's button is ignored.
  const Case cases[] = {{"single", 0, true}, {"single", 1, true},  {"host", 0, true},
                        {"host", 1, false},  {"client", 0, false}, {"client", 1, true}};
  for (const Case& c : cases) {
    if (std::strcmp(c.side, "single") == 0)
      setNetGameLink(NetGameLink{});
    else
      network(std::strcmp(c.side, "host") == 0);
    pauseRequest = 0;
    std::memset(p1, 0, sizeof p1);
    std::memset(p2, 0, sizeof p2);
    (c.port == 0 ? p1 : p2)[9] = 1;
    // Both ports are read in each case, so a button that must not pause has had its chance to.
    sxaInputGetData(0);
    sxaInputGetData(1);
    EXPECT_EQ(pauseRequest, c.opens ? 1 : 0) << c.side << " port " << c.port;
  }
}

TEST_F(KitInput, BackupMemoryServesSlotTwoOnly) {
  std::vector<uint8_t> in(900), out(900, 0xEE);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 3);
  EXPECT_EQ(sxaSramWrite(2, in.data(), 10), -6);  // nothing set up yet
  // One size for each of the eight slots. A size of 0 leaves the slot without a buffer.
  const int32_t sizes[kSramSlots] = {11, 26, 862, 0, 0, 0, 0, 8};
  EXPECT_EQ(sxaSramInit(0, sizes), 0);
  for (int s : {0, 1, 2, 7}) {
    ASSERT_NE(sramSlot(s)->buffer, nullptr);
    EXPECT_EQ(sramSlot(s)->size, sizes[s]);
    for (int i = 0; i < sizes[s]; ++i) ASSERT_EQ(sramSlot(s)->buffer[i], 0);
  }
  EXPECT_EQ(sramSlot(3)->buffer, nullptr);
  // Slot 2 has a buffer but nothing has been written to it, which gives -5. The other slots answer
  // -6 whether they have a buffer or not.
  EXPECT_EQ(sxaSramRead(2, out.data(), 900), -5);
  EXPECT_EQ(sxaSramRead(1, out.data(), 26), -6);
  EXPECT_EQ(sxaSramWrite(1, in.data(), 26), -6);
  EXPECT_EQ(sxaSramRead(3, out.data(), 1), -6);
  EXPECT_EQ(sxaSramWrite(-1, in.data(), 1), -6);

  // The slot holds 862 bytes, so a length of 900 is cut to that on both the write and the read,
  // and both still report success. Byte 862 of the output keeps its filler.
  EXPECT_EQ(sxaSramWrite(2, in.data(), 900), 0);
  EXPECT_EQ(sxaSramRead(2, out.data(), 900), 0);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 862), std::vector<uint8_t>(in.begin(), in.begin() + 862));
  EXPECT_EQ(out[862], 0xEE);
  EXPECT_EQ(sxaSramRead(2, out.data(), -4), 0);  // a negative length copies nothing

  // A second set-up changes nothing.
  uint8_t* buffer = sramSlot(2)->buffer;
  // Sizes that would show: had this set-up been carried out, slot 3 would have gained a buffer.
  const int32_t other[kSramSlots] = {1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(sxaSramInit(0, other), 0);
  EXPECT_EQ(sramSlot(2)->buffer, buffer);
  EXPECT_EQ(sramSlot(3)->buffer, nullptr);
  EXPECT_EQ(sxaSramRead(2, out.data(), 4), 0);
  EXPECT_EQ(out[1], 3);
}

TEST_F(KitInput, TheCoinRecordIsWhollyFilled) {
  struct Case {
    int creditMode;
    bool network;
    uint8_t freePlay;
    uint16_t credits;
  };
  // Play counts as free when the credit mode is not 0 or when network play is active. The credit
  // fields follow the mode alone: 15 in mode 0, even in network play, and 0 in the other rows.
  const Case cases[] = {{0, false, 0, 15}, {1, false, 1, 0}, {0, true, 1, 15}, {2, true, 1, 0}};
  for (const Case& c : cases) {
    gPlayerProfile.creditMode = c.creditMode;
    if (c.network)
      network(true);
    else
      setNetGameLink(NetGameLink{});
    SxaCoinInfo record;
    // Filled with a value other than 0 so that a byte the call leaves alone is noticed.
    std::memset(&record, 0xAA, sizeof record);
    sxaGetCoinInfo(&record);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
    EXPECT_EQ(bytes[0], c.freePlay);
    EXPECT_EQ(record.credits, c.credits);
    EXPECT_EQ(record.credits2, c.credits);
    EXPECT_EQ(record.creditsByte, c.credits);
    for (size_t i = 1; i < sizeof record; ++i) {
      // Bytes 10 to 14 hold the two 16-bit credit counts and the single-byte one; outside them and
      // the free play byte the record must be 0.
      if (i < 10 || i > 14) {
        ASSERT_EQ(bytes[i], 0) << "offset " << i;
      }
    }
    EXPECT_EQ(bytes[49], 0);
  }
}

TEST_F(KitInput, CreditsRunOutOnlyWhenPlayIsNotFree) {
  uint8_t record[3] = {9, 9, 9};
  sxaGetPlayerCredits(0, record);
  EXPECT_EQ(record[0], 15);
  EXPECT_EQ(record[1], 0);
  // The count is reported for player 0; player 1 gets 0.
  sxaGetPlayerCredits(1, record);
  EXPECT_EQ(record[0], 0);

  gPlayerProfile.creditMode = 1;
  // Twenty uses are more than the 15 credits, so the count would run out if free play charged for
  // them. The same is tried below in network play.
  for (int i = 0; i < 20; ++i) sxaUseCredit();
  EXPECT_EQ(kitCreditCount(), 15);
  gPlayerProfile.creditMode = 0;
  network(false);
  for (int i = 0; i < 20; ++i) sxaUseCredit();
  EXPECT_EQ(kitCreditCount(), 15);
  setNetGameLink(NetGameLink{});
  // Fourteen uses leave one of the 15 credits, enough for player 0. After one more the count is 0
  // and player 1 has none either.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(sxaUseCredit(), 0);
  EXPECT_TRUE(sxaHasCredit(0));
  sxaUseCredit();
  EXPECT_FALSE(sxaHasCredit(1));
  EXPECT_EQ(sxaGetInsertedCoins(), 0);
  EXPECT_EQ(sxaGetCabinetMode(), 0);
  EXPECT_EQ(sxaCheckCoinError(), 0);
  EXPECT_EQ(sxaGetSwitchState(3), 0);
  const uint32_t* switches = sxaGetSystemSwitches();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(switches[i], 0u);
}

}  // namespace
