// What the game shell's end-to-end runs share: pads, spoilt discs, paired runs and sound.
#include "shell_runs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "handheld/display/png.h"

// Prepares the input of game runs and measures what they leave behind. Pad scripts, edited
// profiles and disc copies are written or built first, the runs go through runKz6 or the startKz6
// and finishKz6 pair, and the sound and pictures they write are then read back as plain vectors of
// samples or pixels. A press at flip 8 becomes the two lines "8 circle" and "12 -", so presses in
// one script need to lie more than four flips apart to stay in order.
std::string padScript(const std::string& dir, const std::string& name,
                      const std::vector<std::pair<int, std::string>>& presses) {
  const std::string path = dir + "/" + name;
  std::ofstream out(path);
  for (const auto& [frame, button] : presses) out << frame << " " << button << "\n" << frame + 4 << " -\n";
  return path;
}

std::string defaultProfileText(const std::string& dir) {
  const std::string back = dir + "/default-profile.txt";
  runKz6({"--headless", "--ms", dir + "/ms-default", "--input", padScript(dir, "back-out.txt", {{8, "circle"}}),
          "--handback", back, "--frames", "3000"});
  return readFile(back);
}

std::string withProfileValue(const std::string& text, const std::string& key, const std::string& value) {
  // The newlines on both sides make the key match a whole line, so a key on the very first line is
  // not found. In "vers\n5\nTokens\n0\n" the match for Tokens is at 6 and the value starts at 6 +
  // 6 + 2 = 14. The value line must itself end in a newline.
  const size_t at = text.find("\n" + key + "\n");
  if (at == std::string::npos) return text;
  const size_t start = at + key.size() + 2;
  return text.substr(0, start) + value + text.substr(text.find('\n', start));
}

std::string copyDemoDisc(const std::string& name) {
  const std::string disc = makeTempDir(name);
  std::filesystem::copy(KZ6_BASE_DISC, disc, std::filesystem::copy_options::recursive);
  return disc;
}

std::pair<Kz6Run, Kz6Run> runKz6Pair(const std::vector<std::string>& first, const std::vector<std::string>& second,
                                     int seconds) {
  const Kz6Process a = startKz6(first);
  // The second joins once the first is up.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const Kz6Process b = startKz6(second);
  // One deadline serves both runs, so waiting for the first uses up the second's time too, and the
  // pair together stays within the bound.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  Kz6Run runA = finishKz6(a, deadline);
  return {runA, finishKz6(b, deadline)};
}

std::vector<double> wavMono(const std::string& path) {
  const std::string bytes = readFile(path);
  std::vector<double> mono;
  // Each step takes one left and right pair of 2 bytes each. A cut-off last pair is dropped, and a
  // file no longer than the header gives no samples.
  for (size_t at = 44; at + 4 <= bytes.size(); at += 4) {
    int16_t l, r;
    std::memcpy(&l, bytes.data() + at, 2);
    std::memcpy(&r, bytes.data() + at + 2, 2);
    // Averages the channels and scales at once: 16384 on both sides gives 32768 / 65536 = 0.5.
    mono.push_back((l + r) / 65536.0);
  }
  return mono;
}

std::vector<uint32_t> screenshotPixels(const std::string& path) {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!hh::display::readPng(path, pixels, w, h)) pixels.clear();
  return pixels;
}

double powerAt(const std::vector<double>& x, double frequency, size_t from, size_t to) {
  to = std::min(to, x.size());
  if (from >= to) return 0;
  const double k = 2 * std::cos(2 * M_PI * frequency / 44100);
  double s1 = 0, s2 = 0;
  for (size_t i = from; i < to; ++i) {
    const double s = x[i] + k * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // Divided by the length once, not squared, so a steady tone's result grows with the range:
  // amplitude 0.1 over 44,100 samples gives about 110. Compare only ranges of like length.
  return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(to - from);
}

bool onPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::vector<uint32_t> readXwd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Header words are big-endian whatever the pixels' order. A word past the end reads as 0, so a
  // short file fails the version test below.
  auto word = [&](size_t i) {
    const size_t at = 4 * i;
    return at + 4 > b.size() ? 0u
                             : static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
                                   static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
  };
  const uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7), bpp = word(11),
                 bytesPerLine = word(12), ncolors = word(19);
  if (word(1) != 7 || bpp != 32) return {};
  // The colour map lies between header and pixels, 12 bytes an entry: a 100-byte header and 256
  // colours put the pixels at 3172.
  const size_t data = headerSize + 12 * static_cast<size_t>(ncolors);
  if (data + static_cast<size_t>(bytesPerLine) * height > b.size()) return {};
  std::vector<uint32_t> pixels;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // Rows are bytesPerLine apart, which may be more than 4 * width when they are padded.
      const uint8_t* p = &b[data + static_cast<size_t>(y) * bytesPerLine + 4 * x];
      const uint32_t v = byteOrder ? static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]
                                   : static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
      pixels.push_back(v & 0xFFFFFFu);
    }
  return pixels;
}
