// The network configuration dialog and the network modules. The dialog picks
// or sets up a connection; here it goes through at once, unless a test has
// the player back out. An ad-hoc action then joins the block's group
// (sceNetAdhocctlConnect), and the dialog's result is that call's error if it
// fails (the control library not up, the wireless switch off). The network modules, like the AV modules, only need to
// be loaded before the network libraries are used; no module files exist.
#pragma once
#include "handheld/types.h"
#include "handheld/utility/savedata_dialog.h"

constexpr int SCE_UTILITY_NETCONF_CONNECT_APNET = 0;
constexpr int SCE_UTILITY_NETCONF_GET_STATUS_APNET = 1;
constexpr int SCE_UTILITY_NETCONF_CONNECT_ADHOC = 2;
constexpr int SCE_UTILITY_NETCONF_CREATE_ADHOC = 4;
constexpr int SCE_UTILITY_NETCONF_JOIN_ADHOC = 5;

struct SceUtilityNetconfAdhoc {
  char name[8];
  SceUInt32 timeout;
};

struct SceUtilityNetconfParam {
  SceUtilityDialogCommon base;
  int action;
  SceUtilityNetconfAdhoc* adhocParam;
  int hotspot;
  int hotspotConnected;
  int wifiSpot;
};

// 0, kUtilityBusy while the dialog runs, kUtilityBadParam for a null block, a
// header size other than sizeof(SceUtilityNetconfParam), an unknown action or
// an ad-hoc action without its ad-hoc block.
int sceUtilityNetconfInitStart(SceUtilityNetconfParam* params);
int sceUtilityNetconfGetStatus();
int sceUtilityNetconfUpdate(int animationSpeed);
int sceUtilityNetconfShutdownStart();

constexpr int PSP_NET_MODULE_COMMON = 1;
constexpr int PSP_NET_MODULE_ADHOC = 2;
constexpr int PSP_NET_MODULE_INET = 3;
constexpr int PSP_NET_MODULE_PARSEURI = 4;
constexpr int PSP_NET_MODULE_PARSEHTTP = 5;
constexpr int PSP_NET_MODULE_HTTP = 6;
constexpr int PSP_NET_MODULE_SSL = 7;

int sceUtilityLoadNetModule(int module);
int sceUtilityUnloadNetModule(int module);

namespace hh::utility {

constexpr int kNetErrorUnknownModule = static_cast<int>(0x80110801u);
constexpr int kNetErrorAlreadyLoaded = static_cast<int>(0x80110802u);
constexpr int kNetErrorNotLoaded = static_cast<int>(0x80110803u);

bool isNetModuleLoaded(int module);

// ---- test hooks ----
// The next load (or unload, with unload set) of the module fails with code.
void injectNetModuleFailure(int module, int code, bool unload = false);
// Every network module unloaded, no failures pending.
void resetNetModules();
// The player backs out of the next `count` network configuration dialogs.
void setNetconfCancels(int count);
int netconfRuns();
void resetNetconf();

}  // namespace hh::utility
