// The movie decoder: demultiplexing and decoding a movie file with libavcodec.
#include "handheld/mpeg/decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#include "handheld/io/io.h"
#include "handheld/mpeg/psmfplayer.h"

namespace hh::mpeg {
namespace {

constexpr int kIoBufferSize = 32768;
// Frames decoded ahead of the clock while the sound is read further on; the
// program stream interleaves closely, so this is only reached by a damaged file.
constexpr size_t kMostQueuedFrames = 128;
// Sound decoded ahead while video is read further on (10 s).
constexpr size_t kMostQueuedSamples = 44100 * 2 * 10;
// There is no resampling: sound at another rate is refused by supportedSound() or dropped in
// drainAudio().
constexpr int kOutputRate = 44100;

// Packed formats interleave the channels in data[0], so sample 3 of channel 1 in stereo is element
// 3 * 2 + 1 = 7. Planar formats keep one array per channel. 32-bit samples keep their upper 16
// bits, and an unlisted format reads as silence.
int16_t sampleAt(const AVFrame* f, int channel, int index) {
  const int channels = f->ch_layout.nb_channels;
  switch (f->format) {
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(f->data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(f->data[channel])[index];
    case AV_SAMPLE_FMT_S32:
      return static_cast<int16_t>(reinterpret_cast<const int32_t*>(f->data[0])[index * channels + channel] >> 16);
    case AV_SAMPLE_FMT_S32P:
      return static_cast<int16_t>(reinterpret_cast<const int32_t*>(f->data[channel])[index] >> 16);
    default: return 0;
  }
}

bool supportedSound(const AVCodecContext* c) {
  const int channels = c->ch_layout.nb_channels;
  const bool formatOk = c->sample_fmt == AV_SAMPLE_FMT_S16 || c->sample_fmt == AV_SAMPLE_FMT_S16P ||
                        c->sample_fmt == AV_SAMPLE_FMT_S32 || c->sample_fmt == AV_SAMPLE_FMT_S32P ||
                        c->sample_fmt == AV_SAMPLE_FMT_NONE;  // known once a frame is decoded
  return formatOk && (channels == 1 || channels == 2) && c->sample_rate == kOutputRate;
}

// The caller owns the returned context and frees it with avcodec_free_context. On null nothing is
// left allocated.
AVCodecContext* openDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (!c) return nullptr;
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  if (avcodec_parameters_to_context(c, stream->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

}  // namespace

MovieDecoder::~MovieDecoder() { close(); }

// Works on a partly opened decoder and may be repeated, because the libav free calls accept null
// and clear the pointers they are given.
void MovieDecoder::close() {
  for (Frame& f : frames_) av_frame_free(&f.frame);
  frames_.clear();
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  // The demuxer goes before the I/O context it reads through. With custom I/O, closing the input
  // leaves that context to us.
  if (format_) avformat_close_input(&format_);
  if (io_) {
    // Frees the buffer through io_, not through the pointer first allocated, since libavformat may
    // have replaced the buffer meanwhile.
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  av_packet_free(&packet_);
  av_frame_free(&scratch_);
  sws_freeContext(scale_);
  // sws_freeContext takes the pointer by value, so it has to be cleared by hand.
  scale_ = nullptr;
}

// Feeds the demuxer from the program stream. Requests are cut to the bytes left in it, so file
// data after the stream is not read as part of it. With 100 bytes left, a request for 32,768 reads
// at most 100.
int MovieDecoder::readPacket(void* self, uint8_t* buffer, int size) {
  auto* d = static_cast<MovieDecoder*>(self);
  const int64_t left = d->size_ - d->pos_;
  if (left <= 0) return AVERROR_EOF;
  // Seeks before each read, so pos_ alone decides what is read, wherever the descriptor's own file
  // position stands.
  if (sceIoLseek(d->fd_, d->base_ + d->pos_, PSP_SEEK_SET) < 0) return AVERROR(EIO);
  const int n = sceIoRead(d->fd_, buffer, static_cast<SceSize>(std::min<int64_t>(size, left)));
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  d->pos_ += n;
  return n;
}

// Offsets count from the start of the program stream, not of the file. A size query answers
// without moving, and a target outside 0 to size_ is refused with pos_ unchanged. Seeking exactly
// to the end is allowed; the next read then reports the end.
int64_t MovieDecoder::seekPacket(void* self, int64_t offset, int whence) {
  auto* d = static_cast<MovieDecoder*>(self);
  int64_t to;
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return d->size_;
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = d->pos_ + offset; break;
    case SEEK_END: to = d->size_ + offset; break;
    default: return -1;
  }
  if (to < 0 || to > d->size_) return -1;
  d->pos_ = to;
  return to;
}

// A false return may leave some parts allocated; the next open() or the destructor releases them
// through close().
bool MovieDecoder::open(SceUID fd, const PsmfHeader& header) {
  close();
  fd_ = fd;
  base_ = header.headerSize;
  size_ = header.streamSize;
  pos_ = 0;
  ended_ = failed_ = false;
  startPts_ = INT64_MIN;
  lastMicros_ = -1;
  pcm_.clear();
  pcmRead_ = 0;
  // This setting is process-wide and silences other users of libav too.
  av_log_set_level(AV_LOG_QUIET);

  auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  if (!ioBuffer) return false;
  io_ = avio_alloc_context(ioBuffer, kIoBufferSize, 0, this, &MovieDecoder::readPacket, nullptr,
                           &MovieDecoder::seekPacket);
  if (!io_) {
    // Until the I/O context exists, close() has no way to reach the buffer, so it is freed here.
    av_free(ioBuffer);
    return false;
  }
  format_ = avformat_alloc_context();
  if (!format_) return false;
  format_->pb = io_;
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Naming the format skips probing: the data is read as an MPEG program stream whatever it looks
  // like.
  if (avformat_open_input(&format_, nullptr, av_find_input_format("mpeg"), nullptr) < 0) {
    format_ = nullptr;  // freed by the failed open
    return false;
  }
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;

  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* s = format_->streams[i];
    const AVCodecID id = s->codecpar->codec_id;
    if (videoStream_ < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        (id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG1VIDEO || id == AV_CODEC_ID_H264))
      videoStream_ = static_cast<int>(i);
    // A sound stream is picked here only if the header declares PCM, even when the program stream
    // carries one.
    if (audioStream_ < 0 && header.audioCodec == kPsmfAudioPcm && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
        (id == AV_CODEC_ID_PCM_DVD || id == AV_CODEC_ID_PCM_S16BE || id == AV_CODEC_ID_PCM_S16LE))
      audioStream_ = static_cast<int>(i);
  }
  if (videoStream_ < 0) return false;
  const AVStream* vs = format_->streams[videoStream_];
  video_ = openDecoder(vs);
  if (!video_) return false;
  // The frame length stands in for missing timestamps: 30000/1001 frames a second gives 33,367
  // microseconds. An unknown rate keeps the present value and avoids a division by zero.
  if (vs->avg_frame_rate.num > 0 && vs->avg_frame_rate.den > 0)
    frameMicros_ = av_rescale(1000000, vs->avg_frame_rate.den, vs->avg_frame_rate.num);
  if (audioStream_ >= 0) {
    audio_ = openDecoder(format_->streams[audioStream_]);
    // Sound we cannot play as it is is left out; the picture still plays.
    if (audio_ && !supportedSound(audio_)) avcodec_free_context(&audio_);
    if (!audio_) audioStream_ = -1;
  }
  packet_ = av_packet_alloc();
  scratch_ = av_frame_alloc();
  return packet_ && scratch_;
}

// One packet may yield no frame or several, so this receives until the decoder asks for more input
// or reports its end. Emptying it each time also leaves room for the next packet.
void MovieDecoder::drainVideo() {
  for (;;) {
    const int rc = avcodec_receive_frame(video_, scratch_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    if (rc < 0) {
      failed_ = true;
      return;
    }
    const AVStream* vs = format_->streams[videoStream_];
    int64_t pts = scratch_->best_effort_timestamp;
    int64_t micros;
    if (pts == AV_NOPTS_VALUE) {
      // A frame without a timestamp is placed one frame length after the one before it, or at 0 if
      // it is the first.
      micros = lastMicros_ < 0 ? 0 : lastMicros_ + frameMicros_;
    } else {
      // The first timestamp seen fixes the movie's zero. Taking the smaller of it and the stream's
      // start time keeps that frame from getting a negative time. With a start of 90,000 and a
      // frame at 93,003 in 90 kHz ticks, the frame lies at 33,367 microseconds.
      if (startPts_ == INT64_MIN) startPts_ = vs->start_time != AV_NOPTS_VALUE ? std::min(vs->start_time, pts) : pts;
      micros = av_rescale_q(pts - startPts_, vs->time_base, AVRational{1, 1000000});
    }
    lastMicros_ = micros;
    // The clone holds its own reference to the picture buffers, so scratch_ can be reused without
    // copying pixels.
    AVFrame* keep = av_frame_clone(scratch_);
    av_frame_unref(scratch_);
    if (!keep) {
      failed_ = true;
      return;
    }
    // At the limit the oldest frame gives way, so the queue stays bounded while takeAudio() reads
    // on without anyone taking pictures.
    if (frames_.size() >= kMostQueuedFrames) {
      av_frame_free(&frames_.front().frame);
      frames_.pop_front();
    }
    frames_.push_back({keep, micros});
  }
}

void MovieDecoder::drainAudio() {
  for (;;) {
    const int rc = avcodec_receive_frame(audio_, scratch_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    if (rc < 0) {
      failed_ = true;
      return;
    }
    const int channels = scratch_->ch_layout.nb_channels;
    if (scratch_->sample_rate == kOutputRate && (channels == 1 || channels == 2)) {
      // Taken samples are removed once they make up at least half of the buffer, so a move never
      // shifts more samples than it discards.
      if (pcmRead_ > 0 && pcmRead_ * 2 >= pcm_.size()) {
        pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<ptrdiff_t>(pcmRead_));
        pcmRead_ = 0;
      }
      // Sound nobody takes is dropped past the limit rather than kept.
      if (pcm_.size() - pcmRead_ < kMostQueuedSamples) {
        // The limit is tested before a whole frame is appended, so the queue can pass it by up to
        // one frame. Mono is written to both sides, which keeps pcm_ stereo throughout.
        for (int i = 0; i < scratch_->nb_samples; ++i) {
          const int16_t left = sampleAt(scratch_, 0, i);
          pcm_.push_back(left);
          pcm_.push_back(channels == 2 ? sampleAt(scratch_, 1, i) : left);
        }
      }
    }
    av_frame_unref(scratch_);
  }
}

// Handles one packet, which need not produce a frame or sound. At the end it returns false
// although the final drain may just have queued output, so callers must check their queue again
// after a false.
bool MovieDecoder::readMore() {
  if (ended_ || failed_) return false;
  const int rc = av_read_frame(format_, packet_);
  if (rc < 0) {
    // The end of the stream (or a read that cannot go on): whatever the
    // decoders still hold comes out.
    ended_ = true;
    // A null packet tells the decoder that no more input follows and makes it release the frames
    // it held back for reordering.
    avcodec_send_packet(video_, nullptr);
    drainVideo();
    if (audio_) {
      avcodec_send_packet(audio_, nullptr);
      drainAudio();
    }
    return false;
  }
  if (packet_->stream_index == videoStream_) {
    // Unlike sound, a video packet the decoder rejects ends reading for good through failed_.
    if (avcodec_send_packet(video_, packet_) < 0) failed_ = true;
    drainVideo();
  } else if (audio_ && packet_->stream_index == audioStream_) {
    // A damaged sound packet only loses that sound.
    if (avcodec_send_packet(audio_, packet_) == 0) drainAudio();
  }
  av_packet_unref(packet_);
  return !failed_;
}

// Reads until a frame is queued, storing sound met on the way. The frame stays queued, so repeated
// peeks give the same time until takeVideo().
bool MovieDecoder::peekVideo(int64_t& micros) {
  while (frames_.empty() && readMore()) {
  }
  if (frames_.empty()) return false;
  micros = frames_.front().micros;
  return true;
}

void MovieDecoder::takeVideo(uint8_t* rgba, int stride) {
  if (frames_.empty()) return;
  AVFrame* f = frames_.front().frame;
  // Reuses the scaler while size and pixel format stay the same and rebuilds it when a frame
  // differs.
  scale_ = sws_getCachedContext(scale_, f->width, f->height, static_cast<AVPixelFormat>(f->format), kPsmfVideoWidth,
                                kPsmfVideoHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT,
                                nullptr, nullptr, nullptr);
  if (scale_) {
    uint8_t* planes[4] = {rgba, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(scale_, f->data, f->linesize, 0, f->height, planes, strides);
  } else {
    // Without a scaler the output buffer stays untouched, but the frame is still dropped below.
    failed_ = true;
  }
  // Clears only the local copy of the pointer; the queue entry still holds the old one, so it must
  // be popped at once.
  av_frame_free(&f);
  frames_.pop_front();
}

// Counts single values, two per stereo sample, so a block is twice kPsmfAudioSamples. Reading
// ahead for sound also queues video frames. If 1,000 values remain of a 4,096-value block, they
// are copied, 3,096 zeros follow and the call returns true; the next one returns false.
bool MovieDecoder::takeAudio(int16_t* out) {
  if (!audio_) return false;
  constexpr size_t kBlock = size_t{kPsmfAudioSamples} * 2;
  while (pcm_.size() - pcmRead_ < kBlock && readMore()) {
  }
  const size_t have = std::min(pcm_.size() - pcmRead_, kBlock);
  if (have == 0) return false;
  std::memcpy(out, pcm_.data() + pcmRead_, have * sizeof(int16_t));
  std::memset(out + have, 0, (kBlock - have) * sizeof(int16_t));
  pcmRead_ += have;
  if (pcmRead_ == pcm_.size()) {
    pcm_.clear();
    pcmRead_ = 0;
  }
  return true;
}

}  // namespace hh::mpeg
