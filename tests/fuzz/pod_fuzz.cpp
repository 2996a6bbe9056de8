// POD archive volumes, mounted as the start-up mounts the disc's volumes
// (by names, then by name hashes); every member is then looked up through the
// file lookup and read whole, the volume's members are listed by pattern and
// the volume set is reported.
#include <cstring>
#include <vector>

#include "engine/base/archive/pod.h"
#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/platform/filelookup.h"
#include "tests/fuzz/support/fuzz.h"

namespace {

void readMembers(const CPodVolume& volume) {
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < volume.entryCount; ++i) {
    const char* name = volume.entryName(i);
    if (!name) continue;
    SFileInfo info{};
    std::snprintf(info.name, sizeof info.name, "%s", name);
    if (!getFileInfo(info)) continue;
    CInStreamRawFile stream;
    if (!stream.openInfo(info, 1)) continue;
    bytes.resize(static_cast<size_t>(stream.size() > 0 ? stream.size() : 0) + 1);
    stream.read(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kz6fuzz::freshDisc();
  kz6fuzz::putDiscFile("KZ6DATA.POD", kz6fuzz::asText(data, size));
  kz6fuzz::onHandheld([] {
    kz6fuzz::useEngineFiles();
    kz6fuzz::atSessionEnd([] { gPod->unmountAll(); });
    for (bool hashNames : {false, true}) {
      char error[kPodErrorSize] = "";
      if (!gPod->mount("KZ6DATA.POD", error, hashNames)) continue;
      CPodVolume* volume = gPod->volumes[gPod->count - 1];
      readMembers(*volume);
      PodFinder finder{};
      for (int more = CPod::findFirst(gPod, "*; *\\*", finder), n = 0; more && n < 100000;
           more = gPod->findNext(finder), ++n) {
      }
      COutStreamMemory report;
      gPod->report(report, true);
      gPod->unmountAll();
    }
  });
  return 0;
}
