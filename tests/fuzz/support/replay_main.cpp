// The harness's main where libFuzzer is not linked in: every file of the
// folders (or the files) given runs once through LLVMFuzzerTestOneInput, in
// name order. A crash or a sanitizer report ends the run; an input that takes
// longer than the time limit, or leaves the process larger than the memory
// limit, fails it with the input's name.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/support/fuzz.h"

namespace {

constexpr unsigned kSecondsPerInput = 60;
constexpr long kMemoryLimitMb = 2048;

char gCurrent[4096];

void onAlarm(int) {
  static const char kText[] = "kz6 fuzz replay: an input ran longer than the time limit: ";
  (void)!::write(2, kText, sizeof kText - 1);
  (void)!::write(2, gCurrent, std::strlen(gCurrent));
  (void)!::write(2, "\n", 1);
  ::_exit(1);
}

long peakMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(arg))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') inputs.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(arg)) {
      inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "kz6 fuzz replay: no such file or folder: %s\n", argv[i]);
      return 2;
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "kz6 fuzz replay: no inputs\n");
    return 2;
  }
  ::signal(SIGALRM, onAlarm);
  for (const auto& input : inputs) {
    std::ifstream in(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::snprintf(gCurrent, sizeof gCurrent, "%s", input.c_str());
    ::alarm(kSecondsPerInput);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ::alarm(0);
    if (peakMb() > kMemoryLimitMb) {
      std::fprintf(stderr, "kz6 fuzz replay: the process grew past %ld MB on %s\n", kMemoryLimitMb, gCurrent);
      return 1;
    }
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
