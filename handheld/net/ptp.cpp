// Peer-to-peer links: an ordered, reliable byte stream between two handhelds.
// The opener repeats its SYN until the listener's answer; data segments are
// repeated until acknowledged, and a link whose segment goes unanswered for the
// whole retransmit count is lost. The receiver keeps only in-order bytes, as
// many as its buffer holds. Blocking calls wait at most their time-out, polling
// the network between delays.
#include <algorithm>
#include <cstring>

#include "handheld/kernel/kernel.h"
#include "handheld/net/station.h"

using hh::net::current;
using hh::net::PtpSocket;
using hh::net::Station;
using SockState = hh::net::PtpSocket::State;
namespace err = hh::err;
namespace wire = hh::net::wire;

namespace {

// The map owns the sockets, so the result is a borrowed pointer that ends with the entry. The
// blocking calls look the id up again after each poll and never carry the pointer across a delay,
// during which the socket may be closed.
PtpSocket* findSocket(Station& s, int id) {
  auto it = s.ptp.sockets.find(id);
  return it == s.ptp.sockets.end() ? nullptr : it->second.get();
}

bool isStream(const PtpSocket& k) { return k.state != SockState::Listening; }

// A stream is known by its local port, peer address and peer port together, so one local port can
// serve several peers. Opened and Closed streams match too: a lost link keeps its place until
// sceNetAdhocPtpClose erases it.
PtpSocket* findStream(Station& s, uint16_t localPort, const SceNetEtherAddr& peer, uint16_t peerPort) {
  for (auto& [id, k] : s.ptp.sockets)
    if (isStream(*k) && k->localPort == localPort && k->peerPort == peerPort && wire::sameMac(k->peerMac, peer))
      return k.get();
  return nullptr;
}

PtpSocket* findListener(Station& s, uint16_t port) {
  for (auto& [id, k] : s.ptp.sockets)
    if (k->state == SockState::Listening && k->localPort == port) return k.get();
  return nullptr;
}

// Takes the address and ports directly, because ptpReceive must also send resets where no socket
// exists. Replies made that way need the ports of the incoming segment swapped.
void sendSegment(Station& s, const SceNetEtherAddr& to, uint8_t type, uint16_t srcPort, uint16_t dstPort,
                 uint32_t sequence, uint32_t ack, const std::vector<uint8_t>& data = {}) {
  wire::PtpSegment seg;
  seg.srcPort = srcPort;
  seg.dstPort = dstPort;
  seg.sequence = sequence;
  seg.ack = ack;
  seg.data = data;
  s.sendTo(to, wire::Channel::Ptp, type, wire::encodePtp(type, seg));
}

void sendFrom(Station& s, const PtpSocket& k, uint8_t type, uint32_t sequence, uint32_t ack,
              const std::vector<uint8_t>& data = {}) {
  sendSegment(s, k.peerMac, type, k.localPort, k.peerPort, sequence, ack, data);
}

// Leaves the received bytes alone, so sceNetAdhocPtpRecv can still hand out what arrived before
// the loss. The socket stays in the map as Closed, and its id remains valid until it is closed.
void lose(PtpSocket& k) {
  k.state = SockState::Closed;
  k.unacked.clear();
  k.unackedBytes = 0;
}

// The limit is tested before an id is taken, so a refused socket uses up no id; it is freed here,
// since the caller has given it away. Listeners and accepted links count towards the same limit.
int addSocket(Station& s, std::unique_ptr<PtpSocket> k) {
  if (s.ptp.sockets.size() >= hh::net::kMaxPtpSockets) return err::kAdhocTooManySockets;
  k->id = s.ptp.nextId++;
  int id = k->id;
  s.ptp.sockets.emplace(id, std::move(k));
  return id;
}

bool validLinkParameters(SceUInt bufferSize, SceUInt retransmitInterval, int retransmitCount) {
  return bufferSize > 0 && bufferSize <= hh::net::kMaxPtpBuffer && retransmitInterval > 0 && retransmitCount > 0;
}

// Walks the range 0x8000 to 0xffff from where the last search stopped, going from 0xffff back to
// 0x8000, and tries at most 0x8000 ports. A port held by a socket in any state, a listener
// included, counts as used. Zero means that none was free.
uint16_t ephemeralPort(Station& s) {
  for (int i = 0; i < 0x8000; ++i) {
    uint16_t p = s.ptp.nextEphemeral;
    s.ptp.nextEphemeral = p == 0xffff ? 0x8000 : static_cast<uint16_t>(p + 1);
    bool used = false;
    for (auto& [id, k] : s.ptp.sockets) used = used || k->localPort == p;
    if (!used) return p;
  }
  return 0;
}

// Waits one poll for the network; false once the deadline has passed.
bool waitTurn(uint64_t deadline) {
  if (hh::net::nowMicros() >= deadline) return false;
  sceKernelDelayThread(hh::net::kPollMicros);
  return true;
}

// Incoming datagrams are handled first, so an acknowledgement or SYN answer that has already
// arrived stops servicePtp from repeating or giving up on its segment.
void poll(Station& s) {
  s.pump();
  s.servicePtp();
}

}  // namespace

namespace hh::net {

// Runs inside Station::pump for each decoded segment. A case that returns has dealt with the
// segment; a case that breaks found no suitable socket and goes on to the reset at the end.
void ptpReceive(Station& s, const wire::Frame& frame, const wire::PtpSegment& seg) {
  const SceNetEtherAddr& src = frame.header.src;
  uint8_t type = frame.header.type;
  PtpSocket* k = findStream(s, seg.dstPort, src, seg.srcPort);
  switch (type) {
    case wire::ptp::kSyn: {
      if (k) {
        // Our answer was lost: say it again.
        if (k->state == SockState::Established && k->nonce == seg.sequence)
          sendFrom(s, *k, wire::ptp::kSynAck, 0, k->nonce);
        return;
      }
      PtpSocket* l = findListener(s, seg.dstPort);
      if (!l) break;
      // The opener repeats its SYN while the request waits for an accept. Without this check one
      // opener would fill the backlog with copies of itself.
      for (const auto& p : l->pending)
        if (wire::sameMac(p.mac, src) && p.port == seg.srcPort) return;
      // With a full backlog the SYN is dropped without a reset, so the opener keeps trying and may
      // get in once an accept has made room.
      if (static_cast<int>(l->pending.size()) < l->backlog) l->pending.push_back({src, seg.srcPort, seg.sequence});
      return;
    }
    case wire::ptp::kSynAck:
      // The answer must carry the nonce of the current attempt. A connect that timed out and was
      // started again has a new nonce, so a late answer to the old one does not match.
      if (k && k->state == SockState::SynSent && seg.ack == k->nonce) {
        k->state = SockState::Established;
        k->expected = 0;
        k->nextSequence = 0;
      }
      if (k) return;
      break;
    case wire::ptp::kData:
      if (k && k->state == SockState::Established) {
        // Only the next expected byte position is taken, and only if the whole segment fits. With
        // expected at 1024, a segment at 1024 with 500 bytes moves it to 1524; one at 0 is a
        // repeat and one at 2048 leaves a gap, so neither is stored.
        if (seg.sequence == k->expected && k->received.size() + seg.data.size() <= k->bufferSize) {
          k->received.insert(k->received.end(), seg.data.begin(), seg.data.end());
          k->expected += static_cast<uint32_t>(seg.data.size());
        }
        // Sent even when nothing was stored. If an earlier acknowledgement was lost, the sender
        // repeats bytes we already have and needs this answer to stop; after a gap it tells the
        // sender where we still are.
        sendFrom(s, *k, wire::ptp::kAck, 0, k->expected);
        return;
      }
      break;
    case wire::ptp::kAck:
      if (k && k->state == SockState::Established) {
        while (!k->unacked.empty()) {
          const PtpSegmentOut& o = k->unacked.front();
          uint32_t end = o.sequence + static_cast<uint32_t>(o.data.size());
          // Acknowledgements are cumulative: ack 2048 releases the segments ending at 1024 and
          // 2048 and stops at one ending at 2500. The signed difference keeps the order right when
          // sequences wrap: end 0x10 against ack 0xfffffff0 gives 0x20, still unacknowledged.
          if (static_cast<int32_t>(end - seg.ack) > 0) break;
          // The size must be subtracted before the pop, which destroys the segment that o refers
          // to.
          k->unackedBytes -= o.data.size();
          k->unacked.pop_front();
        }
        return;
      }
      break;
    case wire::ptp::kReset:
      if (k) {
        lose(*k);
      } else if (PtpSocket* l = findListener(s, seg.dstPort)) {
        // The opener withdrew before being accepted, so its request goes; otherwise a later accept
        // would build a link to nobody.
        std::erase_if(l->pending,
                      [&](const PtpPending& p) { return wire::sameMac(p.mac, src) && p.port == seg.srcPort; });
      }
      // A reset is never answered with a reset, or two handhelds without a matching socket would
      // send them back and forth without end.
      return;
  }
  // Nothing here answers to it.
  if (!k || k->state == SockState::Closed) sendSegment(s, src, wire::ptp::kReset, seg.dstPort, seg.srcPort, 0, 0);
}

// Timers advance only when a caller polls, so repeats go out at the first poll after they are due,
// not at an exact time.
void Station::servicePtp() {
  uint64_t now = nowMicros();
  for (auto& [id, k] : ptp.sockets) {
    if (k->state == SockState::SynSent && now >= k->nextSyn) {
      // The SYN sent by sceNetAdhocPtpConnect counts as the first try. With a count of 3, two more
      // go out here, and the link is lost one interval after the third.
      if (k->synTries >= k->retransmitCount) {
        lose(*k);
        continue;
      }
      sendFrom(*this, *k, wire::ptp::kSyn, k->nonce, 0);
      ++k->synTries;
      k->nextSyn = now + k->retransmitInterval;
    }
    if (k->state != SockState::Established) continue;
    for (auto& o : k->unacked) {
      if (now < o.nextSend) continue;
      // Tries starts at 1 for the first sending, so a count of 3 allows three repeats, four
      // sendings in all, before the link is given up.
      if (o.tries > k->retransmitCount) {
        sendFrom(*this, *k, wire::ptp::kReset, 0, 0);
        lose(*k);
        // lose has just cleared the list being walked, so the loop must end here.
        break;
      }
      sendFrom(*this, *k, wire::ptp::kData, o.sequence, 0, o.data);
      ++o.tries;
      o.nextSend = now + k->retransmitInterval;
    }
  }
}

}  // namespace hh::net

// Creates the socket without sending anything; sceNetAdhocPtpConnect starts the handshake. The
// peer must be a single other handheld: zero, our own address and group addresses, marked by the
// low bit of the first byte, are refused.
int sceNetAdhocPtpOpen(const SceNetEtherAddr* srcMac, uint16_t srcPort, const SceNetEtherAddr* dstMac, uint16_t dstPort,
                       SceUInt bufferSize, SceUInt retransmitInterval, int retransmitCount, int) {
  Station& s = current();
  if (!s.adhocInited) return err::kAdhocNotInitialized;
  if (!srcMac || !dstMac || !wire::sameMac(*srcMac, s.mac()) || wire::isZeroMac(*dstMac) ||
      (dstMac->data[0] & 1) != 0 || wire::sameMac(*dstMac, s.mac()))
    return err::kAdhocInvalidAddress;
  if (dstPort == 0) return err::kAdhocInvalidPort;
  if (!validLinkParameters(bufferSize, retransmitInterval, retransmitCount)) return err::kAdhocInvalidArgument;
  if (srcPort == 0) {
    srcPort = ephemeralPort(s);
    if (srcPort == 0) return err::kAdhocPortInUse;
  } else if (findStream(s, srcPort, *dstMac, dstPort)) {
    return err::kAdhocPortInUse;
  }
  auto k = std::make_unique<PtpSocket>();
  k->state = SockState::Opened;
  k->localPort = srcPort;
  k->peerMac = *dstMac;
  k->peerPort = dstPort;
  k->bufferSize = bufferSize;
  k->retransmitInterval = retransmitInterval;
  k->retransmitCount = retransmitCount;
  return addSocket(s, std::move(k));
}

int sceNetAdhocPtpConnect(int id, SceUInt timeoutMicros, int nonblock) {
  Station& s = current();
  PtpSocket* k = findSocket(s, id);
  if (!k || k->state == SockState::Listening) return err::kAdhocInvalidSocket;
  if (k->state == SockState::Closed) return err::kAdhocDisconnected;
  // Only an Opened socket starts an attempt. Calling again in SynSent joins the one under way,
  // which is how a non-blocking caller polls for the result without sending a new SYN each time.
  if (k->state == SockState::Opened) {
    k->state = SockState::SynSent;
    k->nonce = s.ptp.nextNonce++;
    k->synTries = 1;
    k->nextSyn = hh::net::nowMicros() + k->retransmitInterval;
    sendFrom(s, *k, wire::ptp::kSyn, k->nonce, 0);
  }
  // The network is polled once before the deadline is tested, so even a time-out of zero can pick
  // up an answer that has already arrived.
  uint64_t deadline = hh::net::nowMicros() + timeoutMicros;
  for (;;) {
    poll(s);
    k = findSocket(s, id);
    if (!k) return err::kAdhocInvalidSocket;
    if (k->state == SockState::Established) return 0;
    if (k->state == SockState::Closed) return err::kAdhocDisconnected;
    if (nonblock) return err::kAdhocWouldBlock;
    if (!waitTurn(deadline)) break;
  }
  // Given up: the next connect starts afresh.
  if ((k = findSocket(s, id)) && k->state == SockState::SynSent) k->state = SockState::Opened;
  return err::kAdhocTimeout;
}

// The listener itself carries no data. Its buffer size and retransmit settings are copied to each
// link that sceNetAdhocPtpAccept makes from it.
int sceNetAdhocPtpListen(const SceNetEtherAddr* srcMac, uint16_t srcPort, SceUInt bufferSize,
                         SceUInt retransmitInterval, int retransmitCount, int backlog, int) {
  Station& s = current();
  if (!s.adhocInited) return err::kAdhocNotInitialized;
  if (!srcMac || !wire::sameMac(*srcMac, s.mac())) return err::kAdhocInvalidAddress;
  if (srcPort == 0) return err::kAdhocInvalidPort;
  if (!validLinkParameters(bufferSize, retransmitInterval, retransmitCount) || backlog < 1 ||
      backlog > hh::net::kMaxPtpBacklog)
    return err::kAdhocInvalidArgument;
  if (findListener(s, srcPort)) return err::kAdhocPortInUse;
  auto k = std::make_unique<PtpSocket>();
  k->state = SockState::Listening;
  k->localPort = srcPort;
  k->bufferSize = bufferSize;
  k->retransmitInterval = retransmitInterval;
  k->retransmitCount = retransmitCount;
  k->backlog = backlog;
  return addSocket(s, std::move(k));
}

int sceNetAdhocPtpAccept(int id, SceNetEtherAddr* mac, uint16_t* port, SceUInt timeoutMicros, int nonblock) {
  Station& s = current();
  uint64_t deadline = hh::net::nowMicros() + timeoutMicros;
  for (;;) {
    poll(s);
    PtpSocket* l = findSocket(s, id);
    if (!l || l->state != SockState::Listening) return err::kAdhocInvalidSocket;
    if (!l->pending.empty()) {
      hh::net::PtpPending p = l->pending.front();
      auto k = std::make_unique<PtpSocket>();
      // The link counts as established before the opener has heard of it. If the SYN answer is
      // lost, the opener's repeated SYN finds this stream in ptpReceive, and the stored nonce lets
      // it be answered again.
      k->state = SockState::Established;
      k->localPort = l->localPort;
      k->peerMac = p.mac;
      k->peerPort = p.port;
      k->nonce = p.nonce;
      k->bufferSize = l->bufferSize;
      k->retransmitInterval = l->retransmitInterval;
      k->retransmitCount = l->retransmitCount;
      PtpSocket* link = k.get();
      int linkId = addSocket(s, std::move(k));
      // The request is still queued at this point, so a later accept can take it once a socket has
      // been freed.
      if (linkId < 0) return linkId;
      l->pending.pop_front();
      sendFrom(s, *link, wire::ptp::kSynAck, 0, p.nonce);
      if (mac) *mac = p.mac;
      if (port) *port = p.port;
      return linkId;
    }
    if (nonblock) return err::kAdhocWouldBlock;
    if (!waitTurn(deadline)) return err::kAdhocTimeout;
  }
}

// Takes the whole block or nothing, and returns once it is queued and first sent, not once it is
// acknowledged. A length of zero succeeds on an established link without sending a segment.
int sceNetAdhocPtpSend(int id, const void* data, int* length, SceUInt timeoutMicros, int nonblock) {
  Station& s = current();
  if (!length || *length < 0 || (*length > 0 && !data)) return err::kAdhocInvalidArgument;
  size_t size = static_cast<size_t>(*length);
  uint64_t deadline = hh::net::nowMicros() + timeoutMicros;
  for (;;) {
    poll(s);
    PtpSocket* k = findSocket(s, id);
    if (!k || k->state == SockState::Listening) return err::kAdhocInvalidSocket;
    if (k->state == SockState::Closed) return err::kAdhocDisconnected;
    if (k->state != SockState::Established) return err::kAdhocNotConnected;
    // Such a block could never fit, even with nothing outstanding, so waiting for room would be
    // pointless.
    if (size > k->bufferSize) return err::kAdhocInvalidArgument;
    if (k->unackedBytes + size <= k->bufferSize) {
      auto bytes = static_cast<const uint8_t*>(data);
      uint64_t now = hh::net::nowMicros();
      // A block of 2500 bytes becomes segments of 1024, 1024 and 452 bytes. Starting from sequence
      // 0 they are numbered 0, 1024 and 2048, because sequences count bytes and not segments.
      for (size_t at = 0; at < size; at += wire::ptp::kMaxSegment) {
        size_t n = std::min(wire::ptp::kMaxSegment, size - at);
        hh::net::PtpSegmentOut o;
        o.sequence = k->nextSequence;
        o.data.assign(bytes + at, bytes + at + n);
        o.tries = 1;
        o.nextSend = now + k->retransmitInterval;
        k->nextSequence += static_cast<uint32_t>(n);
        k->unackedBytes += n;
        sendFrom(s, *k, wire::ptp::kData, o.sequence, 0, o.data);
        k->unacked.push_back(std::move(o));
      }
      return 0;
    }
    if (nonblock) return err::kAdhocWouldBlock;
    if (!waitTurn(deadline)) return err::kAdhocTimeout;
  }
}

int sceNetAdhocPtpRecv(int id, void* data, int* length, SceUInt timeoutMicros, int nonblock) {
  Station& s = current();
  if (!length || *length <= 0 || !data) return err::kAdhocInvalidArgument;
  uint64_t deadline = hh::net::nowMicros() + timeoutMicros;
  for (;;) {
    poll(s);
    PtpSocket* k = findSocket(s, id);
    if (!k || k->state == SockState::Listening) return err::kAdhocInvalidSocket;
    // Tested before the state, so bytes that arrived before the link was lost are still delivered.
    // The call returns what is there, up to the given length, without waiting to fill it.
    if (!k->received.empty()) {
      size_t n = std::min(static_cast<size_t>(*length), k->received.size());
      std::copy_n(k->received.begin(), n, static_cast<uint8_t*>(data));
      k->received.erase(k->received.begin(), k->received.begin() + static_cast<std::ptrdiff_t>(n));
      *length = static_cast<int>(n);
      return 0;
    }
    if (k->state == SockState::Closed) return err::kAdhocDisconnected;
    if (k->state != SockState::Established) return err::kAdhocNotConnected;
    if (nonblock) return err::kAdhocWouldBlock;
    if (!waitTurn(deadline)) return err::kAdhocTimeout;
  }
}

int sceNetAdhocPtpClose(int id, int) {
  Station& s = current();
  PtpSocket* k = findSocket(s, id);
  if (!k) return err::kAdhocInvalidSocket;
  // Sent once and not repeated. Should it get lost, the peer's next data segment finds no stream
  // here and is answered with a reset by ptpReceive.
  if (k->state == SockState::Established || k->state == SockState::SynSent) sendFrom(s, *k, wire::ptp::kReset, 0, 0);
  s.ptp.sockets.erase(id);
  return 0;
}
