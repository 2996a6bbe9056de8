// Tests of the profile's text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/sound/sound.h"
#include "tests/frontend/fixture.h"

namespace fe {
namespace {

using Profile = FrontEndTest;

// The lines of a text (without their line feeds).
std::vector<std::string> lines(const std::string& text) {
  // A line feed ends a line and does not start another: "a\n\n" gives "a" and an empty line, and a
  // last piece without a line feed is kept. An empty unlock line therefore still counts.
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

// Undoes lines() for a text that ends with a line feed; any other text gains one at its end.
std::string joinLines(const std::vector<std::string>& text) {
  std::string out;
  for (const std::string& line : text) out += line + "\n";
  return out;
}

// Line numbers (from 1) of the values in the text.
constexpr int kVersionLine = 2, kScoreLine = 4, kAchievementLine = 12, kTokensLine = 63, kProgressLine = 65,
              kDifficultyLine = 73, kCreditLine = 75, kDisplayLine = 77, kBrightnessLine = 79, kLastLine = 81,
              kSfxLine = 83, kMusicLine = 85, kMapLine = 86, kUnlockLine = 103;

// Replaces one line, counted from 1, and leaves the others as they were. A line past the end
// throws from at(), so a wrong constant fails the test and cannot pass unnoticed.
std::string withLine(const std::string& text, int line, const std::string& value) {
  std::vector<std::string> l = lines(text);
  l.at(static_cast<size_t>(line - 1)) = value;
  return joinLines(l);
}

// One row for each case: A costs 100 and starts locked, B has the cost -1 and starts unlocked, C
// costs 0 and starts locked.
std::vector<mkdisc::UnlockableRow> threeExtras() {
  return {{"music", "A", 100, "a", "p", {}}, {"music", "B", -1, "b", "p", {}}, {"text", "C", 0, "c", "p", {}}};
}

// Gives the fields values that differ from their defaults and mostly from their neighbours, so a
// value read into the wrong place shows.
void fillEveryField() {
  CPlayerProfile& p = gPlayerProfile;
  for (int i = 0; i < kTitleSlots; ++i) p.highScores[i] = 1000 * i + 7;
  // Mixes signs and sizes: word 3 is -3 and word 49 is 604905.
  for (int i = 0; i < kAchievementWords; ++i) p.achievements[i] = i % 3 == 0 ? -i : i * 12345;
  p.tokens = -42;
  // Each slot loses one more bit, from 0x7F in slot 0 to 0x01 in slot 6.
  for (int i = 0; i < kTitleSlots; ++i) p.progressions[i] = 0x7F >> i;
  p.setDifficulty(2);
  p.setCreditMode(1);
  p.setDisplayMode(2);
  // The text has six decimals. This value and the volumes below are exact in binary and in that
  // form, so the tests may compare them with ==.
  p.setScreenBrightness(-0.25f);
  p.setLastPlayed(7);
  p.setSfxVolume(0.125f);
  p.setMusicVolume(1.0f);
  // The physical button comes first and the logical one second: logical 0 gets physical 31.
  gPlayer1Input.setPhysicalButton(31, 0);
  gPlayer1Input.setPhysicalButton(3, 9);
  gPlayer1Input.setAutofire(1);
}

TEST_F(Profile, DefaultsWriteTheVersionFiveText) {
  std::string text = profileText();
  std::vector<std::string> l = lines(text);
  ASSERT_EQ(l.size(), 103u);
  EXPECT_EQ(text.back(), '\n');
  // Line numbers count from 1. Each key stands on its own line, with its value or values on the
  // lines after it.
  const std::pair<int, const char*> keys[] = {{1, "vers"},
                                              {3, "score"},
                                              {11, "Ach"},
                                              {62, "Tokens"},
                                              {64, "Progress"},
                                              {72, "Dif"},
                                              {74, "FP"},
                                              {76, "DM"},
                                              {78, "SB"},
                                              {80, "LP"},
                                              {82, "sfx"},
                                              {84, "music"},
                                              {86, "// CPlayerInput control map"},
                                              {100, "// Autofire setting"},
                                              {102, "unlockables"}};
  for (auto [line, key] : keys) EXPECT_EQ(l[static_cast<size_t>(line - 1)], key) << line;
  EXPECT_EQ(l[kVersionLine - 1], "5");
  EXPECT_EQ(l[kScoreLine - 1], "0");
  EXPECT_EQ(l[kDifficultyLine - 1], "1");
  EXPECT_EQ(l[kBrightnessLine - 1], "0.000000");
  EXPECT_EQ(l[kSfxLine - 1], "0.700000");
  EXPECT_EQ(l[kMusicLine - 1], "0.700000");
  EXPECT_EQ(l[kMapLine], "3");
  EXPECT_EQ(l[kMapLine + 1], "8");
  EXPECT_EQ(l[kMapLine + 12], "9");
  EXPECT_EQ(l[kUnlockLine - 1], "");  // no table: an empty line
  EXPECT_TRUE(logged("save acutal size: " + std::to_string(text.size())));

  // Reading the defaults back changes nothing and says so.
  EXPECT_EQ(loadProfile(text), 0);
  EXPECT_TRUE(logged("Successfully loaded profile data"));
  // Writing again must give the same bytes, so the reader and the writer agree on order and number
  // format.
  EXPECT_EQ(profileText(), text);
  EXPECT_FALSE(gPlayerProfile.settingsChanged());
}

TEST_F(Profile, EveryFieldSurvivesTheText) {
  loadTable(threeExtras());
  gUnlockableTable.getEntry(0, -1)->unlocked = true;  // A by saved flag, B by its cost, C locked
  fillEveryField();
  std::string text = profileText();
  // One character per row in table order: A and B are unlocked, C is not.
  EXPECT_EQ(lines(text)[kUnlockLine - 1], "110");

  // Profile, inputs and unlocks all go back to their defaults first; otherwise a load that did
  // nothing would pass the comparison below.
  gPlayerProfile.reset();
  gPlayer1Input.init(true);
  gPlayer2Input.init(false);
  gUnlockableTable.resetUnlocks();
  ASSERT_EQ(loadProfile(text), 0);
  EXPECT_EQ(profileText(), text);

  // The equal text alone would miss a reader and a writer that swap the same two fields, so single
  // values are checked as well.
  const CPlayerProfile& p = gPlayerProfile;
  EXPECT_EQ(p.getHighScore(6), 6007);
  EXPECT_EQ(p.getAchievemnt(49), 49 * 12345);
  EXPECT_EQ(p.getAchievemnt(3), -3);
  EXPECT_EQ(p.getTokens(), -42);
  EXPECT_EQ(p.progressions[1], 0x3F);
  EXPECT_EQ(p.getDifficulty(), 2);
  EXPECT_EQ(p.getCreditMode(), 1);
  EXPECT_EQ(p.getDisplayMode(), 2);
  EXPECT_EQ(p.getScreenBrightness(), -0.25f);
  EXPECT_EQ(p.getLastPlayed(), 7);
  EXPECT_EQ(p.getSfxVolume(), 0.125f);
  EXPECT_EQ(p.getMusicVolume(), 1.0f);
  // Loading also sets the sound channels: 0 follows the effects volume and 1 the music volume.
  EXPECT_EQ(gSound->getChannelVolume(0), 0.125f);
  EXPECT_EQ(gSound->getChannelVolume(1), 1.0f);
  EXPECT_TRUE(gUnlockableTable.getEntry(0, -1)->unlocked);
  EXPECT_TRUE(gUnlockableTable.getEntry(1, -1)->unlocked);
  EXPECT_FALSE(gUnlockableTable.getEntry(2, -1)->unlocked);
  // The remembered settings are the loaded ones.
  EXPECT_FALSE(p.settingsChanged());
  EXPECT_EQ(p.rememberedSettings.sfxVolume, 0.125f);
  // Both players share the loaded mapping and both become local.
  for (CPlayerInput* input : {&gPlayer1Input, &gPlayer2Input}) {
    EXPECT_EQ(input->getPhysicalButton(0), 31);
    EXPECT_EQ(input->getPhysicalButton(9), 3);
    EXPECT_EQ(input->getAutofire(), 1);
    EXPECT_EQ(input->local, 1);
  }
}

TEST_F(Profile, ReadingWithoutApplyOnlyChecks) {
  fillEveryField();
  std::string text = profileText();
  gPlayerProfile.reset();
  gPlayer1Input.init(true);
  // Taken after the resets, so it is the state the checking read must leave alone.
  std::string defaults = profileText();
  // With apply false the text is still read and judged, so 0 means that it could be loaded.
  EXPECT_EQ(loadProfile(text, false), 0);
  EXPECT_EQ(profileText(), defaults);
}

TEST_F(Profile, AnyOtherVersionIsReadAsFive) {
  gPlayerProfile.tokens = 9;
  // The text is written while tokens is 9 and the profile is reset after it, so the 9 seen below
  // comes from the text.
  std::string text = withLine(profileText(), kVersionLine, "4");
  gPlayerProfile.reset();
  EXPECT_EQ(loadProfile(text), 0);
  EXPECT_TRUE(logged("CPlayerProfile::load read wrong version 4, expected 5"));
  EXPECT_EQ(gPlayerProfile.getTokens(), 9);
}

TEST_F(Profile, UnreadableTextsChangeNothing) {
  std::string good = profileText();
  struct Case {
    int line;  // the line made unreadable, or cut before (negative)
    // Each part of the text has its own code, falling from -2 for the version to -12 for the
    // control mapping.
    int result;
    const char* log;
  } cases[] = {
      {kVersionLine, -2, "CPlayerProfile::load could not read version."},
      {kScoreLine + 3, -3, "CPlayerProfile::load could not read high score 3"},
      {kAchievementLine + 49, -4, "CPlayerProfile::load could not read achievement 49"},
      {kTokensLine, -5, "CPlayerProfile::load could not read tokens"},
      {kProgressLine, -6, "CPlayerProfile::load could not read progression 0"},
      {kDifficultyLine, -7, "CPlayerProfile::load could not read difficulty"},
      {kCreditLine, -8, "CPlayerProfile::load could not read credit mode"},
      {kDisplayLine, -9, "CPlayerProfile::load could not read display mode"},
      {kBrightnessLine, -10, "CPlayerProfile::load could not read screen brightness"},
      {kLastLine, -11, "CPlayerProfile::load could not load last played"},
      {kMapLine + 1, -12, "CPlayerProfile::load could not read control mapping"},
      {kMapLine + 5, -12, "Failed on reading button number 3"},
  };
  // Set after the good text was written, which holds 0 tokens. A load that applied some fields
  // before it failed would change the 77.
  gPlayerProfile.tokens = 77;
  std::string before = profileText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    gLog.clear();
    EXPECT_EQ(loadProfile(withLine(good, c.line, "x")), c.result);
    EXPECT_TRUE(logged(c.log));
    EXPECT_FALSE(logged("Successfully loaded profile data"));
    // Comparing the whole text covers the fields it holds, not just the tokens.
    EXPECT_EQ(profileText(), before);
  }
  EXPECT_EQ(gPlayerProfile.load(nullptr, true), -1);
  EXPECT_TRUE(logged("CPlayerProfile::load was provided a NULL stream"));
}

// A number that does not fit its 32-bit field is unreadable like any other
// bad value: refused, never wrapped into another number.
TEST_F(Profile, NumbersPast32BitsAreRefusedAndSaidInWords) {
  std::string good = profileText();
  // The values sit just past the limits: 2147483648 is one above the largest int32 and -2147483649
  // one below the smallest. 4294967298 is 2^32 + 2 and would wrap to button 2; line kMapLine + 4
  // belongs to logical button 2.
  struct Case {
    int line;
    const char* value;
    int result;
    const char* problem;
  } cases[] = {
      {kTokensLine, "99999999999999999999", -5, "the token count is missing, not a number or out of range"},
      {kScoreLine, "2147483648", -3, "high score 0 is missing, not a number or out of range"},
      {kAchievementLine + 2, "-2147483649", -4, "achievement 2 is missing, not a number or out of range"},
      // It would wrap to 5 and pass as the right version.
      {kVersionLine, "4294967301", -2, "the version is missing, not a number or out of range"},
      {kDifficultyLine, "x", -7, "the difficulty is missing, not a number or out of range"},
      {kMapLine + 4, "4294967298", -12, "the control mapping cannot be read"},
  };
  gPlayerProfile.tokens = 77;
  std::string before = profileText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(loadProfile(withLine(good, c.line, c.value)), c.result);
    // The problem names the field for a reader, while the result code stays the same as for text
    // that is no number.
    EXPECT_STREQ(profileLoadProblem(), c.problem);
    EXPECT_EQ(profileText(), before);
  }
  // The largest and smallest that fit are read as they stand.
  EXPECT_EQ(loadProfile(withLine(withLine(good, kTokensLine, "2147483647"), kScoreLine, "-2147483648")), 0);
  // A load without trouble empties the problem, so nothing from the failures above lingers.
  EXPECT_STREQ(profileLoadProblem(), "");
  EXPECT_EQ(gPlayerProfile.getTokens(), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negative cannot be
  // written as a plain int literal.
  EXPECT_EQ(gPlayerProfile.getHighScore(0), -2147483647 - 1);
  // A wrong version is said too, and heads what went wrong after it.
  EXPECT_EQ(loadProfile(withLine(good, kVersionLine, "4")), 0);
  // The load returned 0 and still left a problem text, so success has to be judged by the return
  // value.
  EXPECT_STREQ(profileLoadProblem(), "version 4, expected 5");
  EXPECT_EQ(loadProfile(withLine(withLine(good, kVersionLine, "4"), kScoreLine + 3, "x")), -3);
  EXPECT_STREQ(profileLoadProblem(), "version 4, expected 5; high score 3 is missing, not a number or out of range");
}

TEST_F(Profile, TextEndingAfterLastPlayedFailsOnTheMapping) {
  std::vector<std::string> l = lines(profileText());
  l.resize(kLastLine);
  gPlayerProfile.tokens = 5;
  // The missing volumes are just logged and reading goes on; the missing mapping is what fails the
  // load.
  EXPECT_EQ(loadProfile(joinLines(l)), -12);
  EXPECT_TRUE(logged("CPlayerProfile::load could not read sfx volume"));
  EXPECT_TRUE(logged("CplayerProfile::load could not read music volume"));
  // The text holds 0 tokens, which were read without trouble, but the later failure keeps them
  // from being applied.
  EXPECT_EQ(gPlayerProfile.getTokens(), 5);
}

TEST_F(Profile, AnUnreadableVolumeKeepsItsValueAndTheRestLoads) {
  gPlayerProfile.setMusicVolume(0.5f);
  gPlayerProfile.tokens = 3;
  std::string text = withLine(profileText(), kSfxLine, "loud");
  gPlayerProfile.reset();
  // Differs from both the default and the saved 0.7, so finding 0.25 afterwards shows that the
  // load left the volume alone.
  gPlayerProfile.setSfxVolume(0.25f);
  EXPECT_EQ(loadProfile(text), 0);
  EXPECT_TRUE(logged("CPlayerProfile::load could not read sfx volume"));
  EXPECT_EQ(gPlayerProfile.getSfxVolume(), 0.25f);
  // The music line comes after the bad one and is still read: the reset had put it back to 0.7.
  EXPECT_EQ(gPlayerProfile.getMusicVolume(), 0.5f);
  EXPECT_EQ(gPlayerProfile.getTokens(), 3);
}

TEST_F(Profile, SettingsOutOfRangeKeepTheirValues) {
  std::string text = profileText();
  // Each of these is a readable number outside its setting's range, which is treated differently
  // from text that is no number: the setting is skipped and the load succeeds.
  text = withLine(text, kDifficultyLine, "3");
  text = withLine(text, kCreditLine, "-1");
  text = withLine(text, kDisplayLine, "5");
  text = withLine(text, kBrightnessLine, "1.5");
  text = withLine(text, kLastLine, "8");
  text = withLine(text, kSfxLine, "1.5");
  text = withLine(text, kMusicLine, "-0.2");
  text = withLine(text, kTokensLine, "12");
  // Set after the text is built, with values other than the defaults, so a kept value cannot be
  // mistaken for a reset one.
  gPlayerProfile.setDifficulty(2);
  gPlayerProfile.setCreditMode(1);
  gPlayerProfile.setDisplayMode(1);
  gPlayerProfile.setScreenBrightness(0.5f);
  gPlayerProfile.setLastPlayed(4);
  gPlayerProfile.setSfxVolume(0.3f);
  gPlayerProfile.setMusicVolume(0.4f);
  ASSERT_EQ(loadProfile(text), 0);
  const CPlayerProfile& p = gPlayerProfile;
  EXPECT_EQ(p.getDifficulty(), 2);
  EXPECT_EQ(p.getCreditMode(), 1);
  EXPECT_EQ(p.getDisplayMode(), 1);
  EXPECT_EQ(p.getScreenBrightness(), 0.5f);
  EXPECT_EQ(p.getLastPlayed(), 4);
  EXPECT_EQ(p.getSfxVolume(), 0.3f);
  EXPECT_EQ(p.getMusicVolume(), 0.4f);
  // The channels stay at the kept volumes too, so sound and profile do not drift apart.
  EXPECT_EQ(gSound->getChannelVolume(0), 0.3f);
  EXPECT_EQ(gSound->getChannelVolume(1), 0.4f);
  EXPECT_EQ(p.getTokens(), 12);  // the rest loads
  // Each refused value is reported with its number; for the volumes the line also says which value
  // stays.
  for (const char* line : {"CPlayerProfile::setDifficulty provided invalid value 3",
                           "CPlayerProfile::setCreditMode invalid value specified for creditMode -1",
                           "CPlayerProfile::setDisplayMode display set to an invalid value 5",
                           "CPlayerProfile::setScreenBrightness brightness set to an invalid value 1.500000",
                           "CPlayerProfile::setLastPlayed requested invalid value 8",
                           "CPlayerProfile::load sfx volume 1.500000 out of range, keeping 0.300000",
                           "CPlayerProfile::load music volume -0.200000 out of range, keeping 0.400000"})
    EXPECT_TRUE(logged(line)) << line;
}

TEST_F(Profile, ABadButtonNumberFallsBackAndTheRestLoads) {
  gPlayerProfile.tokens = 21;
  std::string text = withLine(profileText(), kMapLine + 2 + 9, "40");  // logical 9, the pause button
  text = withLine(text, kMapLine + 2 + 2, "-3");                       // logical 2
  gPlayerProfile.reset();
  EXPECT_EQ(loadProfile(text), 0);
  // The fallback belongs to the logical button: 0 for button 9 and 14 for button 2. An unreadable
  // number in the same place would fail the whole load with -12.
  EXPECT_EQ(gPlayer1Input.getPhysicalButton(9), 0);
  EXPECT_EQ(gPlayer1Input.getPhysicalButton(2), 14);
  // The second player shares the mapping, so the corrected button must reach it as well.
  EXPECT_EQ(gPlayer2Input.getPhysicalButton(9), 0);
  EXPECT_TRUE(logged("Physical button 40 for logical button 9 is out of range; using 0"));
  EXPECT_EQ(gPlayerProfile.getTokens(), 21);
}

TEST_F(Profile, UnlockFlagsOutOfStepWithTheTable) {
  loadTable(threeExtras());
  // One row is the saved flags, whether a warning is expected, and the resulting state of A, B and
  // C.
  struct Case {
    const char* flags;
    bool warns;
    bool a, b, c;
  } cases[] = {
      {"1", true, true, true, false},     // B keeps its initial state: unlocked by its cost
      {"001", false, false, true, true},  // a "0" does not lock B
      {"1x1", false, true, true, true},  {"0000", true, false, true, false}, {"", true, false, true, false},
  };
  std::string text = profileText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    gLog.clear();
    // Unlocking all three first shows that a load begins from the table's initial state: with
    // "001", A ends up locked although it was open here.
    for (int i = 0; i < 3; ++i) gUnlockableTable.getEntry(i, -1)->unlocked = true;
    EXPECT_EQ(loadProfile(withLine(text, kUnlockLine, c.flags)), 0);
    // The warning depends on the number of flags, not on their characters: "1x1" has three for
    // three rows and is quiet, while "1", "0000" and the empty line warn.
    EXPECT_EQ(logged("WARNING: unlockables in saved profile out of sync with unlockable table"), c.warns);
    EXPECT_EQ(gUnlockableTable.getEntry(0, -1)->unlocked, c.a);
    // B is unlocked in every case, since its cost opens it and no flag can lock it.
    EXPECT_EQ(gUnlockableTable.getEntry(1, -1)->unlocked, c.b);
    EXPECT_EQ(gUnlockableTable.getEntry(2, -1)->unlocked, c.c);
  }
}

// A stream that takes only the first bytes it is given.
class ShortStream : public COutStream {
 public:
  explicit ShortStream(int32_t room) : mRoom(room) {}
  // The count goes below zero once a byte has been refused; later calls still fail.
  int putc(int) override { return mRoom-- > 0 ? 0 : -1; }
  // With room for 3, a write of 5 bytes returns 3 and the next one -1, so the caller meets both a
  // short count and a plain failure.
  int32_t write(const void*, int32_t n) override {
    int32_t taken = n < mRoom ? n : mRoom;
    mRoom -= taken;
    return taken > 0 ? taken : -1;
  }

 private:
  int32_t mRoom;
};

TEST_F(Profile, AWriteThatFallsShortFailsTheSave) {
  int32_t full = static_cast<int32_t>(profileText().size());
  // The sizes fail at the first byte, just after it, in the middle and at the very last byte; full
  // - 1 catches a writer that ignores the result of its final write.
  for (int32_t room : {0, 1, 200, full - 1}) {
    ShortStream out(room);
    EXPECT_EQ(gPlayerProfile.save(&out), -2) << room;
  }
  // Room for exactly the text is enough, so save() puts no closing zero into the stream.
  ShortStream roomy(full);
  EXPECT_EQ(gPlayerProfile.save(&roomy), 0);
  EXPECT_EQ(gPlayerProfile.save(nullptr), -1);
  EXPECT_TRUE(logged("CPlayerProfile::save was provided a NULL stream"));
}

TEST_F(Profile, ATextThatDoesNotFitTheBufferIsRefused) {
  // The text grows by one byte per extra.
  int32_t base = static_cast<int32_t>(profileText().size());
  std::vector<mkdisc::UnlockableRow> rows;
  // With f rows the text is base + f bytes long, because base was measured without a table, when
  // the unlock line was empty.
  auto fill = [&](int32_t flags) {
    rows.assign(static_cast<size_t>(flags), {"music", "X", 0, "x", "p", {}});
    loadTable(rows);
  };
  std::vector<char> buffer(kProfileBufferSize);
  // A text of 2,047 bytes fits with its zero; 2,048 does not.
  fill(kProfileBufferSize - 1 - base);
  // The result is the length of the text without its zero: 2047 bytes in a buffer of 2048.
  EXPECT_EQ(writeProfileToBuffer(buffer.data(), kProfileBufferSize), kProfileBufferSize - 1);
  EXPECT_EQ(buffer[kProfileBufferSize - 1], 0);
  // The text now fills the buffer exactly and leaves no place for the zero, so it is refused.
  fill(kProfileBufferSize - base);
  EXPECT_EQ(writeProfileToBuffer(buffer.data(), kProfileBufferSize), -1);
  // Here the text itself is longer than the buffer, not just its closing zero.
  fill(3000);
  EXPECT_EQ(writeProfileToBuffer(buffer.data(), kProfileBufferSize), -1);
}

TEST_F(Profile, HighScores) {
  CPlayerProfile& p = gPlayerProfile;
  // The flag has to be set before scores are taken; until then an offer is refused with -1.
  EXPECT_EQ(p.setHighScore(6, 0x00123456), -1);  // not enabled
  p.highScoreEnabled = true;
  EXPECT_EQ(p.setHighScore(6, 0), 0);  // equals the last offer: nothing converted
  // Last played is recorded even though the offer itself converted nothing.
  EXPECT_EQ(p.getLastPlayed(), 6);
  // The offer holds one decimal digit in each four bits, so 0x00123456 means 123456 and not its
  // binary value.
  EXPECT_EQ(p.setHighScore(6, 0x00123456), 123456);
  EXPECT_EQ(p.getHighScore(6), 123456);
  // Keeps the offer in its raw form, so a repeated one is recognised before it is converted.
  EXPECT_EQ(lastOfferedScore, 0x00123456u);
  p.highScores[6] = 5;  // the same offer again converts nothing
  EXPECT_EQ(p.setHighScore(6, 0x00123456), 5);
  p.highScores[6] = 123456;
  // The return value is the score now held, not the one offered.
  EXPECT_EQ(p.setHighScore(6, 0x00000099), 123456);  // lower keeps the higher
  EXPECT_EQ(p.setHighScore(2, 0x99999999), 99999999);
  // Each F counts as 15 in its decimal place: 15 * 11111111 = 166666665.
  EXPECT_EQ(p.setHighScore(3, 0xFFFFFFFF), 166666665);  // digits above 9 count as they are
  EXPECT_EQ(p.getLastPlayed(), 3);

  // The slots run from 0 to 6. The refused call does not touch last played either, which is still
  // 3 at the end.
  EXPECT_EQ(p.setHighScore(7, 0x1), -1);
  EXPECT_TRUE(logged("CPlayerProfile::setHighScore requested invalid value 7"));
  EXPECT_EQ(p.getHighScore(7), -1);
  EXPECT_TRUE(logged("CPlayerProfile::getHighScore requested invalid value 7"));
  EXPECT_EQ(p.clearHighScores(), 1);
  EXPECT_EQ(p.getHighScore(2), 0);

  NetGameLink link;
  // A connected link makes setHighScore leave everything alone: the score stays at the cleared 0
  // and last played stays 3, not 6.
  link.isConnected = [] { return true; };
  setNetGameLink(link);
  EXPECT_EQ(p.setHighScore(6, 0x00777777), 0);
  EXPECT_EQ(p.getHighScore(6), 0);
  EXPECT_EQ(p.getLastPlayed(), 3);
}

TEST_F(Profile, AchievementsUnlockExtrasWhenEveryTitleHasTheBit) {
  // The third value selects the bit as value / 100 - 1 in whole numbers: 100 gives bit 0, 250
  // gives bit 1 and 3200 gives bit 31. 3300 and 100000 lie past the 32 bits, and 99 gives none.
  loadTable({{"music", "Bit0", 100, "f", "p", {}},
             {"music", "Bit1", 250, "f", "p", {}},
             {"music", "Bit31", 3200, "f", "p", {}},
             {"music", "Past", 3300, "f", "p", {}},
             {"music", "Far", 100000, "f", "p", {}},
             {"music", "Cheap", 99, "f", "p", {}}});
  CPlayerProfile& p = gPlayerProfile;
  for (uint32_t slot = 0; slot < 6; ++slot) p.setAchievemnt(slot, -1);
  EXPECT_FALSE(gUnlockableTable.getEntry(0, -1)->unlocked);  // word 6 still lacks bit 0
  // Word 6 is replaced, not merged.
  p.setAchievemnt(6, 0x10);
  // 7 sets bits 0 to 2, so with the other six words full the extras for bits 0 and 1 open, and bit
  // 31 is still missing. The earlier 0x10 is gone.
  EXPECT_EQ(p.setAchievemnt(6, 7), 7);
  EXPECT_EQ(p.getAchievemnt(6), 7);
  EXPECT_TRUE(gUnlockableTable.getEntry(0, -1)->unlocked);
  EXPECT_TRUE(gUnlockableTable.getEntry(1, -1)->unlocked);
  EXPECT_FALSE(gUnlockableTable.getEntry(2, -1)->unlocked);
  // Here -1 is the stored word; for index 50 below the same value means refused.
  EXPECT_EQ(p.setAchievemnt(6, -1), -1);  // all bits, word -1
  EXPECT_TRUE(gUnlockableTable.getEntry(2, -1)->unlocked);
  // Even with all bits set in all seven words, an extra whose value names no bit from 0 to 31
  // stays locked.
  EXPECT_FALSE(gUnlockableTable.getEntry(3, -1)->unlocked);
  EXPECT_FALSE(gUnlockableTable.getEntry(4, -1)->unlocked);
  EXPECT_FALSE(gUnlockableTable.getEntry(5, -1)->unlocked);
  // Never locked again.
  p.setAchievemnt(0, 0);
  EXPECT_TRUE(gUnlockableTable.getEntry(0, -1)->unlocked);

  // The words run from 0 to 49, so 50 is the first index refused.
  EXPECT_EQ(p.setAchievemnt(50, 1), -1);
  EXPECT_TRUE(logged("CPlayerProfile::setAchievemnt requested invalid index 50"));
  EXPECT_EQ(p.getAchievemnt(50), -1);
  EXPECT_TRUE(logged("CPlayerProfile::getAchievemnt requested invalid index 50"));
}

TEST_F(Profile, SettersKeepTheirRanges) {
  CPlayerProfile& p = gPlayerProfile;
  // A setter returns the value it took, or -1 when it refuses and keeps the old one.
  EXPECT_EQ(p.setDifficulty(3), -1);
  EXPECT_TRUE(logged("CPlayerProfile::setDifficulty provided invalid value 3"));
  EXPECT_EQ(p.getDifficulty(), 1);
  EXPECT_EQ(p.setDifficulty(2), 2);
  EXPECT_EQ(p.setCreditMode(2), -1);
  EXPECT_EQ(p.setDisplayMode(3), -1);
  EXPECT_EQ(p.setLastPlayed(8), -1);
  EXPECT_EQ(p.setLastPlayed(7), 7);
  // Brightness answers a refusal with 0, since -1 is a brightness it accepts.
  EXPECT_EQ(p.setScreenBrightness(1.5f), 0.0f);
  EXPECT_EQ(p.setScreenBrightness(-1.0f), -1.0f);
  // Comparisons with NaN are false, so a range check that merely looks for too small or too large
  // would let it through.
  EXPECT_EQ(p.setScreenBrightness(NAN), 0.0f);
  EXPECT_EQ(p.getScreenBrightness(), -1.0f);
  // The refusals above have written to the log; it is emptied to show that the volume setters
  // refuse silently. A load writes its own line for a volume out of range.
  gLog.clear();
  EXPECT_EQ(p.setSfxVolume(-0.1f), -1.0f);
  EXPECT_EQ(p.setMusicVolume(1.01f), -1.0f);
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(p.getSfxVolume(), 0.7f);
  EXPECT_EQ(p.setSfxVolume(0.0f), 0.0f);
  // An accepted volume reaches its sound channel at once.
  EXPECT_EQ(gSound->getChannelVolume(0), 0.0f);

  // The setter returns its argument and not the stored value: after the three calls that return 3,
  // 1 and 7, slot 2 still holds 3.
  EXPECT_EQ(p.setProgression(2, 3), 3);
  EXPECT_EQ(p.setProgression(2, 1), 1);
  EXPECT_EQ(p.setProgression(2, 7), 7);  // changes nothing
  EXPECT_EQ(p.getProgression(2), 3);
  EXPECT_EQ(p.getProgression(1), 0);
  EXPECT_EQ(p.getProgression(7), -1);
  EXPECT_EQ(p.setProgression(7, 1), -1);

  // The remembered settings come back through the setters.
  p.rememberSettings();
  // Difficulty was remembered as 2 and the music volume as 0.7; both are changed so that there is
  // something to bring back.
  p.setDifficulty(0);
  p.setMusicVolume(0.1f);
  EXPECT_TRUE(p.settingsChanged());
  p.applySettings();
  EXPECT_FALSE(p.settingsChanged());
  EXPECT_EQ(p.getDifficulty(), 2);
  // The channel is back at 0.7 as well, so restoring does more than copy the fields.
  EXPECT_EQ(gSound->getChannelVolume(1), 0.7f);
}

TEST_F(Profile, TokensInNetworkPlay) {
  CPlayerProfile& p = gPlayerProfile;
  p.addTokens(10);
  EXPECT_EQ(p.getTokens(), 10);
  // 10 - 25 is kept as -15; spending does not stop at zero.
  EXPECT_EQ(p.spendTokens(25), -15);
  NetGameLink link;
  link.isConnected = [] { return true; };
  setNetGameLink(link);
  p.addTokens(10);
  // Unconnected, adding 10 to -15 would give -5. While the link is connected the same call adds
  // just 4, which gives -11.
  EXPECT_EQ(p.getTokens(), -11);
}

}  // namespace
}  // namespace fe
