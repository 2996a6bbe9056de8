// The datagrams that handhelds exchange. Every field is checked on the way in:
// a datagram that is short, long, of an unknown kind or whose lengths do not
// add up decodes to nothing.
//
// Frame (little-endian): "KZ6N", version 1, channel, type, 0, product hash
// (4), source address (6), destination address (6; all 0xff for everyone),
// payload length (2), payload.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "handheld/net/net.h"

namespace hh::net::wire {

constexpr size_t kHeaderSize = 26;
constexpr size_t kMaxDatagram = 1400;
constexpr size_t kMaxPayload = kMaxDatagram - kHeaderSize;
constexpr uint8_t kVersion = 1;

enum class Channel : uint8_t { Control = 1, GameMode = 2, Matching = 3, Ptp = 4 };

namespace control {
constexpr uint8_t kBeacon = 1;
}
namespace gamemode {
constexpr uint8_t kJoin = 1;
constexpr uint8_t kReady = 2;
constexpr uint8_t kData = 3;
}  // namespace gamemode
namespace matching {
constexpr uint8_t kHello = 1;
constexpr uint8_t kRequest = 2;
constexpr uint8_t kAccept = 3;
constexpr uint8_t kDeny = 4;
constexpr uint8_t kCancel = 5;
constexpr uint8_t kConfirm = 6;
constexpr uint8_t kBye = 7;
constexpr uint8_t kKeepAlive = 8;
}  // namespace matching
namespace ptp {
constexpr uint8_t kSyn = 1;
constexpr uint8_t kSynAck = 2;
constexpr uint8_t kData = 3;
constexpr uint8_t kAck = 4;
constexpr uint8_t kReset = 5;
constexpr size_t kMaxSegment = 1024;
}  // namespace ptp

constexpr SceNetEtherAddr kBroadcast{{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};

struct Header {
  Channel channel = Channel::Control;
  uint8_t type = 0;
  uint32_t product = 0;
  SceNetEtherAddr src{};
  SceNetEtherAddr dst{};
};

struct Frame {
  Header header;
  const uint8_t* payload = nullptr;
  size_t payloadSize = 0;
};

// The hash that keeps apart handhelds of different products.
uint32_t productHash(const char* productCode, size_t length);

std::vector<uint8_t> encodeFrame(const Header& header, const std::vector<uint8_t>& payload);
// Checks the frame: size, magic, version, channel, type and payload length.
std::optional<Frame> decodeFrame(const uint8_t* data, size_t size);

// ---- control ----
struct Beacon {
  char group[kAdhocctlGroupNameSize];
  char nickname[kAdhocctlNicknameSize];  // terminated on decoding
};
std::vector<uint8_t> encodeBeacon(const Beacon& beacon);
std::optional<Beacon> decodeBeacon(const Frame& frame);

// ---- game mode ----
struct GameModeMessage {
  char room[kAdhocctlGroupNameSize];
  uint32_t sequence = 0;      // data only
  std::vector<uint8_t> data;  // data only: 1 to kGameModeMaxBlockSize bytes
};
std::vector<uint8_t> encodeGameMode(uint8_t type, const GameModeMessage& message);
std::optional<GameModeMessage> decodeGameMode(const Frame& frame);

// ---- matching ----
struct MatchingMessage {
  uint16_t port = 0;
  std::vector<uint8_t> opt;  // at most kMatchingMaxOptData bytes
};
std::vector<uint8_t> encodeMatching(const MatchingMessage& message);
std::optional<MatchingMessage> decodeMatching(const Frame& frame);

// ---- peer-to-peer ----
struct PtpSegment {
  uint16_t srcPort = 0;
  uint16_t dstPort = 0;
  uint32_t sequence = 0;
  uint32_t ack = 0;
  std::vector<uint8_t> data;  // data segments only: 1 to ptp::kMaxSegment bytes
};
std::vector<uint8_t> encodePtp(uint8_t type, const PtpSegment& segment);
std::optional<PtpSegment> decodePtp(const Frame& frame);

bool sameMac(const SceNetEtherAddr& a, const SceNetEtherAddr& b);
bool isZeroMac(const SceNetEtherAddr& a);

}  // namespace hh::net::wire
