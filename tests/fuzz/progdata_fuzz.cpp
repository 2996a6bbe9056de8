// The program data ("progdata.bin" in "KZ6DATA.POD"), read as the start-up
// reads it before the engine starts: from the disc folder's volume, checked
// whole by the game's loader. The input is the file, put into a volume of its
// own; an input that starts as a POD volume does ("POD3", "POD4") is the
// volume itself. Whatever loads is read back table by table.
//
// A mutated file nearly always fails its CRC-32, so the tables' validators
// would see almost nothing: a file whose check value is wrong is read once as
// it is (the refusal) and once more with the check value mended, which is
// where the header, the directory and every validator are fuzzed.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/progdata.h"
#include "game/common/le.h"
#include "game/data/progdata.h"
#include "tests/fuzz/support/fuzz.h"
#include "tools/mkdisc/lib/pod.h"

namespace {

volatile unsigned gSink;

using L = ProgDataLayout;

void putVolume(std::string_view file) {
  mkdisc::PodArchive volume;
  volume.files = {{kProgDataFile, {file.begin(), file.end()}}};
  const std::vector<uint8_t> bytes = mkdisc::writePod(volume);
  kz6fuzz::putDiscFile(kProgDataVolume, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// The check value the contents give, when the file has a header to hold one.
bool rightCrc(std::string_view file, uint32_t& crc) {
  if (file.size() < L::kHeaderSize || std::memcmp(file.data(), L::kMagic, 4) != 0) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  crc = Crc32(bytes + L::kHeaderSize, file.size() - L::kHeaderSize);
  return true;
}

ProgDataRead loadAndReadBack() {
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
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input = kz6fuzz::asText(data, size);
  kz6fuzz::freshDisc();
  if (input.size() >= 4 && input.substr(0, 3) == "POD" && (input[3] == '3' || input[3] == '4')) {
    kz6fuzz::putDiscFile(kProgDataVolume, input);
    loadAndReadBack();
    return 0;
  }
  putVolume(input);
  const ProgDataRead asItIs = loadAndReadBack();
  uint32_t crc = 0;
  if (!rightCrc(input, crc) || Le_u32(data + L::kCrcAt) == crc) return 0;
  if (asItIs == ProgDataRead::kLoaded) kz6fuzz::fault("a file whose CRC-32 does not match its contents loaded");
  std::string mended(input);
  for (int i = 0; i < 4; ++i) mended[L::kCrcAt + i] = static_cast<char>(crc >> (8 * i));
  putVolume(mended);
  loadAndReadBack();
  return 0;
}
