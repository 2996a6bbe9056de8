#include "app/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool isDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

std::string usageText() {
  return "usage: kz6 [options]\n"
         "  --disc DIR          the folder holding PSP_GAME (default: the demo disc)\n"
         "  --ms DIR            memory stick folder (default: $XDG_DATA_HOME/kz6/ms0)\n"
         "  --profile FILE      the launcher's profile text, passed to the game\n"
         "  --handback FILE     where the hand-back to the launcher writes the profile\n"
         "  --headless          no window and no sound device; never waits for real time\n"
         "  --frames N          end with status 0 after flip N\n"
         "  --input FILE        scripted pad (one 'FRAME BUTTONS [STICKX STICKY]' per line)\n"
         "  --screenshot N:FILE write the picture of flip N (or 'last') as PNG; repeatable\n"
         "  --frame-log FILE    one line per flip: its number and a checksum of the picture\n"
         "  --wav FILE          headless: write the sound output as a WAV file\n"
         "  --gpi BITS          debug switches (0x1 log, 0x10 log to the console, 0x40 frame rate)\n"
         "  --language en|ja    the system language\n"
         "  --scale N           window size as a multiple of 480x272 (default 2)\n"
         "  --fullscreen        fill the screen, keeping the aspect\n"
         "  --nickname NAME     the name the other player sees (default Player)\n"
         "  --adhoc-peer H:P    network play with another machine (default: find one on this machine)\n"
         "  --wlan-off          the handheld's wireless switch is off: network play fails\n"
         "  --help              this text\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
    } else if (a == "--wav") {
      if (!value(o.wav)) return std::nullopt;
    } else if (a == "--nickname") {
      if (!value(o.nickname)) return std::nullopt;
      if (o.nickname.empty() || o.nickname.size() > 127) {
        error = "--nickname needs a name of 1 to 127 bytes";
        return std::nullopt;
      }
    } else if (a == "--adhoc-peer") {
      if (!value(o.adhocPeer)) return std::nullopt;
      size_t colon = o.adhocPeer.rfind(':');
      uint64_t port = 0;
      if (colon == std::string::npos || colon == 0 || !parseUnsigned(o.adhocPeer.substr(colon + 1), port) || port < 1 ||
          port > 65535) {
        error = "--adhoc-peer needs HOST:PORT, not '" + o.adhocPeer + "'";
        return std::nullopt;
      }
    } else if (a == "--frames") {
      if (!value(v)) return std::nullopt;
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
      bool ok = v.size() > 2 && (v[1] == 'x' || v[1] == 'X') && v[0] == '0' ? parseUnsigned(v.substr(2), bits, 16)
                                                                            : parseUnsigned(v, bits, 10);
      if (!ok || bits > 0xFFFFFFFFu) {
        error = "--gpi needs a number such as 0x1, not '" + v + "'";
        return std::nullopt;
      }
      o.gpi = static_cast<uint32_t>(bits);
    } else if (a == "--language") {
      if (!value(v)) return std::nullopt;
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
  return o;
}

bool resolveOptions(Options& o, const std::string& defaultDisc, std::string& error) {
  if (o.disc.empty()) o.disc = defaultDisc;
  while (o.disc.size() > 1 && o.disc.back() == '/') o.disc.pop_back();
  if (!isDirectory(o.disc)) {
    error = "the disc folder '" + o.disc + "' does not exist";
    return false;
  }
  if (!isDirectory(o.disc + "/PSP_GAME")) {
    error = "the disc folder '" + o.disc + "' holds no PSP_GAME folder";
    return false;
  }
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
