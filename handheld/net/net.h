// The handheld's network calls that the program uses: the network library, the
// ad-hoc control library (peers, game-mode rooms), ad-hoc matching, game-mode
// master and replica blocks, peer-to-peer links, addresses and the wireless
// switch. Packets travel over UDP; handheld threads are never blocked in a host
// call: the libraries' event threads poll non-blocking sockets on the virtual
// clock. Network play needs the kernel's clock held to real time
// (hh::kernel::Config::realtime), else time-outs run ahead of the peer.
#pragma once
#include <cstdint>
#include <string>

#include "handheld/types.h"

struct SceNetEtherAddr {
  uint8_t data[6];
};
static_assert(sizeof(SceNetEtherAddr) == 6);

// ---- network library ----
int sceNetInit(int poolSize, int calloutPriority, int calloutStack, int netintrPriority, int netintrStack);
int sceNetTerm();
int sceNetGetLocalEtherAddr(SceNetEtherAddr* mac);
// Writes six two-digit lower-case hexadecimal groups separated by colons and a
// terminator: 18 bytes.
int sceNetEtherNtostr(const SceNetEtherAddr* mac, char* text);

// ---- wireless driver ----
int sceWlanGetEtherAddr(uint8_t* etherAddr);
// 1 while the wireless switch is on, 0 when off.
int sceWlanGetSwitchState();

// ---- ad-hoc library ----
int sceNetAdhocInit();
int sceNetAdhocTerm();

// ---- ad-hoc control ----
struct SceNetAdhocctlAdhocId {
  int32_t type;
  char productCode[9];
  uint8_t padding[3];
};
static_assert(sizeof(SceNetAdhocctlAdhocId) == 16);

constexpr int kAdhocctlNicknameSize = 128;
constexpr int kAdhocctlGroupNameSize = 8;

struct SceNetAdhocctlPeerInfo {
  uint32_t next;
  char nickname[kAdhocctlNicknameSize];  // always terminated
  SceNetEtherAddr mac;
  uint8_t reserved[6];
  uint64_t timestamp;  // system time (us) of the peer's last sign of life
};
static_assert(sizeof(SceNetAdhocctlPeerInfo) == 152);
static_assert(offsetof(SceNetAdhocctlPeerInfo, mac) == 132);
static_assert(offsetof(SceNetAdhocctlPeerInfo, timestamp) == 144);

// Control events, as handlers receive them.
constexpr int PSP_ADHOCCTL_EVENT_ERROR = 0;
constexpr int PSP_ADHOCCTL_EVENT_CONNECT = 1;
constexpr int PSP_ADHOCCTL_EVENT_DISCONNECT = 2;
constexpr int PSP_ADHOCCTL_EVENT_SCAN = 3;
constexpr int PSP_ADHOCCTL_EVENT_GAME = 4;

// Control states.
constexpr int PSP_ADHOCCTL_STATE_DISCONNECTED = 0;
constexpr int PSP_ADHOCCTL_STATE_CONNECTED = 1;
constexpr int PSP_ADHOCCTL_STATE_GAMEMODE = 3;

constexpr int kAdhocctlMaxHandlers = 4;
constexpr int kGameModeMaxMembers = 16;

using SceNetAdhocctlHandler = void (*)(int event, int error, void* arg);

// The control library's handler thread runs with this stack and priority.
int sceNetAdhocctlInit(int stackSize, int priority, const SceNetAdhocctlAdhocId* adhocId);
int sceNetAdhocctlTerm();
// Joins the ad-hoc group (at most 8 characters); a connect event follows.
int sceNetAdhocctlConnect(const char* groupName);
// Leaves the group or the game-mode room; a disconnect event follows.
int sceNetAdhocctlDisconnect();
int sceNetAdhocctlGetState(int* state);
// Returns the handler's id (0 and up).
int sceNetAdhocctlAddHandler(SceNetAdhocctlHandler handler, void* arg);
int sceNetAdhocctlDelHandler(int id);
// size: bytes the caller's record holds (at least the record's size).
int sceNetAdhocctlGetPeerInfo(const SceNetEtherAddr* mac, int size, SceNetAdhocctlPeerInfo* info);
// nickname: a 128-byte buffer; the name comes back terminated.
int sceNetAdhocctlGetNameByAddr(const SceNetEtherAddr* mac, char* nickname);

// Game-mode rooms. The host names the members (itself first); the room is
// entered once every member has joined; a game event follows, or an error
// event with hh::err::kAdhocctlTimeout when the time-out passes first.
int sceNetAdhocctlCreateEnterGameMode(const char* groupName, int gameType, int memberCount,
                                      const SceNetEtherAddr* members, SceUInt timeoutMicros, int flag);
int sceNetAdhocctlJoinEnterGameMode(const char* groupName, const SceNetEtherAddr* hostMac, SceUInt timeoutMicros,
                                    int flag);
int sceNetAdhocctlExitGameMode();

// ---- game-mode blocks ----
constexpr int kGameModeMaxBlockSize = 1024;

struct SceNetAdhocGameModeOptData {
  uint32_t size;      // 16
  uint32_t flag;      // bit 0: a new copy arrived since the last update
  uint64_t lastRecv;  // system time (us) that copy arrived
};
static_assert(sizeof(SceNetAdhocGameModeOptData) == 16);

// The block stays the caller's and must live until the master is deleted.
int sceNetAdhocGameModeCreateMaster(void* data, SceSize size);
// Publishes the block's present contents to the room. Makes no kernel call, so
// any thread may publish (the disc callback does).
int sceNetAdhocGameModeUpdateMaster();
int sceNetAdhocGameModeDeleteMaster();
// Returns the replica's id.
int sceNetAdhocGameModeCreateReplica(const SceNetEtherAddr* mac, void* data, SceSize size);
// Copies the newest copy of the member's block into the replica's buffer.
int sceNetAdhocGameModeUpdateReplica(int id, SceNetAdhocGameModeOptData* opt);
int sceNetAdhocGameModeDeleteReplica(int id);

// ---- ad-hoc matching ----
constexpr int PSP_ADHOC_MATCHING_MODE_HOST = 1;
constexpr int PSP_ADHOC_MATCHING_MODE_CLIENT = 2;

constexpr int PSP_ADHOC_MATCHING_EVENT_HELLO = 1;
constexpr int PSP_ADHOC_MATCHING_EVENT_REQUEST = 2;
constexpr int PSP_ADHOC_MATCHING_EVENT_LEAVE = 3;
constexpr int PSP_ADHOC_MATCHING_EVENT_DENY = 4;
constexpr int PSP_ADHOC_MATCHING_EVENT_CANCEL = 5;
constexpr int PSP_ADHOC_MATCHING_EVENT_ACCEPT = 6;
constexpr int PSP_ADHOC_MATCHING_EVENT_ESTABLISHED = 7;
constexpr int PSP_ADHOC_MATCHING_EVENT_TIMEOUT = 8;
constexpr int PSP_ADHOC_MATCHING_EVENT_ERROR = 9;

constexpr int kMatchingMaxOptData = 512;

// Runs on the matching event thread. peer and opt are valid during the call.
using SceNetAdhocMatchingHandler = void (*)(int id, int event, SceNetEtherAddr* peer, int optLength, void* opt);

int sceNetAdhocMatchingInit(int poolSize);
int sceNetAdhocMatchingTerm();
// Times in microseconds. A host says hello every helloInterval; established
// members exchange keep-alives every keepAliveInterval; a member in
// negotiation or established that is silent for keepAliveInterval * initCount
// times out; requests and accepts are repeated every retransmitInterval.
int sceNetAdhocMatchingCreate(int mode, int maxPeers, uint16_t port, int bufferSize, SceUInt helloInterval,
                              SceUInt keepAliveInterval, int initCount, SceUInt retransmitInterval,
                              SceNetAdhocMatchingHandler handler);
int sceNetAdhocMatchingStart(int id, int eventThreadPriority, int eventThreadStack, int inputThreadPriority,
                             int inputThreadStack, int optLength, const void* optData);
int sceNetAdhocMatchingStop(int id);
int sceNetAdhocMatchingDelete(int id);
// Client: asks the host to take it. Host: accepts a child that asked.
int sceNetAdhocMatchingSelectTarget(int id, const SceNetEtherAddr* mac, int optLength, const void* optData);
// Client: withdraws its request. Host: denies a child.
int sceNetAdhocMatchingCancelTarget(int id, const SceNetEtherAddr* mac);

// ---- peer-to-peer links ----
// Blocking calls (nonblock 0) wait at most their time-out.
int sceNetAdhocPtpOpen(const SceNetEtherAddr* srcMac, uint16_t srcPort, const SceNetEtherAddr* dstMac, uint16_t dstPort,
                       SceUInt bufferSize, SceUInt retransmitInterval, int retransmitCount, int flag);
int sceNetAdhocPtpConnect(int id, SceUInt timeoutMicros, int nonblock);
int sceNetAdhocPtpListen(const SceNetEtherAddr* srcMac, uint16_t srcPort, SceUInt bufferSize,
                         SceUInt retransmitInterval, int retransmitCount, int backlog, int flag);
// Returns the new link's id; mac and port (either may be null) get the peer's.
int sceNetAdhocPtpAccept(int id, SceNetEtherAddr* mac, uint16_t* port, SceUInt timeoutMicros, int nonblock);
// *length: bytes offered in, bytes taken out.
int sceNetAdhocPtpSend(int id, const void* data, int* length, SceUInt timeoutMicros, int nonblock);
// *length: room in, bytes received out.
int sceNetAdhocPtpRecv(int id, void* data, int* length, SceUInt timeoutMicros, int nonblock);
int sceNetAdhocPtpClose(int id, int flag);

// Error codes of the network libraries (our own values).
namespace hh::err {
constexpr int kNetAlreadyInitialized = static_cast<int>(0x80410001u);
constexpr int kNetNotInitialized = static_cast<int>(0x80410002u);
constexpr int kNetNoTransport = static_cast<int>(0x80410003u);
constexpr int kNetInvalidArgument = static_cast<int>(0x80410004u);

constexpr int kAdhocNotInitialized = static_cast<int>(0x80410701u);
constexpr int kAdhocInvalidAddress = static_cast<int>(0x80410702u);
constexpr int kAdhocInvalidPort = static_cast<int>(0x80410703u);
constexpr int kAdhocInvalidSocket = static_cast<int>(0x80410704u);
constexpr int kAdhocInvalidArgument = static_cast<int>(0x80410705u);
constexpr int kAdhocPortInUse = static_cast<int>(0x80410706u);
constexpr int kAdhocNotConnected = static_cast<int>(0x80410707u);
constexpr int kAdhocWouldBlock = static_cast<int>(0x80410709u);
constexpr int kAdhocTimeout = static_cast<int>(0x8041070bu);
constexpr int kAdhocDisconnected = static_cast<int>(0x8041070cu);
constexpr int kAdhocTooManySockets = static_cast<int>(0x8041070du);
constexpr int kAdhocAlreadyInitialized = static_cast<int>(0x80410713u);

constexpr int kMatchingNotInitialized = static_cast<int>(0x80410801u);
constexpr int kMatchingAlreadyInitialized = static_cast<int>(0x80410802u);
constexpr int kMatchingInvalidId = static_cast<int>(0x80410803u);
constexpr int kMatchingInvalidMode = static_cast<int>(0x80410804u);
constexpr int kMatchingInvalidArgument = static_cast<int>(0x80410805u);
constexpr int kMatchingRunning = static_cast<int>(0x80410806u);
constexpr int kMatchingNotRunning = static_cast<int>(0x80410807u);
constexpr int kMatchingUnknownTarget = static_cast<int>(0x80410808u);
constexpr int kMatchingTargetBusy = static_cast<int>(0x80410809u);
constexpr int kMatchingDataTooLong = static_cast<int>(0x8041080au);
constexpr int kMatchingPortInUse = static_cast<int>(0x8041080bu);
constexpr int kMatchingTooMany = static_cast<int>(0x8041080cu);

constexpr int kAdhocctlNotInitialized = static_cast<int>(0x80410b01u);
constexpr int kAdhocctlAlreadyInitialized = static_cast<int>(0x80410b02u);
constexpr int kAdhocctlInvalidArgument = static_cast<int>(0x80410b03u);
constexpr int kAdhocctlBusy = static_cast<int>(0x80410b04u);
constexpr int kAdhocctlHandlerLimit = static_cast<int>(0x80410b05u);
constexpr int kAdhocctlUnknownHandler = static_cast<int>(0x80410b06u);
constexpr int kAdhocctlPeerNotFound = static_cast<int>(0x80410b07u);
constexpr int kAdhocctlTimeout = static_cast<int>(0x80410b08u);
constexpr int kAdhocctlWlanOff = static_cast<int>(0x80410b09u);

constexpr int kGameModeNoRoom = static_cast<int>(0x80410c01u);
constexpr int kGameModeMasterExists = static_cast<int>(0x80410c02u);
constexpr int kGameModeNoMaster = static_cast<int>(0x80410c03u);
constexpr int kGameModeInvalidId = static_cast<int>(0x80410c04u);
constexpr int kGameModeInvalidSize = static_cast<int>(0x80410c05u);
constexpr int kGameModeTooManyReplicas = static_cast<int>(0x80410c06u);
}  // namespace hh::err

namespace hh::net {

// Where the default handheld finds its peer, set by the program from its
// command line before the network library starts.
struct Options {
  // --nickname: the name other handhelds see (at most 127 bytes are kept).
  std::string nickname = "Player";
  // --adhoc-peer HOST:PORT: another machine; empty for discovery on this one.
  std::string peerHost;
  uint16_t peerPort = 0;
  // Instances on one machine take the first free port of this range on
  // 127.0.0.1 and find each other by sending to the whole range.
  uint16_t portBase = 47960;
  uint16_t portCount = 8;
  // Tests: the in-process air instead of UDP (stations of one process only).
  bool inProcess = false;
  // Tests: a fixed address; else one is made from the host name and the port.
  bool fixedMac = false;
  SceNetEtherAddr mac{};
};

constexpr uint16_t kDefaultPortBase = 47960;

// Replaces the default handheld's options; closes its socket if open. Call it
// outside a session or before sceNetInit.
void configure(const Options& options);
const Options& options();
// "HOST:PORT" (a port of 1 to 65535). False, leaving the outputs alone, when
// the text is not of that form.
bool parsePeerAddress(const std::string& text, std::string* host, uint16_t* port);

}  // namespace hh::net
