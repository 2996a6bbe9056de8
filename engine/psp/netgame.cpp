// CPSPNetGame: bringing the network up through the configuration dialog and
// down again, the "netpower" callback, and the services it borrows.
#include "engine/psp/netgame.h"

#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/platform/debug.h"
#include "engine/platform/runtime.h"
#include "engine/psp/netgame_internal.h"
#include "handheld/kernel/kernel.h"
#include "handheld/power/power.h"

// The single instance that the power callback and forgetNetGame work on. Its destructor runs
// end(false) at exit.
CPSPNetGame gPSPNetGame;

namespace {

constexpr int kNetModuleCommon = 1;
constexpr int kNetModuleAdhoc = 2;
constexpr int kLanguageJapanese = 6;

// Hooks are optional: the code tests each one before calling it and otherwise uses a fallback or
// skips the step.
SNetGameServices gServices;

// -1 in either field means that there is nothing to unregister or delete.
struct NetPowerRecord {
  SceUID callback = -1;
  int slot = -1;
};
NetPowerRecord gNetPower;

// Without the system dialog, its connect action is all that remains of it.
int connectWithoutDialog(SNetconfParams* params) {
  // One byte longer than the field and zeroed, so a group name that fills the whole field still
  // ends in a null.
  char group[sizeof params->groupName + 1] = {};
  std::memcpy(group, params->groupName, sizeof params->groupName);
  int r = sceNetAdhocctlConnect(group);
  // A failed connection is reported through result, while the return value 0 says that the dialog
  // step itself ran. start() checks the two separately.
  params->result = r < 0 ? r : 0;
  return 0;
}

// With no loader installed the module counts as loaded.
int loadModule(int module) { return gServices.loadNetModule ? gServices.loadNetModule(module) : 0; }
int unloadModule(int module) { return gServices.unloadNetModule ? gServices.unloadNetModule(module) : 0; }
// Reporting none when there is no dialog lets the wait loops in start() fall through at once.
int netconfStatus() { return gServices.netconfGetStatus ? gServices.netconfGetStatus() : kNetconfStatusNone; }

}  // namespace

namespace netgame {

const SNetGameServices& services() { return gServices; }

void showMessageDialog(const char* text) {
  if (gServices.runMessageDialog) {
    gServices.runMessageDialog(text);
  } else {
    debugPrintf("Running message dialog %s\n", text);
  }
}

void showErrorDialog(int code, const char* text) {
  if (gServices.runErrorDialog) {
    gServices.runErrorDialog(code, text);
  } else {
    debugPrintf("Running error dialog %s (%x)\n", text ? text : "", static_cast<unsigned>(code));
  }
}

}  // namespace netgame

void setNetGameServices(const SNetGameServices& services) { gServices = services; }

// Resets the bookkeeping alone: nothing is unloaded or unregistered, and a later end(false) finds
// nothing to do.
void forgetNetGame() {
  gPSPNetGame.gameModeActive = 0;
  gPSPNetGame.isConnected = 0;
  gNetPower = NetPowerRecord{};
}

CPSPNetGame::CPSPNetGame()
    : powerFlags(0),
      matchingId(0),
      isHost(0),
      isConnected(0),
      peerInfoValid(0),
      handlerId(-1),
      peerInfo{},
      matchingState(-1),
      roomNumber(0),
      messageHandlers{},
      ptpSocket(-1),
      replicaId(-1),
      gameModeActive(0),
      lastReplicaTime(0) {}

CPSPNetGame::~CPSPNetGame() { end(false); }

// The role is fixed while connected; a call then is ignored but still returns 0.
int CPSPNetGame::setHost() {
  if (!isConnected) isHost = 1;
  return 0;
}

int CPSPNetGame::setClient() {
  if (!isConnected) isHost = 0;
  return 0;
}

// Returns 0 when connected, -1 if it already was, -3, -4 or -6 for a failed step, or the dialog's
// own result. isConnected is set at the very end, so after a failure past the first check the
// modules and network libraries are still up, and end(true) is needed to take them down.
int CPSPNetGame::start() {
  if (isConnected) {
    debugPrintf("CPSPNetGame::start called when already connected!\n");
    return -1;
  }
  debugPrintf("CPSPNetGame: Loading modules for connection...\n");
  // The common module goes first and end() unloads it last. A failed load is logged and the start
  // goes on.
  if (loadModule(kNetModuleCommon) < 0) debugPrintf("CPSPNetGame::start() failed on module load\n");
  if (loadModule(kNetModuleAdhoc) < 0) debugPrintf("CPSPNetGame::start() failed on module load\n");
  debugPrintf("\tdone.\n");

  // Cleared before the callback is registered, so that a suspend arriving right afterwards is not
  // wiped out.
  powerFlags = 0;
  registerNetPowerCallback();
  adhocError = 0;
  adhocEvents = 0;

  int r = sceNetInit(0x20000, 40, 0, 40, 0);
  debugPrintf("Initialized net; 0x%x\n", static_cast<unsigned>(r));
  r = sceNetAdhocInit();
  debugPrintf("Initialized adhoc; 0x%x\n", static_cast<unsigned>(r));
  SceNetAdhocctlAdhocId adhocId{};
  adhocId.type = 0;
  // The product code is nine characters with no terminator.
  std::memcpy(adhocId.productCode, "KRTP77031", 9);
  r = sceNetAdhocctlInit(7168, 30, &adhocId);
  debugPrintf("Initialized Adhocctl; 0x%x\n", static_cast<unsigned>(r));

  SNetconfParams params{};
  params.size = sizeof params;
  params.language = systemLanguage() == kLanguageJapanese ? 0 : 1;
  params.confirmButton = 1;
  params.graphicsPriority = 16;
  params.accessPriority = 17;
  params.fontPriority = 18;
  params.soundPriority = 19;
  params.action = kNetconfActionConnectAdhoc;
  // The rest of the name field is already zero from the initialiser.
  std::memcpy(params.groupName, "KZ", 2);
  params.timeoutSeconds = 60;

  debugPrintf("CPSPNetGame: starting net configuration...\n");
  int started = gServices.netconfInitStart ? gServices.netconfInitStart(&params) : connectWithoutDialog(&params);
  debugPrintf("\tdone. (rval is 0x%x,0x%x)\n", static_cast<unsigned>(started), static_cast<unsigned>(params.result));
  if (started < 0) {
    debugPrintf("Failed on initialization startup\n");
    return -3;
  }
  while (netconfStatus() == kNetconfStatusInit) sceKernelDelayThreadCB(100);
  // While the dialog is visible this loop has to keep the frames going: the update comes between
  // clearing and presenting so that the dialog shows. The CB form of the delay lets callbacks such
  // as netpower run meanwhile.
  while (netconfStatus() == kNetconfStatusVisible) {
    if (gServices.clearFrame) gServices.clearFrame();
    sceKernelDelayThreadCB(100);
    if (gServices.netconfUpdate) gServices.netconfUpdate(1);
    if (gServices.presentFrame) gServices.presentFrame();
  }
  // The dialog is closed in two steps, the request and then the wait for status none, before its
  // result is acted on.
  if (gServices.netconfShutdownStart) gServices.netconfShutdownStart();
  while (netconfStatus() != kNetconfStatusNone) sceKernelDelayThreadCB(100);
  debugPrintf("CPSPNetGame: done with net configuration. (0x%x),(0x%x)\n", static_cast<unsigned>(started),
              static_cast<unsigned>(params.result));
  if (params.result != 0) return params.result;

  SceNetEtherAddr local;
  // The address itself is not used; being able to read it is the test.
  r = sceNetGetLocalEtherAddr(&local);
  if (r < 0) {
    debugPrintf("CPSPNetGame: failed when getting local addresss 0x%x\n", static_cast<unsigned>(r));
    return -4;
  }
  r = sceNetAdhocctlAddHandler(adhocctlHandler, nullptr);
  if (r < 0) {
    debugPrintf("CPSPNetGame: failed establishing adhoc handler 0x%x\n", static_cast<unsigned>(r));
    return -6;
  }
  handlerId = r;
  isConnected = 1;
  return 0;
}

// Takes things down in the reverse order of start(). force runs this even when isConnected is 0,
// as after a start() that failed halfway.
int CPSPNetGame::end(bool force) {
  // Comes before the early return, so game mode is left even when there is no connection.
  if (gameModeActive) leaveGameMode();
  if (!isConnected && !force) return 0;
  unregisterNetPowerCallback();
  netgame::showMessageDialog(lookupMessage("Disconnecting from network..."));
  sceNetAdhocctlTerm();
  sceNetAdhocTerm();
  sceNetTerm();
  if (!isConnected) {
    debugPrintf("CPSPNetGame::end called when not connected!\n");
    debugPrintf("Continuing anyway to unload modules.\n");
  }
  if (unloadModule(kNetModuleAdhoc) < 0) {
    debugPrintf("CPSPNetGame::end() failed on  module unload\n");
    debugPrintf("Continuing anyway to unload other modules.\n");
  }
  if (unloadModule(kNetModuleCommon) < 0) debugPrintf("CPSPNetGame::end() failed on common unload\n");
  isConnected = 0;
  std::memset(&peerInfo, 0, sizeof peerInfo);
  debugPrintf("Communications ended.\n");
  return 0;
}

// ---- the "netpower" callback ----

int netPowerCallback(int, int powerInfo, void*) {
  constexpr uint32_t kSuspendOrResume = PSP_POWER_CB_SUSPENDING | PSP_POWER_CB_RESUMING | PSP_POWER_CB_RESUME_COMPLETE;
  // The bit stays set after the console resumes, so a suspend can be noticed later; start() clears
  // it.
  if (static_cast<uint32_t>(powerInfo) & kSuspendOrResume) gPSPNetGame.powerFlags |= 2;
  return 0;
}

void registerNetPowerCallback() {
  // A start that failed before end() ran left one behind.
  unregisterNetPowerCallback();
  gNetPower.callback = sceKernelCreateCallback("netpower", netPowerCallback, nullptr);
  if (gNetPower.callback < 0) {
    // Any error code becomes -1, the one value that the record uses for no callback.
    gNetPower.callback = -1;
    return;
  }
  // -1 asks the power service to choose a free slot, which it returns. If that fails the callback
  // is still recorded, so that it gets deleted later.
  int slot = scePowerRegisterCallback(-1, gNetPower.callback);
  gNetPower.slot = slot >= 0 ? slot : -1;
}

// The slot is given up before the callback is deleted, so the power service does not hold a dead
// one. The reset record makes a repeated call harmless.
void unregisterNetPowerCallback() {
  if (gNetPower.slot >= 0) scePowerUnregisterCallback(gNetPower.slot);
  if (gNetPower.callback >= 0) sceKernelDeleteCallback(gNetPower.callback);
  gNetPower = NetPowerRecord{};
}
