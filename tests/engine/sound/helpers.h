// Shared pieces of the sound tests: the log as lines, a back end that keeps
// the sound it is given, and a bounded kernel session.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/debug.h"
#include "handheld/host/host.h"
#include "handheld/kernel/session.h"

namespace soundtest {

// Every finished debug line (without its line feed) since the last clear.
inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void tapLine(const char* line) {
  std::string text(line);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  logLines().push_back(text);
}

inline void captureLog() {
  resetDebugOutput();
  logLines().clear();
  setDebugTap(tapLine);
}

inline int countLines(const std::string& line) {
  return static_cast<int>(std::count(logLines().begin(), logLines().end(), line));
}

inline bool logHas(const std::string& line) { return countLines(line) > 0; }

// Keeps every stereo frame the mixer hands to the host, in order.
class AudioCapture final : public hh::host::Backend {
 public:
  explicit AudioCapture(std::vector<int16_t>* out) : out_(out) {}
  void present(const uint32_t*, int, int) override {}
  void queueAudio(const int16_t* frames, size_t count) override {
    out_->insert(out_->end(), frames, frames + count * 2);
  }
  hh::host::PadState readPad() override { return {}; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }

 private:
  std::vector<int16_t>* out_;
};

// Runs body on a handheld thread; a body that never ends the session (the
// sound thread runs for ever) ends it with exitProcess(0).
inline int runSession(const std::function<void()>& body, uint64_t maxMicros = 20'000'000) {
  hh::kernel::Config config;
  config.maxVirtualMicros = maxMicros;
  config.maxSwitches = 5'000'000;
  return hh::kernel::run(config, [&] {
    body();
    hh::kernel::exitProcess(0);
  });
}

}  // namespace soundtest
