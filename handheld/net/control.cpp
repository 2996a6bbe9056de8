// The network library, the ad-hoc library and ad-hoc control: the group, the
// peers heard in it, game-mode rooms and the handler thread that delivers
// control events.
#include <algorithm>
#include <cstring>

#include "handheld/kernel/kernel.h"
#include "handheld/kernel/session.h"
#include "handheld/net/station.h"

using hh::net::current;
using hh::net::Room;
using hh::net::Station;
namespace err = hh::err;
namespace wire = hh::net::wire;

namespace {

// Fills a fixed field padded with zeros, so names can be compared over the whole field. A name of
// exactly the field's size is allowed and then has no terminator. Looking one character past the
// limit is enough to tell a name that is too long; an empty or null one is refused too, and out is
// then left untouched.
bool copyGroupName(const char* name, char (&out)[kAdhocctlGroupNameSize]) {
  if (!name) return false;
  size_t length = strnlen(name, kAdhocctlGroupNameSize + 1);
  if (length == 0 || length > kAdhocctlGroupNameSize) return false;
  std::memset(out, 0, sizeof out);
  std::memcpy(out, name, length);
  return true;
}

bool ready(const Station& s) { return s.ctl.inited; }

}  // namespace

namespace hh::net {

// Body of the thread that sceNetAdhocctlInit starts. It binds itself to the station in its
// arguments, so network calls made by handlers reach that station. Each round takes in packets,
// does the timed work and then delivers the queued events.
int adhocctlHandlerThread(SceSize length, void* arg) {
  ThreadArgs a;
  if (length != sizeof a || !arg) return -1;
  std::memcpy(&a, arg, sizeof a);
  bindThreadStation(a.station);
  markLibraryThread(sceKernelGetThreadId());
  Station& s = *a.station;
  // inited alone is not enough, because the library may be ended and started again while this
  // thread sleeps. If this thread has generation 3, the stop makes it 4 and the next start 5, so
  // the old thread still sees that it is over.
  auto alive = [&] { return s.ctl.inited && s.ctl.generation == a.generation; };
  while (alive()) {
    s.pump();
    s.serviceControl();
    while (alive() && !s.ctl.events.empty()) {
      // Copied and removed before any handler runs, since a handler that ends the library replaces
      // the whole queue.
      ControlEvent e = s.ctl.events.front();
      s.ctl.events.pop_front();
      // A handler may add or remove handlers, or end the library, meanwhile.
      for (int i = 0; i < kAdhocctlMaxHandlers && alive(); ++i) {
        // Taken as a copy for the same reason: the slot may be cleared while its function is
        // running.
        Control::Handler h = s.ctl.handlers[i];
        if (h.used && h.function) h.function(e.event, e.error, h.arg);
      }
    }
    if (!alive()) break;
    sceKernelDelayThread(kPollMicros);
  }
  sceKernelExitDeleteThread(0);
  return 0;
}

// Timed work of the control library, run on each round of the handler thread: the beacon, silent
// peers, a room still waiting to open, the master block's repeat and PTP.
void Station::serviceControl() {
  if (!ctl.inited) return;
  uint64_t t = nowMicros();
  if (t >= ctl.nextBeacon) sendBeacon();
  // The difference is unsigned, so lastSeen must not lie after t; it would wrap to a huge age and
  // drop the peer.
  std::erase_if(ctl.peers, [&](const PeerRecord& p) { return t - p.lastSeen > kPeerTimeoutMicros; });
  Room& r = ctl.room;
  if (r.role != Room::Role::None && !r.active) {
    // The deadline holds for host and client alike. The room is cleared before the event is
    // queued, so a handler that hears of the timeout can ask for a room again at once.
    if (t >= r.deadline) {
      resetRoom();
      queueControlEvent(PSP_ADHOCCTL_EVENT_ERROR, err::kAdhocctlTimeout);
    } else if (r.role == Room::Role::Client && t >= r.nextJoin) {
      // The join is repeated until the room opens or times out, which covers a lost join as well
      // as a lost answer. members[0] is the host, put there by sceNetAdhocctlJoinEnterGameMode.
      wire::GameModeMessage m;
      std::memcpy(m.room, r.name, sizeof m.room);
      sendTo(r.members[0], wire::Channel::GameMode, wire::gamemode::kJoin,
             wire::encodeGameMode(wire::gamemode::kJoin, m));
      r.nextJoin = t + kJoinRepeatMicros;
    }
  }
  // publishMaster sets the next repeat itself, so an update by the program also puts the repeat
  // off.
  if (r.active && master.exists && t >= master.nextRepeat) publishMaster(*this);
  servicePtp();
}

void Station::sendBeacon() {
  const char* group = beaconGroup();
  // Without a group to announce, nextBeacon stays due and the next round asks again, so a beacon
  // goes out soon after there is one.
  if (!group) return;
  wire::Beacon b{};
  std::memcpy(b.group, group, sizeof b.group);
  // Copies one character less than the field holds; the zeroed struct supplies the terminator for
  // a long nickname.
  std::strncpy(b.nickname, options().nickname.c_str(), sizeof b.nickname - 1);
  sendAll(wire::Channel::Control, wire::control::kBeacon, wire::encodeBeacon(b));
  ctl.nextBeacon = nowMicros() + kBeaconMicros;
}

// Resets the control state and ends its thread. The thread and generation are saved first because
// the new Control wipes both. The raised generation is in place before endLibraryThread, so the
// thread already finds itself outdated.
void Station::stopControl() {
  if (!ctl.inited) return;
  SceUID thread = ctl.thread;
  uint32_t generation = ctl.generation;
  ctl = Control{};
  ctl.generation = generation + 1;
  endLibraryThread(thread);
}

// Ends everything built on the ad-hoc library. Established PTP connections are told with a reset,
// which has to go out before the sockets holding the peers' addresses and ports are cleared. Also
// reached from sceNetTerm, so a program may skip sceNetAdhocTerm.
void Station::stopAdhoc() {
  stopControl();
  for (auto& [id, socket] : ptp.sockets) {
    if (socket->state == PtpSocket::State::Established) {
      wire::PtpSegment seg;
      seg.srcPort = socket->localPort;
      seg.dstPort = socket->peerPort;
      sendTo(socket->peerMac, wire::Channel::Ptp, wire::ptp::kReset, wire::encodePtp(wire::ptp::kReset, seg));
    }
  }
  ptp.sockets.clear();
  master = Master{};
  replicas.clear();
  adhocInited = false;
}

}  // namespace hh::net

// ---- network and ad-hoc libraries ----

int sceNetInit(int, int, int, int, int) {
  Station& s = current();
  if (s.netInited) return err::kNetAlreadyInitialized;
  // netInited is set only after the transport is open, so a failed call can simply be repeated.
  if (!s.ensureOpen()) return err::kNetNoTransport;
  s.netInited = true;
  // A real peer keeps real time, so from here on the virtual clock does too.
  if (!hh::net::options().inProcess) hh::kernel::setRealtime(true);
  return 0;
}

int sceNetTerm() {
  Station& s = current();
  if (!s.netInited) return err::kNetNotInitialized;
  // Matching and ad-hoc are shut down while the network still counts as initialised; the flag
  // falls last.
  s.stopMatching();
  s.stopAdhoc();
  s.netInited = false;
  return 0;
}

int sceNetAdhocInit() {
  Station& s = current();
  if (!s.netInited) return err::kNetNotInitialized;
  if (s.adhocInited) return err::kAdhocAlreadyInitialized;
  s.adhocInited = true;
  return 0;
}

int sceNetAdhocTerm() {
  Station& s = current();
  if (!s.adhocInited) return err::kAdhocNotInitialized;
  s.stopAdhoc();
  return 0;
}

// ---- ad-hoc control ----

int sceNetAdhocctlInit(int stackSize, int priority, const SceNetAdhocctlAdhocId* adhocId) {
  Station& s = current();
  if (!s.adhocInited) return err::kAdhocNotInitialized;
  if (s.ctl.inited) return err::kAdhocctlAlreadyInitialized;
  if (!adhocId) return err::kAdhocctlInvalidArgument;
  // Created before the control state is touched, so a failure here leaves the station as it was.
  // It does not run until it is started below.
  SceUID thread = sceKernelCreateThread("adhocctl handler", hh::net::adhocctlHandlerThread, priority, stackSize,
                                        PSP_THREAD_ATTR_USER, nullptr);
  if (thread < 0) return thread;
  // Read before Control is replaced, since the count has to go on growing from one start to the
  // next.
  uint32_t generation = s.ctl.generation + 1;
  s.ctl = hh::net::Control{};
  s.ctl.inited = true;
  s.ctl.generation = generation;
  s.ctl.thread = thread;
  s.ctl.product = wire::productHash(adhocId->productCode, sizeof adhocId->productCode);
  // The state above must be complete by now: the thread compares its generation with the station's
  // as soon as it runs and would leave at once on a mismatch.
  hh::net::ThreadArgs args{&s, generation, 0};
  int r = sceKernelStartThread(thread, sizeof args, &args);
  if (r < 0) {
    // The thread never ran, so it is deleted here and the library counts as not initialised.
    s.ctl.inited = false;
    sceKernelDeleteThread(thread);
    return r;
  }
  return 0;
}

int sceNetAdhocctlTerm() {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  s.stopControl();
  return 0;
}

int sceNetAdhocctlConnect(const char* groupName) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  // Checked into a local copy, so a refused call leaves the current group alone.
  char group[kAdhocctlGroupNameSize];
  if (!copyGroupName(groupName, group)) return err::kAdhocctlInvalidArgument;
  if (s.ctl.state != PSP_ADHOCCTL_STATE_DISCONNECTED || s.ctl.room.role != Room::Role::None) return err::kAdhocctlBusy;
  if (!s.wlanOn) return err::kAdhocctlWlanOff;
  std::memcpy(s.ctl.group, group, sizeof group);
  s.ctl.state = PSP_ADHOCCTL_STATE_CONNECTED;
  // Peers heard earlier may belong to another group; the list fills again from what is heard in
  // this one.
  s.ctl.peers.clear();
  // Announced before the call returns, so whatever this handheld sends next
  // (a matching hello) reaches the others after they know its name.
  s.sendBeacon();
  s.queueControlEvent(PSP_ADHOCCTL_EVENT_CONNECT, 0);
  return 0;
}

int sceNetAdhocctlDisconnect() {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  // Also leaves a game-mode room, waiting or open. The call succeeds and queues its event even
  // when nothing was connected.
  s.resetRoom();
  s.ctl.state = PSP_ADHOCCTL_STATE_DISCONNECTED;
  // The peers fade out unless heard from again (in the room that follows).
  s.queueControlEvent(PSP_ADHOCCTL_EVENT_DISCONNECT, 0);
  return 0;
}

int sceNetAdhocctlGetState(int* state) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  if (!state) return err::kAdhocctlInvalidArgument;
  *state = s.ctl.state;
  return 0;
}

int sceNetAdhocctlAddHandler(SceNetAdhocctlHandler handler, void* arg) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  if (!handler) return err::kAdhocctlInvalidArgument;
  // The lowest free slot is taken and its index is the id, so an id is used again after its
  // handler is deleted.
  for (int i = 0; i < kAdhocctlMaxHandlers; ++i) {
    auto& h = s.ctl.handlers[i];
    if (h.used) continue;
    h.function = handler;
    h.arg = arg;
    // Set last, because the handler thread goes by this flag before it uses the function.
    h.used = true;
    return i;
  }
  return err::kAdhocctlHandlerLimit;
}

int sceNetAdhocctlDelHandler(int id) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  if (id < 0 || id >= kAdhocctlMaxHandlers || !s.ctl.handlers[id].used) return err::kAdhocctlUnknownHandler;
  s.ctl.handlers[id] = {};
  return 0;
}

namespace {

// The pointer leads into the peer list and holds only until the list changes, so callers copy what
// they need at once.
const hh::net::PeerRecord* findPeer(const Station& s, const SceNetEtherAddr& mac) {
  for (const auto& p : s.ctl.peers)
    if (wire::sameMac(p.mac, mac)) return &p;
  return nullptr;
}

}  // namespace

int sceNetAdhocctlGetPeerInfo(const SceNetEtherAddr* mac, int size, SceNetAdhocctlPeerInfo* info) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  // A larger size is accepted, but only the structure known here is written.
  if (!mac || !info || size < static_cast<int>(sizeof *info)) return err::kAdhocctlInvalidArgument;
  const hh::net::PeerRecord* p = findPeer(s, *mac);
  if (!p) return err::kAdhocctlPeerNotFound;
  SceNetAdhocctlPeerInfo out{};
  std::memcpy(out.nickname, p->nickname, sizeof out.nickname);
  out.nickname[sizeof out.nickname - 1] = '\0';
  out.mac = p->mac;
  out.timestamp = p->lastSeen;
  *info = out;
  return 0;
}

int sceNetAdhocctlGetNameByAddr(const SceNetEtherAddr* mac, char* nickname) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  if (!mac || !nickname) return err::kAdhocctlInvalidArgument;
  const hh::net::PeerRecord* p = findPeer(s, *mac);
  if (!p) return err::kAdhocctlPeerNotFound;
  // The caller's buffer must hold the full kAdhocctlNicknameSize bytes, however short the name is.
  std::memcpy(nickname, p->nickname, kAdhocctlNicknameSize);
  nickname[kAdhocctlNicknameSize - 1] = '\0';
  return 0;
}

// ---- game-mode rooms ----

namespace {

// A room's peers are its members, known from the group before it.
void keepMembers(Station& s) {
  std::erase_if(s.ctl.peers, [&](const hh::net::PeerRecord& p) {
    for (const auto& m : s.ctl.room.members)
      if (wire::sameMac(m, p.mac)) return false;
    return true;
  });
}

}  // namespace

// Opens a room as host and returns without waiting: the outcome comes later as a GAME event once
// all have joined, or as an ERROR event at the deadline. The room is built in a local, so a
// refused call changes nothing.
int sceNetAdhocctlCreateEnterGameMode(const char* groupName, int, int memberCount, const SceNetEtherAddr* members,
                                      SceUInt timeoutMicros, int) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  Room r;
  if (!copyGroupName(groupName, r.name) || !members || memberCount < 2 || memberCount > kGameModeMaxMembers ||
      timeoutMicros == 0)
    return err::kAdhocctlInvalidArgument;
  if (s.ctl.state != PSP_ADHOCCTL_STATE_DISCONNECTED || s.ctl.room.role != Room::Role::None) return err::kAdhocctlBusy;
  const SceNetEtherAddr self = s.mac();
  r.members.assign(members, members + memberCount);
  bool haveSelf = false;
  for (const auto& m : r.members) {
    bool me = wire::sameMac(m, self);
    haveSelf = haveSelf || me;
    // The host counts as joined from the start. As the second of three members it begins with
    // false, true, false and waits for the other two.
    r.joined.push_back(me);
    // The lowest bit of the first byte marks a multicast address, which cannot be a single
    // member's.
    if (wire::isZeroMac(m) || (m.data[0] & 1) != 0) return err::kAdhocctlInvalidArgument;
  }
  if (!haveSelf) return err::kAdhocctlInvalidArgument;
  r.role = Room::Role::Host;
  r.deadline = hh::net::nowMicros() + timeoutMicros;
  s.ctl.room = std::move(r);
  keepMembers(s);
  // Due at once, so the handler thread's next round announces the room.
  s.ctl.nextBeacon = hh::net::nowMicros();
  return 0;
}

// Asks to enter a host's room and returns at once; the handler thread sends the joins, and the
// result arrives as an event.
int sceNetAdhocctlJoinEnterGameMode(const char* groupName, const SceNetEtherAddr* hostMac, SceUInt timeoutMicros, int) {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  Room r;
  if (!copyGroupName(groupName, r.name) || !hostMac || timeoutMicros == 0 || wire::isZeroMac(*hostMac) ||
      (hostMac->data[0] & 1) != 0 || wire::sameMac(*hostMac, s.mac()))
    return err::kAdhocctlInvalidArgument;
  if (s.ctl.state != PSP_ADHOCCTL_STATE_DISCONNECTED || s.ctl.room.role != Room::Role::None) return err::kAdhocctlBusy;
  uint64_t t = hh::net::nowMicros();
  r.role = Room::Role::Client;
  // The host must stay at index 0, where serviceControl looks for the address to send joins to.
  r.members.push_back(*hostMac);
  r.joined.push_back(false);
  r.deadline = t + timeoutMicros;
  r.nextJoin = t;
  s.ctl.room = std::move(r);
  keepMembers(s);
  s.ctl.nextBeacon = t;
  return 0;
}

int sceNetAdhocctlExitGameMode() {
  Station& s = current();
  if (!ready(s)) return err::kAdhocctlNotInitialized;
  // Covers a room that is still waiting as well as an open one, so this also calls off a join.
  if (s.ctl.room.role == Room::Role::None) return err::kGameModeNoRoom;
  s.resetRoom();
  s.ctl.state = PSP_ADHOCCTL_STATE_DISCONNECTED;
  s.queueControlEvent(PSP_ADHOCCTL_EVENT_DISCONNECT, 0);
  return 0;
}
