// The sample lists in "sound", read as the sound system's start-up reads
// them: "samplelist.txt" with its limiter section, then
// "localized_samplelist.txt" and "music_samplelist.txt" adding and overriding
// rows (the input's parts, in that order); then every row is looked up by name
// and sized as a sample load sizes it.
#include "engine/base/stream/instream.h"
#include "engine/platform/filelookup.h"
#include "engine/sound/sample_table.h"
#include "tests/fuzz/support/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kLists[] = {"samplelist.txt", "localized_samplelist.txt", "music_samplelist.txt"};
  kz6fuzz::freshDisc();
  const auto parts = kz6fuzz::splitParts(kz6fuzz::asText(data, size), 3);
  for (size_t i = 0; i < parts.size(); ++i) kz6fuzz::putDiscFile(std::string("sound/") + kLists[i], parts[i]);
  kz6fuzz::onHandheld([] {
    initStreams();
    resetFileLookup();
    addGetFileInfoHook(getDiscFileInfo);
    CSampleTable table;
    for (const char* list : kLists) table.load(list);
    for (int i = 0; i < table.getCount(); ++i) {
      CSampleInfo info;
      if (!table.getSampleInfoAt(i, info)) kz6fuzz::fault("a row of the table cannot be read back");
      if (table.getSampleIndex(info.name) < 0) kz6fuzz::fault("a row of the table cannot be found by its name");
      char found[kSampleNameSize];
      table.find(info.name, found);
      info.samplesToBytes(info.length, 1);
      info.getDuration();
      info.getLoopType();
    }
  });
  return 0;
}
