// The network configuration dialog and the network modules.
#include "handheld/utility/netconf.h"

#include <cstring>
#include <mutex>

#include "handheld/net/net.h"

namespace hh::utility {
namespace {

struct State {
  std::mutex lock;
  SceUtilityNetconfParam* params = nullptr;
  hh::utility::DialogSequence dialog;
  int cancels = 0;
  int runs = 0;
};

State& state() {
  static State s;
  return s;
}

bool adhocAction(int action) {
  return action == SCE_UTILITY_NETCONF_CONNECT_ADHOC || action == SCE_UTILITY_NETCONF_CREATE_ADHOC ||
         action == SCE_UTILITY_NETCONF_JOIN_ADHOC;
}

// What the dialog does once the player has gone through it: an ad-hoc action
// joins the block's group (the control library must be up, the wireless
// switch on). Its result, as the dialog reports it.
int carryOut(const SceUtilityNetconfParam& params) {
  if (!adhocAction(params.action)) return 0;
  char group[sizeof params.adhocParam->name + 1] = {};
  std::memcpy(group, params.adhocParam->name, sizeof params.adhocParam->name);
  const int result = sceNetAdhocctlConnect(group);
  return result < 0 ? result : 0;
}

bool knownAction(int action) {
  switch (action) {
    case SCE_UTILITY_NETCONF_CONNECT_APNET:
    case SCE_UTILITY_NETCONF_GET_STATUS_APNET:
    case SCE_UTILITY_NETCONF_CONNECT_ADHOC:
    case SCE_UTILITY_NETCONF_CREATE_ADHOC:
    case SCE_UTILITY_NETCONF_JOIN_ADHOC: return true;
    default: return false;
  }
}

}  // namespace

void setNetconfCancels(int count) {
  std::lock_guard<std::mutex> g(state().lock);
  state().cancels = count;
}

int netconfRuns() {
  std::lock_guard<std::mutex> g(state().lock);
  return state().runs;
}

void resetNetconf() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  s.params = nullptr;
  s.dialog = {};
  s.cancels = s.runs = 0;
}

}  // namespace hh::utility

using hh::utility::state;

int sceUtilityNetconfInitStart(SceUtilityNetconfParam* params) {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.dialog.status != SCE_UTILITY_STATUS_NONE) return hh::err::kUtilityBusy;
  if (!params || params->base.size != sizeof(SceUtilityNetconfParam) || !hh::utility::knownAction(params->action) ||
      (hh::utility::adhocAction(params->action) && !params->adhocParam))
    return hh::err::kUtilityBadParam;
  s.params = params;
  s.dialog.start();
  ++s.runs;
  return 0;
}

int sceUtilityNetconfGetStatus() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.dialog.poll()) s.params = nullptr;
  return s.dialog.status;
}

int sceUtilityNetconfUpdate(int) {
  auto& s = state();
  SceUtilityNetconfParam* params = nullptr;
  int result = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    const int due = s.dialog.update();
    if (due != 1) return due;
    params = s.params;
    if (s.cancels > 0) {
      --s.cancels;
      result = SCE_UTILITY_RESULT_CANCELLED;
    }
  }
  // The network calls may switch threads: not under the dialog's lock.
  if (result == 0) result = hh::utility::carryOut(*params);
  params->base.result = result;
  return 0;
}

int sceUtilityNetconfShutdownStart() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.dialog.shutdown();
}
