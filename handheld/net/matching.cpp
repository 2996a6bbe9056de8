// Ad-hoc matching: a host says hello; a client asks it (request), the host
// accepts and the client confirms; both then report "established". Requests
// and accepts are repeated until answered; established members exchange
// keep-alives; a member in negotiation or established that falls silent times
// out. Events reach the handler on the context's event thread only, and only
// for the peer the step concerns: an accept or a confirmation from a handheld
// we did not select is ignored.
#include <algorithm>
#include <cstring>

#include "handheld/kernel/kernel.h"
#include "handheld/net/station.h"

using hh::net::current;
using hh::net::MatchingContext;
using hh::net::MatchingPeer;
using hh::net::Station;
using State = hh::net::MatchingPeer::State;
namespace err = hh::err;
namespace wire = hh::net::wire;

namespace {

// The map holds contexts through a smart pointer, so the address stays good while other contexts
// come and go, until this one is erased. An unknown id gives null.
MatchingContext* findContext(Station& s, int id) {
  auto it = s.matching.contexts.find(id);
  return it == s.matching.contexts.end() ? nullptr : it->second.get();
}

// The result points into c.peers, so it must not be used after a peer is added or removed.
MatchingPeer* findPeer(MatchingContext& c, const SceNetEtherAddr& mac) {
  for (auto& p : c.peers)
    if (wire::sameMac(p.mac, mac)) return &p;
  return nullptr;
}

// mac must not refer to an element of c.peers, because erase_if shifts the elements while it is
// still comparing with it. An address that is not listed changes nothing.
void removePeer(MatchingContext& c, const SceNetEtherAddr& mac) {
  std::erase_if(c.peers, [&](const MatchingPeer& p) { return wire::sameMac(p.mac, mac); });
}

// There is no check for duplicates: callers add a peer after findPeer has found none. lastHeard
// starts at the present time, so the silence limit counts from here. A full list gives null.
MatchingPeer* addPeer(MatchingContext& c, const SceNetEtherAddr& mac, State state) {
  if (c.peers.size() >= hh::net::kMaxMatchingPeers) return nullptr;
  MatchingPeer p;
  p.mac = mac;
  p.state = state;
  p.lastHeard = hh::net::nowMicros();
  c.peers.push_back(p);
  return &c.peers.back();
}

// Established members count too, so on a host this is the number of places taken.
int negotiatingCount(const MatchingContext& c) {
  int n = 0;
  for (const auto& p : c.peers)
    if (p.state != State::Known) ++n;
  return n;
}

// Queues the event for the event thread instead of calling the handler here, so the handler runs
// after the state change is complete. A full queue drops the new event and keeps the earlier ones.
void raise(MatchingContext& c, int event, const SceNetEtherAddr& mac, const std::vector<uint8_t>& opt = {}) {
  if (c.events.size() < hh::net::kMaxMatchingEvents) c.events.push_back({event, mac, opt});
}

// The context's port travels in the message and picks the receiving context, so both sides must
// create theirs with the same port.
void send(Station& s, MatchingContext& c, const SceNetEtherAddr& to, uint8_t type,
          const std::vector<uint8_t>& opt = {}) {
  s.sendTo(to, wire::Channel::Matching, type, wire::encodeMatching({c.port, opt}));
}

void broadcast(Station& s, MatchingContext& c, uint8_t type, const std::vector<uint8_t>& opt = {}) {
  s.sendAll(wire::Channel::Matching, type, wire::encodeMatching({c.port, opt}));
}

// With a keep-alive interval of 1,000,000 and a count of 3, a negotiating peer may be silent for
// 3,000,000 microseconds and is timed out at 3,000,001. The factors are widened first so that long
// intervals do not wrap in 32 bits. Known hosts are measured by the hello interval, as hellos are
// what they send.
bool timedOut(const MatchingContext& c, const MatchingPeer& p, uint64_t now) {
  uint64_t limit = static_cast<uint64_t>(c.keepAliveInterval) * static_cast<uint64_t>(c.initCount);
  if (p.state == State::Known) limit = static_cast<uint64_t>(c.helloInterval) * static_cast<uint64_t>(c.initCount);
  return now - p.lastHeard > limit;
}

// The first keep-alive is due one full interval from now. The option data was kept for repeating a
// request or accept, which has ended.
void establish(MatchingContext& c, MatchingPeer& p) {
  p.state = State::Established;
  p.nextSend = hh::net::nowMicros() + c.keepAliveInterval;
  p.opt.clear();
}

// One message from the network, in the context's mode.
void handleInput(Station& s, MatchingContext& c, const hh::net::MatchingInput& in) {
  MatchingPeer* p = findPeer(c, in.mac);
  // Any message counts as a sign of life, even one the switch below ignores. Keep-alives have no
  // case of their own and do their work here.
  if (p) p->lastHeard = hh::net::nowMicros();
  if (c.mode == PSP_ADHOC_MATCHING_MODE_CLIENT) {
    switch (in.type) {
      case wire::matching::kHello:
        // Once a host has been selected its hellos are no longer reported, though they still hold
        // off its time-out.
        if (p && p->state != State::Known) return;
        if (!p && !addPeer(c, in.mac, State::Known)) return;
        raise(c, PSP_ADHOC_MATCHING_EVENT_HELLO, in.mac, in.opt);
        return;
      case wire::matching::kAccept:
        if (!p) return;
        // A repeated accept means the host has not seen our confirmation, so it is sent again. No
        // event is raised, and the handler hears of the link once.
        if (p->state == State::Established) {
          send(s, c, in.mac, wire::matching::kConfirm);
        } else if (p->state == State::Requesting) {
          // The handler gets the accept, with the host's option data, before the established
          // event. Swapping the two calls to raise would reverse that order.
          raise(c, PSP_ADHOC_MATCHING_EVENT_ACCEPT, in.mac, in.opt);
          establish(c, *p);
          send(s, c, in.mac, wire::matching::kConfirm);
          raise(c, PSP_ADHOC_MATCHING_EVENT_ESTABLISHED, in.mac);
        }
        return;
      case wire::matching::kDeny:
        if (p && p->state == State::Requesting) {
          // Back to Known rather than removed, so the host can be selected again.
          p->state = State::Known;
          p->opt.clear();
          raise(c, PSP_ADHOC_MATCHING_EVENT_DENY, in.mac);
        }
        return;
      default: break;
    }
  } else {
    switch (in.type) {
      case wire::matching::kRequest:
        // Repeats of a request we have, or one overtaken by its own confirmation.
        if (p) return;
        // maxPeers includes the host itself: with 4, a fourth client is turned away once three are
        // listed. It gets no reply, and a later repeat of its request can succeed if a place has
        // come free.
        if (negotiatingCount(c) >= c.maxPeers - 1 || !addPeer(c, in.mac, State::Requested)) return;
        raise(c, PSP_ADHOC_MATCHING_EVENT_REQUEST, in.mac, in.opt);
        return;
      case wire::matching::kCancel:
        if (p && (p->state == State::Requested || p->state == State::Accepting)) {
          removePeer(c, in.mac);
          raise(c, PSP_ADHOC_MATCHING_EVENT_CANCEL, in.mac);
        }
        return;
      case wire::matching::kConfirm:
        // A confirmation counts only after our own accept. Once established, a second one finds
        // another state and raises nothing.
        if (p && p->state == State::Accepting) {
          establish(c, *p);
          raise(c, PSP_ADHOC_MATCHING_EVENT_ESTABLISHED, in.mac);
        }
        return;
      default: break;
    }
  }
  // Both modes. An established member keeps its link when the other side stops
  // matching: the pair goes on to a game.
  if (in.type == wire::matching::kBye && p && p->state != State::Established) {
    // p dangles after this call, so the event takes its address from the message.
    removePeer(c, in.mac);
    raise(c, PSP_ADHOC_MATCHING_EVENT_LEAVE, in.mac);
  }
}

// Does the work that depends on time: hellos, repeats, keep-alives and time-outs. It runs after
// the inbox is emptied, so a message already waiting saves its sender from timing out.
void tick(Station& s, MatchingContext& c) {
  uint64_t now = hh::net::nowMicros();
  if (c.mode == PSP_ADHOC_MATCHING_MODE_HOST && now >= c.nextHello) {
    broadcast(s, c, wire::matching::kHello, c.helloOpt);
    // Counted from now and not from the missed due time, so a late tick sends one hello instead of
    // a burst.
    c.nextHello = now + c.helloInterval;
  }
  // Addresses are copied out and the peers removed after the loop, since erasing inside it would
  // upset the iteration.
  std::vector<SceNetEtherAddr> gone, lost;
  for (auto& p : c.peers) {
    if (timedOut(c, p, now)) {
      gone.push_back(p.mac);
      // A host that only said hello just fades away.
      if (p.state != State::Known) lost.push_back(p.mac);
      continue;
    }
    if (now < p.nextSend) continue;
    switch (p.state) {
      case State::Requesting:
        send(s, c, p.mac, wire::matching::kRequest, p.opt);
        p.nextSend = now + c.retransmitInterval;
        break;
      case State::Accepting:
        send(s, c, p.mac, wire::matching::kAccept, p.opt);
        p.nextSend = now + c.retransmitInterval;
        break;
      case State::Established:
        send(s, c, p.mac, wire::matching::kKeepAlive);
        p.nextSend = now + c.keepAliveInterval;
        break;
      default: break;
    }
  }
  for (const auto& mac : gone) removePeer(c, mac);
  for (const auto& mac : lost) raise(c, PSP_ADHOC_MATCHING_EVENT_TIMEOUT, mac);
}

// Does nothing on a stopped context, so Delete and stopMatching can call it without checking. The
// goodbye goes out first, and the thread is ended last, when the context is already marked stopped
// and its queues are empty.
void stopContext(Station& s, MatchingContext& c) {
  if (!c.running) return;
  broadcast(s, c, wire::matching::kBye);
  SceUID thread = c.thread;
  c.running = false;
  // Makes the running event thread's copy of the number stale. If it was started with 5, this
  // gives 6 and the next start 7, so the old thread cannot take the restarted context for its own.
  ++c.generation;
  c.thread = -1;
  c.peers.clear();
  c.inbox.clear();
  c.events.clear();
  hh::net::endLibraryThread(thread);
}

}  // namespace

namespace hh::net {

void matchingReceive(Station& s, const wire::Frame& frame, const wire::MatchingMessage& message) {
  for (auto& [id, c] : s.matching.contexts) {
    if (!c->running || c->port != message.port) continue;
    // The message is just queued here; the event thread handles it later. When the inbox is full
    // it is dropped, and the sender's repeats make up for lost requests and accepts.
    if (c->inbox.size() < kMaxMatchingInbox) c->inbox.push_back({frame.header.type, frame.header.src, message.opt});
    return;
  }
}

int matchingEventThread(SceSize length, void* arg) {
  ThreadArgs a;
  if (length != sizeof a || !arg) return -1;
  std::memcpy(&a, arg, sizeof a);
  bindThreadStation(a.station);
  markLibraryThread(sceKernelGetThreadId());
  Station& s = *a.station;
  // The context is looked up again after every call out: the handler may stop
  // or delete it.
  auto context = [&]() -> MatchingContext* {
    MatchingContext* c = findContext(s, a.id);
    return c && c->running && c->generation == a.generation ? c : nullptr;
  };
  while (MatchingContext* c = context()) {
    s.pump();
    while (!c->inbox.empty()) {
      MatchingInput in = std::move(c->inbox.front());
      c->inbox.pop_front();
      handleInput(s, *c, in);
    }
    tick(s, *c);
    // The lookup comes first in the condition because the handler may have deleted the context,
    // and c would then dangle.
    while ((c = context()) && !c->events.empty()) {
      // The record is moved out and popped before the call, so its option data outlives a handler
      // that stops or deletes the context. Without a handler, events are discarded.
      MatchingEventRecord e = std::move(c->events.front());
      c->events.pop_front();
      SceNetAdhocMatchingHandler handler = c->handler;
      if (!handler) continue;
      SceNetEtherAddr mac = e.mac;
      handler(a.id, e.event, &mac, static_cast<int>(e.opt.size()), e.opt.empty() ? nullptr : e.opt.data());
    }
    if (!context()) break;
    sceKernelDelayThread(kPollMicros);
  }
  sceKernelExitDeleteThread(0);
  return 0;
}

void Station::stopMatching() {
  for (auto& [id, c] : matching.contexts) stopContext(*this, *c);
  // Drops all contexts and puts the initialized flag and the id counter back to their starting
  // values, so Init can be called again.
  matching = Matching{};
}

}  // namespace hh::net

int sceNetAdhocMatchingInit(int poolSize) {
  Station& s = current();
  if (s.matching.inited) return err::kMatchingAlreadyInitialized;
  if (poolSize <= 0) return err::kMatchingInvalidArgument;
  s.matching.inited = true;
  return 0;
}

int sceNetAdhocMatchingTerm() {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  s.stopMatching();
  return 0;
}

int sceNetAdhocMatchingCreate(int mode, int maxPeers, uint16_t port, int bufferSize, SceUInt helloInterval,
                              SceUInt keepAliveInterval, int initCount, SceUInt retransmitInterval,
                              SceNetAdhocMatchingHandler handler) {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  if (mode != PSP_ADHOC_MATCHING_MODE_HOST && mode != PSP_ADHOC_MATCHING_MODE_CLIENT) return err::kMatchingInvalidMode;
  // The lower bound of 2 leaves a host room for one client. Nonzero intervals and a count of at
  // least 1 keep the silence limits above zero. bufferSize is checked but not used further.
  if (maxPeers < 2 || maxPeers > 16 || bufferSize <= 0 || helloInterval == 0 || keepAliveInterval == 0 ||
      initCount < 1 || retransmitInterval == 0)
    return err::kMatchingInvalidArgument;
  if (s.matching.contexts.size() >= hh::net::kMaxMatchingContexts) return err::kMatchingTooMany;
  // Stopped contexts hold their port too. matchingReceive relies on this, as it delivers to the
  // first running context with a matching port.
  for (auto& [id, c] : s.matching.contexts)
    if (c->port == port) return err::kMatchingPortInUse;
  auto c = std::make_unique<MatchingContext>();
  c->id = s.matching.nextId++;
  c->mode = mode;
  c->maxPeers = maxPeers;
  c->port = port;
  c->helloInterval = helloInterval;
  c->keepAliveInterval = keepAliveInterval;
  c->initCount = initCount;
  c->retransmitInterval = retransmitInterval;
  c->handler = handler;
  // Read before the move below, which leaves c null.
  int id = c->id;
  s.matching.contexts.emplace(id, std::move(c));
  return id;
}

// The two unnamed arguments, for an input thread, are ignored: one thread both handles the input
// and calls the handler.
int sceNetAdhocMatchingStart(int id, int eventThreadPriority, int eventThreadStack, int, int, int optLength,
                             const void* optData) {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  MatchingContext* c = findContext(s, id);
  if (!c) return err::kMatchingInvalidId;
  if (c->running) return err::kMatchingRunning;
  if (optLength < 0 || optLength > kMatchingMaxOptData || (optLength > 0 && !optData))
    return err::kMatchingInvalidArgument;
  SceUID thread =
      sceKernelCreateThread("matching event", hh::net::matchingEventThread, eventThreadPriority,
                            eventThreadStack > 0 ? eventThreadStack : 0x2000, PSP_THREAD_ATTR_USER, nullptr);
  if (thread < 0) return thread;
  // The creation was a kernel call: look again.
  c = findContext(s, id);
  // While the thread was being created, another thread may have deleted or started this context.
  // The new thread has not run yet and is simply deleted.
  if (!c || c->running) {
    sceKernelDeleteThread(thread);
    return c ? err::kMatchingRunning : err::kMatchingInvalidId;
  }
  auto bytes = static_cast<const uint8_t*>(optData);
  c->helloOpt.assign(bytes, bytes + optLength);
  // running and the new generation must be set before the thread starts, since it leaves its loop
  // at once when either does not match.
  c->running = true;
  ++c->generation;
  c->thread = thread;
  c->nextHello = hh::net::nowMicros();
  c->peers.clear();
  c->inbox.clear();
  c->events.clear();
  hh::net::ThreadArgs args{&s, c->generation, id};
  int r = sceKernelStartThread(thread, sizeof args, &args);
  if (r < 0) {
    // Looked up again, because the context may have been deleted during the kernel call.
    if ((c = findContext(s, id))) {
      c->running = false;
      c->thread = -1;
    }
    sceKernelDeleteThread(thread);
    return r;
  }
  return 0;
}

int sceNetAdhocMatchingStop(int id) {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  MatchingContext* c = findContext(s, id);
  if (!c) return err::kMatchingInvalidId;
  if (!c->running) return err::kMatchingNotRunning;
  stopContext(s, *c);
  return 0;
}

int sceNetAdhocMatchingDelete(int id) {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  MatchingContext* c = findContext(s, id);
  if (!c) return err::kMatchingInvalidId;
  // Unlike Stop, deleting a context that is not running is no error.
  stopContext(s, *c);
  s.matching.contexts.erase(id);
  return 0;
}

int sceNetAdhocMatchingSelectTarget(int id, const SceNetEtherAddr* mac, int optLength, const void* optData) {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  MatchingContext* c = findContext(s, id);
  if (!c) return err::kMatchingInvalidId;
  if (!c->running) return err::kMatchingNotRunning;
  if (!mac || optLength < 0 || (optLength > 0 && !optData)) return err::kMatchingInvalidArgument;
  if (optLength > kMatchingMaxOptData) return err::kMatchingDataTooLong;
  MatchingPeer* p = findPeer(*c, *mac);
  if (!p) return err::kMatchingUnknownTarget;
  if (p->state == State::Established) return err::kMatchingTargetBusy;
  bool host = c->mode == PSP_ADHOC_MATCHING_MODE_HOST;
  // A host can accept a peer that has asked, and a client can ask a host it has heard. Selecting
  // again while still waiting is allowed: it replaces the option data and sends at once.
  if (host && p->state != State::Requested && p->state != State::Accepting) return err::kMatchingUnknownTarget;
  if (!host && p->state != State::Known && p->state != State::Requesting) return err::kMatchingUnknownTarget;
  auto bytes = static_cast<const uint8_t*>(optData);
  p->opt.assign(bytes, bytes + optLength);
  p->state = host ? State::Accepting : State::Requesting;
  // The first copy is sent right below; tick repeats it from the stored option data until the
  // state changes.
  p->nextSend = hh::net::nowMicros() + c->retransmitInterval;
  send(s, *c, *mac, host ? wire::matching::kAccept : wire::matching::kRequest, p->opt);
  return 0;
}

int sceNetAdhocMatchingCancelTarget(int id, const SceNetEtherAddr* mac) {
  Station& s = current();
  if (!s.matching.inited) return err::kMatchingNotInitialized;
  MatchingContext* c = findContext(s, id);
  if (!c) return err::kMatchingInvalidId;
  if (!c->running) return err::kMatchingNotRunning;
  if (!mac) return err::kMatchingInvalidArgument;
  MatchingPeer* p = findPeer(*c, *mac);
  if (!p || p->state == State::Known) return err::kMatchingUnknownTarget;
  if (p->state == State::Established) {
    // The link is the game's now; the other side is not told.
    removePeer(*c, *mac);
  } else if (c->mode == PSP_ADHOC_MATCHING_MODE_HOST) {
    send(s, *c, *mac, wire::matching::kDeny);
    removePeer(*c, *mac);
  } else {
    send(s, *c, *mac, wire::matching::kCancel);
    // The host stays listed, so its next hello is reported again and it can be selected anew.
    p->state = State::Known;
    p->opt.clear();
  }
  return 0;
}
