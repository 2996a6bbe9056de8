// A handheld's network state: address, transport and libraries.
#include "handheld/net/station.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "handheld/kernel/internal.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"
#include "handheld/net/faults.h"

namespace hh::net {

namespace {

// Datagrams taken per poll, so that a flood cannot hold a thread for ever.
constexpr int kPumpBudget = 256;

// Null means that the thread uses the default station. Each thread has its own binding, so several
// stations can run in one process.
thread_local Station* tlsStation = nullptr;

Station*& defaultSlot() {
  // Never destroyed: library threads may outlive static destruction.
  static Station* s = new Station(Options{});
  return s;
}

// Null stands for the default station here, even on a thread that is bound to another one.
Station* resolve(Station* s) { return s ? s : defaultSlot(); }

uint32_t hostNameHash() {
  char name[256] = {};
  // One byte is held back so that the zeroed buffer stays terminated when a long name is cut
  // short.
  if (::gethostname(name, sizeof name - 1) != 0) std::strcpy(name, "localhost");
  return wire::productHash(name, sizeof name);
}

}  // namespace

uint64_t nowMicros() { return hh::kernel::now(); }

// ---- stations ----

Station::Station(const Options& options) { reconfigure(options); }

Station::~Station() = default;

// Puts the link side back to its start: the old transport is closed, and the next ensureOpen makes
// a new one and works out the address again. The libraries' state is left alone; resetLibraries
// handles that.
void Station::reconfigure(const Options& options) {
  options_ = options;
  cut = false;
  wlanOn = true;
  delayMicros = 0;
  dropCount = 0;
  transport_.reset();
  openFailed_ = false;
  haveMac_ = false;
  peer_ = Endpoint{};
  if (!options.peerHost.empty() && !options.inProcess && !resolvePeer(options, &peer_))
    std::fprintf(stderr, "net: cannot find the peer %s\n", options.peerHost.c_str());
  neighbours_.clear();
  delayed_.clear();
}

// Opens the transport on first need. A failure is not final, since every later call tries again,
// but the message is printed once until an open succeeds or the station is reconfigured.
bool Station::ensureOpen() {
  if (transport_) return true;
  std::unique_ptr<Transport> t =
      options_.inProcess ? makeInProcessTransport(options_) : makeUdpTransport(options_, peer_);
  if (!t->open()) {
    // reconfigure has already reported a peer that could not be found, so a message about ports
    // would point to the wrong cause.
    bool unresolved = !options_.inProcess && !options_.peerHost.empty() && peer_.port == 0;
    if (!openFailed_ && !unresolved) {
      // The range includes both ends: a base of 5000 with a count of 8 prints 5000..5007.
      std::fprintf(stderr, "net: no free port in %u..%u\n", options_.portBase,
                   options_.portBase + options_.portCount - 1u);
    }
    openFailed_ = true;
    return false;
  }
  transport_ = std::move(t);
  openFailed_ = false;
  // mac() may already have settled a fixed address while no transport was open; an address once
  // given out is kept.
  if (!haveMac_) {
    if (options_.fixedMac) {
      mac_ = options_.mac;
    } else {
      // Locally administered; the host name keeps machines apart, the port
      // keeps apart instances on one machine.
      uint32_t h = hostNameHash();
      uint16_t port = transport_->local().port;
      // The first byte 0x02 also has its low bit clear, as receive refuses senders with a group
      // address. The low three bytes of the hash follow, then the port, high byte first: port 8080
      // (0x1f90) ends the address in 1f 90.
      mac_ =
          SceNetEtherAddr{{0x02, static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16),
                           static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)}};
    }
    haveMac_ = true;
  }
  return true;
}

const SceNetEtherAddr& Station::mac() {
  if (!haveMac_) {
    // A fixed address does not depend on the port, so it is available even when the transport
    // fails to open. Otherwise haveMac_ stays false and the next call tries again.
    if (!ensureOpen() && options_.fixedMac) {
      mac_ = options_.mac;
      haveMac_ = true;
    }
  }
  return mac_;
}

// Resets the libraries once for each new session serial. A serial of zero leaves everything as it
// is.
void Station::sync() {
  uint64_t serial = hh::kernel::detail::sessionSerial();
  if (serial == 0 || serial == session_) return;
  session_ = serial;
  resetLibraries();
}

void Station::resetLibraries() {
  // Carried over because the assignment to ctl below would wipe it. The count goes up by one, so a
  // value remembered from before the reset no longer matches.
  uint32_t generation = ctl.generation + 1;
  netInited = false;
  adhocInited = false;
  ctl = Control{};
  ctl.generation = generation;
  matching = Matching{};
  master = Master{};
  replicas.clear();
  nextReplicaId = 1;
  // Destroys the sockets without sending resets to their peers. The transport, the address and the
  // known neighbours outlive the reset.
  ptp = Ptp{};
  injected.clear();
  delayed_.clear();
}

// Library calls come through here first, so state from an earlier session is cleared before it is
// used. As sync may destroy sockets and peers, pointers into the station should be taken after
// this call.
Station& current() {
  Station* s = tlsStation ? tlsStation : defaultSlot();
  s->sync();
  return *s;
}

void bindThreadStation(Station* station) { tlsStation = station; }

// ---- sending ----

void Station::transmit(bool broadcast, const Endpoint& to, std::vector<uint8_t> bytes) {
  // Dropped without a word, as on a real radio: senders learn of it only through missing answers.
  if (!transport_ || cut || !wlanOn) return;
  // Counts only datagrams that would otherwise have gone out, as those stopped by the check above
  // do not use it up. Dropping comes before delaying, so a delayed datagram has already passed it.
  if (dropCount > 0) {
    --dropCount;
    return;
  }
  if (delayMicros > 0) {
    delayed_.emplace(nowMicros() + delayMicros, Outgoing{broadcast, to, std::move(bytes)});
    return;
  }
  if (broadcast) {
    transport_->broadcast(bytes);
  } else {
    transport_->send(to, bytes);
  }
}

void Station::flushDelayed() {
  uint64_t t = nowMicros();
  // The entries are ordered by due time, so the first one that is not yet due ends the search.
  while (!delayed_.empty() && delayed_.begin()->first <= t) {
    Outgoing o = std::move(delayed_.begin()->second);
    delayed_.erase(delayed_.begin());
    // Checked again because the link may have been cut or the switch turned off during the delay.
    // Such a datagram is discarded, not kept for later.
    if (!transport_ || cut || !wlanOn) continue;
    if (o.broadcast) {
      transport_->broadcast(o.bytes);
    } else {
      transport_->send(o.to, o.bytes);
    }
  }
}

void Station::sendTo(const SceNetEtherAddr& dst, wire::Channel channel, uint8_t type,
                     const std::vector<uint8_t>& payload) {
  // Must come before the header is built, since opening the transport is what sets mac_.
  if (!ensureOpen()) return;
  wire::Header h{channel, type, ctl.product, mac_, dst};
  std::vector<uint8_t> bytes = wire::encodeFrame(h, payload);
  for (const Neighbour& n : neighbours_) {
    if (wire::sameMac(n.mac, dst)) {
      transmit(false, n.endpoint, std::move(bytes));
      return;
    }
  }
  // Not heard from yet: everyone hears it, only the addressee takes it.
  transmit(true, Endpoint{}, std::move(bytes));
}

void Station::sendAll(wire::Channel channel, uint8_t type, const std::vector<uint8_t>& payload) {
  if (!ensureOpen()) return;
  wire::Header h{channel, type, ctl.product, mac_, wire::kBroadcast};
  transmit(true, Endpoint{}, wire::encodeFrame(h, payload));
}

// ---- receiving ----

void Station::pump() {
  // Without a transport, injected datagrams stay in their queue as well.
  if (!transport_) return;
  // Delayed datagrams leave only from here, so the true delay also depends on how often the
  // station is polled.
  flushDelayed();
  Datagram d;
  // The budget is tested before receive is called, so no datagram is taken from the transport and
  // then left unhandled.
  for (int i = 0; i < kPumpBudget && transport_->receive(&d); ++i) receive(d);
  for (int i = 0; i < kPumpBudget && !injected.empty(); ++i) {
    Datagram x = std::move(injected.front());
    injected.pop_front();
    receive(x);
  }
}

void Station::learn(const SceNetEtherAddr& mac, const Endpoint& endpoint) {
  uint64_t t = nowMicros();
  for (Neighbour& n : neighbours_) {
    if (wire::sameMac(n.mac, mac)) {
      n.endpoint = endpoint;
      n.lastHeard = t;
      return;
    }
  }
  // The neighbour unheard for longest makes way. Forgetting it loses no messages: sendTo falls
  // back to a broadcast until the neighbour is heard again.
  if (neighbours_.size() >= kMaxNeighbours) {
    auto oldest = std::min_element(neighbours_.begin(), neighbours_.end(),
                                   [](const Neighbour& a, const Neighbour& b) { return a.lastHeard < b.lastHeard; });
    neighbours_.erase(oldest);
  }
  neighbours_.push_back(Neighbour{mac, endpoint, t});
}

void Station::receive(const Datagram& datagram) {
  // A silent radio hears nothing either.
  if (cut || !wlanOn) return;
  // Its end is missing, so it is refused before decoding.
  if (datagram.truncated) {
    ++refused;
    return;
  }
  std::optional<wire::Frame> frame = wire::decodeFrame(datagram.bytes.data(), datagram.bytes.size());
  if (!frame) {
    ++refused;
    return;
  }
  // Until both libraries are initialised, a well-formed frame is ignored and not counted as
  // refused; the malformed ones above count at any time.
  if (!netInited || !ctl.inited) return;
  const wire::Header& h = frame->header;
  if (h.product != ctl.product) {
    ++refused;
    return;
  }
  // Our own broadcasts can come back to us. They are normal traffic, so they are not counted as
  // refused.
  if (wire::sameMac(h.src, mac_)) return;
  // Only a single handheld sends; only we or everyone receive.
  if ((h.src.data[0] & 1) != 0 || wire::isZeroMac(h.src) ||
      (!wire::sameMac(h.dst, mac_) && !wire::sameMac(h.dst, wire::kBroadcast))) {
    ++refused;
    return;
  }
  // Comes after the checks, so a refused frame cannot add a neighbour or move one to another
  // endpoint. It comes before the handlers, so their replies can go straight to the sender.
  learn(h.src, datagram.from);
  uint64_t t = nowMicros();
  // Any accepted frame shows that a known peer is alive, not just a beacon. New peers are added in
  // onControl alone.
  for (PeerRecord& p : ctl.peers)
    if (wire::sameMac(p.mac, h.src)) p.lastSeen = t;
  switch (h.channel) {
    case wire::Channel::Control: onControl(*frame); break;
    case wire::Channel::GameMode: onGameMode(*frame); break;
    case wire::Channel::Matching: onMatching(*frame); break;
    case wire::Channel::Ptp: onPtp(*frame); break;
  }
}

void Station::onControl(const wire::Frame& frame) {
  std::optional<wire::Beacon> beacon = wire::decodeBeacon(frame);
  if (!beacon) {
    ++refused;
    return;
  }
  const char* group = beaconGroup();
  // Compares the full field, including what follows a terminator, so both sides must pad a group
  // name alike.
  if (!group || std::memcmp(beacon->group, group, kAdhocctlGroupNameSize) != 0) return;
  uint64_t t = nowMicros();
  for (PeerRecord& p : ctl.peers) {
    if (wire::sameMac(p.mac, frame.header.src)) {
      std::memcpy(p.nickname, beacon->nickname, sizeof p.nickname);
      p.lastSeen = t;
      return;
    }
  }
  // With a full list the newcomer is neither recorded nor answered.
  if (ctl.peers.size() >= kMaxPeers) return;
  PeerRecord p;
  p.mac = frame.header.src;
  std::memcpy(p.nickname, beacon->nickname, sizeof p.nickname);
  p.lastSeen = t;
  ctl.peers.push_back(p);
  // A newcomer may have missed our beacons (it was not in the group yet):
  // answer at once, so that it knows our name before any later message of
  // ours. Only a new peer is answered, so two stations cannot echo.
  sendBeacon();
}

void Station::onGameMode(const wire::Frame& frame) {
  std::optional<wire::GameModeMessage> m = wire::decodeGameMode(frame);
  if (!m) {
    ++refused;
    return;
  }
  gameModeReceive(*this, frame, *m);
}

void Station::onMatching(const wire::Frame& frame) {
  std::optional<wire::MatchingMessage> m = wire::decodeMatching(frame);
  if (!m) {
    ++refused;
    return;
  }
  matchingReceive(*this, frame, *m);
}

void Station::onPtp(const wire::Frame& frame) {
  std::optional<wire::PtpSegment> s = wire::decodePtp(frame);
  if (!s) {
    ++refused;
    return;
  }
  ptpReceive(*this, frame, *s);
}

// A game mode room takes precedence over the joined group. Null means that we belong to neither,
// and onControl then ignores the beacons it receives.
const char* Station::beaconGroup() const {
  if (!ctl.inited) return nullptr;
  if (ctl.room.role != Room::Role::None) return ctl.room.name;
  if (ctl.state == PSP_ADHOCCTL_STATE_CONNECTED) return ctl.group;
  return nullptr;
}

void Station::queueControlEvent(int event, int error) {
  // A full queue keeps its older events and drops the new one.
  if (ctl.events.size() < kMaxControlEvents) ctl.events.push_back(ControlEvent{event, error});
}

void Station::resetRoom() { ctl.room = Room{}; }

// ---- library threads ----

namespace {
thread_local SceUID tlsLibraryThread = -1;
}

void markLibraryThread(SceUID thread) { tlsLibraryThread = thread; }

// The test for a negative id matters: unmarked threads hold -1 and would otherwise match an
// invalid id of -1.
bool onThread(SceUID thread) { return thread >= 0 && tlsLibraryThread == thread; }

void endLibraryThread(SceUID thread) {
  // A library thread may stop its own library, and waiting for its own end would only run into the
  // time-out.
  if (thread < 0 || onThread(thread)) return;
  SceUInt timeout = kThreadEndWaitMicros;
  if (sceKernelWaitThreadEnd(thread, &timeout) == hh::err::kWaitTimeout) sceKernelTerminateDeleteThread(thread);
}

// ---- the program's options ----

void configure(const Options& options) { defaultSlot()->reconfigure(options); }

const Options& options() { return defaultSlot()->options(); }

bool parsePeerAddress(const std::string& text, std::string* host, uint16_t* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) return false;
  std::string digits = text.substr(colon + 1);
  // Five digits at most keep the value within 99999, so stoul can neither fail nor overflow. The
  // range check then refuses 0 and 65536 to 99999, as in "host:70000".
  if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  unsigned long value = std::stoul(digits);
  if (value < 1 || value > 65535) return false;
  // Written only after every check has passed, so a failed parse leaves the caller's values
  // untouched.
  if (host) *host = text.substr(0, colon);
  if (port) *port = static_cast<uint16_t>(value);
  return true;
}

// ---- test hooks ----

Station* defaultStation() { return defaultSlot(); }

// The caller owns the result and gives it back through removeStation. Threads bound to it must be
// unbound first, as their bindings are plain pointers.
Station* addStation(const Options& options) { return new Station(options); }

void removeStation(Station* station) {
  if (station && station != defaultSlot()) delete station;
}

// Remembers the former binding, so these scopes can be nested. They must end in reverse order and
// on the thread that began them.
UseStation::UseStation(Station* station) : previous_(tlsStation) { tlsStation = station; }

UseStation::~UseStation() { tlsStation = previous_; }

void setLinkCut(bool cut, Station* station) { resolve(station)->cut = cut; }

void setPacketDelay(uint64_t micros, Station* station) { resolve(station)->delayMicros = micros; }

void dropPackets(int count, Station* station) { resolve(station)->dropCount = std::max(count, 0); }

void setWlanSwitch(bool on, Station* station) { resolve(station)->wlanOn = on; }

void injectDatagram(const std::vector<uint8_t>& bytes, uint16_t fromPort, Station* station) {
  Station* s = resolve(station);
  s->ensureOpen();
  // Delivered by the next pump, after the transport's own datagrams, and put through the same
  // checks in receive as real traffic.
  s->injected.push_back(Datagram{Endpoint{kLoopbackIp, fromPort}, bytes, false});
}

uint64_t refusedDatagrams(Station* station) { return resolve(station)->refused; }

SceNetEtherAddr stationMac(Station* station) { return resolve(station)->mac(); }

uint16_t stationPort(Station* station) { return resolve(station)->port(); }

}  // namespace hh::net

// ---- addresses and the wireless switch ----

using hh::net::current;

int sceNetGetLocalEtherAddr(SceNetEtherAddr* mac) {
  hh::net::Station& s = current();
  if (!mac) return hh::err::kNetInvalidArgument;
  if (!s.netInited) return hh::err::kNetNotInitialized;
  if (!s.ensureOpen()) return hh::err::kNetNoTransport;
  *mac = s.mac();
  return 0;
}

int sceNetEtherNtostr(const SceNetEtherAddr* mac, char* text) {
  if (!mac || !text) return hh::err::kNetInvalidArgument;
  // Six pairs of digits, five colons and the terminator make 18 bytes, which the caller's buffer
  // must hold.
  std::snprintf(text, 18, "%02x:%02x:%02x:%02x:%02x:%02x", mac->data[0], mac->data[1], mac->data[2], mac->data[3],
                mac->data[4], mac->data[5]);
  return 0;
}

// Unlike sceNetGetLocalEtherAddr, this does not need the net library to be initialised.
int sceWlanGetEtherAddr(uint8_t* etherAddr) {
  if (!etherAddr) return hh::err::kNetInvalidArgument;
  SceNetEtherAddr mac = current().mac();
  std::memcpy(etherAddr, mac.data, 6);
  return 0;
}

int sceWlanGetSwitchState() { return current().wlanOn ? 1 : 0; }
