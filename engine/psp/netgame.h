// The engine's two-player ad-hoc game: bringing the network up and down,
// matching a host with a client, the peers' names, the game-mode room with its
// master and replica blocks, the network error check and the peer link.
//
// Everything is called from the game thread. The matching handlers (matching
// event thread) and adhocctlHandler (control handler thread) write the lists,
// the matching state, the connected flag, the peer record and the event bits
// while the game thread polls them. One handheld thread runs at a time and
// switches only inside kernel calls, so each handler makes its writes to a
// list, to peerInfo or to the event words with no kernel call between them.
#pragma once
#include <cstdint>

#include "handheld/net/net.h"

// Bits of adhocEvents.
enum AdhocEvent : uint32_t {
  ADHOC_EVENT_ERROR = 0x01,
  ADHOC_EVENT_CONNECT = 0x02,
  ADHOC_EVENT_DISCONNECT = 0x04,
  ADHOC_EVENT_SCAN = 0x08,
  ADHOC_EVENT_GAMEMODE = 0x10,
};

constexpr int kNetListSlots = 8;
constexpr int kNetMessageTypes = 256;
// What the error check returns after showing an error.
constexpr int kNetErrorShown = -1001;

// An entry of the message-handler table.
struct SNetMessageHandler {
  void (*function)(int32_t a, int32_t b);
};

class CPSPNetGame {
 public:
  CPSPNetGame();
  ~CPSPNetGame();
  CPSPNetGame(const CPSPNetGame&) = delete;
  CPSPNetGame& operator=(const CPSPNetGame&) = delete;

  // ---- connection and matching ----
  int setHost();
  int setClient();
  int start();
  int end(bool force);
  int startMatching(int roomNumber);
  int endMatching();
  int countListEntries();
  int getNameByAddress(int index, char* buffer, int length);
  int requestHost(int index);
  int acceptChild(int index);
  int getMatchingState();
  int getPeerName(char* buffer, int length);
  void setPeerInfo(const SceNetEtherAddr* mac);
  static void filterBannedWords(char* name);
  static void shortenName(char* name);

  // ---- game mode, error check, peer link ----
  int startGameMode(void* master, int masterSize, void* replica, int replicaSize);
  int updateGameMode();
  int updateReplica();
  int leaveGameMode();
  int checkNetworkError();
  int connectPtp(const SceNetEtherAddr* peer, uint16_t port);
  int setMessageHandler(int type, SNetMessageHandler* handler);
  int dispatchMessage(int type, int32_t a, int32_t b);
  int pollPeerInfo();
  int timeSincePeerSeen();
  int refreshPeerInfo();
  // Kept for the class's shape: always -1.
  int reservedQuery();

  uint32_t powerFlags;
  int32_t matchingId;
  uint8_t isHost;
  uint8_t isConnected;
  uint8_t peerInfoValid;
  int32_t handlerId;
  SceNetAdhocctlPeerInfo peerInfo;
  int32_t matchingState;
  int32_t roomNumber;
  SNetMessageHandler* messageHandlers[kNetMessageTypes];
  int32_t ptpSocket;
  int32_t replicaId;
  uint8_t gameModeActive;
  uint64_t lastReplicaTime;
};

extern CPSPNetGame gPSPNetGame;

// State kept outside the object, one copy for the program.
extern SceNetEtherAddr hostList[kNetListSlots];
extern SceNetEtherAddr childList[kNetListSlots];
extern volatile uint32_t adhocEvents;
extern volatile int32_t adhocError;

// The ad-hoc control handler and the two matching handlers.
void adhocctlHandler(int event, int error, void* arg);
void adhocMatchingHostHandler(int id, int event, SceNetEtherAddr* peer, int optLength, void* opt);
void adhocMatchingClientHandler(int id, int event, SceNetEtherAddr* peer, int optLength, void* opt);
int netPowerCallback(int count, int powerInfo, void* common);
void registerNetPowerCallback();
void unregisterNetPowerCallback();

// ---- services of other parts of the platform layer ----

// The network-configuration dialog's parameters: a common dialog header, then
// the action and its ad-hoc group and time-out.
struct SNetconfParams {
  uint32_t size;
  int32_t language;  // 0 Japanese, 1 English
  int32_t confirmButton;
  int32_t graphicsPriority;
  int32_t accessPriority;
  int32_t fontPriority;
  int32_t soundPriority;
  int32_t result;
  int32_t action;  // 2: connect ad-hoc
  char groupName[8];
  uint32_t timeoutSeconds;
  uint32_t reserved[4];
};
static_assert(sizeof(SNetconfParams) == 64);

constexpr int kNetconfActionConnectAdhoc = 2;
constexpr int kNetconfStatusNone = 0;
constexpr int kNetconfStatusInit = 1;
constexpr int kNetconfStatusVisible = 2;

// Null members keep their defaults: modules load and unload at once; the
// configuration dialog is not shown and its connect action joins the ad-hoc
// group directly (sceNetAdhocctlConnect); frames are neither cleared nor
// presented; the dialogs are one debug line each.
struct SNetGameServices {
  int (*loadNetModule)(int module) = nullptr;
  int (*unloadNetModule)(int module) = nullptr;
  int (*netconfInitStart)(SNetconfParams* params) = nullptr;
  int (*netconfGetStatus)() = nullptr;
  int (*netconfUpdate)(int count) = nullptr;
  int (*netconfShutdownStart)() = nullptr;
  void (*clearFrame)() = nullptr;
  void (*presentFrame)() = nullptr;
  void (*runMessageDialog)(const char* text) = nullptr;
  void (*runErrorDialog)(int code, const char* text) = nullptr;
};
void setNetGameServices(const SNetGameServices& services);

// For the program's shutdown, after the session that ran the network is over:
// the system took the libraries down with it, so gPSPNetGame forgets its
// connection and game mode without calling them (its destructor then has
// nothing to end).
void forgetNetGame();

// The banned-word list and the mask table.
extern const char* const kBannedWords[32];
extern const int32_t kBannedWordCount;
extern const char kNameMaskTable[57];
