// The movie decoder behind the PSMF player: demultiplexes the program stream
// of an open movie file (read through the file manager) and decodes it with
// libavcodec, on demand and in one thread, bit-exactly.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "handheld/mpeg/psmf_format.h"
#include "handheld/types.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace hh::mpeg {

class MovieDecoder {
 public:
  MovieDecoder() = default;
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // Reads the program stream of fd from header.headerSize on; false when it
  // holds no video stream we decode.
  bool open(SceUID fd, const PsmfHeader& header);
  // The next video frame's time from the movie's start (microseconds); false
  // once every frame has been taken (or after an error).
  bool peekVideo(int64_t& micros);
  // Writes the peeked frame as 480 x 272 RGBA at `stride` bytes a line, and
  // drops it.
  void takeVideo(uint8_t* rgba, int stride);
  // Fills 2,048 interleaved stereo samples (the last block padded with
  // silence); false once the sound has ended (or there is none).
  bool takeAudio(int16_t* out);

  bool hasAudio() const { return audio_ != nullptr; }
  bool failed() const { return failed_; }

 private:
  struct Frame {
    AVFrame* frame;
    int64_t micros;
  };
  bool readMore();
  void drainVideo();
  void drainAudio();
  void close();

  SceUID fd_ = -1;
  int64_t base_ = 0;  // file offset of the program stream
  int64_t size_ = 0;  // its bytes
  int64_t pos_ = 0;   // read position within it
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoStream_ = -1;
  int audioStream_ = -1;
  int64_t startPts_ = INT64_MIN;
  int64_t lastMicros_ = -1;
  int64_t frameMicros_ = 33367;
  AVPacket* packet_ = nullptr;
  AVFrame* scratch_ = nullptr;
  SwsContext* scale_ = nullptr;
  std::deque<Frame> frames_;
  std::vector<int16_t> pcm_;  // interleaved stereo not yet taken
  size_t pcmRead_ = 0;
  bool ended_ = false;
  bool failed_ = false;

  static int readPacket(void* self, uint8_t* buffer, int size);
  static int64_t seekPacket(void* self, int64_t offset, int whence);
};

}  // namespace hh::mpeg
