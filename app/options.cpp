// Parsing the kz6 command line into its options, with the help text and the network ports.
#include "app/options.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Turns the command line into an Options value and checks the host's files and folders that it
// names. parseOptions works on text alone; resolveOptions has to come after it, because it fills
// in the disc and memory stick paths left empty and then runs checkDisc. The folder searches go
// through findIgnoringCase, whose empty result means no match. The checks report a failure as a
// false result plus one line in error, which Program_main prints behind the program's name. Output
// paths are only tested here, not created, so a later write can still fail.
const char* const kBootVolumes[4] = {"KZ6AT3.POD", "KZ6PSPSND.POD", "PSPART.POD", "KZ6DATA.POD"};

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined, whether missing or barred, counts as none.
bool isDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The folder's child in any case, or an error naming the path looked for.
bool findFolder(const std::string& parent, const char* name, std::string& path, std::string& error) {
  // path is overwritten even when the search fails, so callers may use it only after a true
  // result.
  path = findIgnoringCase(parent, name);
  if (path.empty() || !isDirectory(path)) {
    error = "the disc has no folder " + quoted(parent + "/" + name) + " (names match in any case)";
    return false;
  }
  return true;
}

// The parent folder of a path as given ("." for a bare name).
std::string folderOf(const std::string& path) {
  // "out/a.png" gives "out", "/a.png" gives "/" and "a.png" gives ".". The root needs its own case
  // because cutting before the slash would leave an empty path.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Accepts a number only if it fills the whole text, and leaves out untouched on failure. strtoull
// alone would take a leading minus and wrap the value, and would read an empty text as 0, so both
// are refused first. errno is cleared because strtoull sets it on overflow but does not reset it
// on success. In base 10 "12x" stops at the x and fails.
bool parseUnsigned(const std::string& text, uint64_t& out, int base = 10) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

// The ranges and defaults in this text are written out by hand: a change to a limit in
// parseOptions, to a default in Options or to kAdhocPortCount has to be repeated here.
std::string usageText() {
  return "usage: kz6 [options]\n"
         "  --disc DIR          the folder holding PSP_GAME (default: the demo disc)\n"
         "  --ms DIR            memory stick folder (default: $XDG_DATA_HOME/kz6/ms0)\n"
         "  --profile FILE      the launcher's profile text, passed to the game\n"
         "  --handback FILE     where the hand-back to the launcher writes the profile\n"
         "  --headless          no window and no sound device; never waits for real time\n"
         "                      (but network play holds even a headless run to real time)\n"
         "  --frames N          end with status 0 after flip N\n"
         "  --input FILE        scripted pad: one 'FRAME BUTTONS [STICKX STICKY]' per line\n"
         "  --screenshot N:FILE write the picture of flip N (or 'last') as PNG; repeatable\n"
         "  --frame-log FILE    one line per flip: its number and a checksum of the picture\n"
         "  --player-trace FILE after each frame of the game a line per player (state, position,\n"
         "                      speed, flags, damage, animation, condition) and its sounds\n"
         "  --wav FILE          headless: write the sound output as a WAV file\n"
         "  --gpi BITS          debug switches (0x1 log, 0x10 log to the console, 0x40 frame rate,\n"
         "                      0x100 the arcade game's debug pause on the debug key)\n"
         "  --language en|ja    the system language\n"
         "  --scale N           window size as a multiple of 480x272 (default 2; at most what\n"
         "                      fits the desktop)\n"
         "  --fullscreen        fill the screen, keeping the aspect\n"
         "  --nickname NAME     the name the other player sees (default Player)\n"
         "  --adhoc-peer H:P    network play with another machine, whose program listens on\n"
         "                      UDP port P (one of 47960-47967 unless it was given --adhoc-ports)\n"
         "  --adhoc-ports BASE  network play on UDP ports BASE to BASE+7 of this machine instead\n"
         "                      of 47960-47967: the program takes the first free one and finds\n"
         "                      peers on the others (a private range keeps other players apart)\n"
         "  --wlan-off          the handheld's wireless switch is off: network play fails\n"
         "  --ge-reference      draw and present with the reference code (slow; the same pictures)\n"
         "  --ge-threads N      rasterize in N bands side by side, 1 to 16 (default: 1 headless,\n"
         "                      the machine's cores up to 4 in a window); the same pictures for any N\n"
         "  --ge-capture N:FILE record the GE's lists of flip N and the memory they read (for bench_ge)\n"
         "  --test-stage N[:A]  skip the menu and the title: play stage N (0-13) from its area A\n"
         "  --play-mode N       with --test-stage: play it in play mode N, 1 or 2 (2 shows the\n"
         "                      staff roll after the last stage; default: as the mode change leaves it)\n"
         "  --help              this text\n"
         "\n"
         "The --input file: FRAME counts flips from 1 and rises from line to line; a line's\n"
         "pad holds until the next line. BUTTONS is '-' for none, or button names as in the\n"
         "controls table below joined by '+' (e.g. cross+up); STICKX and STICKY run 0-255,\n"
         "128 centred. '#' starts a comment.\n"
         "  e.g.  30 cross\n"
         "        34 -\n"
         "\n"
         "In play (the default control map; the profile's own map may move them):\n"
         "  square    fire                     cross     jump\n"
         "  circle    throw a grenade          triangle  next weapon\n"
         "  rtrigger  held: the knife, not a shot\n"
         "  start     join the game, continue  select    pause (options, save and quit)\n"
         "  up, down, left, right (or the stick): move and aim; down crouches\n"
         "  ltrigger  nothing\n"
         "\n"
         "Exit status: 0 the program ended normally (hand-back, --frames, closed window);\n"
         "2 a bad option, an unusable disc or a file that cannot be read or written, found at\n"
         "start; 3 a fatal error, the game halted on its error screen, the display gone, or an\n"
         "output that could not be written, while running.\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  // Options are taken from left to right and a repeated one replaces the earlier value, except
  // that numbered screenshots add up. --help does not end the scan, so a bad option after it still
  // fails.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the value and moves i onto it, so the loop's own step then passes
    // it. The value is taken whatever it looks like: "--ms --headless" names a folder
    // "--headless". The reference a was bound before i moved and still names the option in
    // messages.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--wlan-off") {
      o.wlanOff = true;
    } else if (a == "--ge-reference") {
      o.geReference = true;
    } else if (a == "--ge-threads") {
      if (!value(v)) return std::nullopt;
      uint64_t n = 0;
      // 0 is refused because Options keeps it for "not given", where Program_main picks the number
      // of threads itself. The range is tested on the 64-bit value, before the cast to int could
      // cut it.
      if (!parseUnsigned(v, n) || n < 1 || n > 16) {
        error = "--ge-threads needs a number from 1 to 16, not '" + v + "'";
        return std::nullopt;
      }
      o.geThreads = static_cast<int>(n);
    } else if (a == "--test-stage") {
      if (!value(v)) return std::nullopt;
      const size_t colon = v.find(':');
      uint64_t stage = 0, area = 0;
      // "3:2" gives stage 3, area 2. Without a colon substr takes the whole text and area stays 0;
      // "3:" fails, as an empty area is no number. The limit of 255 is only a first bound: the
      // stage's real number of areas is known once the program data is loaded, and Program_main
      // compares against it then.
      const bool ok = parseUnsigned(v.substr(0, colon), stage) && stage <= 13 &&
                      (colon == std::string::npos || (parseUnsigned(v.substr(colon + 1), area) && area <= 255));
      if (!ok) {
        error = "--test-stage needs a stage from 0 to 13 and an optional :AREA, not '" + v + "'";
        return std::nullopt;
      }
      o.testStage = static_cast<int>(stage);
      o.testArea = static_cast<int>(area);
    } else if (a == "--play-mode") {
      if (!value(v)) return std::nullopt;
      uint64_t mode = 0;
      if (!parseUnsigned(v, mode) || mode < 1 || mode > 2) {
        error = "--play-mode needs 1 or 2, not '" + v + "'";
        return std::nullopt;
      }
      o.playMode = static_cast<int>(mode);
    } else if (a == "--ge-capture") {
      if (!value(v)) return std::nullopt;
      size_t colon = v.find(':');
      uint64_t n = 0;
      // The first colon splits the value, so the file name may hold more of them: "12:a:b" is flip
      // 12 and file "a:b". Flip 0 is refused since Program_main reads 0 as no capture.
      if (colon == std::string::npos || colon + 1 >= v.size() || !parseUnsigned(v.substr(0, colon), n) || n == 0) {
        error = "--ge-capture needs N:FILE with a positive flip number, not '" + v + "'";
        return std::nullopt;
      }
      o.geCaptureFlip = n;
      o.geCapture = v.substr(colon + 1);
    } else if (a == "--disc") {
      if (!value(o.disc)) return std::nullopt;
    } else if (a == "--ms") {
      if (!value(o.ms)) return std::nullopt;
    } else if (a == "--profile") {
      if (!value(o.profile)) return std::nullopt;
    } else if (a == "--handback") {
      if (!value(o.handback)) return std::nullopt;
    } else if (a == "--input") {
      if (!value(o.input)) return std::nullopt;
    } else if (a == "--frame-log") {
      if (!value(o.frameLog)) return std::nullopt;
    } else if (a == "--player-trace") {
      if (!value(o.playerTrace)) return std::nullopt;
    } else if (a == "--wav") {
      if (!value(o.wav)) return std::nullopt;
    } else if (a == "--nickname") {
      if (!value(o.nickname)) return std::nullopt;
      // The length counts bytes, not characters, so a UTF-8 name with accents or kana reaches the
      // limit sooner.
      if (o.nickname.empty() || o.nickname.size() > 127) {
        error = "--nickname needs a name of 1 to 127 bytes";
        return std::nullopt;
      }
    } else if (a == "--adhoc-peer") {
      if (!value(o.adhocPeer)) return std::nullopt;
      // The port follows the last colon, so the host part may contain colons itself. Only the port
      // is checked here; the text is kept whole and Program_main has hh::net::parsePeerAddress
      // split it.
      size_t colon = o.adhocPeer.rfind(':');
      uint64_t port = 0;
      if (colon == std::string::npos || colon == 0 || !parseUnsigned(o.adhocPeer.substr(colon + 1), port) || port < 1 ||
          port > 65535) {
        error = "--adhoc-peer needs HOST:PORT, not '" + o.adhocPeer + "'";
        return std::nullopt;
      }
    } else if (a == "--adhoc-ports") {
      if (!value(v)) return std::nullopt;
      uint64_t base = 0;
      // The whole run of ports has to fit below 65536, not just the first: 65528 passes because
      // 65528 + 7 is 65535, while 65529 fails.
      if (!parseUnsigned(v, base) || base < 1024 || base + kAdhocPortCount - 1 > 65535) {
        error =
            "--adhoc-ports needs a port from 1024 to " + std::to_string(65536 - kAdhocPortCount) + ", not '" + v + "'";
        return std::nullopt;
      }
      o.adhocPorts = static_cast<uint16_t>(base);
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
      // 0 has to be refused here because Options uses it for a run without a limit.
      if (!parseUnsigned(v, o.frames) || o.frames == 0) {
        error = "--frames needs a positive number, not '" + v + "'";
        return std::nullopt;
      }
    } else if (a == "--scale") {
      if (!value(v)) return std::nullopt;
      uint64_t s = 0;
      if (!parseUnsigned(v, s) || s < 1 || s > 8) {
        error = "--scale needs a number from 1 to 8, not '" + v + "'";
        return std::nullopt;
      }
      o.scale = static_cast<int>(s);
    } else if (a == "--gpi") {
      if (!value(v)) return std::nullopt;
      uint64_t bits = 0;
      // The length is tested first so that v[0] and v[1] exist. "0x10" is read in base 16 as 16
      // and "10" in base 10 as ten; a bare "0x" falls to the decimal branch and fails there at the
      // x.
      bool ok = v.size() > 2 && (v[1] == 'x' || v[1] == 'X') && v[0] == '0' ? parseUnsigned(v.substr(2), bits, 16)
                                                                            : parseUnsigned(v, bits, 10);
      // The number is parsed in 64 bits and must fit in 32, so the cast below drops no bits.
      if (!ok || bits > 0xFFFFFFFFu) {
        error = "--gpi needs a number such as 0x1, not '" + v + "'";
        return std::nullopt;
      }
      o.gpi = static_cast<uint32_t>(bits);
    } else if (a == "--language") {
      if (!value(v)) return std::nullopt;
      // Program_main turns "ja" into one system language and everything else into the other, so a
      // third language needs a change there too.
      if (v != "en" && v != "ja") {
        error = "--language must be en or ja, not '" + v + "'";
        return std::nullopt;
      }
      o.language = v;
    } else if (a == "--screenshot") {
      if (!value(v)) return std::nullopt;
      size_t colon = v.find(':');
      if (colon == std::string::npos || colon + 1 >= v.size()) {
        error = "--screenshot needs N:FILE or last:FILE, not '" + v + "'";
        return std::nullopt;
      }
      std::string when = v.substr(0, colon), file = v.substr(colon + 1);
      uint64_t n = 0;
      // "30:a.png" adds an entry to the list, while "last:a.png" sets a single path, so only the
      // final "last" given counts.
      if (when == "last") {
        o.lastScreenshot = file;
      } else if (parseUnsigned(when, n) && n > 0) {
        o.screenshots.emplace_back(n, file);
      } else {
        error = "--screenshot needs a positive flip number or 'last', not '" + when + "'";
        return std::nullopt;
      }
    } else {
      error = "unknown option '" + a + "' (see --help)";
      return std::nullopt;
    }
  }
  // Tested after the loop so that the two options may come in either order. testStage is -1 until
  // --test-stage sets it, and playMode is 0 until --play-mode does.
  if (o.playMode && o.testStage < 0) {
    error = "--play-mode needs --test-stage";
    return std::nullopt;
  }
  return o;
}

std::string findIgnoringCase(const std::string& folder, const char* name) {
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened gives the same empty result as one without a match.
  // loadProgramData leans on this when it passes one search's result straight into the next.
  if (!dir) return {};
  std::string best;
  while (dirent* entry = readdir(dir)) {
    // readdir returns entries in no fixed order, so the whole folder is read and the smallest
    // match kept: with both "psp_game" and "PSP_GAME" present the latter wins, capitals coming
    // first in ASCII.
    if (strcasecmp(entry->d_name, name) == 0 && (best.empty() || best > entry->d_name)) best = entry->d_name;
  }
  closedir(dir);
  // The path carries the name as spelled on the host, which a case-sensitive file system needs for
  // opening it.
  return best.empty() ? best : folder + "/" + best;
}

bool resolveOptions(Options& o, const std::string& defaultDisc, std::string& error) {
  // An empty --disc value counts as not given. Trailing slashes are then dropped, "demo//"
  // becoming "demo", so that joined paths and messages show single ones; the size test keeps "/"
  // itself.
  if (o.disc.empty()) o.disc = defaultDisc;
  while (o.disc.size() > 1 && o.disc.back() == '/') o.disc.pop_back();
  if (!checkDisc(o.disc, error)) return false;
  // XDG_DATA_HOME comes before HOME, and an empty variable counts as unset. With neither, the
  // folder is relative to the working directory. It is neither checked nor created here.
  if (o.ms.empty()) {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (data && *data) {
      o.ms = std::string(data) + "/kz6/ms0";
    } else if (home && *home) {
      o.ms = std::string(home) + "/.local/share/kz6/ms0";
    } else {
      o.ms = "kz6-ms0";
    }
  }
  return true;
}

bool checkDisc(const std::string& disc, std::string& error) {
  struct stat st {};
  if (stat(disc.c_str(), &st) != 0) {
    error = "the disc folder " + quoted(disc) + " does not exist";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = "the disc folder " + quoted(disc) + " is not a folder";
    return false;
  }
  std::string game, usrdir;
  // The second search starts from the path the first one found, in its real spelling. The || stops
  // at the first failure, so error names the outermost folder that is missing.
  if (!findFolder(disc, "PSP_GAME", game, error) || !findFolder(game, "USRDIR", usrdir, error)) return false;
  for (const char* volume : kBootVolumes) {
    const std::string path = findIgnoringCase(usrdir, volume);
    if (path.empty()) {
      error = "the disc has no volume " + std::string(volume) + " in " + quoted(usrdir) + " (names match in any case)";
      return false;
    }
    // Opening the volume proves that this user may read it, which finding its name does not.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      error = "cannot open volume " + std::string(volume) + " " + quoted(path) + ": " + std::strerror(errno);
      return false;
    }
    // Linux also lets a folder be opened for reading, so the kind is checked on the descriptor.
    // The answer is kept in a variable so that the descriptor is closed on both outcomes.
    const bool file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!file) {
      error = "the volume " + quoted(path) + " is not a file";
      return false;
    }
  }
  return true;
}

bool readProfileFile(const std::string& path, size_t limit, std::string& text, std::string& error) {
  text.clear();
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the check
  // below then refuses the pipe.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = "cannot read the profile " + quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The open descriptor is examined rather than the path, so the file checked is the one read. st
  // starts zeroed, so a failed fstat is reported as "not a regular file".
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "the profile " + quoted(path) + (S_ISDIR(st.st_mode) ? " is a folder" : " is not a regular file");
    ::close(fd);
    return false;
  }
  // One byte past the limit tells a file that is too large from one that fits.
  std::string bytes(limit + 1, '\0');
  size_t got = 0;
  // read may return fewer bytes than asked for, so the loop goes on until the buffer is full or
  // the file ends. A call interrupted by a signal is simply repeated.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read the profile " + quoted(path) + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // With Program_main's limit of 65536 the buffer holds 65537 bytes: a file of 65536 passes, and a
  // longer one fills the buffer and is refused.
  if (got > limit) {
    error =
        "the profile " + quoted(path) + " is too large to be a profile (more than " + std::to_string(limit) + " bytes)";
    return false;
  }
  // Cuts off the unused zero filling. Zero bytes from the file itself stay in; Program_main ends
  // the text at the first one.
  bytes.resize(got);
  text = std::move(bytes);
  return true;
}

bool checkOutputPath(const std::string& path, const char* what, std::string& error) {
  const std::string head = "cannot write the " + std::string(what) + " " + quoted(path) + ": ";
  struct stat st {};
  // An existing file is judged by its own permission, a new one by its folder's. Nothing is
  // opened, so an existing file keeps its contents if the start then fails for another reason.
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = head + "it is a folder";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      error = head + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string folder = folderOf(path);
  if (!isDirectory(folder)) {
    error = head + "there is no folder " + quoted(folder);
    return false;
  }
  if (access(folder.c_str(), W_OK) != 0) {
    error = head + std::strerror(errno);
    return false;
  }
  return true;
}
