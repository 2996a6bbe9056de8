// The datagram format: what decodes, and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "handheld/net/net.h"
#include "handheld/net/packet.h"

namespace wire = hh::net::wire;

namespace {

// Checks the datagram codec and the address text helpers by direct calls, with no station or
// kernel session. A message is encoded to a payload, wrapped into a frame, and read back in two
// layers: decodeFrame judges the header and the overall length, then the decoder for the message
// judges the body. Either layer refuses by returning an empty optional. The round-trip test shows
// that valid messages pass both layers, and the malformed tables then spoil first the frame and
// then the body.
constexpr SceNetEtherAddr kSrc{{0x02, 1, 2, 3, 4, 5}};

// Fixes the product, source and destination so that tests vary only channel, type and payload. The
// payload is passed on without a look at its meaning, which lets the tests frame bodies that do
// not fit their type.
std::vector<uint8_t> frame(wire::Channel channel, uint8_t type, const std::vector<uint8_t>& payload) {
  return wire::encodeFrame(wire::Header{channel, type, 0x1234, kSrc, wire::kBroadcast}, payload);
}

TEST(Wire, MessagesSurviveTheirRoundTrip) {
  wire::Beacon b{};
  std::memcpy(b.group, "KZ", 2);
  std::strcpy(b.nickname, "Alice");
  auto bytes = frame(wire::Channel::Control, wire::control::kBeacon, wire::encodeBeacon(b));
  auto f = wire::decodeFrame(bytes.data(), bytes.size());
  ASSERT_TRUE(f);
  EXPECT_EQ(f->header.product, 0x1234u);
  EXPECT_TRUE(wire::sameMac(f->header.src, kSrc));
  EXPECT_TRUE(wire::sameMac(f->header.dst, wire::kBroadcast));
  auto b2 = wire::decodeBeacon(*f);
  ASSERT_TRUE(b2);
  EXPECT_STREQ(b2->nickname, "Alice");
  // Compares all eight bytes, so the zero padding after "KZ" must survive too.
  EXPECT_EQ(std::memcmp(b2->group, b.group, 8), 0);

  wire::GameModeMessage g;
  // Seven letters and the terminator fill the eight bytes.
  std::memcpy(g.room, "VKD4455", 8);
  // Close to the top of the 32-bit range, so a narrower or signed step on the way would change it.
  g.sequence = 0xfffffffe;
  g.data.assign(168, 0x5a);
  // The type goes in twice, once for the header and once for the body encoder, and the two must
  // agree, because the decoder reads the body according to the header's type.
  bytes = frame(wire::Channel::GameMode, wire::gamemode::kData, wire::encodeGameMode(wire::gamemode::kData, g));
  f = wire::decodeFrame(bytes.data(), bytes.size());
  ASSERT_TRUE(f);
  auto g2 = wire::decodeGameMode(*f);
  ASSERT_TRUE(g2);
  EXPECT_EQ(g2->sequence, 0xfffffffeu);
  EXPECT_EQ(g2->data, g.data);

  wire::MatchingMessage m{1, {1, 0, 0, 0}};
  bytes = frame(wire::Channel::Matching, wire::matching::kHello, wire::encodeMatching(m));
  f = wire::decodeFrame(bytes.data(), bytes.size());
  ASSERT_TRUE(f);
  auto m2 = wire::decodeMatching(*f);
  ASSERT_TRUE(m2);
  EXPECT_EQ(m2->port, 1);
  EXPECT_EQ(m2->opt, m.opt);

  wire::PtpSegment p;
  // Has the top bit of 16 set, like the source ports the library chooses for itself, so a sign
  // extension would show.
  p.srcPort = 0x8000;
  p.dstPort = 7;
  p.sequence = 1024;
  p.data.assign(1024, 7);
  bytes = frame(wire::Channel::Ptp, wire::ptp::kData, wire::encodePtp(wire::ptp::kData, p));
  f = wire::decodeFrame(bytes.data(), bytes.size());
  ASSERT_TRUE(f);
  auto p2 = wire::decodePtp(*f);
  ASSERT_TRUE(p2);
  EXPECT_EQ(p2->srcPort, 0x8000);
  EXPECT_EQ(p2->sequence, 1024u);
  EXPECT_EQ(p2->data, p.data);
}

TEST(Wire, ANicknameWithoutTerminatorIsCutToItsBuffer) {
  wire::Beacon b{};
  std::memcpy(b.group, "KZ", 2);
  // Leaves no zero byte anywhere in the field, as a sender that ignores the terminator might.
  std::memset(b.nickname, 'N', sizeof b.nickname);
  auto bytes = frame(wire::Channel::Control, wire::control::kBeacon, wire::encodeBeacon(b));
  auto f = wire::decodeFrame(bytes.data(), bytes.size());
  ASSERT_TRUE(f);
  auto decoded = wire::decodeBeacon(*f);
  ASSERT_TRUE(decoded);
  // The decoder keeps 127 characters and ends the 128-byte buffer with a zero; without that,
  // reading the name would run past its end.
  EXPECT_EQ(std::strlen(decoded->nickname), 127u);
}

// Each case spoils a valid datagram; none may decode.
TEST(Wire, MalformedDatagramsDecodeToNothing) {
  // Yields a frame that is valid as it stands, so the one change made in each case is the only
  // cause for refusal.
  auto beacon = [] {
    wire::Beacon b{};
    return frame(wire::Channel::Control, wire::control::kBeacon, wire::encodeBeacon(b));
  };
  // Takes the raw payload instead of a message, so that the length field inside can disagree with
  // the data.
  auto matching = [](std::vector<uint8_t> payload) {
    return frame(wire::Channel::Matching, wire::matching::kRequest, payload);
  };
  struct Case {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
  };
  const Case cases[] = {
      {"empty", [] { return std::vector<uint8_t>{}; }},
      {"shorter than a header",
       [&] {
         auto b = beacon();
         // One byte under the minimum, the closest length that must fail.
         b.resize(wire::kHeaderSize - 1);
         return b;
       }},
      {"longer than a datagram", [] { return std::vector<uint8_t>(wire::kMaxDatagram + 1, 0); }},
      {"wrong magic",
       [&] {
         auto b = beacon();
         b[0] = 'X';
         return b;
       }},
      {"wrong version",
       [&] {
         auto b = beacon();
         b[4] = 2;
         return b;
       }},
      {"unknown channel",
       [&] {
         auto b = beacon();
         b[5] = 9;
         return b;
       }},
      {"unknown type",
       [&] {
         auto b = beacon();
         b[6] = 77;
         return b;
       }},
      {"length says more",
       [&] {
         auto b = beacon();
         // Byte 24 belongs to the payload length, so the header now claims more than the datagram
         // holds.
         b[24] = static_cast<uint8_t>(b[24] + 1);
         return b;
       }},
      {"length says less",
       [&] {
         auto b = beacon();
         // The header is untouched but one byte follows the payload: the length must match
         // exactly, not merely fit.
         b.push_back(0);
         return b;
       }},
  };
  for (const Case& c : cases) {
    auto bytes = c.make();
    EXPECT_FALSE(wire::decodeFrame(bytes.data(), bytes.size())) << c.what;
  }

  // Frames that hold together but whose bodies do not.
  struct Body {
    const char* what;
    std::vector<uint8_t> bytes;
    std::function<bool(const wire::Frame&)> decodes;
  };
  wire::GameModeMessage g;
  std::memcpy(g.room, "VKD4455", 8);
  // One byte past the largest block, to test the limit at its edge.
  g.data.assign(kGameModeMaxBlockSize + 1, 1);
  auto oversizedBlock =
      frame(wire::Channel::GameMode, wire::gamemode::kData, wire::encodeGameMode(wire::gamemode::kData, g));
  // The room name stays valid, so the missing data is the only thing wrong.
  g.data.clear();
  auto emptyBlock =
      frame(wire::Channel::GameMode, wire::gamemode::kData, wire::encodeGameMode(wire::gamemode::kData, g));
  wire::PtpSegment seg;
  seg.data.assign(wire::ptp::kMaxSegment + 1, 1);
  auto oversizedSegment = frame(wire::Channel::Ptp, wire::ptp::kData, wire::encodePtp(wire::ptp::kData, seg));
  std::vector<uint8_t> ackWithData = wire::encodePtp(wire::ptp::kAck, seg);
  // With this byte, data follows the segment header whether or not the encoder wrote seg.data for
  // an ack.
  ackWithData.push_back(1);
  std::vector<uint8_t> bigOpt(4 + kMatchingMaxOptData + 1, 0);
  // The body is a two-byte port, a two-byte option length with the low byte first, then the data.
  // The length here agrees with the data, unlike in the two mismatch cases: {1, 0, 5, 0, 1, 2}
  // means port 1 and five bytes, with only two present.
  bigOpt[2] = static_cast<uint8_t>((kMatchingMaxOptData + 1) & 0xff);
  bigOpt[3] = static_cast<uint8_t>((kMatchingMaxOptData + 1) >> 8);
  // The decoders return different types; these wrappers reduce them to one yes or no so that a
  // single table can hold them all.
  auto isBeacon = [](const wire::Frame& f) { return wire::decodeBeacon(f).has_value(); };
  auto isGame = [](const wire::Frame& f) { return wire::decodeGameMode(f).has_value(); };
  auto isMatching = [](const wire::Frame& f) { return wire::decodeMatching(f).has_value(); };
  auto isPtp = [](const wire::Frame& f) { return wire::decodePtp(f).has_value(); };
  // A beacon body is 136 bytes, 8 of group and 128 of nickname, so 135 and 137 fail on either
  // side. A join is the eight-byte room alone, so three bytes are too few and nine too many.
  const Body bodies[] = {
      {"short beacon", frame(wire::Channel::Control, wire::control::kBeacon, std::vector<uint8_t>(135, 'a')), isBeacon},
      {"long beacon", frame(wire::Channel::Control, wire::control::kBeacon, std::vector<uint8_t>(137, 'a')), isBeacon},
      {"room cut short", frame(wire::Channel::GameMode, wire::gamemode::kJoin, {'V', 'K', 'D'}), isGame},
      {"join with more", frame(wire::Channel::GameMode, wire::gamemode::kJoin, std::vector<uint8_t>(9, 'V')), isGame},
      {"empty block", emptyBlock, isGame},
      {"oversized block", oversizedBlock, isGame},
      {"no port", matching({1}), isMatching},
      {"option length beyond payload", matching({1, 0, 5, 0, 1, 2}), isMatching},
      {"option length short of payload", matching({1, 0, 1, 0, 1, 2}), isMatching},
      {"option data too long", matching(bigOpt), isMatching},
      {"segment header cut", frame(wire::Channel::Ptp, wire::ptp::kAck, {1, 2, 3}), isPtp},
      {"ack with data", frame(wire::Channel::Ptp, wire::ptp::kAck, ackWithData), isPtp},
      {"oversized segment", oversizedSegment, isPtp},
  };
  for (const Body& b : bodies) {
    auto f = wire::decodeFrame(b.bytes.data(), b.bytes.size());
    if (!f) continue;  // refused already by the frame check
    EXPECT_FALSE(b.decodes(*f)) << b.what;
  }
}

TEST(Wire, AddressTextAndPeerAddresses) {
  SceNetEtherAddr mac{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
  // Six pairs of digits and five colons make 17 characters, plus the terminator.
  char text[18];
  // Filled with a non-zero letter so that the terminator has to come from the call and not from
  // memory that happened to be zero.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(sceNetEtherNtostr(&mac, text), 0);
  EXPECT_STREQ(text, "00:11:22:33:44:55");
  mac.data[5] = 0xab;
  sceNetEtherNtostr(&mac, text);
  // The first address has only decimal digits; 0xab pins the letters to lower case.
  EXPECT_STREQ(text, "00:11:22:33:44:ab");

  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  };
  // Ports run from 1 to 65535, and both ends are tried along with the values just outside. The
  // host may not be empty, and the whole rest of the text must be the number, so "12a" fails.
  // "0000047960" is refused although its value would be in range.
  const Case cases[] = {
      {"192.168.1.7:47960", true, "192.168.1.7", 47960},
      {"peer.local:1", true, "peer.local", 1},
      {"host:65535", true, "host", 65535},
      {"host:65536", false, "", 0},
      {"host:0", false, "", 0},
      {"host:", false, "", 0},
      {":47960", false, "", 0},
      {"host", false, "", 0},
      {"host:12a", false, "", 0},
      {"host:-1", false, "", 0},
      {"host:0000047960", false, "", 0},
  };
  for (const Case& c : cases) {
    // These marks show whether the outputs were written: after a refusal both must be as they
    // were, so a caller keeps its earlier values.
    std::string host = "unchanged";
    uint16_t port = 9;
    EXPECT_EQ(hh::net::parsePeerAddress(c.text, &host, &port), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(host, c.host) << c.text;
      EXPECT_EQ(port, c.port) << c.text;
    } else {
      EXPECT_EQ(host, "unchanged") << c.text;
      EXPECT_EQ(port, 9) << c.text;
    }
  }
}

}  // namespace
