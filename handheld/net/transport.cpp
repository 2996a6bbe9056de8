// The datagram transports: UDP sockets and the in-process air.
#include "handheld/net/transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>

#include "handheld/net/packet.h"

namespace hh::net {

namespace {

// Received datagrams longer than this are refused whole.
constexpr size_t kReceiveBuffer = 2048;
// A bounded backlog per in-process port, as a socket buffer would be.
constexpr size_t kAirBacklog = 512;

// Endpoint holds the address and port in host byte order, so both are swapped here for the socket
// calls; receive swaps them back with ntohl and ntohs.
sockaddr_in toSockaddr(const Endpoint& e) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(e.ip);
  a.sin_port = htons(e.port);
  return a;
}

// A negative fd_ means open has not succeeded, and then send, broadcast and receive do nothing.
// Once open, the socket stays bound to one port until the destructor closes it.
class UdpTransport : public Transport {
 public:
  UdpTransport(const Options& options, const Endpoint& peer) : options_(options), peer_(peer) {}
  ~UdpTransport() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool open() override {
    if (fd_ >= 0) return true;
    bool named = !options_.peerHost.empty();
    // A peer that was named but not resolved has port 0, which broadcast would take as discovery
    // on this machine, so opening is refused instead.
    if (named && peer_.port == 0) return false;
    // Another machine can reach us only on a wider address than loopback.
    bool remote = named && (peer_.ip >> 24) != 127;
    for (uint32_t i = 0; i < options_.portCount; ++i) {
      uint32_t port = options_.portBase + i;
      // The sum is kept in 32 bits so that it cannot wrap into a low port: with portBase 65534 and
      // portCount 4, ports 65534 and 65535 are tried and 65536 ends the loop.
      if (port == 0 || port > 65535) break;
      int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      // Failure to create a socket does not depend on the port, so the remaining ports are not
      // tried; a failed bind below moves on to the next one.
      if (fd < 0) return false;
      Endpoint here{remote ? INADDR_ANY : kLoopbackIp, static_cast<uint16_t>(port)};
      sockaddr_in a = toSockaddr(here);
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        fd_ = fd;
        // The loopback address is recorded even when the socket is bound to INADDR_ANY, so with a
        // remote peer local() is useful for its port, not as an address the other machine could
        // reach.
        local_ = Endpoint{kLoopbackIp, static_cast<uint16_t>(port)};
        return true;
      }
      ::close(fd);
    }
    return false;
  }

  Endpoint local() const override { return local_; }

  void send(const Endpoint& to, const std::vector<uint8_t>& bytes) override {
    if (fd_ < 0) return;
    sockaddr_in a = toSockaddr(to);
    // A full socket buffer loses the datagram, as the air would.
    (void)::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }

  void broadcast(const std::vector<uint8_t>& bytes) override {
    if (fd_ < 0) return;
    // A named peer is the only destination. Without one, every port of the range on this machine
    // is sent to, whether or not anyone listens there.
    if (peer_.port) {
      send(peer_, bytes);
      return;
    }
    for (uint32_t i = 0; i < options_.portCount; ++i) {
      uint32_t port = options_.portBase + i;
      if (port > 65535) break;
      // Our own port is skipped, so a station does not hear its own broadcasts.
      if (port != local_.port) send(Endpoint{kLoopbackIp, static_cast<uint16_t>(port)}, bytes);
    }
  }

  bool receive(Datagram* out) override {
    if (fd_ < 0) return false;
    uint8_t buffer[kReceiveBuffer];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // With MSG_TRUNC the call returns the datagram's full length even when it did not fit. A
    // 3000-byte datagram gives n = 3000 with 2048 bytes in the buffer, so truncated is set and
    // only those 2048 are copied out.
    ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&from),
                           &fromLength);
    if (n < 0) return false;
    out->from = Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
    out->truncated = static_cast<size_t>(n) > sizeof buffer;
    size_t kept = out->truncated ? sizeof buffer : static_cast<size_t>(n);
    out->bytes.assign(buffer, buffer + kept);
    return true;
  }

 private:
  Options options_;
  int fd_ = -1;
  Endpoint local_;
  Endpoint peer_;
};

// The in-process air: ports of one process, each with its backlog.
class Air {
 public:
  // The object is never deleted, so a transport destroyed late in process exit can still release
  // its port.
  static Air& get() {
    static Air* air = new Air;
    return *air;
  }
  // emplace does not replace an existing entry, so a false result means another transport holds
  // the port.
  bool take(uint16_t port) { return ports_.emplace(port, std::deque<Datagram>{}).second; }
  // Datagrams still queued for the port are discarded with it, so the next owner starts with an
  // empty queue.
  void release(uint16_t port) { ports_.erase(port); }
  void deliver(uint16_t port, Datagram d) {
    auto it = ports_.find(port);
    // With no owner on the port, or 512 datagrams already waiting, the new one is dropped and the
    // sender is not told, just as UDP would lose it.
    if (it == ports_.end() || it->second.size() >= kAirBacklog) return;
    // This applies the same limit and flag as the UDP receive, so a receiver sees an oversized
    // datagram the same way over either transport.
    d.truncated = d.bytes.size() > kReceiveBuffer;
    if (d.truncated) d.bytes.resize(kReceiveBuffer);
    it->second.push_back(std::move(d));
  }
  bool receive(uint16_t port, Datagram* out) {
    auto it = ports_.find(port);
    if (it == ports_.end() || it->second.empty()) return false;
    *out = std::move(it->second.front());
    it->second.pop_front();
    return true;
  }

 private:
  std::map<uint16_t, std::deque<Datagram>> ports_;
};

class InProcessTransport : public Transport {
 public:
  explicit InProcessTransport(const Options& options) : options_(options) {}
  ~InProcessTransport() override {
    // Port 0 marks a transport that never opened and so has nothing to release.
    if (local_.port) Air::get().release(local_.port);
  }

  bool open() override {
    if (local_.port) return true;
    for (uint32_t i = 0; i < options_.portCount; ++i) {
      uint32_t port = options_.portBase + i;
      if (port == 0 || port > 65535) break;
      if (Air::get().take(static_cast<uint16_t>(port))) {
        local_ = Endpoint{kLoopbackIp, static_cast<uint16_t>(port)};
        return true;
      }
    }
    return false;
  }

  Endpoint local() const override { return local_; }

  void send(const Endpoint& to, const std::vector<uint8_t>& bytes) override {
    // Only loopback endpoints exist in the air; anything addressed elsewhere is lost silently.
    if (!local_.port || to.ip != kLoopbackIp) return;
    Air::get().deliver(to.port, Datagram{local_, bytes, false});
  }

  void broadcast(const std::vector<uint8_t>& bytes) override {
    for (uint32_t i = 0; i < options_.portCount; ++i) {
      uint32_t port = options_.portBase + i;
      if (port > 65535) break;
      if (port != local_.port) send(Endpoint{kLoopbackIp, static_cast<uint16_t>(port)}, bytes);
    }
  }

  bool receive(Datagram* out) override { return local_.port && Air::get().receive(local_.port, out); }

 private:
  Options options_;
  Endpoint local_;
};

}  // namespace

std::unique_ptr<Transport> makeUdpTransport(const Options& options, const Endpoint& peer) {
  return std::make_unique<UdpTransport>(options, peer);
}

// The result is cleared first, so every failure leaves port 0, the value on which
// UdpTransport::open refuses a named peer.
bool resolvePeer(const Options& options, Endpoint* peer) {
  *peer = Endpoint{};
  if (options.peerHost.empty() || options.peerPort == 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(options.peerHost.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  // The AF_INET hint makes this cast valid. Only the first address found is used, and it is copied
  // before the list is freed.
  auto* a = reinterpret_cast<sockaddr_in*>(found->ai_addr);
  *peer = Endpoint{ntohl(a->sin_addr.s_addr), options.peerPort};
  ::freeaddrinfo(found);
  return true;
}

std::unique_ptr<Transport> makeInProcessTransport(const Options& options) {
  return std::make_unique<InProcessTransport>(options);
}

}  // namespace hh::net
