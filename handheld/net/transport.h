// How a handheld's datagrams reach the others: non-blocking UDP sockets, or the
// in-process air that tests use. Neither ever blocks its caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "handheld/net/net.h"

namespace hh::net {

struct Endpoint {
  uint32_t ip = 0;  // host byte order
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

constexpr uint32_t kLoopbackIp = 0x7f000001;

struct Datagram {
  Endpoint from;
  std::vector<uint8_t> bytes;
  bool truncated = false;  // longer than the receive buffer
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Takes a local port; false when none is free.
  virtual bool open() = 0;
  virtual Endpoint local() const = 0;
  virtual void send(const Endpoint& to, const std::vector<uint8_t>& bytes) = 0;
  // To every place a handheld may be listening: the port range, or the named peer.
  virtual void broadcast(const std::vector<uint8_t>& bytes) = 0;
  // Takes the next datagram that has arrived; false when none has.
  virtual bool receive(Datagram* out) = 0;
};

// peer: the named other machine (port 0: discovery on this one).
std::unique_ptr<Transport> makeUdpTransport(const Options& options, const Endpoint& peer);
std::unique_ptr<Transport> makeInProcessTransport(const Options& options);
// Looks the --adhoc-peer host up; may block, so only configure() calls it.
bool resolvePeer(const Options& options, Endpoint* peer);

}  // namespace hh::net
