// Writing movies in the PSMF player's format.
#include "tools/mkdisc/lib/psmf.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "handheld/mpeg/psmf_format.h"

namespace mkdisc {
namespace {

// Encodes a generated movie into memory and puts a fixed-size header in front of it. For each
// frame the pixel callback fills an RGB buffer, which is converted to YUV and sent to the MPEG-2
// encoder; then sound is encoded up to about the end of that frame, and drain hands the finished
// packets to the muxer. Encoder owns the libav objects for the whole run, so a throw at any step
// still frees them. Order matters: streams are added before the stream header, both encoders are
// flushed before the trailer, and the buffer is closed before the file header, which needs its
// size.
constexpr int kSoundRate = 44100;
constexpr int kSoundBlock = 1024;  // samples per sound packet

// Everything the encoder holds, freed on every way out.
struct Encoder {
  AVFormatContext* out = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  // Both streams belong to out and are freed with it, so the destructor leaves them alone.
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scale = nullptr;
  // True while out->pb is a memory buffer that the destructor has to close; cleared once writePsmf
  // has taken the bytes.
  bool dynamicOpen = false;

  // The buffer is closed first because it is reached through out, which goes last. The other
  // members may still be null after an early throw, and their free functions accept that.
  ~Encoder() {
    if (dynamicOpen) {
      uint8_t* bytes = nullptr;
      avio_close_dyn_buf(out->pb, &bytes);
      av_free(bytes);
    }
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    av_frame_free(&picture);
    av_frame_free(&samples);
    av_packet_free(&packet);
    sws_freeContext(scale);
    avformat_free_context(out);
  }
};

// The libav calls report failure as a negative number. Calls that return a pointer are passed in
// as 0 or -1 to share this path.
void check(int rc, const char* what) {
  if (rc < 0) throw std::runtime_error(std::string("writePsmf: ") + what + " failed (" + std::to_string(rc) + ")");
}

// Moves finished packets from one encoder to the muxer until the encoder wants more input (EAGAIN)
// or has been flushed empty (EOF). Neither of these is an error.
void drain(Encoder& e, AVCodecContext* codec, AVStream* stream) {
  for (;;) {
    const int rc = avcodec_receive_packet(codec, e.packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    check(rc, "encoding");
    // The encoder counts in frames or samples, the muxer in its own time base. With a 90 kHz
    // stream clock, picture 1 at 30 frames per second goes from 1 to 3000.
    av_packet_rescale_ts(e.packet, codec->time_base, stream->time_base);
    e.packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same one can be
    // filled again on the next turn.
    check(av_interleaved_write_frame(e.out, e.packet), "writing a packet");
  }
}

// Levels run 16, 32, up to 224 in frame 13; frame 14 wraps to 16 again, because 14 * 16 = 224
// leaves remainder 0.
uint32_t defaultPixel(int f, int, int) {
  const uint32_t level = static_cast<uint32_t>(16 + (f * 16) % 224);
  return level << 16 | level << 8 | level;
}

// The sign flips every 50 samples, so a period is 100 samples, or 441 Hz at 44,100 samples per
// second. At index 0 the left channel gives 3000 and the right -3000.
int16_t defaultSample(int64_t i, int c) {
  const bool high = (i / 50) % 2 == 0;
  return static_cast<int16_t>((high != (c == 1)) ? 3000 : -3000);
}

}  // namespace

std::vector<uint8_t> writePsmf(const PsmfMovie& movie) {
  // Sides must be even because 4:2:0 chroma has half the resolution both ways, and 4095 is the
  // largest value of a 12-bit size field.
  if (movie.width <= 0 || movie.height <= 0 || movie.width > 4095 || movie.height > 4095 || movie.width % 2 ||
      movie.height % 2)
    throw std::invalid_argument("writePsmf: unsupported picture size");
  if (movie.frameRate != 24 && movie.frameRate != 25 && movie.frameRate != 30 && movie.frameRate != 50 &&
      movie.frameRate != 60)
    throw std::invalid_argument("writePsmf: unsupported frame rate");
  if (movie.frames <= 0) throw std::invalid_argument("writePsmf: a movie needs frames");
  const auto pixel = movie.pixel ? movie.pixel : defaultPixel;
  const auto sample = movie.sample ? movie.sample : defaultSample;

  // This log level is global to libav, so it also holds for other users in the process.
  av_log_set_level(AV_LOG_QUIET);
  Encoder e;
  check(avformat_alloc_output_context2(&e.out, nullptr, "vob", nullptr), "making the program stream");
  // The bit-exact flags here and on the codecs keep version-dependent data out of the output.
  e.out->flags |= AVFMT_FLAG_BITEXACT;

  const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!videoCodec) throw std::runtime_error("writePsmf: no MPEG-2 encoder");
  e.video = avcodec_alloc_context3(videoCodec);
  e.video->width = movie.width;
  e.video->height = movie.height;
  // One tick is one frame, so the frame number can serve directly as the timestamp.
  e.video->time_base = AVRational{1, movie.frameRate};
  e.video->framerate = AVRational{movie.frameRate, 1};
  e.video->pix_fmt = AV_PIX_FMT_YUV420P;
  e.video->gop_size = 6;
  // Without B-frames, packets leave the encoder in display order.
  e.video->max_b_frames = 0;
  e.video->bit_rate = 4'000'000;
  e.video->thread_count = 1;
  e.video->flags |= AV_CODEC_FLAG_BITEXACT;
  check(avcodec_open2(e.video, videoCodec, nullptr), "opening the MPEG-2 encoder");
  e.videoStream = avformat_new_stream(e.out, nullptr);
  check(e.videoStream ? 0 : -1, "adding the video stream");
  check(avcodec_parameters_from_context(e.videoStream->codecpar, e.video), "describing the video stream");
  // Only a wish: writing the stream header may replace it, which is why drain reads the stream's
  // time base afresh for each packet.
  e.videoStream->time_base = e.video->time_base;

  if (movie.sound) {
    const AVCodec* soundCodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16BE);
    if (!soundCodec) throw std::runtime_error("writePsmf: no PCM encoder");
    e.sound = avcodec_alloc_context3(soundCodec);
    e.sound->sample_rate = kSoundRate;
    e.sound->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&e.sound->ch_layout, 2);
    // One tick is one sample, so soundDone can serve directly as the timestamp.
    e.sound->time_base = AVRational{1, kSoundRate};
    e.sound->flags |= AV_CODEC_FLAG_BITEXACT;
    check(avcodec_open2(e.sound, soundCodec, nullptr), "opening the PCM encoder");
    e.soundStream = avformat_new_stream(e.out, nullptr);
    check(e.soundStream ? 0 : -1, "adding the sound stream");
    check(avcodec_parameters_from_context(e.soundStream->codecpar, e.sound), "describing the sound stream");
    e.soundStream->time_base = e.sound->time_base;
  }

  check(avio_open_dyn_buf(&e.out->pb), "opening the output buffer");
  e.dynamicOpen = true;
  check(avformat_write_header(e.out, nullptr), "writing the stream header");

  e.packet = av_packet_alloc();
  e.picture = av_frame_alloc();
  e.picture->format = AV_PIX_FMT_YUV420P;
  e.picture->width = movie.width;
  e.picture->height = movie.height;
  // Format and size must be set before this call, which derives the plane sizes from them.
  check(av_frame_get_buffer(e.picture, 0), "allocating a picture");
  e.scale = sws_getContext(movie.width, movie.height, AV_PIX_FMT_RGB24, movie.width, movie.height, AV_PIX_FMT_YUV420P,
                           SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  check(e.scale ? 0 : -1, "making the colour converter");
  if (e.sound) {
    e.samples = av_frame_alloc();
    e.samples->format = AV_SAMPLE_FMT_S16;
    e.samples->sample_rate = kSoundRate;
    e.samples->nb_samples = kSoundBlock;
    av_channel_layout_default(&e.samples->ch_layout, 2);
    check(av_frame_get_buffer(e.samples, 0), "allocating sound");
  }

  std::vector<uint8_t> rgb(size_t(movie.width) * movie.height * 3);
  // 15 frames at 30 per second give 22,050 samples. The 64-bit product keeps long movies from
  // overflowing.
  const int64_t totalSamples = int64_t{movie.frames} * kSoundRate / movie.frameRate;
  int64_t soundDone = 0;
  for (int f = 0; f < movie.frames; ++f) {
    for (int y = 0; y < movie.height; ++y)
      for (int x = 0; x < movie.width; ++x) {
        const uint32_t c = pixel(f, x, y);
        uint8_t* p = &rgb[(size_t(y) * movie.width + x) * 3];
        p[0] = static_cast<uint8_t>(c >> 16);
        p[1] = static_cast<uint8_t>(c >> 8);
        p[2] = static_cast<uint8_t>(c);
      }
    // The encoder may still hold a reference to the last picture's buffer; in that case this gives
    // the frame a buffer of its own before it is overwritten.
    check(av_frame_make_writable(e.picture), "reusing a picture");
    const uint8_t* src[1] = {rgb.data()};
    const int srcStride[1] = {movie.width * 3};
    sws_scale(e.scale, src, srcStride, 0, movie.height, e.picture->data, e.picture->linesize);
    e.picture->pts = f;
    check(avcodec_send_frame(e.video, e.picture), "encoding a picture");
    // Emptying the encoder after each send keeps it ready for the next one; a send refused with
    // EAGAIN would end in check as an error.
    drain(e, e.video, e.videoStream);

    // The sound up to the end of this frame.
    const int64_t soundEnd = std::min(totalSamples, int64_t{f + 1} * kSoundRate / movie.frameRate);
    // Blocks are kept whole, so sound may run ahead of the picture. At 30 frames per second, frame
    // 0 ends at sample 1470 and takes two blocks (2048); frame 1 ends at 2940 and takes one more
    // (3072). Only the end of the movie shortens a block: 22,050 samples are 21 full blocks and
    // one of 546.
    while (e.sound && soundDone < soundEnd) {
      const int n = static_cast<int>(std::min<int64_t>(kSoundBlock, totalSamples - soundDone));
      check(av_frame_make_writable(e.samples), "reusing sound");
      e.samples->nb_samples = n;
      auto* out = reinterpret_cast<int16_t*>(e.samples->data[0]);
      for (int i = 0; i < n; ++i) {
        out[2 * i] = sample(soundDone + i, 0);
        out[2 * i + 1] = sample(soundDone + i, 1);
      }
      e.samples->pts = soundDone;
      check(avcodec_send_frame(e.sound, e.samples), "encoding sound");
      drain(e, e.sound, e.soundStream);
      soundDone += n;
    }
  }
  // A null frame tells the encoder that no more input follows, so the drain after it runs until
  // EOF.
  check(avcodec_send_frame(e.video, nullptr), "ending the pictures");
  drain(e, e.video, e.videoStream);
  if (e.sound) {
    check(avcodec_send_frame(e.sound, nullptr), "ending the sound");
    drain(e, e.sound, e.soundStream);
  }
  // Also writes out packets the muxer still holds back for interleaving, so both encoders must be
  // drained by now.
  check(av_write_trailer(e.out), "ending the program stream");

  uint8_t* bytes = nullptr;
  const int size = avio_close_dyn_buf(e.out->pb, &bytes);
  // The buffer is closed and its bytes are ours; clearing the flag stops the destructor from
  // closing it a second time, and pb must not keep pointing at it.
  e.dynamicOpen = false;
  e.out->pb = nullptr;
  std::vector<uint8_t> stream(bytes, bytes + std::max(size, 0));
  av_free(bytes);

  hh::mpeg::PsmfHeader h{};
  std::memcpy(h.magic, hh::mpeg::kPsmfMagic, sizeof h.magic);
  h.version = hh::mpeg::kPsmfVersion;
  h.headerSize = sizeof h;
  h.streamSize = static_cast<uint32_t>(stream.size());
  h.videoCodec = hh::mpeg::kPsmfVideoMpeg2;
  h.width = static_cast<uint16_t>(movie.width);
  h.height = static_cast<uint16_t>(movie.height);
  h.frameRateNum = static_cast<uint32_t>(movie.frameRate);
  h.frameRateDen = 1;
  h.frameCount = static_cast<uint32_t>(movie.frames);
  // Length in units of 1/90,000 second: 15 frames at 30 per second give 45,000.
  h.playTime = static_cast<uint32_t>(int64_t{movie.frames} * 90000 / movie.frameRate);
  h.audioCodec = movie.sound ? hh::mpeg::kPsmfAudioPcm : hh::mpeg::kPsmfAudioNone;
  h.audioRate = movie.sound ? kSoundRate : 0;
  h.audioChannels = movie.sound ? 2 : 0;
  std::vector<uint8_t> file(sizeof h + stream.size());
  std::memcpy(file.data(), &h, sizeof h);
  if (!stream.empty()) std::memcpy(file.data() + sizeof h, stream.data(), stream.size());
  return file;
}

}  // namespace mkdisc
