#include "handheld/host/headless/headless.h"

#include <cstdio>
#include <vector>

namespace hh::host {
namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kChannels = 2;
constexpr uint32_t kFrameBytes = kChannels * 2;
constexpr uint32_t kHeaderBytes = 44;
// The RIFF size field is 32 bits; a longer run keeps the first 4 GB.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

std::vector<uint8_t> wavHeader(uint32_t dataBytes) {
  std::vector<uint8_t> h;
  h.reserve(kHeaderBytes);
  for (char c : {'R', 'I', 'F', 'F'}) h.push_back(static_cast<uint8_t>(c));
  put32(h, dataBytes + kHeaderBytes - 8);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) h.push_back(static_cast<uint8_t>(c));
  put32(h, 16);
  put16(h, 1);  // PCM
  put16(h, kChannels);
  put32(h, kRate);
  put32(h, kRate * kFrameBytes);
  put16(h, kFrameBytes);
  put16(h, 16);
  for (char c : {'d', 'a', 't', 'a'}) h.push_back(static_cast<uint8_t>(c));
  put32(h, dataBytes);
  return h;
}

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(FILE* wav) : wav_(wav) {}
  ~HeadlessBackend() override {
    if (wav_) std::fclose(wav_);
  }

  void present(const uint32_t*, int, int) override {}

  void queueAudio(const int16_t* frames, size_t count) override {
    if (!wav_ || !frames || count == 0) return;
    uint64_t room = (kMaxDataBytes - dataBytes_) / kFrameBytes;
    if (count > room) count = static_cast<size_t>(room);
    if (count == 0) return;
    std::vector<uint8_t> bytes;
    bytes.reserve(count * kFrameBytes);
    for (size_t i = 0; i < count * kChannels; ++i) put16(bytes, static_cast<uint16_t>(frames[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), wav_) != bytes.size()) return;
    dataBytes_ += bytes.size();
    writeHeader();
  }

  PadState readPad() override { return {}; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }

  bool writeHeader() {
    auto h = wavHeader(static_cast<uint32_t>(dataBytes_));
    long end = std::ftell(wav_);
    bool ok = std::fseek(wav_, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), wav_) == h.size();
    if (end > static_cast<long>(kHeaderBytes)) std::fseek(wav_, end, SEEK_SET);
    return ok;
  }

 private:
  FILE* wav_;
  uint64_t dataBytes_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(const std::string& wavPath) {
  if (wavPath.empty()) return std::make_unique<HeadlessBackend>(nullptr);
  FILE* wav = std::fopen(wavPath.c_str(), "wb");
  if (!wav) {
    std::fprintf(stderr, "cannot create the sound file '%s'\n", wavPath.c_str());
    return nullptr;
  }
  auto backend = std::make_unique<HeadlessBackend>(wav);
  if (!backend->writeHeader()) {
    std::fprintf(stderr, "cannot write the sound file '%s'\n", wavPath.c_str());
    return nullptr;
  }
  return backend;
}

}  // namespace hh::host
