// The player's profile: the state that travels with the player through the
// whole compilation. The launcher hands it over as the text of the program's
// only argument, the program changes it while it runs, saves it to the memory
// stick on request and hands it back as the same text (version 5).
#pragma once
#include <cstdint>

class CInStream;
class COutStream;
struct SFileInfo;

constexpr int kTitleSlots = 7;
constexpr int kThisTitleSlot = 6;
constexpr int kAchievementWords = 50;
constexpr int32_t kProfileVersion = 5;
constexpr int32_t kProfileBufferSize = 2048;
// The save utility's answer when the memory stick has too little space.
constexpr int32_t kSaveNoSpace = static_cast<int32_t>(0x80110383u);

struct SRememberedSettings {
  int32_t difficulty;
  int32_t creditMode;
  int32_t displayMode;
  float sfxVolume;
  float musicVolume;
  float screenBrightness;
};

class CPlayerProfile {
 public:
  CPlayerProfile();
  ~CPlayerProfile();

  int32_t reset();
  void rememberSettings();
  void applySettings();
  bool settingsChanged() const;

  int32_t getHighScore(uint32_t slot) const;
  int32_t setHighScore(uint32_t slot, uint32_t bcd);
  int32_t clearHighScores();
  int32_t getAchievemnt(uint32_t index) const;
  // Replaces the whole word, then unlocks the extras whose achievement bit
  // is now set in all seven title words.
  int32_t setAchievemnt(uint32_t index, int32_t word);
  int32_t getTokens() const { return tokens; }
  void addTokens(int32_t n);
  int32_t spendTokens(int32_t n);
  int32_t getProgression(uint32_t slot) const;
  int32_t setProgression(uint32_t slot, int32_t level);
  int32_t getDifficulty() const { return difficulty; }
  int32_t setDifficulty(uint32_t v);
  int32_t getCreditMode() const { return creditMode; }
  int32_t setCreditMode(uint32_t v);
  int32_t getDisplayMode() const { return displayMode; }
  int32_t setDisplayMode(uint32_t v);
  float getScreenBrightness() const { return screenBrightness; }
  float setScreenBrightness(float b);
  int32_t getLastPlayed() const { return lastPlayed; }
  int32_t setLastPlayed(uint32_t v);
  float getSfxVolume() const { return sfxVolume; }
  float setSfxVolume(float v);
  float getMusicVolume() const { return musicVolume; }
  float setMusicVolume(float v);
  static int32_t getBufferSize() { return kProfileBufferSize; }

  // 0; -1 without a stream; -2 when a line of the text could not be written
  // whole.
  int32_t save(COutStream* out) const;
  // 0 or a negative code; nothing changes unless every read succeeds, and
  // nothing at all with apply clear.
  int32_t load(CInStream* in, bool apply);

  bool highScoreEnabled;
  int32_t highScores[kTitleSlots];
  int32_t achievements[kAchievementWords];
  int32_t tokens;
  int32_t progressions[kTitleSlots];
  int32_t difficulty;
  int32_t creditMode;
  int32_t displayMode;
  int32_t lastPlayed;
  float sfxVolume;
  float musicVolume;
  float screenBrightness;
  SRememberedSettings rememberedSettings;
};

extern CPlayerProfile gPlayerProfile;
// The last BCD score offered to setHighScore.
extern uint32_t lastOfferedScore;

// What the last load found wrong in its text, in words for the user (the
// version it read when that was not 5, the first value it could not read);
// empty when nothing was.
const char* profileLoadProblem();

// The profile text into a caller's block, zero-filled behind it: its length,
// or -1 when it does not fit with its terminating zero or a write failed.
int32_t writeProfileToBuffer(char* buffer, int32_t size);

// 0 or the save utility's result; -1 no memory; -2 the text was not written
// whole.
int32_t saveProfileToMemoryStick();
// 0 (also when there is no save data); -1 no memory; -2 the utility failed;
// -3 the text could not be read; -901 the memory stick cannot be used.
int32_t loadProfileFromMemoryStick(bool autoLoad);
bool profileSaveExists();

// The engine services the memory-stick save and load go through: the engine's
// save data, yes/no dialog and sound output switches unless replaced (tests
// script them here). A save or load without a utility entry fails.
struct ProfileStorage {
  int (*saveWithUtility)(const void* data, int32_t size, const char* title, const char* detail, const char* saveName,
                         const SFileInfo* icon0, const SFileInfo* icon1, const SFileInfo* pic1, const SFileInfo* snd0,
                         bool soundAlreadyStopped) = nullptr;
  int (*loadWithUtility)(void* buffer, int32_t size, const char* title, const char* saveName, bool autoLoad) = nullptr;
  void (*deleteWithUtility)(bool soundAlreadyStopped) = nullptr;
  int (*checkForData)(const char* directory, const char* fileName) = nullptr;
  bool (*runYesNoDialog)(const char* text) = nullptr;
  void (*stopSoundOutput)(bool stop) = nullptr;
  void (*startSoundOutput)(bool start) = nullptr;
};
void setProfileStorage(const ProfileStorage& storage);
void useEngineProfileStorage();
