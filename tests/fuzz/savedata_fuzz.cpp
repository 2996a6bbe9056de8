// Save data on the memory stick: the input's first part is the profile's data
// file, the second (when there is one) the save's "SAVEINFO.BIN", else one
// that vouches for the data. The profile is loaded from the stick as the
// front end loads it (the automatic load, through the engine's save utility
// on the renderer's screen).
#include <string>

#include "frontend/profile.h"
#include "handheld/io/faults.h"
#include "handheld/utility/savedata.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  const auto parts = kz6fuzz::splitParts(kz6fuzz::asText(data, size), 2);
  const auto folder = kz6fuzz::stickRoot() / "PSP/SAVEDATA/KRTP77031Progress";
  kz6fuzz::putFile(folder / "PROFILE", parts[0]);
  kz6fuzz::putFile(folder / hh::utility::kSaveInfoName,
                   parts.size() > 1 ? std::string(parts[1]) : kz6fuzz::saveInfoFor("PROFILE", parts[0]));
  hh::io::setMemoryStickInserted(true);
  hh::utility::resetSavedata();
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::useRenderer();
    useEngineProfileStorage();
    gPlayerProfile.reset();
    profileSaveExists();
    loadProfileFromMemoryStick(true);
  });
  return 0;
}
