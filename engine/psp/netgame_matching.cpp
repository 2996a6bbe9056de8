// CPSPNetGame's matching phase: the host and child lists, the matching
// handlers that fill them, selecting a target, and the listed peers' names.
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/psp/netgame.h"
#include "engine/psp/netgame_internal.h"

// Finds the other handheld and settles on it as the peer. startMatching picks a handler by isHost;
// the matching event thread then runs it, and it drops messages from other rooms and keeps its
// side's list. The game thread reads that list by index, asks for names, and picks an entry with
// requestHost or acceptChild, which records it as the target. An established event counts only
// when it comes from that target: it fills peerInfo, sets isConnected and turns the polled
// matchingState to 0.
SceNetEtherAddr hostList[kNetListSlots];
SceNetEtherAddr childList[kNetListSlots];

namespace {

SceNetEtherAddr gTarget{};
bool gHaveTarget = false;

// isHost also picks the handler in startMatching, so it must not change during a matching session:
// the list read here would no longer be the one being filled.
SceNetEtherAddr* sideList() { return gPSPNetGame.isHost ? childList : hostList; }

bool isEmpty(const SceNetEtherAddr& mac) {
  for (uint8_t b : mac.data)
    if (b) return false;
  return true;
}

int findAddress(const SceNetEtherAddr* list, const SceNetEtherAddr& mac) {
  for (int i = 0; i < kNetListSlots; ++i)
    if (!isEmpty(list[i]) && netgame::sameAddress(list[i], mac)) return i;
  return -1;
}

// The slot of the index-th non-empty entry, or -1.
int slotOfEntry(const SceNetEtherAddr* list, int index) {
  // Counts filled slots only. With slots 0 and 2 in use, index 1 passes slot 0 at count 1, skips
  // slot 1 and returns 2 at count 2. A negative index matches no count and gives -1. Removing an
  // entry shifts the indices behind it, so an index holds only until the list changes.
  int count = 0;
  for (int i = 0; i < kNetListSlots; ++i) {
    if (isEmpty(list[i])) continue;
    if (++count == index + 1) return i;
  }
  return -1;
}

enum class Added { Stored, Exists, Full };

// The search and the store in one step, with no call out between them.
Added addAddress(SceNetEtherAddr* list, const SceNetEtherAddr& mac) {
  if (findAddress(list, mac) >= 0) return Added::Exists;
  // Takes the first hole, so list order need not be arrival order: after slot 1 of three is
  // emptied, the next newcomer lands there, ahead of slot 2.
  for (int i = 0; i < kNetListSlots; ++i) {
    if (isEmpty(list[i])) {
      list[i] = mac;
      return Added::Stored;
    }
  }
  return Added::Full;
}

bool removeAddress(SceNetEtherAddr* list, const SceNetEtherAddr& mac) {
  int slot = findAddress(list, mac);
  if (slot < 0) return false;
  list[slot] = SceNetEtherAddr{};
  return true;
}

void copyName(char* buffer, int length, const char* name) {
  // length must be at least 1, as one byte is kept for the terminator: 8 takes up to 7 characters,
  // 1 gives an empty string. getNameByAddress and getPeerName check this first.
  size_t n = strnlen(name, static_cast<size_t>(length) - 1);
  std::memcpy(buffer, name, n);
  buffer[n] = '\0';
}

void finishName(char* buffer, int length) {
  CPSPNetGame::filterBannedWords(buffer);
  CPSPNetGame::shortenName(buffer);
  // The placeholder goes through copyName too, so a short buffer cuts it: length 4 holds its first
  // three characters.
  if (!buffer[0]) copyName(buffer, length, "<blank>");
}

// 0 means established, -1 timeout or error, 1 everything else, so a deny, cancel or leave reads as
// matching still under way, not as a failure. Where a handler returns early this is not reached
// and the state stays as it was.
void setMatchingState(int event) {
  if (event == PSP_ADHOC_MATCHING_EVENT_ESTABLISHED) {
    gPSPNetGame.isConnected = 1;
    gPSPNetGame.matchingState = 0;
  } else if (event == PSP_ADHOC_MATCHING_EVENT_TIMEOUT || event == PSP_ADHOC_MATCHING_EVENT_ERROR) {
    gPSPNetGame.matchingState = -1;
  } else {
    gPSPNetGame.matchingState = 1;
  }
}

// The room filter. A message with optional data must carry our room number in
// its first word; data too short to hold one is from no room of ours.
bool fromAnotherRoom(int optLength, const void* opt, bool* hasData, int32_t* number) {
  *hasData = optLength > 0 && opt;
  // Messages without data pass: requestHost and acceptChild send none, so demanding a room number
  // here would block the match.
  if (!*hasData) return false;
  if (optLength < static_cast<int>(sizeof(int32_t))) {
    debugPrintf("Got a message without a room number; ignoring\n");
    return true;
  }
  std::memcpy(number, opt, sizeof *number);
  if (*number == gPSPNetGame.roomNumber) return false;
  debugPrintf("Got a message from another room(%d); ignoring\n", *number);
  return true;
}

}  // namespace

namespace netgame {

void setTarget(const SceNetEtherAddr& mac) {
  gTarget = mac;
  gHaveTarget = true;
}

void clearTarget() {
  gTarget = SceNetEtherAddr{};
  gHaveTarget = false;
}

// Compares first so that another handheld's leave, deny or cancel does not drop the current
// selection.
void clearTargetIf(const SceNetEtherAddr& mac) {
  if (isTarget(mac)) clearTarget();
}

bool isTarget(const SceNetEtherAddr& mac) { return gHaveTarget && sameAddress(gTarget, mac); }

bool sameAddress(const SceNetEtherAddr& a, const SceNetEtherAddr& b) { return std::memcmp(a.data, b.data, 6) == 0; }

void addressText(const SceNetEtherAddr& mac, char* text) { sceNetEtherNtostr(&mac, text); }

}  // namespace netgame

void adhocMatchingClientHandler(int, int event, SceNetEtherAddr* peer, int optLength, void* opt) {
  if (!peer) return;
  const SceNetEtherAddr mac = *peer;
  bool hasData = false;
  int32_t number = 0;
  if (fromAnotherRoom(optLength, opt, &hasData, &number)) return;
  CPSPNetGame& g = gPSPNetGame;
  switch (event) {
    case PSP_ADHOC_MATCHING_EVENT_HELLO: {
      char text[18];
      netgame::addressText(mac, text);
      debugPrintf("adhocMatchingHandler got hello from %s.\n", text);
      if (!hasData) {
        // A host of our room always names it.
        debugPrintf("No hello data sent.\n");
        return;
      }
      debugPrintf("hello data: %d, extra data %d\n", number, g.roomNumber);
      sceNetAdhocMatchingCancelTarget(g.matchingId, &mac);
      netgame::clearTargetIf(mac);
      Added added = addAddress(hostList, mac);
      // A repeated hello returns before setMatchingState and leaves matchingState alone; a new
      // host, even one the full list has no slot for, goes on and sets it to 1.
      if (added == Added::Exists) {
        debugPrintf("host already exists in list, ignoring\n");
        return;
      }
      debugPrintf(added == Added::Stored ? "adding host to list\n" : "No more room on host list, ignoring hello.\n");
      break;
    }
    case PSP_ADHOC_MATCHING_EVENT_LEAVE:
      debugPrintf("adhocMatchingHandler got leave.\n");
      if (removeAddress(hostList, mac)) {
        netgame::clearTargetIf(mac);
        sceNetAdhocMatchingCancelTarget(g.matchingId, &mac);
      } else {
        debugPrintf("Leaving client not on list, ignoring request\n");
      }
      break;
    case PSP_ADHOC_MATCHING_EVENT_DENY:
      netgame::clearTargetIf(mac);
      debugPrintf("adhocMatchingHandler got deny.\n");
      break;
    case PSP_ADHOC_MATCHING_EVENT_ACCEPT:
      // Returning here keeps a stranger's accept from changing matchingState.
      if (!netgame::isTarget(mac)) {
        debugPrintf("Got accept from a host we did not ask; ignoring\n");
        return;
      }
      debugPrintf("adhocMatchingHandler got accept.\n");
      break;
    case PSP_ADHOC_MATCHING_EVENT_ESTABLISHED:
      if (!netgame::isTarget(mac)) {
        debugPrintf("Got established from a host we did not ask; ignoring\n");
        return;
      }
      debugPrintf("adhocMatchingHandler got established.\n");
      // Done before setMatchingState raises isConnected, so whoever sees the connection also finds
      // the record. If the lookup fails, isConnected is still set, which is why readers test
      // peerInfoValid as well.
      g.setPeerInfo(&mac);
      break;
    case PSP_ADHOC_MATCHING_EVENT_TIMEOUT: debugPrintf("adhocMatchingHandler got timeout.\n"); break;
    case PSP_ADHOC_MATCHING_EVENT_ERROR: debugPrintf("adhocMatchingHandler got error.\n"); break;
    default: break;
  }
  setMatchingState(event);
}

// Requests only queue up in childList; a child becomes the peer once acceptChild selects it and
// the established event follows. A request that finds the list full is dropped, yet like a
// repeated one it still sets matchingState to 1.
void adhocMatchingHostHandler(int, int event, SceNetEtherAddr* peer, int optLength, void* opt) {
  if (!peer) return;
  const SceNetEtherAddr mac = *peer;
  bool hasData = false;
  int32_t number = 0;
  if (fromAnotherRoom(optLength, opt, &hasData, &number)) return;
  CPSPNetGame& g = gPSPNetGame;
  switch (event) {
    case PSP_ADHOC_MATCHING_EVENT_REQUEST: {
      debugPrintf("adhocMatchingHandler got request.\n");
      Added added = addAddress(childList, mac);
      debugPrintf(added == Added::Exists   ? "Child already exists in list, ignoring\n"
                  : added == Added::Stored ? "Adding child to list\n"
                                           : "No more room on child list, ignoring request\n");
      break;
    }
    case PSP_ADHOC_MATCHING_EVENT_LEAVE:
      debugPrintf("adhocMatchingHandler got leave.\n");
      netgame::clearTargetIf(mac);
      if (!removeAddress(childList, mac)) debugPrintf("Leaving client not on list, ignoring request\n");
      break;
    case PSP_ADHOC_MATCHING_EVENT_CANCEL:
      netgame::clearTargetIf(mac);
      debugPrintf("adhocMatchingHandler got cancel.\n");
      break;
    case PSP_ADHOC_MATCHING_EVENT_ESTABLISHED:
      if (!netgame::isTarget(mac)) {
        debugPrintf("Got established from a child we did not accept; ignoring\n");
        return;
      }
      debugPrintf("adhocMatchingHandler got established.\n");
      g.setPeerInfo(&mac);
      break;
    case PSP_ADHOC_MATCHING_EVENT_TIMEOUT: debugPrintf("adhocMatchingHandler got timeout.\n"); break;
    case PSP_ADHOC_MATCHING_EVENT_ERROR: debugPrintf("adhocMatchingHandler got error.\n"); break;
    default: break;
  }
  setMatchingState(event);
}

// isHost must be set before the call. Lists and target are cleared before the handler is
// registered, so nothing it adds gets wiped. matchingState stays -1 until the start succeeds; the
// results -1, -2 and -3 tell whether init, create or start failed.
int CPSPNetGame::startMatching(int room) {
  matchingState = -1;
  roomNumber = room;
  std::memset(hostList, 0, sizeof hostList);
  std::memset(childList, 0, sizeof childList);
  netgame::clearTarget();
  int r = sceNetAdhocMatchingInit(0x8000);
  if (r < 0) {
    debugPrintf("CPSPNetGame:startMatching error init library 0x%x\n", static_cast<unsigned>(r));
    return -1;
  }
  r = sceNetAdhocMatchingCreate(isHost ? PSP_ADHOC_MATCHING_MODE_HOST : PSP_ADHOC_MATCHING_MODE_CLIENT, 8, 1, 2048,
                                5'000'000, 10'000'000, 3, 500'000,
                                isHost ? adhocMatchingHostHandler : adhocMatchingClientHandler);
  if (r < 0) {
    debugPrintf("CPSPNetGame:startMatching error create 0x%x\n", static_cast<unsigned>(r));
    return -2;
  }
  matchingId = r;
  // The room number travels as the optional data: four bytes that the other side's fromAnotherRoom
  // compares with its own.
  r = sceNetAdhocMatchingStart(matchingId, 16, 7168, 16, 0, sizeof roomNumber, &roomNumber);
  if (r < 0) {
    debugPrintf("CPSPNetGame:startMatching error start 0x%x\n", static_cast<unsigned>(r));
    return -3;
  }
  matchingState = 1;
  debugPrintf("CPSPNetGame::startMatching() begun\n");
  return 0;
}

// Undoes startMatching in reverse order. A failed step is logged and the next still runs, so the
// result is always 0. peerInfo and isConnected are not touched, which lets startGameMode use the
// peer afterwards.
int CPSPNetGame::endMatching() {
  int r = sceNetAdhocMatchingStop(matchingId);
  if (r < 0) debugPrintf("CPSPNetGame::endMatching error stop 0x%x\n", static_cast<unsigned>(r));
  r = sceNetAdhocMatchingDelete(matchingId);
  if (r < 0) debugPrintf("CPSPNetGame::endMatching error delete 0x%x\n", static_cast<unsigned>(r));
  r = sceNetAdhocMatchingTerm();
  if (r < 0) debugPrintf("CPSPNetGame::endMatching error term 0x%x\n", static_cast<unsigned>(r));
  debugPrintf("CPSPNetGame::endMatching() complete\n");
  return 0;
}

int CPSPNetGame::countListEntries() {
  const SceNetEtherAddr* list = sideList();
  int n = 0;
  for (int i = 0; i < kNetListSlots; ++i)
    if (!isEmpty(list[i])) ++n;
  return n;
}

// Returns -2 for an index without an entry or an unusable buffer. A failed name lookup is taken as
// the player having left: the entry is removed and the result is 0 with an empty string, so
// callers must check for that.
int CPSPNetGame::getNameByAddress(int index, char* buffer, int length) {
  SceNetEtherAddr* list = sideList();
  int slot = slotOfEntry(list, index);
  if (slot < 0) {
    debugPrintf("Could not find host address in list for index %d\n", index);
    return -2;
  }
  if (!buffer || length < 1) return -2;
  // Copied before the library calls, during which the handler thread may empty or refill the slot.
  // For the same reason the removal below searches by address instead of reusing slot.
  const SceNetEtherAddr mac = list[slot];
  char nickname[kAdhocctlNicknameSize];
  int r = sceNetAdhocctlGetNameByAddr(&mac, nickname);
  if (r < 0) {
    debugPrintf("error in getNameByAddress, 0x%x\nAssuming that player has left.\n", static_cast<unsigned>(r));
    sceNetAdhocMatchingCancelTarget(matchingId, &mac);
    netgame::clearTargetIf(mac);
    removeAddress(list, mac);
    buffer[0] = '\0';
    return 0;
  }
  nickname[sizeof nickname - 1] = '\0';
  copyName(buffer, length, nickname);
  finishName(buffer, length);
  return 0;
}

// Returns -1 on the host side, -2 for an index without an entry, or the library's error. The
// target is recorded only after the selection succeeds, so a failed call keeps the earlier one.
int CPSPNetGame::requestHost(int index) {
  if (isHost) return -1;
  int slot = slotOfEntry(hostList, index);
  if (slot < 0) {
    debugPrintf("could not find host address in list for index %d when requesting\n", index);
    return -2;
  }
  const SceNetEtherAddr mac = hostList[slot];
  debugPrintf("Sending request to host\n");
  int r = sceNetAdhocMatchingSelectTarget(matchingId, &mac, 0, nullptr);
  if (r < 0) {
    debugPrintf("Error %x while selecting target", static_cast<unsigned>(r));
    return r;
  }
  netgame::setTarget(mac);
  return 0;
}

// The same library call as in requestHost, but aimed at a child that has already asked, which
// makes it the acceptance.
int CPSPNetGame::acceptChild(int index) {
  if (!isHost) return -1;
  int slot = slotOfEntry(childList, index);
  if (slot < 0) {
    debugPrintf("Could not find child in list for index %d when accepting\n", index);
    return -2;
  }
  const SceNetEtherAddr mac = childList[slot];
  debugPrintf("Sending accept to child\n");
  int r = sceNetAdhocMatchingSelectTarget(matchingId, &mac, 0, nullptr);
  if (r < 0) {
    debugPrintf("Error %x while selecting child\n", static_cast<unsigned>(r));
    return r;
  }
  netgame::setTarget(mac);
  return 0;
}

int CPSPNetGame::getMatchingState() { return matchingState; }

int CPSPNetGame::getPeerName(char* buffer, int length) {
  // Both flags are needed, and on -1 the buffer is left untouched. The name comes from the stored
  // record, so unlike getNameByAddress this makes no network lookup.
  if (!isConnected || !peerInfoValid) return -1;
  if (!buffer || length < 1) return -1;
  char nickname[kAdhocctlNicknameSize];
  std::memcpy(nickname, peerInfo.nickname, sizeof nickname);
  nickname[sizeof nickname - 1] = '\0';
  copyName(buffer, length, nickname);
  finishName(buffer, length);
  return 0;
}

void CPSPNetGame::setPeerInfo(const SceNetEtherAddr* mac) {
  debugPrintf("Setting peer info\n");
  // Fetched into a local because the game thread may run during the library call and must not see
  // a half-written record. On failure the earlier record and flag stay.
  SceNetAdhocctlPeerInfo info;
  int r = sceNetAdhocctlGetPeerInfo(mac, sizeof info, &info);
  if (r < 0) {
    debugPrintf("setPeerInfo by address got 0x%x\n", static_cast<unsigned>(r));
    return;
  }
  // The record and its flag change together, with nothing between.
  peerInfo = info;
  peerInfoValid = 1;
}
