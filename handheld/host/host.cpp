// The current host back end and the real clock.
#include "handheld/host/host.h"

#include <chrono>

namespace hh::host {
namespace {

class NullBackend final : public Backend {
 public:
  void present(const uint32_t*, int, int) override {}
  bool showsPictures() const override { return false; }
  void queueAudio(const int16_t*, size_t) override {}
  PadState readPad() override { return {}; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }
};

std::unique_ptr<Backend>& current() {
  static std::unique_ptr<Backend> b = std::make_unique<NullBackend>();
  return b;
}

}  // namespace

uint64_t realMicroseconds() {
  using namespace std::chrono;
  // The clock's starting point is arbitrary, so only differences between two readings mean
  // anything.
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

Backend& backend() { return *current(); }

// Null brings the silent back end back, so backend() has an object to return. The old one is
// destroyed here, and references to it end with it.
void setBackend(std::unique_ptr<Backend> b) { current() = b ? std::move(b) : std::make_unique<NullBackend>(); }

}  // namespace hh::host
