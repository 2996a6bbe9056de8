// CPSPNetGame's second half: the game-mode room and its blocks, the network
// error check, the control handler, the message-handler table and the
// peer-to-peer link.
#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/platform/debug.h"
#include "engine/psp/netgame.h"
#include "engine/psp/netgame_internal.h"
#include "handheld/kernel/kernel.h"

// Runs the shared room once matching has produced a peer. startGameMode leaves the current ad-hoc
// connection, enters a room named after the host and creates the master and replica blocks;
// updateGameMode sends the one, updateReplica receives the other, and leaveGameMode takes both
// down. adhocctlHandler reports through adhocEvents and adhocError, which the game thread polls
// and resets. updateReplica also stamps lastReplicaTime, from which checkNetworkError tells that
// the peer has gone silent.
volatile uint32_t adhocEvents = 0;
volatile int32_t adhocError = 0;

namespace {

constexpr SceUInt kRoomTimeoutMicros = 20'000'000;
// The waits for the control library's events are bounded; the system's own
// time-out for entering a room is 20 seconds, so 25 is never reached while it
// works.
constexpr int kDisconnectWaitTurns = 500;  // of 10 ms
// 50,000 turns of 100 us make 5 seconds, the same bound as 500 turns of 10 ms, only polled more
// finely.
constexpr int kLeaveWaitTurns = 50'000;    // of 100 us
constexpr int kEnterWaitTurns = 25'000;    // of 1 ms
constexpr uint32_t kSilenceSeconds = 31;
constexpr SceUInt kPtpTimeoutMicros = 5'000'000;

// Checks once more after the last sleep: 500 turns mean 501 checks and 500 sleeps. The bit is left
// set, so the caller has to reset adhocEvents. The CB form of the delay lets this thread's
// callbacks run while it waits.
bool waitForEvent(uint32_t bit, SceUInt sleepMicros, int turns) {
  for (int i = 0; i <= turns; ++i) {
    if (adhocEvents & bit) return true;
    if (i < turns) sceKernelDelayThreadCB(sleepMicros);
  }
  return false;
}

// "VKD", the host address's fifth and sixth bytes in hexadecimal, 0.
void makeRoomName(const SceNetEtherAddr& host, char* room) {
  char text[18];
  sceNetEtherNtostr(&host, text);
  room[0] = 'V';
  room[1] = 'K';
  room[2] = 'D';
  // In the address text, offsets 12 and 13 are the fifth byte, 14 is a colon, 15 and 16 the sixth
  // byte. 00:11:22:33:44:55 gives VKD4455, seven characters that fill the 8-byte buffer with the
  // terminator.
  room[3] = text[12];
  room[4] = text[13];
  room[5] = text[15];
  room[6] = text[16];
  room[7] = '\0';
}

void showConnectionLost(int code) {
  char text[256];
  // The inserted word brings its own spaces and names the other side, so a host reads "Connection
  // to Client lost." A translated format must keep its single %s.
  std::snprintf(text, sizeof text, lookupMessage("Network Error: Connection to%slost."),
                lookupMessage(gPSPNetGame.isHost ? " Client " : " Host "));
  netgame::showErrorDialog(code, text);
}

bool validType(int type) { return type >= 0 && type < kNetMessageTypes; }

}  // namespace

void adhocctlHandler(int event, int error, void*) {
  uint32_t bit = 0;
  switch (event) {
    case PSP_ADHOCCTL_EVENT_ERROR:
      debugPrintf("Got an adhocctl error event\n");
      bit = ADHOC_EVENT_ERROR;
      break;
    case PSP_ADHOCCTL_EVENT_CONNECT:
      debugPrintf("Got an adhocctl connect event\n");
      bit = ADHOC_EVENT_CONNECT;
      break;
    case PSP_ADHOCCTL_EVENT_DISCONNECT:
      debugPrintf("Got an adhocctl disconnect event\n");
      bit = ADHOC_EVENT_DISCONNECT;
      break;
    case PSP_ADHOCCTL_EVENT_SCAN:
      debugPrintf("Got an adhocctl scan event\n");
      bit = ADHOC_EVENT_SCAN;
      break;
    case PSP_ADHOCCTL_EVENT_GAME:
      debugPrintf("Got an adhocctl gamemode event\n");
      bit = ADHOC_EVENT_GAMEMODE;
      break;
    default: debugPrintf("got some other event 0x%x\n", static_cast<unsigned>(event)); break;
  }
  // The code before the bit: whoever sees the bit finds its code.
  adhocError = event == PSP_ADHOCCTL_EVENT_ERROR ? error : 0;
  adhocEvents = adhocEvents | bit;
}

// Needs peerInfo.mac from matching. Both blocks must outlive the game mode, since the library
// works on them directly. Returns 0 with gameModeActive set, or a negative code; it can block for
// many seconds while it waits for events.
int CPSPNetGame::startGameMode(void* master, int masterSize, void* replica, int replicaSize) {
  int r = sceNetAdhocctlDisconnect();
  if (r < 0) {
    debugPrintf("Error when attempting disconnect 0x%x\n", static_cast<unsigned>(r));
  } else if (!waitForEvent(ADHOC_EVENT_DISCONNECT, 10'000, kDisconnectWaitTurns)) {
    debugPrintf("No disconnect event before entering game mode. Bail.\n");
    return -1;
  }
  // Reset before the enter call, not after it: the old disconnect bit or an old error must not
  // pass for this attempt's result, and an event posted during the call must not be lost.
  adhocEvents = 0;
  adhocError = 0;

  char room[8];
  char text[18];
  const SceNetEtherAddr peer = peerInfo.mac;
  if (isHost) {
    debugPrintf("Entering game mode (host)\n");
    SceNetEtherAddr members[2];
    sceWlanGetEtherAddr(members[0].data);
    members[1] = peer;
    makeRoomName(members[0], room);
    debugPrintf("room name is %s\n", room);
    netgame::addressText(members[0], text);
    debugPrintf("local address is %s\n", text);
    netgame::addressText(peer, text);
    debugPrintf("remote address is %s\n", text);
    r = sceNetAdhocctlCreateEnterGameMode(room, 1, 2, members, kRoomTimeoutMicros, 0);
    if (r < 0) {
      debugPrintf("Unable to create game mode 0x%x. Bail.\n", static_cast<unsigned>(r));
      return r;
    }
  } else {
    debugPrintf("Entering Game mode (join)\n");
    // The client builds the name from the host's address and the host from its own, so both arrive
    // at the same room without exchanging it.
    makeRoomName(peer, room);
    debugPrintf("room name is %s\n", room);
    r = sceNetAdhocctlJoinEnterGameMode(room, &peer, kRoomTimeoutMicros, 0);
    if (r < 0) {
      debugPrintf("Unable to join game mode 0x%x. Bail.\n", static_cast<unsigned>(r));
      return r;
    }
  }

  int code = -1;
  for (int turn = 0;; ++turn) {
    // One snapshot serves both tests, and the game-mode bit is tested first, so it wins if an
    // error bit is set as well. If neither shows up within the allowed turns, code is still -1.
    uint32_t events = adhocEvents;
    if (events & ADHOC_EVENT_GAMEMODE) {
      adhocEvents = 0;
      code = sceNetAdhocGameModeCreateMaster(master, static_cast<SceSize>(masterSize));
      if (code >= 0) {
        int id = sceNetAdhocGameModeCreateReplica(&peer, replica, static_cast<SceSize>(replicaSize));
        if (id >= 0) {
          replicaId = id;
          gameModeActive = 1;
          // Starts the silence count at entry; otherwise checkNetworkError would measure from an
          // old time and could report a lost peer at once.
          lastReplicaTime = static_cast<uint64_t>(sceKernelGetSystemTimeWide());
          return 0;
        }
        // The master points into the caller's block: not left behind.
        sceNetAdhocGameModeDeleteMaster();
        code = id;
      }
      break;
    }
    if (events & ADHOC_EVENT_ERROR) {
      int32_t error = adhocError;
      debugPrintf("Error with adhocclt is 0x%x\n", static_cast<unsigned>(error));
      // An error is a failure whatever its code.
      code = error < 0 ? error : -1;
      break;
    }
    if (turn >= kEnterWaitTurns) break;
    sceKernelDelayThreadCB(1000);
  }
  sceNetAdhocctlExitGameMode();
  debugPrintf("Error in startGameMode(): 0x%x\n", static_cast<unsigned>(code));
  return code;
}

int CPSPNetGame::updateGameMode() {
  if (!gameModeActive) return -1;
  int r = sceNetAdhocGameModeUpdateMaster();
  if (r < 0) {
    debugPrintf("CPSPNetGame::updateGameMode() reported error updating master 0x%x\n", static_cast<unsigned>(r));
  }
  return r;
}

// Returns 0 only when new data came in, -2 when the call worked but brought nothing new, -1
// outside game mode, or the library's error. Only new data moves lastReplicaTime, so the other
// results let the silence in checkNetworkError grow.
int CPSPNetGame::updateReplica() {
  if (!gameModeActive) return -1;
  SceNetAdhocGameModeOptData info{sizeof(SceNetAdhocGameModeOptData), 0, 0};
  int r = sceNetAdhocGameModeUpdateReplica(replicaId, &info);
  if (r < 0) return r;
  if (!(info.flag & 1)) return -2;
  lastReplicaTime = info.lastRecv;
  return 0;
}

// The blocks are deleted before the room is left, and without regard to gameModeActive. A missing
// disconnect event gives -1, but the mode still counts as ended.
int CPSPNetGame::leaveGameMode() {
  sceNetAdhocGameModeDeleteMaster();
  sceNetAdhocGameModeDeleteReplica(replicaId);
  int result = 0;
  if (gameModeActive) {
    sceNetAdhocctlExitGameMode();
    if (!waitForEvent(ADHOC_EVENT_DISCONNECT, 100, kLeaveWaitTurns)) {
      debugPrintf("No disconnect event after leaving game mode\n");
      result = -1;
    }
    // Spends the disconnect bit, which would otherwise satisfy the next startGameMode's wait
    // before its own disconnect happened.
    adhocEvents = 0;
  }
  gameModeActive = 0;
  return result;
}

// Reports at most one problem per call, in the order sleep, WLAN switch, silent peer, stored error
// code. kNetErrorShown means the dialog has already been shown; 0 means there was nothing to
// report.
int CPSPNetGame::checkNetworkError() {
  if (powerFlags & 2) {
    netgame::showErrorDialog(-1, lookupMessage("A network error occurred. Connection was lost due to sleep mode."));
    debugPrintf("CPSPNetGame::checkNetworkError() : Error dialog complete for power loss.\n");
    powerFlags = 0;
    return kNetErrorShown;
  }
  if (sceWlanGetSwitchState() == 0) {
    netgame::showErrorDialog(-1, lookupMessage("A network error occurred. The WLAN switch was turned off."));
    debugPrintf("CPSPNetGame::checkNetworkError() : Error dialog complete for switch off.\n");
    powerFlags = 0;
    return kNetErrorShown;
  }
  if (gameModeActive) {
    refreshPeerInfo();
    SceUInt32 nowSeconds = 0, lastSeconds = 0;
    sceKernelSysClock2USecWide(sceKernelGetSystemTimeWide(), &nowSeconds, nullptr);
    sceKernelSysClock2USecWide(static_cast<SceInt64>(lastReplicaTime), &lastSeconds, nullptr);
    // Compares whole seconds: last data at 10.9 s and now 41.0 s give 41 - 10 = 31, a report after
    // 30.1 s. The signed 64-bit difference keeps a last time later than now negative instead of
    // hugely positive.
    if (static_cast<int64_t>(nowSeconds) - static_cast<int64_t>(lastSeconds) >= kSilenceSeconds) {
      int32_t code = adhocError;
      // Reported once: the silence counts again from here, and the error
      // shown with it is spent.
      adhocError = 0;
      lastReplicaTime = static_cast<uint64_t>(sceKernelGetSystemTimeWide());
      showConnectionLost(code);
      debugPrintf("CPSPNetGame::checkNetworkError() : Error dialog complete for timeout.\n");
      powerFlags = 0;
      return kNetErrorShown;
    }
  }
  int32_t code = adhocError;
  if (code >= 0) return 0;
  // Cleared before the dialog, so an error that arrives while it is on screen is kept for the next
  // call.
  adhocError = 0;
  if (code == -1) {
    netgame::showErrorDialog(-1, "An unspecified error has occurred.");
  } else {
    showConnectionLost(code);
  }
  return kNetErrorShown;
}

// The host opens and connects, the client listens and accepts, so the two sides must have opposite
// isHost values and use the same port. On success the link is in ptpSocket.
int CPSPNetGame::connectPtp(const SceNetEtherAddr* peer, uint16_t port) {
  debugPrintf(isHost ? "PTP host connection begun\n" : "PTP join connection begun\n");
  SceNetEtherAddr local;
  int r = sceNetGetLocalEtherAddr(&local);
  if (r < 0) {
    debugPrintf("Error getting local ethernet address: 0x%x\n", static_cast<unsigned>(r));
    return r;
  }
  if (!peer) return hh::err::kAdhocInvalidAddress;
  if (isHost) {
    r = sceNetAdhocPtpOpen(&local, 0, peer, port, 8192, 500'000, 250, 0);
    if (r < 0) {
      debugPrintf("Error opening PTP connection 0x%x\n", static_cast<unsigned>(r));
      return r;
    }
    ptpSocket = r;
    r = sceNetAdhocPtpConnect(ptpSocket, kPtpTimeoutMicros, 0);
    if (r < 0) {
      debugPrintf("Error connecting PTP connection 0x%x\n", static_cast<unsigned>(r));
      return r;
    }
    debugPrintf("PTP connection successfully created.\n");
    return r;
  }
  int listener = sceNetAdhocPtpListen(&local, port, 8192, 500'000, 250, 5, 0);
  if (listener < 0) {
    debugPrintf("Error listening to PTP connection 0x%x\n", static_cast<unsigned>(listener));
    return listener;
  }
  // One deadline covers the whole loop, so refused callers do not extend it: after a stranger at 2
  // seconds, the next accept gets only the remaining 3.
  const uint64_t deadline = static_cast<uint64_t>(sceKernelGetSystemTimeWide()) + kPtpTimeoutMicros;
  int link = -1;
  while (link < 0) {
    uint64_t now = static_cast<uint64_t>(sceKernelGetSystemTimeWide());
    SceNetEtherAddr from{};
    uint16_t fromPort = 0;
    // Testing now first also keeps deadline - now from wrapping around to a huge unsigned
    // time-out.
    r = now < deadline ? sceNetAdhocPtpAccept(listener, &from, &fromPort, static_cast<SceUInt>(deadline - now), 0)
                       : hh::err::kAdhocTimeout;
    if (r < 0) {
      debugPrintf("Error accepting PTP connection 0x%x\n", static_cast<unsigned>(r));
      sceNetAdhocPtpClose(listener, 0);
      return r;
    }
    if (!netgame::sameAddress(from, *peer)) {
      // Someone else's link is no link to our peer: refuse it, keep waiting.
      debugPrintf("Got a socket connection from an unexpected address.\n");
      sceNetAdhocPtpClose(r, 0);
      continue;
    }
    link = r;
  }
  sceNetAdhocPtpClose(listener, 0);
  ptpSocket = link;
  debugPrintf("PTP connection successfully created.\n");
  return 0;
}

// Keeps the pointer, not a copy, so the handler object must live as long as it is in the table. A
// second call for a type replaces the first; null is refused.
int CPSPNetGame::setMessageHandler(int type, SNetMessageHandler* handler) {
  if (!validType(type) || !handler) return -1;
  messageHandlers[type] = handler;
  return 0;
}

int CPSPNetGame::dispatchMessage(int type, int32_t a, int32_t b) {
  if (!validType(type) || !messageHandlers[type] || !messageHandlers[type]->function) return -1;
  messageHandlers[type]->function(a, b);
  return 0;
}

int CPSPNetGame::pollPeerInfo() {
  static uint32_t calls = 0;
  if (isConnected && peerInfoValid) {
    uint32_t before = calls++;
    if (before % 100 != 0) refreshPeerInfo();
  }
  return -1;
}

// Measured in microseconds from the stored record's timestamp, so the answer is only as fresh as
// the last setPeerInfo or refreshPeerInfo.
int CPSPNetGame::timeSincePeerSeen() {
  if (!isConnected || !peerInfoValid) return -1;
  uint64_t now = static_cast<uint64_t>(sceKernelGetSystemTimeWide());
  return static_cast<int>(static_cast<uint32_t>(now - peerInfo.timestamp));
}

// A failed lookup keeps the old record and still returns 0, so the result does not tell whether
// anything was updated.
int CPSPNetGame::refreshPeerInfo() {
  const SceNetEtherAddr mac = peerInfo.mac;
  SceNetAdhocctlPeerInfo info;
  if (sceNetAdhocctlGetPeerInfo(&mac, sizeof info, &info) >= 0) peerInfo = info;
  return 0;
}

int CPSPNetGame::reservedQuery() { return -1; }
