// disccheck DISC: checks a built disc (see disccheck.h); prints each fault and
// ends with status 1 when there is one.
#include <cstdio>
#include <exception>

#include "tools/disccheck/lib/disccheck.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: disccheck DISC\n");
    return 2;
  }
  try {
    std::string summary;
    const std::vector<std::string> faults = disccheck::checkDisc(argv[1], &summary);
    for (const std::string& f : faults) std::fprintf(stderr, "disccheck: %s\n", f.c_str());
    if (!faults.empty()) return 1;
    std::printf("disccheck: %s: %s\n", argv[1], summary.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "disccheck: %s\n", error.what());
    return 1;
  }
  return 0;
}
