// disccheck [--mission] DISC: checks a built disc (see disccheck.h), the demo
// mission's with its own rules; prints each fault and ends with status 1 when
// there is one.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/disccheck/lib/disccheck.h"

int main(int argc, char** argv) {
  const bool mission = argc == 3 && std::string(argv[1]) == "--mission";
  if (argc != 2 && !mission) {
    std::fprintf(stderr, "usage: disccheck [--mission] DISC\n");
    return 2;
  }
  try {
    std::string summary;
    const std::vector<std::string> faults = disccheck::checkDisc(argv[argc - 1], &summary, mission);
    for (const std::string& f : faults) std::fprintf(stderr, "disccheck: %s\n", f.c_str());
    if (!faults.empty()) return 1;
    std::printf("disccheck: %s: %s\n", argv[argc - 1], summary.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "disccheck: %s\n", error.what());
    return 1;
  }
  return 0;
}
