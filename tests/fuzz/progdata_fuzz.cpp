// The program data ("progdata.bin" in "KZ6DATA.POD"), read as the start-up
// reads it before the engine starts: from the disc folder's volume, checked
// whole by the game's loader. The input is the file, put into a volume of its
// own; an input that starts as a POD volume does ("POD3", "POD4") is the
// volume itself. Whatever loads is read back table by table.
#include <cstdio>
#include <string>

#include "app/progdata.h"
#include "game/data/progdata.h"
#include "tests/fuzz/support/fuzz.h"
#include "tools/mkdisc/lib/pod.h"

namespace {
volatile unsigned gSink;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = kz6fuzz::asText(data, size);
  kz6fuzz::freshDisc();
  if (input.size() >= 4 && input.substr(0, 3) == "POD" && (input[3] == '3' || input[3] == '4')) {
    kz6fuzz::putDiscFile("KZ6DATA.POD", input);
  } else {
    mkdisc::PodArchive volume;
    volume.files = {{kProgDataFile, {input.begin(), input.end()}}};
    const std::vector<uint8_t> bytes = mkdisc::writePod(volume);
    kz6fuzz::putDiscFile("KZ6DATA.POD", {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
  std::string error;
  const ProgDataRead read = loadProgramData(kz6fuzz::discRoot().string(), error);
  if (kz6fuzz::showLog()) std::fprintf(stderr, "%s\n", read == ProgDataRead::kLoaded ? "loaded" : error.c_str());
  if (read != ProgDataRead::kLoaded && error.empty()) kz6fuzz::fault("a refused program data file gave no reason");
  if (read == ProgDataRead::kLoaded) {
    // Every table is there with its own row size, and its rows and blob lie
    // in the file (the sanitizer sees each byte read).
    unsigned sum = 0;
    for (const TableDef* def : Prog_tables()) {
      const TableView& table = Prog_data().table(*def);
      if (table.rowSize() != def->rowSize) kz6fuzz::fault(std::string("table ") + def->name + " has another row size");
      for (uint32_t r = 0; r < table.rows(); ++r)
        for (uint32_t at = 0; at < table.rowSize(); ++at) sum += table.u8(r, at);
      for (uint32_t at = 0; at < table.blobSize(); ++at) sum += table.blob()[at];
    }
    gSink = sum;
  }
  Prog_data().clear();
  return 0;
}
