// Message lists ("msglist_%s.txt"), loaded as the game main loads the
// player's language; then the program's texts are looked up, and those it
// uses as formats are formatted with their key's arguments, as the callers
// do. A translation must never take other arguments than its key.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/archive/newmsg.h"
#include "tests/fuzz/support/fuzz.h"

namespace {

// The conversion letters of a format, in order ("%%" is none).
std::string conversions(const char* format) {
  std::string letters;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    while (*p && !std::isalpha(static_cast<unsigned char>(*p)) && *p != '%') ++p;
    while (*p && std::strchr("hlLqjzt", *p)) ++p;
    if (!*p) break;
    if (*p != '%') letters += *p;
  }
  return letters;
}

const char* checked(const char* key) {
  const char* text = lookupMessage(key);
  if (!text) kz6fuzz::fault(std::string("no text for \"") + key + "\"");
  if (conversions(text) != conversions(key))
    kz6fuzz::fault(std::string("the translation of \"") + key + "\" takes other arguments: \"" + text + "\"");
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("MSGLIST_EN.TXT", kz6fuzz::asText(data, size));
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::atSessionEnd([] { freeMessages(); });
    loadMessageFile("msglist_EN.txt");
    char out[1024];
    for (const char* key : {"Yes", "No", "Out of memory", "Confirm Players", "Game Mode"}) checked(key);
    std::snprintf(out, sizeof out, checked("Unable to open file '%s'"), "sound\\samplelist.txt");
    std::snprintf(out, sizeof out, checked("Hosting %s"), "KZ6 player");
    std::snprintf(out, sizeof out, checked("Joining %s"), "KZ6 player");
    std::snprintf(out, sizeof out, checked("Network Error: Connection to%slost."), " player ");
    for (const char* key : {"An error occurred running the load utility (%x)",
                            "An error occurred while checking memory stick (%x).", "An error has occurred (%x)"})
      std::snprintf(out, sizeof out, checked(key), 0x80110306u);
    messageFontName();
  });
  return 0;
}
