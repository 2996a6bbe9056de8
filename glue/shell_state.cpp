#include "glue/shell_state.h"

uint8_t inputSyncBypass = 0;
int32_t pauseRequest = 0;
uint8_t* player1Buttons = nullptr;
uint8_t* player2Buttons = nullptr;
int32_t shortLoopRepeats = 0;
int32_t shortLoopHandle = 0;

namespace {
GlueServices gServices;
}  // namespace

void setGlueServices(const GlueServices& services) { gServices = services; }

bool isNetworkPlay() { return gServices.networkActive && gServices.networkActive(); }
bool isNetworkHost() { return gServices.networkHost && gServices.networkHost(); }
int profileCreditMode() { return gServices.creditMode ? gServices.creditMode() : 0; }
int profileDisplayMode() { return gServices.displayMode ? gServices.displayMode() : 0; }

void profileAddTokens(int count) {
  if (gServices.addTokens) gServices.addTokens(count);
}

void profileSetAchievement(int word, int value) {
  if (gServices.setAchievement) gServices.setAchievement(word, value);
}

void resetShellState() {
  inputSyncBypass = 0;
  pauseRequest = 0;
  player1Buttons = nullptr;
  player2Buttons = nullptr;
  shortLoopRepeats = 0;
  shortLoopHandle = 0;
  gServices = GlueServices{};
}
