// The system parameters and the overlay's language mode.
#include "handheld/utility/sysparam.h"

#include <atomic>
#include <mutex>

#include "handheld/types.h"

namespace hh::utility {
namespace {

// Answers system-parameter queries from one settable language and fixed values, and keeps the last
// accepted overlay mode under a lock so its three fields are read as one set.
std::atomic<int> gLanguage{kLanguageEnglish};
std::mutex gImposeLock;
ImposeLanguageMode gImpose;

}  // namespace

void setSystemLanguage(int language) { gLanguage = language; }

ImposeLanguageMode imposeLanguageMode() {
  std::lock_guard g(gImposeLock);
  return gImpose;
}

}  // namespace hh::utility

int sceUtilityGetSystemParamInt(int id, int* value) {
  using namespace hh::utility;
  int v = 0;
  switch (id) {
    case kParamLanguage: v = gLanguage; break;
    case kParamConfirmButton: v = kConfirmCross; break;
    case kParamAdhocChannel:
    case kParamWlanPowerSave:
    case kParamDateFormat:
    case kParamTimeFormat:
    case kParamTimeZone:
    case kParamDaylightSaving: v = 0; break;
    // Returns before value is looked at, so an unknown id with a null pointer gives this code, not
    // kIllegalArgument.
    default: return kErrorUnknownParam;
  }
  if (!value) return hh::err::kIllegalArgument;
  *value = v;
  return 0;
}

int sceImposeSetLanguageMode(int language, int buttonMode) {
  using namespace hh::utility;
  if (language < 0 || language > 11 || buttonMode < 0 || buttonMode > 1) return hh::err::kIllegalArgument;
  std::lock_guard g(gImposeLock);
  // Reached only after the range check, so a refused call leaves the earlier mode in place.
  gImpose = {true, language, buttonMode};
  return 0;
}
