// The profile text as the launcher hands it over: the input's first part is
// the argument (up to its first zero byte, as the program's command line
// reads it), read as the game main reads it, after the unlockable table of
// the second part (when there is one). Then the hand-back: the text the
// program would hand back must read back as the same profile, and write the
// same text again.
#include <cstring>
#include <string>

#include "engine/base/stream/instream.h"
#include "engine/platform/platform.h"
#include "frontend/profile.h"
#include "frontend/unlockable.h"
#include "glue/gamemain.h"
#include "tests/fuzz/support/fuzz.h"

namespace {

// What the game main does with the launcher's argument.
int32_t loadFromArgument(const char* argument) {
  const int32_t size = CPlayerProfile::getBufferSize();
  char* buffer = static_cast<char*>(heapAlloc(static_cast<size_t>(size)));
  if (!buffer) kz6fuzz::fault("no heap for the profile buffer");
  std::strncpy(buffer, argument, static_cast<size_t>(size));
  int32_t result;
  {
    CInStreamMemory stream(buffer, size);
    result = gPlayerProfile.load(&stream, true);
  }
  heapFree(buffer);
  return result;
}

std::string handBack() {
  char block[kProfileBufferSize];
  const int32_t length = writeHandbackText(block, sizeof block);
  return length > 0 ? std::string(block, static_cast<size_t>(length - 1)) : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  const auto parts = kz6fuzz::splitParts(kz6fuzz::asText(data, size), 2);
  const std::string argument(parts[0].substr(0, parts[0].find('\0')));
  if (parts.size() > 1) kz6fuzz::putDiscFile("UNLOCKABLE.TBL", parts[1]);
  kz6fuzz::onHandheld([&] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::atSessionEnd([] { gUnlockableTable.clear(); });
    gPlayerProfile.reset();
    gUnlockableTable.load();
    if (loadFromArgument(argument.c_str()) != 0) return;
    const std::string first = handBack();
    if (first.empty()) return;
    if (loadFromArgument(first.c_str()) != 0) kz6fuzz::fault("the hand-back text does not read back:\n" + first);
    const std::string second = handBack();
    if (second != first) kz6fuzz::fault("the hand-back text changes when read back:\n" + first + "\n---\n" + second);
  });
  return 0;
}
