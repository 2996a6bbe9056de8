// One handheld's network state: its address, its transport, and the state of
// each library. Only handheld threads touch it, and one of them runs at a time
// (switches happen only inside kernel calls), so no host lock is taken: every
// update below is made without a kernel call in the middle of it.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "handheld/net/net.h"
#include "handheld/net/packet.h"
#include "handheld/net/transport.h"

namespace hh::net {

// How often the libraries' threads look at the network, and their timings.
constexpr uint64_t kPollMicros = 2000;
constexpr uint64_t kBeaconMicros = 500'000;
constexpr uint64_t kPeerTimeoutMicros = 15'000'000;
constexpr uint64_t kJoinRepeatMicros = 200'000;
constexpr uint64_t kMasterRepeatMicros = 100'000;
// How long a library call waits for its own thread to end.
constexpr SceUInt kThreadEndWaitMicros = 100'000;

constexpr size_t kMaxPeers = 16;
constexpr size_t kMaxNeighbours = 64;
constexpr size_t kMaxControlEvents = 32;
constexpr size_t kMaxMatchingContexts = 4;
constexpr size_t kMaxMatchingPeers = 32;
constexpr size_t kMaxMatchingInbox = 64;
constexpr size_t kMaxMatchingEvents = 64;
constexpr size_t kMaxReplicas = kGameModeMaxMembers - 1;
constexpr size_t kMaxPtpSockets = 32;
constexpr int kMaxPtpBacklog = 32;
constexpr SceUInt kMaxPtpBuffer = 256 * 1024;

struct PeerRecord {
  SceNetEtherAddr mac{};
  char nickname[kAdhocctlNicknameSize]{};
  uint64_t lastSeen = 0;
};

struct ControlEvent {
  int event = 0;
  int error = 0;
};

struct Room {
  enum class Role { None, Host, Client };
  Role role = Role::None;
  bool active = false;  // entered; else still entering while role is set
  char name[kAdhocctlGroupNameSize]{};
  std::vector<SceNetEtherAddr> members;  // the host: everyone, itself first; a client: the host
  std::vector<bool> joined;
  uint64_t deadline = 0;
  uint64_t nextJoin = 0;
};

struct Control {
  bool inited = false;
  uint32_t generation = 0;
  SceUID thread = -1;
  uint32_t product = 0;
  int state = PSP_ADHOCCTL_STATE_DISCONNECTED;
  char group[kAdhocctlGroupNameSize]{};
  struct Handler {
    bool used = false;
    SceNetAdhocctlHandler function = nullptr;
    void* arg = nullptr;
  } handlers[kAdhocctlMaxHandlers];
  std::deque<ControlEvent> events;
  std::vector<PeerRecord> peers;
  uint64_t nextBeacon = 0;
  Room room;
};

struct Master {
  bool exists = false;
  void* data = nullptr;
  SceSize size = 0;
  uint32_t sequence = 0;
  std::vector<uint8_t> snapshot;
  uint64_t nextRepeat = 0;
};

struct Replica {
  int id = 0;
  SceNetEtherAddr mac{};
  void* data = nullptr;
  SceSize size = 0;
  bool haveCopy = false;
  bool fresh = false;
  uint32_t sequence = 0;
  std::vector<uint8_t> latest;
  uint64_t received = 0;
};

struct MatchingPeer {
  enum class State { Known, Requesting, Requested, Accepting, Established };
  SceNetEtherAddr mac{};
  State state = State::Known;
  uint64_t lastHeard = 0;
  uint64_t nextSend = 0;
  std::vector<uint8_t> opt;  // of our request or accept, repeated with it
};

struct MatchingEventRecord {
  int event = 0;
  SceNetEtherAddr mac{};
  std::vector<uint8_t> opt;
};

struct MatchingInput {
  uint8_t type = 0;
  SceNetEtherAddr mac{};
  std::vector<uint8_t> opt;
};

struct MatchingContext {
  int id = 0;
  int mode = 0;
  int maxPeers = 0;
  uint16_t port = 0;
  SceUInt helloInterval = 0;
  SceUInt keepAliveInterval = 0;
  int initCount = 0;
  SceUInt retransmitInterval = 0;
  SceNetAdhocMatchingHandler handler = nullptr;
  bool running = false;
  uint32_t generation = 0;
  SceUID thread = -1;
  std::vector<uint8_t> helloOpt;
  uint64_t nextHello = 0;
  std::vector<MatchingPeer> peers;
  std::deque<MatchingInput> inbox;
  std::deque<MatchingEventRecord> events;
};

struct Matching {
  bool inited = false;
  int nextId = 1;
  std::map<int, std::unique_ptr<MatchingContext>> contexts;
};

struct PtpSegmentOut {
  uint32_t sequence = 0;
  std::vector<uint8_t> data;
  int tries = 0;
  uint64_t nextSend = 0;
};

struct PtpPending {
  SceNetEtherAddr mac{};
  uint16_t port = 0;
  uint32_t nonce = 0;
};

struct PtpSocket {
  enum class State { Opened, Listening, SynSent, Established, Closed };
  int id = 0;
  State state = State::Opened;
  uint16_t localPort = 0;
  SceNetEtherAddr peerMac{};
  uint16_t peerPort = 0;
  SceUInt bufferSize = 0;
  SceUInt retransmitInterval = 0;
  int retransmitCount = 0;
  int backlog = 0;
  std::deque<PtpPending> pending;
  uint32_t nonce = 0;  // ours for a link we open, the opener's for one we accepted
  int synTries = 0;
  uint64_t nextSyn = 0;
  uint32_t nextSequence = 0;
  std::deque<PtpSegmentOut> unacked;
  size_t unackedBytes = 0;
  uint32_t expected = 0;
  std::deque<uint8_t> received;
};

struct Ptp {
  int nextId = 1;
  uint16_t nextEphemeral = 0x8000;
  uint32_t nextNonce = 1;
  std::map<int, std::unique_ptr<PtpSocket>> sockets;
};

class Station {
 public:
  explicit Station(const Options& options);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  // ---- identity and transport ----
  bool ensureOpen();
  void reconfigure(const Options& options);
  const Options& options() const { return options_; }
  const SceNetEtherAddr& mac();
  uint16_t port() const { return transport_ ? transport_->local().port : 0; }
  // A session other than the one the libraries started in: they are gone.
  void sync();

  // ---- sending (faults apply) ----
  void sendTo(const SceNetEtherAddr& dst, wire::Channel channel, uint8_t type, const std::vector<uint8_t>& payload);
  void sendAll(wire::Channel channel, uint8_t type, const std::vector<uint8_t>& payload);

  // ---- receiving ----
  // Takes what has arrived and routes it; makes no kernel call.
  void pump();
  // The control library's timers: beacons, peers, rooms, repeated blocks, links.
  void serviceControl();
  void servicePtp();

  // ---- faults ----
  bool cut = false;
  bool wlanOn = true;
  uint64_t delayMicros = 0;
  int dropCount = 0;
  std::deque<Datagram> injected;
  uint64_t refused = 0;

  // ---- libraries ----
  bool netInited = false;
  bool adhocInited = false;
  Control ctl;
  Matching matching;
  Master master;
  std::vector<Replica> replicas;
  int nextReplicaId = 1;
  Ptp ptp;

  void queueControlEvent(int event, int error);
  // Our name to the group (or room) now; the next periodic one is due a
  // beacon interval later.
  void sendBeacon();
  void resetRoom();
  const char* beaconGroup() const;
  // Libraries below each layer, stopped when it stops.
  void stopMatching();
  void stopControl();
  void stopAdhoc();

 private:
  struct Outgoing {
    bool broadcast = false;
    Endpoint to;
    std::vector<uint8_t> bytes;
  };
  struct Neighbour {
    SceNetEtherAddr mac{};
    Endpoint endpoint;
    uint64_t lastHeard = 0;
  };
  void transmit(bool broadcast, const Endpoint& to, std::vector<uint8_t> bytes);
  void flushDelayed();
  void receive(const Datagram& datagram);
  void learn(const SceNetEtherAddr& mac, const Endpoint& endpoint);
  void onControl(const wire::Frame& frame);
  void onGameMode(const wire::Frame& frame);
  void onMatching(const wire::Frame& frame);
  void onPtp(const wire::Frame& frame);
  void resetLibraries();

  Options options_;
  Endpoint peer_;  // the named other machine, looked up by reconfigure
  std::unique_ptr<Transport> transport_;
  bool openFailed_ = false;
  SceNetEtherAddr mac_{};
  bool haveMac_ = false;
  uint64_t session_ = 0;
  std::multimap<uint64_t, Outgoing> delayed_;
  std::vector<Neighbour> neighbours_;
};

// The station the calling thread's network calls reach, in step with the session.
Station& current();
// The libraries' threads serve their own station.
void bindThreadStation(Station* station);

uint64_t nowMicros();
// Ends a library thread other than the caller: it was told to stop; wait, then
// delete it, or terminate it if it does not end.
void endLibraryThread(SceUID thread);
bool onThread(SceUID thread);
// Called first by each library thread, so the libraries know their own threads
// without a kernel call.
void markLibraryThread(SceUID thread);

// What the libraries' threads start with.
struct ThreadArgs {
  Station* station = nullptr;
  uint32_t generation = 0;
  int id = 0;
};

// Helpers of the libraries.
int adhocctlHandlerThread(SceSize length, void* arg);
int matchingEventThread(SceSize length, void* arg);
void matchingReceive(Station& station, const wire::Frame& frame, const wire::MatchingMessage& message);
void gameModeReceive(Station& station, const wire::Frame& frame, const wire::GameModeMessage& message);
void ptpReceive(Station& station, const wire::Frame& frame, const wire::PtpSegment& segment);
// Sends the master block's latest copy to the room's other members.
void publishMaster(Station& station);

}  // namespace hh::net
