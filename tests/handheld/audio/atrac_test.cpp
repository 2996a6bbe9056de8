// Tests of the ATRAC library.
#include "handheld/audio/atrac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/error.h>
}

#include "handheld/audio/avmodule.h"
#include "tools/mkdisc/lib/music.h"

namespace {

using namespace hh::audio;

// Builds music files in memory with mkdisc, plays them through the sceAtrac calls and compares the
// decoded samples with those that went in. open() copies the head of a file into the fixture's
// buffer and gets an ID; play() then alternates between filling the stream buffer and decoding.
// numbered() makes stereo frames recognisable and expected() works out the looped sequence, so a
// lost or repeated frame shows as a mismatch. The library streams into the fixture's own buffer,
// which must therefore stay in place while an ID uses it. The ATRAC3plus module has to be loaded
// before an ID can be had.
constexpr int kFrame = PSP_ATRAC_FRAME_SAMPLES;

// Stereo frames whose left and right samples tell the frame's index apart.
std::vector<int16_t> numbered(int frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    // The left value runs from 1 to 30000, which fits 16 bits and is never 0, so silence cannot
    // pass for a frame. The right value counts the rounds: frame 0 is (1, -1), frame 29999 is
    // (30000, -1) and frame 30000 is (1, -2).
    v[i * 2] = static_cast<int16_t>(i % 30000 + 1);
    v[i * 2 + 1] = static_cast<int16_t>(-(i / 30000) - 1);
  }
  return v;
}

// What a loop from a to b (inclusive) played loops more times sounds like.
std::vector<int16_t> expected(const std::vector<int16_t>& s, int a, int b, int loops) {
  // Both ends are frame indices and b itself is played, hence b + 1; the factor 2 turns frames
  // into interleaved values. For a = 1000, b = 2500 and loops = 3 the result is frames 0 to 2500,
  // three times the 1,501 frames 1000 to 2500, then 2501 to the end. b must lie inside s.
  std::vector<int16_t> out(s.begin(), s.begin() + (b + 1) * 2);
  for (int i = 0; i < loops; ++i) out.insert(out.end(), s.begin() + a * 2, s.begin() + (b + 1) * 2);
  out.insert(out.end(), s.begin() + (b + 1) * 2, s.end());
  return out;
}

class Atrac : public testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before the load, so that the load finds the module absent and returns 0
    // whatever an earlier test left behind.
    resetAvModules();
    resetAtrac();
    ASSERT_EQ(sceUtilityLoadAvModule(PSP_AV_MODULE_ATRAC3PLUS), 0);
  }
  void TearDown() override { resetAtrac(); }

  // Hands over the first bufferBytes of the file, as the music thread does.
  int open(const std::vector<uint8_t>& file, size_t bufferBytes) {
    // Replaces the contents of the one buffer that all opens of a test share, so a decoder opened
    // earlier should be done with it by then. When the file is shorter than the buffer, only the
    // file's length is handed over, not the zeros behind it. The result is an ID from 0 up, or a
    // negative error.
    buffer.assign(bufferBytes, 0);
    size_t n = std::min(file.size(), bufferBytes);
    std::memcpy(buffer.data(), file.data(), n);
    return sceAtracSetDataAndGetID(buffer.data(), static_cast<SceSize>(n));
  }

  // Decodes up to maxFrames frames, reading the file into the stream buffer
  // whenever the decoder asks; stops at the end mark or an error.
  struct Played {
    // Interleaved left and right values, so the size is twice the number of frames decoded.
    std::vector<int16_t> samples;
    // The decode error that stopped play(), or 0. A frame that was merely not ready is not
    // recorded here.
    int result = 0;
    bool ended = false;
    // Turns on which file data was added; it stays 0 when the whole file was in the buffer from
    // the start.
    int reads = 0;
  };
  Played play(int id, const std::vector<uint8_t>& file, int maxFrames, uint32_t maxRead = 0xC000) {
    Played p;
    int16_t out[kFrame * 2];
    // The turn limit is four times the frame limit because a turn may only read: with maxRead at
    // 777, a PCM frame of 2,048 × 4 = 8,192 bytes takes at least 11 reads. It also ends the loop
    // if the decoder keeps reporting that its frame is not ready.
    for (int turn = 0; turn < maxFrames * 4 && !p.ended; ++turn) {
      uint8_t* write = nullptr;
      uint32_t bytes = 0, offset = 0;
      EXPECT_EQ(sceAtracGetStreamDataInfo(id, &write, &bytes, &offset), 0);
      if (bytes > 0) {
        // One read is capped at maxRead, so a test can deliver data in pieces smaller than the
        // library asks for. The offset is a position in the file, header included, and write
        // points into the stream buffer.
        uint32_t n = std::min(bytes, maxRead);
        EXPECT_LE(offset + n, file.size());
        std::memcpy(write, file.data() + offset, n);
        EXPECT_EQ(sceAtracAddStreamData(id, n), 0);
        ++p.reads;
      }
      int samples = 0, end = 0, remain = 0;
      int r = sceAtracDecodeData(id, out, &samples, &end, &remain);
      // Not a failure: the next turn adds more data and tries the same frame again.
      if (r == kAtracErrorFrameNotReady) continue;
      if (r < 0) {
        p.result = r;
        break;
      }
      // The decoder may give fewer than kFrame frames, as at the end of a track, so only the count
      // it reports is kept.
      p.samples.insert(p.samples.end(), out, out + samples * 2);
      p.ended = end != 0;
      if (static_cast<int>(p.samples.size()) >= maxFrames * kFrame * 2) break;
    }
    return p;
  }

  std::vector<uint8_t> buffer;
};

TEST_F(Atrac, AWholeTrackInTheBufferPlaysOnceAndAsksForNothing) {
  mkdisc::PcmMusic music;
  music.samples = numbered(5000);
  music.loop.enabled = false;
  auto file = mkdisc::writePcmMusic(music);
  // 5,000 frames are 20,000 bytes of samples, so the whole file fits in the 98,304 bytes.
  int id = open(file, 98304);
  ASSERT_GE(id, 0);
  int remain = 0;
  ASSERT_EQ(sceAtracGetRemainFrame(id, &remain), 0);
  EXPECT_EQ(remain, PSP_ATRAC_ALLDATA_IS_ON_MEMORY);
  EXPECT_EQ(sceAtracIsSecondBufferNeeded(id), 0);
  // A track written without a loop refuses a loop count, even the endless one.
  EXPECT_EQ(sceAtracSetLoopNum(id, -1), kAtracErrorNoLoop);
  Played p = play(id, file, 10);
  EXPECT_EQ(p.result, 0);
  // Three decodes reach the end, with 2,048, 2,048 and 904 frames. The end mark comes together
  // with the last samples, not on a call after them.
  EXPECT_TRUE(p.ended);
  EXPECT_EQ(p.reads, 0);
  EXPECT_EQ(p.samples, music.samples);
  int samples = 0, end = 0;
  int16_t out[kFrame * 2];
  // Decoding past the end is an error, yet end is still set to 1. The remaining-frames pointer may
  // be null.
  EXPECT_EQ(sceAtracDecodeData(id, out, &samples, &end, nullptr), kAtracErrorAllDecoded);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(sceAtracReleaseAtracID(id), 0);
  EXPECT_EQ(sceAtracReleaseAtracID(id), kAtracErrorBadId);
}

TEST_F(Atrac, StreamedTracksLoopSampleExactly) {
  struct Case {
    const char* what;
    int frames, loopStart, loopEnd, loops;
    size_t buffer;
    uint32_t maxRead;
  };
  // The second region starts and ends inside frames, since 5000 / 2048 is 2.4 and 21000 / 2048 is
  // 10.3. In the third the loop lies in the first buffer, but the 120,000 bytes of samples still
  // exceed it, so the tail has to be streamed. In the last, neither the 20,000-byte buffer nor the
  // 777-byte read is a multiple of the 4-byte stereo frame's 8,192-byte block, and 777 = 4 × 194 +
  // 1 even splits a sample.
  const Case cases[] = {
      {"whole track, twice more", 30000, 0, 29999, 2, 32768, 0xC000},
      {"region inside frames", 40000, 5000, 21000, 1, 32768, 0x2000},
      {"loop ends in the first buffer", 30000, 1000, 2500, 3, 98304, 0xC000},
      {"odd reads across the ring's end", 20000, 3000, 17777, 2, 20000, 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mkdisc::PcmMusic music;
    music.samples = numbered(c.frames);
    music.loop = {true, c.loopStart, c.loopEnd};
    auto file = mkdisc::writePcmMusic(music);
    int id = open(file, c.buffer);
    ASSERT_GE(id, 0);
    ASSERT_EQ(sceAtracSetLoopNum(id, c.loops), 0);
    // 200 frames are 409,600 samples a side, well above the longest case (30,000 × 3 = 90,000), so
    // play() stops by the end mark and not by its limit.
    Played p = play(id, file, 200, c.maxRead);
    EXPECT_EQ(p.result, 0);
    EXPECT_TRUE(p.ended);
    EXPECT_GT(p.reads, 0);
    EXPECT_TRUE(p.samples == expected(music.samples, c.loopStart, c.loopEnd, c.loops));
    int remain = 0;
    sceAtracGetRemainFrame(id, &remain);
    // Once the loops are used up and the last data is in, no more reads are due, which this value
    // reports in place of a frame count.
    EXPECT_EQ(remain, PSP_ATRAC_NONLOOP_STREAM_DATA_IS_ON_MEMORY);
    // The library starts with two decoders, so without this release the third case would get no
    // ID.
    sceAtracReleaseAtracID(id);
  }
}

TEST_F(Atrac, ForeverLoopsNeverEndAndTheReaderGoesBackToTheLoop) {
  mkdisc::PcmMusic music;
  music.samples = numbered(12000);
  music.loop = {true, 4096, 9999};
  auto file = mkdisc::writePcmMusic(music);
  int id = open(file, 16384);
  ASSERT_GE(id, 0);
  ASSERT_EQ(sceAtracSetLoopNum(id, -1), 0);
  // The first reads reach the loop's last frame and no further.
  uint8_t* write = nullptr;
  uint32_t bytes = 0, offset = 0;
  ASSERT_EQ(sceAtracGetStreamDataInfo(id, &write, &bytes, &offset), 0);
  // The next read continues right behind the bytes that open() handed over.
  EXPECT_EQ(offset, 16384u);
  Played p = play(id, file, 40);
  EXPECT_FALSE(p.ended);
  // Twenty extra rounds give 10,000 + 20 × 5,904 = 128,080 frames before the tail, more than the
  // 40 × 2,048 = 81,920 that play() can collect. Cutting to the length heard therefore leaves no
  // tail in the comparison.
  auto want = expected(music.samples, 4096, 9999, 20);
  want.resize(p.samples.size());
  EXPECT_TRUE(p.samples == want);
}

TEST_F(Atrac, ALoopSeamStillGivesWholeFrames) {
  // 5,000 frames loop whole: the last frame holds 904, topped up from the
  // start so that the output never runs short in the middle of the loop.
  mkdisc::PcmMusic music;
  music.samples = numbered(5000);
  auto file = mkdisc::writePcmMusic(music);
  int id = open(file, 98304);
  ASSERT_GE(id, 0);
  ASSERT_EQ(sceAtracSetLoopNum(id, -1), 0);
  std::vector<int16_t> heard;
  int16_t out[kFrame * 2];
  // Twelve calls give 24,576 frames, which cross the 5,000-frame seam four times. The third call
  // is the first to do so: 904 frames from the end and 1,144 from the start.
  for (int call = 0; call < 12; ++call) {
    int samples = 0, end = 0;
    ASSERT_EQ(sceAtracDecodeData(id, out, &samples, &end, nullptr), 0);
    ASSERT_EQ(samples, kFrame) << call;
    heard.insert(heard.end(), out, out + samples * 2);
  }
  // Both sides count interleaved values, so the index wraps at 10,000; value 10,000 is the left
  // sample of frame 0 again.
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], music.samples[i % music.samples.size()]) << i;
}

TEST_F(Atrac, TheTailAfterTheLoopComesFromTheSecondBuffer) {
  mkdisc::PcmMusic music;
  music.samples = numbered(30000);
  music.loop = {true, 2048, 20479};  // frames 1 to 9; the tail is frames 10 to 14
  auto file = mkdisc::writePcmMusic(music);
  int id = open(file, 32768);
  ASSERT_GE(id, 0);
  ASSERT_EQ(sceAtracSetLoopNum(id, 1), 0);
  ASSERT_EQ(sceAtracIsSecondBufferNeeded(id), 1);
  uint32_t position = 0, bytes = 0;
  ASSERT_EQ(sceAtracGetSecondBufferInfo(id, &position, &bytes), 0);
  size_t data = mkdisc::musicDataOffset(false, true);
  // The tail starts at frame 20480, one past the loop's inclusive end. At 4 bytes a frame that is
  // 81,920 bytes into the samples, and the remaining 9,520 frames make 38,080 bytes.
  EXPECT_EQ(position, data + 20480 * 4);
  EXPECT_EQ(bytes, (30000 - 20480) * 4u);
  // One byte short of the tail is already refused, and the refusal leaves the decoder able to take
  // a proper buffer afterwards.
  std::vector<uint8_t> second(bytes - 1);
  EXPECT_EQ(sceAtracSetSecondBuffer(id, second.data(), static_cast<SceSize>(second.size())),
            kAtracErrorSecondBufferTooSmall);
  // The tail is copied from the file position that the library gave. The vector lives to the end
  // of the test, so the memory is there for the whole of play().
  second.assign(file.begin() + position, file.end());
  ASSERT_EQ(sceAtracSetSecondBuffer(id, second.data(), bytes), 0);
  Played p = play(id, file, 100);
  EXPECT_TRUE(p.ended);
  EXPECT_TRUE(p.samples == expected(music.samples, 2048, 20479, 1));
  // Nothing past the loop's last frame was read from the file.
  uint8_t* write = nullptr;
  uint32_t writable = 0, offset = 0;
  sceAtracGetStreamDataInfo(id, &write, &writable, &offset);
  EXPECT_EQ(writable, 0u);
  EXPECT_EQ(offset, data + 20480 * 4);
}

TEST_F(Atrac, DecodingWaitsForItsFrameAndAddsAreBounded) {
  mkdisc::PcmMusic music;
  music.samples = numbered(20000);
  music.loop.enabled = false;
  auto file = mkdisc::writePcmMusic(music);
  int id = open(file, 12000);  // one whole frame, and part of the next
  ASSERT_GE(id, 0);
  int remain = 0;
  sceAtracGetRemainFrame(id, &remain);
  // 12,000 bytes less the header hold one 8,192-byte frame but not two, which would need 16,384.
  EXPECT_EQ(remain, 1);
  int16_t out[kFrame * 2];
  int samples = 0, end = 0;
  ASSERT_EQ(sceAtracDecodeData(id, out, &samples, &end, &remain), 0);
  EXPECT_EQ(samples, kFrame);
  EXPECT_EQ(remain, 0);
  EXPECT_EQ(sceAtracDecodeData(id, out, &samples, &end, &remain), kAtracErrorFrameNotReady);
  EXPECT_EQ(samples, 0);
  uint8_t* write = nullptr;
  uint32_t bytes = 0, offset = 0;
  ASSERT_EQ(sceAtracGetStreamDataInfo(id, &write, &bytes, &offset), 0);
  EXPECT_EQ(write, buffer.data());  // the ring wrapped to its start
  EXPECT_EQ(offset, 12000u);
  // Even one byte over the offered space is refused. The same add with the exact count then
  // succeeds, so the refused one has not moved the stream.
  EXPECT_EQ(sceAtracAddStreamData(id, bytes + 1), kAtracErrorAddTooBig);
  std::memcpy(write, file.data() + offset, bytes);
  ASSERT_EQ(sceAtracAddStreamData(id, bytes), 0);
  ASSERT_EQ(sceAtracDecodeData(id, out, &samples, &end, &remain), 0);
  // The second frame lies in two pieces, its start at the end of the buffer and its rest at the
  // beginning, and must come out joined as samples 2048 to 4095.
  EXPECT_TRUE(std::equal(out, out + kFrame * 2, music.samples.begin() + kFrame * 2));
}

TEST_F(Atrac, WhatTheLibraryRefuses) {
  // Patches single fields in the header of a valid file: the channel count at byte 22, the sample
  // rate from byte 24 and the bits per sample at byte 34, little-endian. 48,000 is 0xBB80, so
  // bytes 24 to 26 become 0x80, 0xBB and 0. Each row that uses it departs from 44,100 Hz, stereo,
  // 16-bit in one value, which is then the reason for the refusal.
  auto pcm = [](int rate, int channels, int bits) {
    std::vector<uint8_t> f = mkdisc::writePcmMusic({numbered(100), {false, 0, -1}});
    f[22] = static_cast<uint8_t>(channels);
    f[24] = static_cast<uint8_t>(rate), f[25] = static_cast<uint8_t>(rate >> 8);
    f[26] = static_cast<uint8_t>(rate >> 16);
    f[34] = static_cast<uint8_t>(bits);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int error;
  };
  std::vector<uint8_t> text(64, 'x');
  std::vector<uint8_t> cut = mkdisc::writePcmMusic({numbered(100), {false, 0, -1}});
  // 30 bytes keep the RIFF tag but end inside the format chunk, so the file fails as unknown and
  // not as unsupported.
  cut.resize(30);
  const Case cases[] = {
      {"22,050 Hz", pcm(22050, 2, 16), kAtracErrorUnsupported},
      {"48,000 Hz", pcm(48000, 2, 16), kAtracErrorUnsupported},
      {"mono", pcm(44100, 1, 16), kAtracErrorUnsupported},
      {"8-bit", pcm(44100, 2, 8), kAtracErrorUnsupported},
      {"not RIFF", text, kAtracErrorUnknownFormat},
      {"header cut short", cut, kAtracErrorUnknownFormat},
  };
  for (const Case& c : cases) EXPECT_EQ(open(c.file, 98304), c.error) << c.what;
  EXPECT_EQ(sceAtracSetDataAndGetID(nullptr, 100), kAtracErrorArgument);

  // Two decoders at first; a re-initialisation needs every ID released.
  auto good = mkdisc::writePcmMusic({numbered(100), {false, 0, -1}});
  // Each decoder gets its own copy, since a stream buffer belongs to one ID.
  std::vector<uint8_t> b1(good), b2(good), b3(good);
  int a = sceAtracSetDataAndGetID(b1.data(), static_cast<SceSize>(b1.size()));
  int b = sceAtracSetDataAndGetID(b2.data(), static_cast<SceSize>(b2.size()));
  // The IDs 0 and 1 also show that the refused opens above used up no decoder.
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(sceAtracSetDataAndGetID(b3.data(), static_cast<SceSize>(b3.size())), kAtracErrorNoId);
  EXPECT_EQ(sceAtracReinit(2, 3), kAtracErrorBusy);
  sceAtracReleaseAtracID(a);
  sceAtracReleaseAtracID(b);
  EXPECT_EQ(sceAtracReinit(4, 3), kAtracErrorArgument);
  EXPECT_EQ(sceAtracReinit(2, 3), 0);
  // The ID is checked before the pointers: 5 was never handed out, and the null arguments make no
  // difference to the error.
  EXPECT_EQ(sceAtracDecodeData(5, nullptr, nullptr, nullptr, nullptr), kAtracErrorBadId);

  // Without the ATRAC3plus module there is no decoder.
  resetAvModules();
  EXPECT_EQ(sceAtracSetDataAndGetID(b1.data(), static_cast<SceSize>(b1.size())), kAtracErrorModule);
}

TEST_F(Atrac, Atrac3plusFramesGoThroughTheCodec) {
  // Muted frames decode to silence; the fact chunk's count cuts the last one.
  mkdisc::Atrac3plusMusic music;
  for (int i = 0; i < 3; ++i) music.frames.push_back(mkdisc::mutedAtrac3plusFrame(music.frameBytes));
  // Three frames could hold 6,144 samples a side, but the count says 4,596, so the last frame
  // gives 500.
  music.sampleCount = 2 * kFrame + 500;
  music.loop.enabled = false;
  auto file = mkdisc::writeAtrac3plusMusic(music);
  int id = open(file, 98304);
  ASSERT_GE(id, 0);
  Played p = play(id, file, 10);
  EXPECT_EQ(p.result, 0);
  EXPECT_TRUE(p.ended);
  EXPECT_EQ(p.samples, std::vector<int16_t>((2 * kFrame + 500) * 2, 0));
  sceAtracReleaseAtracID(id);

  // Frames the codec cannot read fail with its reason.
  mkdisc::Atrac3plusMusic bad;
  bad.frames.assign(4, std::vector<uint8_t>(bad.frameBytes, 0xFF));
  file = mkdisc::writeAtrac3plusMusic(bad);
  // The header is in order, so opening succeeds; the bad frame data is only noticed when it is
  // decoded.
  id = open(file, 98304);
  ASSERT_GE(id, 0);
  int16_t out[kFrame * 2];
  int samples = 0, end = 0, error = 0;
  EXPECT_EQ(sceAtracDecodeData(id, out, &samples, &end, nullptr), kAtracErrorDecode);
  EXPECT_EQ(samples, 0);
  ASSERT_EQ(sceAtracGetInternalErrorInfo(id, &error), 0);
  EXPECT_EQ(error, AVERROR_INVALIDDATA);

  // Another sub-format is not ATRAC3plus.
  file[12 + 8 + 24] ^= 1;
  EXPECT_EQ(open(file, 98304), kAtracErrorUnsupported);
}

}  // namespace
