// The headless back end, and the WAV file it may write.
#include "handheld/host/headless/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace hh::host {
namespace {

// Discards pictures and reports an idle pad, and appends queued sound to a WAV file when it was
// given one. Each block is written behind the data so far, then the header at the start is
// rewritten with the new size, so the file can be read even if the run ends abruptly. A null wav_
// means there is no sound to write, either from the start or after a failure or finish(); failed_
// remembers the failure.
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
  // The RIFF size leaves out its own tag and size field, 8 bytes: 16 bytes of sound give 16 + 44 -
  // 8 = 52.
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

// The header in place and flushed; false with errno set when that failed.
bool writeHeaderTo(FILE* wav, uint64_t dataBytes) {
  auto h = wavHeader(static_cast<uint32_t>(dataBytes));
  long end = std::ftell(wav);
  bool ok = std::fseek(wav, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), wav) == h.size();
  // Goes back to the end so that the next block appends instead of overwriting the sound. A new
  // file needs no seek, as writing the header leaves the position at byte 44. The seek comes
  // before ok so that it runs even after a failed write.
  if (end > static_cast<long>(kHeaderBytes)) ok = std::fseek(wav, end, SEEK_SET) == 0 && ok;
  return std::fflush(wav) == 0 && ok;
}

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend(FILE* wav, std::string path) : wav_(wav), path_(std::move(path)) {}
  ~HeadlessBackend() override { finish(); }

  void present(const uint32_t*, int, int) override {}

  void queueAudio(const int16_t* frames, size_t count) override {
    if (!wav_ || !frames || count == 0) return;
    // Only whole frames are kept, and dataBytes_ never passes the limit, so the subtraction cannot
    // wrap. Once the file is full, further sound is dropped without counting as a failure.
    uint64_t room = (kMaxDataBytes - dataBytes_) / kFrameBytes;
    if (count > room) count = static_cast<size_t>(room);
    if (count == 0) return;
    std::vector<uint8_t> bytes;
    bytes.reserve(count * kFrameBytes);
    for (size_t i = 0; i < count * kChannels; ++i) put16(bytes, static_cast<uint16_t>(frames[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), wav_) != bytes.size()) return stop();
    dataBytes_ += bytes.size();
    if (!writeHeaderTo(wav_, dataBytes_)) stop();
  }

  PadState readPad() override { return {}; }
  bool pumpEvents() override { return true; }
  bool realtime() const override { return false; }
  bool showsPictures() const override { return false; }

  bool finish() override {
    if (wav_) {
      // The buffered tail reaches the file only now: its failure counts too.
      if (std::fclose(wav_) != 0) report(errno);
      wav_ = nullptr;
    }
    return !failed_;
  }

 private:
  void report(int error) {
    failed_ = true;
    std::fprintf(stderr, "cannot write the sound file '%s': %s\n", path_.c_str(), std::strerror(error));
    std::fflush(stderr);
  }
  // The first failed write is said once; the rest of the sound is dropped.
  void stop() {
    // errno has to be read before fclose, which may change it. Clearing wav_ then keeps queueAudio
    // and finish() off the closed file.
    report(errno);
    std::fclose(wav_);
    wav_ = nullptr;
  }

  FILE* wav_;
  std::string path_;
  uint64_t dataBytes_ = 0;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<Backend> makeHeadlessBackend(const std::string& wavPath, std::string* error) {
  if (wavPath.empty()) return std::make_unique<HeadlessBackend>(nullptr, "");
  auto fail = [&](const std::string& line) -> std::unique_ptr<Backend> {
    if (error) {
      *error = line;
    } else {
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    return nullptr;
  };
  FILE* wav = std::fopen(wavPath.c_str(), "wb");
  if (!wav) return fail("cannot create the sound file '" + wavPath + "': " + std::strerror(errno));
  // Writing an empty WAV's header now shows a file that cannot be written at the start of the run
  // rather than at the first sound.
  if (!writeHeaderTo(wav, 0)) {
    const int why = errno;
    std::fclose(wav);
    return fail("cannot write the sound file '" + wavPath + "': " + std::strerror(why));
  }
  return std::make_unique<HeadlessBackend>(wav, wavPath);
}

}  // namespace hh::host
