// mkdisc DESCRIPTION OUTDIR: builds a disc folder (OUTDIR/PSP_GAME/USRDIR/...)
// from a text description; see README.md.
#include <cstdio>
#include <cstring>
#include <exception>

#include "tools/mkdisc/lib/discspec.h"
#include "tools/mkdisc/lib/objbank.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf("usage: mkdisc DESCRIPTION OUTDIR\n       mkdisc --banks  (the object banks' codes and files)\n");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--banks") == 0) {
    std::fputs(mkdisc::bankListing().c_str(), stdout);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdisc DESCRIPTION OUTDIR\n");
    return 2;
  }
  try {
    mkdisc::Disc disc;
    mkdisc::readDiscSpecFile(argv[1], disc);
    disc.write(argv[2]);
    std::printf("mkdisc: %zu files written under %s/PSP_GAME/USRDIR\n", disc.files().size(), argv[2]);
  } catch (const mkdisc::DiscSpecError& error) {
    // A bad description (or a bad line of a file it names) says where.
    std::fprintf(stderr, "mkdisc: %s\n", error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mkdisc: %s\n", error.what());
    return 1;
  }
  return 0;
}
