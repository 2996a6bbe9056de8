// The player's profile: its fields, the launcher's hand-over and the hand-back.
#include "frontend/profile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/base/stream/scan.h"
#include "engine/platform/debug.h"
#include "engine/sound/sound.h"
#include "frontend/gamemodeblock.h"
#include "frontend/profile_text.h"
#include "frontend/qx_control.h"
#include "frontend/unlockable.h"

// Holds the player's scores, achievements, tokens and settings and turns them into text and back.
// The setters check ranges and pass volumes on to the sound system. save writes a fixed sequence
// of key lines and values that load reads back by position, so the two have to change together.
// load collects the text in local variables and copies them into the profile once no required
// value is missing; the unlock flags and the players' input maps travel in the same text.
CPlayerProfile gPlayerProfile;
// The last packed score offered to setHighScore, whichever slot it was for; a repeated offer is
// answered without decoding it again.
uint32_t lastOfferedScore = 0;

namespace {

// From this cost upwards an entry's cost names an achievement bit; setAchievemnt does the
// conversion.
constexpr int32_t kFirstAchievementCost = 100;
constexpr int32_t kUnlockLineSize = 512;

// "%d\n" and "%f\n" read the value and drop the rest of its line, readable
// or not, so that reading goes on with the next key. A number too large for
// its field is unreadable, like any other bad value.
bool readInt(CInStream& in, int32_t& out) { return readProfileInt(in, out); }
bool readFloat(CInStream& in, float& out) { return streamScanf(in, "%f\n", &out) == 1; }
bool skipLine(CInStream& in) { return streamSkipLines(in, 1) == 1; }

char gLoadProblem[160];

// What the user's text got wrong, for the shell to tell: each finding joins
// the earlier ones (a wrong version is likely the cause of what follows).
void noteProblem(const char* format, ...) __attribute__((format(printf, 1, 2)));
void noteProblem(const char* format, ...) {
  size_t used = std::strlen(gLoadProblem);
  if (used > 0 && used + 2 < sizeof gLoadProblem) {
    // Three bytes include the terminating zero, but used grows by 2, so the next text overwrites
    // that zero.
    std::memcpy(gLoadProblem + used, "; ", 3);
    used += 2;
  }
  va_list args;
  va_start(args, format);
  std::vsnprintf(gLoadProblem + used, sizeof gLoadProblem - used, format, args);
  va_end(args);
}

// A negative index marks a single value; otherwise the number is named, as in "high score 3 is
// missing".
void noteUnreadable(const char* what, int index = -1) {
  if (index >= 0) {
    noteProblem("%s %d is missing, not a number or out of range", what, index);
  } else {
    noteProblem("%s is missing, not a number or out of range", what);
  }
}

}  // namespace

CPlayerProfile::CPlayerProfile() {
  // The defaults of reset, without reaching the sound system: it may not be
  // constructed yet while static objects are built.
  highScoreEnabled = false;
  std::memset(highScores, 0, sizeof highScores);
  std::memset(achievements, 0, sizeof achievements);
  tokens = 0;
  std::memset(progressions, 0, sizeof progressions);
  difficulty = 1;
  creditMode = 0;
  displayMode = 0;
  lastPlayed = 0;
  sfxVolume = 0.7f;
  musicVolume = 0.7f;
  screenBrightness = 0.0f;
  rememberSettings();
}

CPlayerProfile::~CPlayerProfile() {}

// Sets the constructor's defaults, but the volumes go through their setters, so gSound must exist
// by now. Unlocks and input maps are left as they are.
int32_t CPlayerProfile::reset() {
  std::memset(highScores, 0, sizeof highScores);
  std::memset(achievements, 0, sizeof achievements);
  std::memset(progressions, 0, sizeof progressions);
  tokens = 0;
  difficulty = 1;
  creditMode = 0;
  displayMode = 0;
  lastPlayed = 0;
  screenBrightness = 0.0f;
  highScoreEnabled = false;
  setSfxVolume(0.7f);
  setMusicVolume(0.7f);
  rememberSettings();
  return 0;
}

// Copies the six settings that can be taken back; scores, tokens and progress are not part of it.
void CPlayerProfile::rememberSettings() {
  rememberedSettings = {difficulty, creditMode, displayMode, sfxVolume, musicVolume, screenBrightness};
}

void CPlayerProfile::applySettings() {
  const SRememberedSettings r = rememberedSettings;
  // The setters are used rather than plain assignment, so the sound channels get the old volumes
  // back as well.
  setDifficulty(static_cast<uint32_t>(r.difficulty));
  setDisplayMode(static_cast<uint32_t>(r.displayMode));
  setScreenBrightness(r.screenBrightness);
  setCreditMode(static_cast<uint32_t>(r.creditMode));
  setMusicVolume(r.musicVolume);
  setSfxVolume(r.sfxVolume);
}

bool CPlayerProfile::settingsChanged() const {
  const SRememberedSettings& r = rememberedSettings;
  return r.difficulty != difficulty || r.creditMode != creditMode || r.displayMode != displayMode ||
         r.sfxVolume != sfxVolume || r.musicVolume != musicVolume || r.screenBrightness != screenBrightness;
}

// The slot is unsigned, so a negative number converted to it is huge and fails the same single
// check.
int32_t CPlayerProfile::getHighScore(uint32_t slot) const {
  if (slot >= kTitleSlots) {
    debugPrintf("CPlayerProfile::getHighScore requested invalid value %d\n", static_cast<int>(slot));
    return -1;
  }
  return highScores[slot];
}

int32_t CPlayerProfile::setHighScore(uint32_t slot, uint32_t bcd) {
  if (!highScoreEnabled) return -1;
  if (slot >= kTitleSlots) {
    debugPrintf("CPlayerProfile::setHighScore requested invalid value %d\n", static_cast<int>(slot));
    return -1;
  }
  // A network game leaves the score table and lastPlayed untouched.
  if (netGameConnected()) return 0;
  lastPlayed = static_cast<int32_t>(slot);
  if (bcd == lastOfferedScore) return highScores[slot];
  lastOfferedScore = bcd;
  // Digits above 9 count as they are: at most 15 * 11,111,111, well inside 32 bits.
  int32_t value = 0;
  int32_t weight = 1;
  // Each hex digit counts as a decimal one: 0x12345 gives 5 + 40 + 300 + 2000 + 10000 = 12345.
  for (int k = 0; k < 8; ++k, weight *= 10) value += static_cast<int32_t>((bcd >> (4 * k)) & 0xF) * weight;
  if (highScores[slot] < value) highScores[slot] = value;
  return highScores[slot];
}

int32_t CPlayerProfile::clearHighScores() {
  std::memset(highScores, 0, sizeof highScores);
  return 1;
}

int32_t CPlayerProfile::getAchievemnt(uint32_t index) const {
  if (index >= kAchievementWords) {
    debugPrintf("CPlayerProfile::getAchievemnt requested invalid index %d\n", static_cast<int>(index));
    return -1;
  }
  return achievements[index];
}

// Stores the word, then goes through the whole unlockable table, since one new bit may complete an
// entry for all titles. Entries are opened here but not closed again.
int32_t CPlayerProfile::setAchievemnt(uint32_t index, int32_t word) {
  if (index >= kAchievementWords) {
    debugPrintf("CPlayerProfile::setAchievemnt requested invalid index %d\n", static_cast<int>(index));
    return -1;
  }
  achievements[index] = word;
  for (int32_t i = 0; i < gUnlockableTable.countEntries(-1); ++i) {
    SUnlockable* entry = gUnlockableTable.getEntry(i, -1);
    if (entry->unlocked || entry->unlockCost < kFirstAchievementCost) continue;
    // Costs whose bit lies past the word never unlock by achievement.
    if (entry->unlockCost >= kUnreachableUnlockCost) continue;
    // The hundreds of the cost pick the bit: 100 gives bit 0, and 300 gives bit 2, mask 4. That
    // bit must be set in the word of every title slot.
    uint32_t bit = 1u << (entry->unlockCost / 100 - 1);
    bool all = true;
    for (int slot = 0; slot < kTitleSlots; ++slot)
      if ((static_cast<uint32_t>(achievements[slot]) & bit) == 0) all = false;
    if (all) entry->unlocked = true;
  }
  return achievements[index];
}

void CPlayerProfile::addTokens(int32_t n) {
  // A network game pays 4 whatever it was asked to; the count wraps like the
  // 32-bit word it is.
  int32_t add = netGameConnected() ? 4 : n;
  tokens = static_cast<int32_t>(static_cast<uint32_t>(tokens) + static_cast<uint32_t>(add));
}

int32_t CPlayerProfile::spendTokens(int32_t n) {
  // The new count is returned and may be negative: 5 spent out of 3 leaves -2.
  tokens = static_cast<int32_t>(static_cast<uint32_t>(tokens) - static_cast<uint32_t>(n));
  return tokens;
}

int32_t CPlayerProfile::getProgression(uint32_t slot) const {
  if (slot >= kTitleSlots) {
    debugPrintf("CPlayerProfile::getProgression requested invalid index %d\n", static_cast<int>(slot));
    return -1;
  }
  // The highest set bit wins: a word of 10, bits 1 and 3, gives level 3. Bit 0 alone and an empty
  // word both give 0.
  for (int level = 6; level > 0; --level)
    if (progressions[slot] & (1 << level)) return level;
  return 0;
}

int32_t CPlayerProfile::setProgression(uint32_t slot, int32_t level) {
  if (slot >= kTitleSlots) {
    debugPrintf("CPlayerProfile::setProgression requested invalid index %d\n", static_cast<int>(slot));
    return -1;
  }
  // Levels gather as bits, so reaching a lower one later takes nothing away. A level outside 0 to
  // 6 is not stored, yet it is still returned.
  if (level >= 0 && level <= 6) progressions[slot] |= 1 << level;
  return level;
}

// Accepts 0 to 2. A refused value leaves the old one in place, which is what lets load pass on
// whatever it read; converted negatives are refused too.
int32_t CPlayerProfile::setDifficulty(uint32_t v) {
  if (v > 2) {
    debugPrintf("CPlayerProfile::setDifficulty provided invalid value %d\n", static_cast<int>(v));
    return -1;
  }
  difficulty = static_cast<int32_t>(v);
  return difficulty;
}

int32_t CPlayerProfile::setCreditMode(uint32_t v) {
  if (v > 1) {
    debugPrintf("CPlayerProfile::setCreditMode invalid value specified for creditMode %d\n", static_cast<int>(v));
    return -1;
  }
  creditMode = static_cast<int32_t>(v);
  return creditMode;
}

// The accepted values 0 to 2 are also the indexes of kVisualModeNames.
int32_t CPlayerProfile::setDisplayMode(uint32_t v) {
  if (v > 2) {
    debugPrintf("CPlayerProfile::setDisplayMode display set to an invalid value %d\n", static_cast<int>(v));
    return -1;
  }
  displayMode = static_cast<int32_t>(v);
  return displayMode;
}

float CPlayerProfile::setScreenBrightness(float b) {
  // The negated range test also refuses a NaN, for which both comparisons are false. A refusal
  // answers 0, which is a valid brightness as well.
  if (!(b >= -1.0f && b <= 1.0f)) {
    debugPrintf("CPlayerProfile::setScreenBrightness brightness set to an invalid value %f\n", b);
    return 0.0f;
  }
  screenBrightness = b;
  return b;
}

int32_t CPlayerProfile::setLastPlayed(uint32_t v) {
  if (v >= 8) {
    debugPrintf("CPlayerProfile::setLastPlayed requested invalid value %d\n", static_cast<int>(v));
    return -1;
  }
  lastPlayed = static_cast<int32_t>(v);
  return lastPlayed;
}

float CPlayerProfile::setSfxVolume(float v) {
  // No valid volume is negative, so -1 marks a refusal; load relies on that.
  if (!(v >= 0.0f && v <= 1.0f)) return -1.0f;
  sfxVolume = v;
  // Sound channel 0 carries the effects and channel 1 the music.
  gSound->setChannelVolume(0, v);
  return v;
}

float CPlayerProfile::setMusicVolume(float v) {
  if (!(v >= 0.0f && v <= 1.0f)) return -1.0f;
  musicVolume = v;
  gSound->setChannelVolume(1, v);
  return v;
}

int32_t CPlayerProfile::save(COutStream* out) const {
  if (!out) {
    debugPrintf("CPlayerProfile::save was provided a NULL stream\n");
    return -1;
  }
  int32_t n = 0;
  // ok joins the writes, so the first failure skips all later ones; n adds up what was written.
  bool ok = writeProfileText(*out, n, "vers\n") && writeProfileText(*out, n, "%d\n", kProfileVersion);
  ok = ok && writeProfileText(*out, n, "score\n");
  for (int i = 0; ok && i < kTitleSlots; ++i) ok = writeProfileText(*out, n, "%d\n", highScores[i]);
  ok = ok && writeProfileText(*out, n, "Ach\n");
  for (int i = 0; ok && i < kAchievementWords; ++i) ok = writeProfileText(*out, n, "%d\n", achievements[i]);
  ok = ok && writeProfileText(*out, n, "Tokens\n") && writeProfileText(*out, n, "%d\n", tokens);
  ok = ok && writeProfileText(*out, n, "Progress\n");
  for (int i = 0; ok && i < kTitleSlots; ++i) ok = writeProfileText(*out, n, "%d\n", progressions[i]);
  ok = ok && writeProfileText(*out, n, "Dif\n") && writeProfileText(*out, n, "%d\n", difficulty);
  ok = ok && writeProfileText(*out, n, "FP\n") && writeProfileText(*out, n, "%d\n", creditMode);
  ok = ok && writeProfileText(*out, n, "DM\n") && writeProfileText(*out, n, "%d\n", displayMode);
  ok = ok && writeProfileText(*out, n, "SB\n") && writeProfileText(*out, n, "%f\n", screenBrightness);
  ok = ok && writeProfileText(*out, n, "LP\n") && writeProfileText(*out, n, "%d\n", lastPlayed);
  ok = ok && writeProfileText(*out, n, "sfx\n") && writeProfileText(*out, n, "%f\n", sfxVolume);
  ok = ok && writeProfileText(*out, n, "music\n") && writeProfileText(*out, n, "%f\n", musicVolume);
  // Only the first player's map is saved; load gives it to both players.
  ok = ok && gPlayer1Input.saveMap(out, n) == 0;
  ok = ok && writeProfileText(*out, n, "unlockables\n");
  if (ok) {
    std::string flags;
    // One character for each table entry, in table order: three entries with the second open give
    // 010.
    for (int32_t i = 0; i < gUnlockableTable.countEntries(-1); ++i)
      flags += gUnlockableTable.getEntry(i, -1)->unlocked ? '1' : '0';
    flags += '\n';
    int32_t length = static_cast<int32_t>(flags.size());
    int32_t wrote = out->write(flags.data(), length);
    if (wrote > 0) n += wrote;
    ok = wrote == length;
  }
  debugPrintf("save acutal size: %d\n", n);
  if (!ok) {
    debugPrintf("CPlayerProfile::save could not write the whole profile\n");
    return -2;
  }
  return 0;
}

// Reads into locals first, so a failure leaves the profile unchanged, and apply = false makes the
// call a mere check of the text. The negative answers from -2 to -12 tell which part could not be
// read.
int32_t CPlayerProfile::load(CInStream* in, bool apply) {
  if (!in) {
    debugPrintf("CPlayerProfile::load was provided a NULL stream\n");
    return -1;
  }
  gLoadProblem[0] = '\0';
  int32_t version = 0;
  // Key lines are skipped without being compared; a value is known by its position, in the order
  // save wrote it.
  skipLine(*in);
  if (!readInt(*in, version)) {
    debugPrintf("CPlayerProfile::load could not read version.\n");
    noteUnreadable("the version");
    return -2;
  }
  // Another version is noted but not refused: the text is accepted as long as the values that
  // follow can be read.
  if (version != kProfileVersion) {
    debugPrintf("CPlayerProfile::load read wrong version %d, expected %d\n", version, kProfileVersion);
    noteProblem("version %d, expected %d", version, kProfileVersion);
  }

  int32_t scores[kTitleSlots];
  skipLine(*in);
  for (int i = 0; i < kTitleSlots; ++i) {
    if (!readInt(*in, scores[i])) {
      debugPrintf("CPlayerProfile::load could not read high score %d\n", i);
      noteUnreadable("high score", i);
      return -3;
    }
  }
  int32_t words[kAchievementWords];
  skipLine(*in);
  for (int i = 0; i < kAchievementWords; ++i) {
    if (!readInt(*in, words[i])) {
      debugPrintf("CPlayerProfile::load could not read achievement %d\n", i);
      noteUnreadable("achievement", i);
      return -4;
    }
  }
  int32_t readTokens = 0;
  skipLine(*in);
  if (!readInt(*in, readTokens)) {
    debugPrintf("CPlayerProfile::load could not read tokens\n");
    noteUnreadable("the token count");
    return -5;
  }
  int32_t progress[kTitleSlots];
  skipLine(*in);
  for (int i = 0; i < kTitleSlots; ++i) {
    if (!readInt(*in, progress[i])) {
      debugPrintf("CPlayerProfile::load could not read progression %d\n", i);
      noteUnreadable("progression", i);
      return -6;
    }
  }
  int32_t readDifficulty = 0, readCredit = 0, readDisplay = 0, readLast = 0;
  float readBrightness = 0.0f, readSfx = 0.0f, readMusic = 0.0f;
  skipLine(*in);
  if (!readInt(*in, readDifficulty)) {
    debugPrintf("CPlayerProfile::load could not read difficulty\n");
    noteUnreadable("the difficulty");
    return -7;
  }
  skipLine(*in);
  if (!readInt(*in, readCredit)) {
    debugPrintf("CPlayerProfile::load could not read credit mode\n");
    noteUnreadable("the credit mode");
    return -8;
  }
  skipLine(*in);
  if (!readInt(*in, readDisplay)) {
    debugPrintf("CPlayerProfile::load could not read display mode\n");
    noteUnreadable("the display mode");
    return -9;
  }
  skipLine(*in);
  if (!readFloat(*in, readBrightness)) {
    debugPrintf("CPlayerProfile::load could not read screen brightness\n");
    noteUnreadable("the screen brightness");
    return -10;
  }
  skipLine(*in);
  if (!readInt(*in, readLast)) {
    debugPrintf("CPlayerProfile::load could not load last played\n");
    noteUnreadable("the last-played title");
    return -11;
  }
  skipLine(*in);
  // The volumes are optional: an unreadable one is logged, and the current volume stays.
  bool haveSfx = readFloat(*in, readSfx);
  if (!haveSfx) {
    debugPrintf("CPlayerProfile::load could not read sfx volume\n");
  }
  skipLine(*in);
  bool haveMusic = readFloat(*in, readMusic);
  if (!haveMusic) {
    debugPrintf("CplayerProfile::load could not read music volume\n");
  }

  // Read into a separate object, so the maps in use stay untouched until the required parts are
  // known to be readable.
  CPlayerInput mapping(true);
  if (mapping.loadMap(in, true) != 0) {
    debugPrintf("CPlayerProfile::load could not read control mapping\n");
    noteProblem("the control mapping cannot be read");
    return -12;
  }

  char flags[kUnlockLineSize];
  skipLine(*in);
  // A missing flag line is no failure; it becomes an empty one, which opens nothing.
  if (streamReadLine(*in, flags, sizeof flags) < 0) flags[0] = '\0';

  if (apply) {
    std::memcpy(highScores, scores, sizeof highScores);
    // Copied directly and not through setAchievemnt: the unlocks come from the flag line below.
    std::memcpy(achievements, words, sizeof achievements);
    tokens = readTokens;
    std::memcpy(progressions, progress, sizeof progressions);

    // Unlocks from the profile in use before must go first, since the loop below opens entries but
    // closes none.
    gUnlockableTable.resetUnlocks();
    int32_t count = gUnlockableTable.countEntries(-1);
    int32_t length = static_cast<int32_t>(std::strlen(flags));
    if (length != count) debugPrintf("WARNING: unlockables in saved profile out of sync with unlockable table\n");
    // Runs to the shorter of table and line, so entries the text does not reach stay as
    // resetUnlocks left them.
    for (int32_t i = 0; i < count && i < length; ++i)
      if (flags[i] == '1') gUnlockableTable.getEntry(i, -1)->unlocked = true;

    // Each setting goes through its setter, so a value out of its range
    // keeps the one in place, with the setter's log line.
    setDifficulty(static_cast<uint32_t>(readDifficulty));
    setLastPlayed(static_cast<uint32_t>(readLast));
    setCreditMode(static_cast<uint32_t>(readCredit));
    setScreenBrightness(readBrightness);
    setDisplayMode(static_cast<uint32_t>(readDisplay));
    if (haveSfx && setSfxVolume(readSfx) < 0.0f)
      debugPrintf("CPlayerProfile::load sfx volume %f out of range, keeping %f\n", readSfx, sfxVolume);
    if (haveMusic && setMusicVolume(readMusic) < 0.0f)
      debugPrintf("CPlayerProfile::load music volume %f out of range, keeping %f\n", readMusic, musicVolume);

    gPlayer1Input = mapping;
    gPlayer2Input = mapping;
    // Makes the loaded settings the ones to go back to, so settingsChanged answers false until
    // something changes.
    rememberSettings();
  }
  debugPrintf("Successfully loaded profile data\n");
  return 0;
}

// Empty when the last load found nothing to report. The text lies in a static buffer that the next
// load rewrites, and a load that returned 0 may still have left a version note.
const char* profileLoadProblem() { return gLoadProblem; }

int32_t writeProfileToBuffer(char* buffer, int32_t size) {
  if (!buffer || size <= 0) return -1;
  // Zeroing the whole block terminates the text and leaves no older bytes behind it.
  std::memset(buffer, 0, static_cast<size_t>(size));
  COutStreamMemory out(buffer, size);
  int32_t result = gPlayerProfile.save(&out);
  int32_t length = out.tell();
  // The text needs its terminating zero inside the block.
  if (result != 0 || length < 0 || length >= size) return -1;
  return length;
}
