#include "handheld/utility/netconf.h"

#include <mutex>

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
  if (!params || params->base.size != sizeof(SceUtilityNetconfParam) || !hh::utility::knownAction(params->action))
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
  std::lock_guard<std::mutex> g(s.lock);
  const int due = s.dialog.update();
  if (due != 1) return due;
  int result = 0;
  if (s.cancels > 0) {
    --s.cancels;
    result = SCE_UTILITY_RESULT_CANCELLED;
  }
  s.params->base.result = result;
  return 0;
}

int sceUtilityNetconfShutdownStart() {
  auto& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.dialog.shutdown();
}
