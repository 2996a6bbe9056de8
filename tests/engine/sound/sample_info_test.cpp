// Tests of the sample descriptions and their conversions.
#include "engine/sound/sample_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "handheld/kernel/console/console.h"
#include "tests/engine/sound/helpers.h"
#include "tools/mkdisc/lib/wav.h"

namespace {

// Resets before copying the name, since reset() empties it. The name must fit the array, as strcpy
// doesn't check.
CSampleInfo fresh(const char* name = "test") {
  CSampleInfo info;
  info.reset();
  std::strcpy(info.name, name);
  return info;
}

void ignoreConsole(const char*) {}

// Makes fatal errors throw, so that a test can expect them, silences the console and captures the
// log that logHas searches.
struct SampleInfoTest : testing::Test {
  void SetUp() override {
    setFatalHandler(throwingFatalHandler);
    hh::console::setSink(ignoreConsole);
    soundtest::captureLog();
  }
  // Gives up the sink, so console text after the test no longer goes to ignoreConsole.
  void TearDown() override { hh::console::setSink(nullptr); }
};

TEST_F(SampleInfoTest, ResetGivesTheDefaults) {
  CSampleInfo info;
  // Fills the object with a value that is none of the defaults, so a field that reset() forgets
  // fails its check instead of passing by luck.
  std::memset(&info, 0x5A, sizeof info);
  info.reset();
  EXPECT_STREQ(info.name, "");
  EXPECT_EQ(info.type, 0);
  EXPECT_EQ(info.length, -1);
  EXPECT_EQ(info.dataOffset, -1);
  EXPECT_FLOAT_EQ(info.volume, 1.0f);
  EXPECT_FLOAT_EQ(info.volMinDist, 20.0f);
  EXPECT_FLOAT_EQ(info.volMaxDist, 1280.0f);
  EXPECT_EQ(info.limiter, 255);
  // One loop point with the value -1 is the empty state; getLoopType() below reads it as no loop.
  EXPECT_EQ(info.loopPointCount, 1);
  EXPECT_EQ(info.loopPoints[0], -1);
  EXPECT_EQ(info.loopStart, -1);
  EXPECT_EQ(info.streamPriority, 8);
  EXPECT_EQ(info.weight, 100);
  EXPECT_EQ(info.data, nullptr);
  EXPECT_EQ(info.getLoopType(), kLoopNone);
}

TEST_F(SampleInfoTest, PacketsAndConversions) {
  struct Case {
    int type, bits, channels, spp, bpp;
  };
  // Each row gives the expected samples and bytes per packet, over all channels. 16-bit stereo PCM
  // is 1 sample in 2 x 2 = 4 bytes; the mono Yamaha row packs 2 samples of 4 bits into 1 byte.
  const Case cases[] = {
      {kSampleTypeVag, 4, 1, 28, 16}, {kSampleTypeXboxAdpcm, 4, 2, 64, 72}, {kSampleTypeGamecubeAdpcm, 4, 1, 56, 32},
      {kSampleTypePcm, 16, 2, 1, 4},  {kSampleTypePcm, 8, 1, 1, 1},         {kSampleTypeYamahaAdpcm, 4, 1, 2, 1},
  };
  for (const Case& c : cases) {
    CSampleInfo info = fresh();
    info.type = c.type, info.bits = c.bits, info.channels = c.channels;
    int32_t spp, bpp;
    info.getPacketSize(spp, bpp);
    EXPECT_EQ(spp, c.spp) << "type " << c.type;
    EXPECT_EQ(bpp, c.bpp) << "type " << c.type;
  }
  CSampleInfo vag = fresh();
  vag.type = kSampleTypeVag;
  // 280 samples are 10 packets of 28, and 10 x 16 = 160 bytes. The last argument picks the
  // rounding: above 0 up, below 0 down.
  EXPECT_EQ(vag.samplesToBytes(280, 0), 160);
  EXPECT_EQ(vag.samplesToBytes(100, 1), 64);  // up to 112 samples
  // 100 / 28 is 3.57 packets: rounded down, 3 x 16 = 48 bytes, against 4 x 16 = 64 when rounded
  // up.
  EXPECT_EQ(vag.samplesToBytes(100, -1), 48);
  EXPECT_EQ(vag.bytesToSamples(64, 0), 112);
  // 70 bytes are 4 whole packets of 16 with 6 left over; the rest is dropped, giving 4 x 28 = 112
  // samples.
  EXPECT_EQ(vag.bytesToSamples(70, -1), 112);
  EXPECT_EQ(roundUpToMultiple(100, 28), 112);
  // An exact multiple stays as it is and is not moved up to the next one.
  EXPECT_EQ(roundUpToMultiple(112, 28), 112);
  EXPECT_EQ(roundDownToMultiple(100, 28), 84);
  // A format without bytes per packet converts to nothing rather than dividing by 0.
  CSampleInfo none = fresh();
  EXPECT_EQ(none.bytesToSamples(100, 0), 0);
}

TEST_F(SampleInfoTest, PlaybackPositions) {
  CSampleInfo info = fresh();
  // A length of twice the rate makes the sample 2 seconds long, which keeps the expected values
  // simple.
  info.rate = 22050;
  info.length = 44100;
  // 0.5 s x 22050 = 11025 samples, which the third check turns back into 11025 / 44100 = 0.25 of
  // the length.
  EXPECT_FLOAT_EQ(info.cvtPlaybackPos(kPosSeconds, kPosSamples, 0.5f), 11025.0f);
  EXPECT_FLOAT_EQ(info.cvtPlaybackPos(kPosRelative, kPosSeconds, 1.0f), 2.0f);
  EXPECT_FLOAT_EQ(info.cvtPlaybackPos(kPosSamples, kPosRelative, 11025.0f), 0.25f);
  EXPECT_FLOAT_EQ(info.getDuration(), 2.0f);

  EXPECT_FLOAT_EQ(info.wrapPlaybackPos(kPosRelative, 1.25f), 1.0f);  // no loop: clamped
  info.loopStart = 0;
  // With a loop from the start, the position wraps: 1.25 lengths is one full pass plus 0.25.
  EXPECT_FLOAT_EQ(info.wrapPlaybackPos(kPosRelative, 1.25f), 0.25f);

  // A bad unit is fatal on either side: first the source unit, then the target.
  EXPECT_THROW(info.cvtPlaybackPos(3, kPosSamples, 1.0f), FatalError);
  EXPECT_THROW(info.cvtPlaybackPos(kPosSamples, 7, 1.0f), FatalError);
  info.length = -1;
  // A relative position is a share of the length, so it can't be converted while the length is the
  // unknown -1.
  EXPECT_THROW(info.cvtPlaybackPos(kPosRelative, kPosSamples, 1.0f), FatalError);
  info.rate = 0;
  // A rate of 0 gives a duration of 0 rather than a division by it.
  EXPECT_FLOAT_EQ(info.getDuration(), 0.0f);
}

TEST_F(SampleInfoTest, LoopTypes) {
  struct Case {
    const char* what;
    int loopStart, loopPointCount, loopPoint0;
    const char* next;
    int expected;
  };
  // The length is 1000 in each case. A loop point of 1000 is the end itself and makes no loop,
  // while 500 lies inside and does. The last row would be a simple loop, but a next sample takes
  // precedence.
  const Case cases[] = {
      {"fresh", -1, 1, -1, "", kLoopNone},
      {"whole", 0, 1, -1, "", kLoopSimple},
      {"region", 100, 1, -1, "", kLoopComplex},
      {"filled loop point", -1, 1, 1000, "", kLoopNone},
      {"loop point inside", -1, 1, 500, "", kLoopComplex},
      {"two regions", -1, 2, -1, "", kLoopComplex},
      {"next sample", 0, 1, -1, "other", kLoopNewSample},
  };
  for (const Case& c : cases) {
    // A fresh description per case keeps loop fields from leaking into the next one.
    CSampleInfo info = fresh();
    info.length = 1000;
    info.loopStart = c.loopStart;
    info.loopPointCount = c.loopPointCount;
    info.loopPoints[0] = c.loopPoint0;
    std::strcpy(info.nextSample, c.next);
    EXPECT_EQ(info.getLoopType(), c.expected) << c.what;
  }
  CSampleInfo info = fresh();
  info.length = 50;
  info.loopPointCount = 2;
  // 70 lies past the length of 50, while point 0 is still -1 for the fill to set.
  info.loopPoints[1] = 70;
  info.fillLoopPoints();
  EXPECT_EQ(info.loopPoints[0], 50);
  info.clearLoopPointsPastEnd();
  // The filled value 50 equals the length and is cleared too, so clearing undoes the fill as well
  // as removing points beyond the end.
  EXPECT_EQ(info.loopPoints[0], -1);
  EXPECT_EQ(info.loopPoints[1], -1);
}

TEST_F(SampleInfoTest, NamesAndExtensions) {
  EXPECT_STREQ(CSampleInfo::getTypeName(4), "PS2 VAG");
  // A number beyond the named types gives a placeholder text, not a read past the names.
  EXPECT_STREQ(CSampleInfo::getTypeName(8), "???");
  EXPECT_STREQ(CSampleInfo::getCacheMethodName(3), "huge");
  EXPECT_STREQ(CSampleInfo::getLoopTypeName(3), "new sample");
  EXPECT_STREQ(CSampleInfo::getChannelsText(2).c_str(), "stereo");
  EXPECT_STREQ(CSampleInfo::getChannelsText(6).c_str(), "6 ch");
  CSampleInfo info = fresh("boom");
  // Indexed by type. The loop starts at 1, so the entry for type 0 only holds its place.
  const char* expected[] = {".wav", ".wav", ".mp3", ".wav", ".vag", ".wav", ".gca", ".ogg"};
  for (int t = 1; t < 8; ++t) {
    info.type = t;
    EXPECT_STREQ(info.getExtension(), expected[t]) << t;
  }
  info.type = 9;
  // An unknown type still yields a usable extension, and the log names the type and the sample.
  EXPECT_STREQ(info.getExtension(), ".wav");
  EXPECT_TRUE(
      soundtest::logHas("CSampleInfo::getExtension - can't determine extension for sample type: 9, sample: 'boom'"));
  // Eight bytes leave room for 7 characters and the terminator, which is why the long name below
  // ends as "averylo".
  char out[8];
  stripExtension(out, "bang.wav.bak", sizeof out);
  EXPECT_STREQ(out, "bang");
  stripExtension(out, "averylongname", sizeof out);
  EXPECT_STREQ(out, "averylo");
}

// ---- WAV headers ----

struct WavCase {
  // One header to read, with the result and the exact error text expected from it; the first field
  // labels a failure.
  const char* what;
  std::vector<uint8_t> bytes;
  bool ok;
  const char* error;
};

// Builds a WAV file in memory through the disc tool's writer. The data is frames x bits / 8 x
// channels bytes long, so 1000 frames of 16-bit stereo give 4000.
std::vector<uint8_t> wav(int bits, int channels, int rate, size_t frames, bool extraChunk = false) {
  mkdisc::WavSound s;
  s.bits = bits, s.channels = channels, s.rate = rate;
  s.data.assign(frames * static_cast<size_t>(bits / 8 * channels), 0x11);
  if (extraChunk) s.extraChunks.push_back({"LIST", {1, 2, 3}});  // odd: no pad byte follows
  return mkdisc::writeWav(s);
}

// Overwrites four bytes in little-endian order, as WAV numbers are stored. The vector must already
// reach at + 4.
void patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Parses the header from memory and hands back the result with the error text. The text is copied
// on success too, so a message from an earlier call doesn't linger.
bool readHeader(const std::vector<uint8_t>& bytes, CSampleInfo& info, std::string& error) {
  CInStreamMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
  FastString text;
  bool ok = readWavHeader(stream, info, text);
  error = text.c_str();
  return ok;
}

TEST_F(SampleInfoTest, ReadsWavHeaders) {
  CSampleInfo info = fresh("shot");
  std::string error;
  ASSERT_TRUE(readHeader(wav(16, 2, 44100, 1000), info, error)) << error;
  EXPECT_EQ(info.type, kSampleTypePcm);
  EXPECT_EQ(info.bits, 16);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.rate, 44100);
  EXPECT_EQ(info.length, 1000);
  // The sound data starts after 12 bytes of RIFF header, a 24-byte "fmt" chunk and the 8-byte head
  // of "data".
  EXPECT_EQ(info.dataOffset, 44);
  // Reading the header also fills the empty loop point with the length just found.
  EXPECT_EQ(info.loopPoints[0], 1000);

  info = fresh("blip");
  ASSERT_TRUE(readHeader(wav(8, 1, 22050, 301), info, error)) << error;
  EXPECT_EQ(info.bits, 8);
  EXPECT_EQ(info.rate, 22050);
  EXPECT_EQ(info.length, 301);

  info = fresh("tagged");
  auto withList = wav(16, 1, 11025, 10, true);
  ASSERT_TRUE(readHeader(withList, info, error)) << error;
  EXPECT_EQ(info.length, 10);
  // The extra chunk adds 8 bytes of head and 3 of data. The reader moves on by exactly that, with
  // no pad byte after the odd size.
  EXPECT_EQ(info.dataOffset, 44 + 11);
}

TEST_F(SampleInfoTest, RefusesBadWavFiles) {
  // Each bad file is a copy of this one with a single field damaged at its fixed offset: "fmt"
  // size at 16, tag at 20, channels at 22, bytes per second at 28, data size at 40.
  auto good = wav(16, 1, 44100, 8);
  auto notRiff = good;
  notRiff[3] = 'X';
  auto notWave = good;
  notWave[8] = 'w';
  auto badChannels = good;
  badChannels[22] = 3;
  auto badRate = good;
  patch32(badRate, 28, 12345);  // bytes per second fits neither 8 nor 16 bits
  auto badTag = good;
  badTag[20] = 0x55;
  auto shortFmt = good;
  patch32(shortFmt, 16, 8);
  // Stereo is needed here: a frame is 4 bytes, and 30 is no multiple of that, though it would do
  // for 16-bit mono.
  auto oddData = wav(16, 2, 44100, 8);
  patch32(oddData, 40, 30);
  auto truncated = good;
  // Byte 30 falls inside the "fmt" chunk, so the read runs out in the middle of the format.
  truncated.resize(30);
  auto noData = good;
  std::memcpy(&noData[36], "junk", 4);
  // A data chunk first, then fmt.
  std::vector<uint8_t> dataFirst(good.begin(), good.begin() + 12);
  // After the 12-byte RIFF header the data chunk is copied first and the 24 bytes of "fmt" last,
  // so both are whole and only their order is wrong.
  dataFirst.insert(dataFirst.end(), good.begin() + 36, good.end());
  dataFirst.insert(dataFirst.end(), good.begin() + 12, good.begin() + 36);
  // Starts from noData, so both chunks are gone; the expected error shows that the missing "fmt"
  // is the one reported.
  auto noFmt = noData;
  std::memcpy(&noFmt[12], "junk", 4);

  const WavCase cases[] = {
      {"not RIFF", notRiff, false, "\"RIFF\" ID not found at offset 0"},
      {"not WAVE", notWave, false, "\"WAVE\" ID not found at offset 8"},
      {"three channels", badChannels, false, "Invalid number of channels: 3  (must be 1 or 2)"},
      {"bytes per second", badRate, false, "Invalid bytes/sec value: 12345 (3039h)"},
      {"tag", badTag, false, "Invalid \"fmt\" chunk tag: 0055"},
      {"short fmt", shortFmt, false, "File contains invalid \"fmt\" chunk"},
      {"odd data", oddData, false, "Data size of 30 bytes is not a multiple of packet size of 4 bytes"},
      {"truncated", truncated, false, "File I/O error (probably corrupt), sample: 'bad"},
      {"no data", noData, false, "No \"data\" chunk found"},
      {"data first", dataFirst, false, "\"data\" chunk preceeds \"fmt\" chunk"},
      {"no fmt", noFmt, false, "Required \"fmt\" chunk not found"},
  };
  for (const WavCase& c : cases) {
    CSampleInfo info = fresh("bad");
    std::string error;
    EXPECT_EQ(readHeader(c.bytes, info, error), c.ok) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  // A tag that keeps a type the description holds but cannot size is refused,
  // not fatal: the file is outside data.
  auto keepTag = good;
  // Low byte first, this is tag 0165h. It leaves the type set below in place, where the tag 0055h
  // above is rejected outright.
  keepTag[20] = 0x65, keepTag[21] = 0x01;
  CSampleInfo info = fresh("kept");
  info.type = kSampleTypeVag;
  std::string error;
  // The failure comes back as false with a text; a fatal error would throw here and fail the test.
  EXPECT_FALSE(readHeader(keepTag, info, error));
  EXPECT_EQ(error, "readWavHeader - unknown sample type: 4, sample: 'kept'");
}

}  // namespace
