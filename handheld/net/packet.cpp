// Encoding and checking the datagrams handhelds exchange.
#include "handheld/net/packet.h"

#include <cstring>

namespace hh::net::wire {

namespace {

constexpr uint8_t kMagic[4] = {'K', 'Z', '6', 'N'};

// Builds a message in little-endian order whatever the machine's own order: u32(0x12345678)
// appends 78 56 34 12, low half first.
class Writer {
 public:
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
  void raw(const void* data, size_t size) {
    auto p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<uint8_t> bytes;
};

// Walks over bytes it does not own, which must outlive it. A read either takes its full size or
// returns false and consumes nothing, so a short message is never read past its end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : p_(data), left_(size) {}
  bool u8(uint8_t* v) {
    if (left_ < 1) return false;
    *v = *p_++;
    --left_;
    return true;
  }
  bool u16(uint16_t* v) {
    if (left_ < 2) return false;
    *v = static_cast<uint16_t>(p_[0] | (p_[1] << 8));
    p_ += 2;
    left_ -= 2;
    return true;
  }
  // Each byte is widened to uint32_t before its shift, because a top byte of 0x80 or more shifted
  // by 24 does not fit a signed int.
  bool u32(uint32_t* v) {
    if (left_ < 4) return false;
    *v = static_cast<uint32_t>(p_[0]) | (static_cast<uint32_t>(p_[1]) << 8) | (static_cast<uint32_t>(p_[2]) << 16) |
         (static_cast<uint32_t>(p_[3]) << 24);
    p_ += 4;
    left_ -= 4;
    return true;
  }
  bool raw(void* out, size_t size) {
    if (left_ < size) return false;
    std::memcpy(out, p_, size);
    p_ += size;
    left_ -= size;
    return true;
  }
  size_t left() const { return left_; }
  const uint8_t* here() const { return p_; }

 private:
  const uint8_t* p_;
  size_t left_;
};

// The ranges rely on each channel's type values being consecutive; a new type outside them is
// rejected until it is added here. A channel byte that names no channel matches no case and gives
// false.
bool knownType(Channel channel, uint8_t type) {
  switch (channel) {
    case Channel::Control: return type == control::kBeacon;
    case Channel::GameMode: return type >= gamemode::kJoin && type <= gamemode::kData;
    case Channel::Matching: return type >= matching::kHello && type <= matching::kKeepAlive;
    case Channel::Ptp: return type >= ptp::kSyn && type <= ptp::kReset;
  }
  return false;
}

}  // namespace

uint32_t productHash(const char* productCode, size_t length) {
  // FNV-1a over the code up to its terminator.
  uint32_t h = 2166136261u;
  // Stops at the terminator or at length, whichever comes first, so a field filled to its end
  // works too. "AB" with length 2 and a zero-padded "AB" with length 9 hash alike.
  for (size_t i = 0; i < length && productCode[i]; ++i) {
    // The cast keeps a char of 0x80 or more from being sign-extended into the upper bits, which
    // would make the hash depend on the platform's char.
    h ^= static_cast<uint8_t>(productCode[i]);
    h *= 16777619u;
  }
  return h;
}

// The fields before the payload take 4+1+1+1+1+4+6+6+2 = 26 bytes, and decodeFrame reads them in
// this same order. The payload must fit the 16-bit length field.
std::vector<uint8_t> encodeFrame(const Header& header, const std::vector<uint8_t>& payload) {
  Writer w;
  w.raw(kMagic, 4);
  w.u8(kVersion);
  w.u8(static_cast<uint8_t>(header.channel));
  w.u8(header.type);
  w.u8(0);
  w.u32(header.product);
  w.raw(header.src.data, 6);
  w.raw(header.dst.data, 6);
  w.u16(static_cast<uint16_t>(payload.size()));
  w.raw(payload.data(), payload.size());
  // A member is not moved implicitly on return, so without std::move the bytes would be copied.
  return std::move(w.bytes);
}

std::optional<Frame> decodeFrame(const uint8_t* data, size_t size) {
  // This size check covers the header, which is why the results of most reads below are not
  // tested.
  if (!data || size < kHeaderSize || size > kMaxDatagram) return std::nullopt;
  if (std::memcmp(data, kMagic, 4) != 0 || data[4] != kVersion) return std::nullopt;
  Reader r(data + 5, size - 5);
  Frame f;
  uint8_t channel = 0, reserved = 0;
  uint16_t length = 0;
  r.u8(&channel);
  r.u8(&f.header.type);
  // Read to step over the byte; its value is not checked.
  r.u8(&reserved);
  r.u32(&f.header.product);
  r.raw(f.header.src.data, 6);
  r.raw(f.header.dst.data, 6);
  if (!r.u16(&length)) return std::nullopt;
  f.header.channel = static_cast<Channel>(channel);
  if (!knownType(f.header.channel, f.header.type)) return std::nullopt;
  // The length must match exactly: a 30-byte datagram has 4 bytes after the header, so 3 or 5 is
  // rejected, and with it cut or padded datagrams.
  if (length != r.left()) return std::nullopt;
  // Points into the caller's buffer, so the frame is usable only while that buffer is unchanged.
  // The decoders below copy what they keep.
  f.payload = r.here();
  f.payloadSize = length;
  return f;
}

std::vector<uint8_t> encodeBeacon(const Beacon& beacon) {
  Writer w;
  w.raw(beacon.group, sizeof beacon.group);
  w.raw(beacon.nickname, sizeof beacon.nickname);
  return std::move(w.bytes);
}

std::optional<Beacon> decodeBeacon(const Frame& frame) {
  if (frame.header.channel != Channel::Control || frame.header.type != control::kBeacon) return std::nullopt;
  Beacon b;
  // Both fields have a fixed size, so after this exact check the two reads cannot fail.
  if (frame.payloadSize != sizeof b.group + sizeof b.nickname) return std::nullopt;
  Reader r(frame.payload, frame.payloadSize);
  r.raw(b.group, sizeof b.group);
  r.raw(b.nickname, sizeof b.nickname);
  // A name from the network may lack its terminator.
  b.nickname[sizeof b.nickname - 1] = '\0';
  return b;
}

// Messages other than data carry just the room. The decoder refuses extra bytes on them, so a new
// field has to be added on both sides.
std::vector<uint8_t> encodeGameMode(uint8_t type, const GameModeMessage& message) {
  Writer w;
  w.raw(message.room, sizeof message.room);
  if (type == gamemode::kData) {
    w.u32(message.sequence);
    w.raw(message.data.data(), message.data.size());
  }
  return std::move(w.bytes);
}

std::optional<GameModeMessage> decodeGameMode(const Frame& frame) {
  if (frame.header.channel != Channel::GameMode) return std::nullopt;
  GameModeMessage m;
  Reader r(frame.payload, frame.payloadSize);
  if (!r.raw(m.room, sizeof m.room)) return std::nullopt;
  if (frame.header.type == gamemode::kData) {
    if (!r.u32(&m.sequence)) return std::nullopt;
    // A data message must hold 1 to 1024 bytes of block. There is no length field: the block is
    // whatever follows the sequence number.
    if (r.left() < 1 || r.left() > static_cast<size_t>(kGameModeMaxBlockSize)) return std::nullopt;
    m.data.assign(r.here(), r.here() + r.left());
  } else if (r.left() != 0) {
    return std::nullopt;
  }
  return m;
}

std::vector<uint8_t> encodeMatching(const MatchingMessage& message) {
  Writer w;
  w.u16(message.port);
  w.u16(static_cast<uint16_t>(message.opt.size()));
  w.raw(message.opt.data(), message.opt.size());
  return std::move(w.bytes);
}

std::optional<MatchingMessage> decodeMatching(const Frame& frame) {
  if (frame.header.channel != Channel::Matching) return std::nullopt;
  MatchingMessage m;
  uint16_t length = 0;
  Reader r(frame.payload, frame.payloadSize);
  if (!r.u16(&m.port) || !r.u16(&length)) return std::nullopt;
  // Option data may be empty, but its stated length must equal what is left. A 7-byte payload has
  // 2 for the port and 2 for the length, so the length must be 3.
  if (length > kMatchingMaxOptData || length != r.left()) return std::nullopt;
  m.opt.assign(r.here(), r.here() + length);
  return m;
}

// The ports, sequence and acknowledgement make 12 bytes in every segment; the data is written for
// the data type alone and ignored for the others.
std::vector<uint8_t> encodePtp(uint8_t type, const PtpSegment& segment) {
  Writer w;
  w.u16(segment.srcPort);
  w.u16(segment.dstPort);
  w.u32(segment.sequence);
  w.u32(segment.ack);
  if (type == ptp::kData) w.raw(segment.data.data(), segment.data.size());
  return std::move(w.bytes);
}

std::optional<PtpSegment> decodePtp(const Frame& frame) {
  if (frame.header.channel != Channel::Ptp) return std::nullopt;
  PtpSegment s;
  Reader r(frame.payload, frame.payloadSize);
  if (!r.u16(&s.srcPort) || !r.u16(&s.dstPort) || !r.u32(&s.sequence) || !r.u32(&s.ack)) return std::nullopt;
  if (frame.header.type == ptp::kData) {
    // An empty data segment is refused, as is one above the segment limit; other types must end
    // after the acknowledgement.
    if (r.left() < 1 || r.left() > ptp::kMaxSegment) return std::nullopt;
    s.data.assign(r.here(), r.here() + r.left());
  } else if (r.left() != 0) {
    return std::nullopt;
  }
  return s;
}

bool sameMac(const SceNetEtherAddr& a, const SceNetEtherAddr& b) { return std::memcmp(a.data, b.data, 6) == 0; }

bool isZeroMac(const SceNetEtherAddr& a) {
  static const SceNetEtherAddr zero{};
  return sameMac(a, zero);
}

}  // namespace hh::net::wire
