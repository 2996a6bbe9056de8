// WAV sample files in "sound", read as the sound system reads an effect's
// file: the input is the file of three samples of the main list, one cached
// whole, one started with an initial fill and one streamed (their rows'
// lengths need not match the file's); all are started and played for a
// while, then stopped.
#include <string>

#include "engine/sound/sample_cache.h"
#include "engine/sound/sound.h"
#include "tests/fuzz/support/fuzz.h"
#include "tests/fuzz/support/sound.h"
#include "tools/mkdisc/lib/samplelist.h"

namespace {

std::string sampleList() {
  mkdisc::SampleList list;
  const struct {
    const char* name;
    int length;
    int cacheMethod;
  } rows[] = {{"fuzz_whole", 1, 0}, {"fuzz_fill", 4096, 0}, {"fuzz_stream", 100000, 2}};
  for (const auto& row : rows) {
    mkdisc::SampleListRecord r;
    r.name = row.name;
    r.length = row.length;
    r.dataOffset = -1;
    r.cacheMethod = row.cacheMethod;
    list.records.push_back(r);
  }
  list.hasLimiters = true;
  return mkdisc::writeSampleList(list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string list = sampleList();
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("sound/samplelist.txt", list);
  for (const char* file : {"sound/fuzz_whole.wav", "sound/fuzz_fill.wav", "sound/fuzz_stream.wav"})
    kz6fuzz::putDiscFile(file, kz6fuzz::asText(data, size));
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::bringUpSound();
    gSound->touchSample("fuzz_whole", kLoadWhole);
    int handles[3];
    int n = 0;
    for (const char* name : {"fuzz_whole", "fuzz_fill", "fuzz_stream"}) handles[n++] = gSound->startSfxByName(name);
    kz6fuzz::runSound(300);
    for (int h : handles) gSound->isSfxPlaying(h);
    gSound->stopAllSfx();
    kz6fuzz::runSound(20);
  });
  return 0;
}
