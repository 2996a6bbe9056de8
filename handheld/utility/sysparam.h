// System parameters and the system overlay's language mode.
#pragma once

namespace hh::utility {

constexpr int kParamAdhocChannel = 2;
constexpr int kParamWlanPowerSave = 3;
constexpr int kParamDateFormat = 4;
constexpr int kParamTimeFormat = 5;
constexpr int kParamTimeZone = 6;
constexpr int kParamDaylightSaving = 7;
constexpr int kParamLanguage = 8;
constexpr int kParamConfirmButton = 9;

constexpr int kLanguageJapanese = 0;
constexpr int kLanguageEnglish = 1;
constexpr int kConfirmCircle = 0;
constexpr int kConfirmCross = 1;

constexpr int kErrorUnknownParam = static_cast<int>(0x80110102u);

// The system language the program finds (default English).
void setSystemLanguage(int language);

struct ImposeLanguageMode {
  bool set = false;
  int language = 0;
  int buttonMode = 0;
};
// What the program last gave sceImposeSetLanguageMode.
ImposeLanguageMode imposeLanguageMode();

}  // namespace hh::utility

// id 8: the language set above; 9: the confirm button, always cross (1); 2 to
// 7: automatic channel, no power save, year-month-day, 24 hours, UTC, no
// daylight saving (all 0). Any other id: kErrorUnknownParam.
int sceUtilityGetSystemParamInt(int id, int* value);
// language 0 to 11, button mode 0 or 1.
int sceImposeSetLanguageMode(int language, int buttonMode);
