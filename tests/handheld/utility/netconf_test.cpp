// The network configuration dialog and the network module calls.
#include "handheld/utility/netconf.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/handheld/utility/utility_fixture.h"

namespace {

using NetconfTest = UtilityTest;

// Drives the network configuration dialog from start to shutdown and checks its results, its
// refusals and the network module calls. adhocBlock wraps an ad-hoc request around a block the
// caller keeps, and runNetconf takes a request through start, status reads, updates and shutdown,
// then hands back the statuses it met. The dialog's state, the cancel setting and the loaded
// modules live outside the tests, so every test relies on the fixture's resets.
SceUtilityNetconfParam adhocBlock(SceUtilityNetconfAdhoc* adhoc) {
  SceUtilityNetconfParam p{};
  p.base.size = sizeof p;
  p.action = SCE_UTILITY_NETCONF_CONNECT_ADHOC;
  p.adhocParam = adhoc;
  return p;
}

// Repeated statuses are folded into one, so the list shows the order of phases and not how many
// polls they took. The three loops share one guard: a stuck dialog leaves them at 100 and fails
// the last check instead of hanging.
std::vector<int> runNetconf(SceUtilityNetconfParam& p) {
  std::vector<int> seen;
  EXPECT_EQ(sceUtilityNetconfInitStart(&p), 0);
  auto note = [&](int status) {
    if (seen.empty() || seen.back() != status) seen.push_back(status);
    return status;
  };
  int guard = 0;
  while (note(sceUtilityNetconfGetStatus()) == SCE_UTILITY_STATUS_STARTING && ++guard < 100) {
  }
  while (note(sceUtilityNetconfGetStatus()) == SCE_UTILITY_STATUS_VISIBLE && ++guard < 100)
    EXPECT_EQ(sceUtilityNetconfUpdate(1), 0);
  EXPECT_EQ(sceUtilityNetconfShutdownStart(), 0);
  while (note(sceUtilityNetconfGetStatus()) != SCE_UTILITY_STATUS_NONE && ++guard < 100) {
  }
  EXPECT_LT(guard, 100);
  return seen;
}

TEST_F(NetconfTest, TheDialogSucceedsUnlessThePlayerBacksOut) {
  // An access-point action asks nothing of the network libraries (the ad-hoc
  // ones join their group: tests/handheld/net).
  SceUtilityNetconfParam p{};
  p.base.size = sizeof p;
  p.action = SCE_UTILITY_NETCONF_CONNECT_APNET;
  // Starts as a failure, so the 0 checked below must come from the dialog.
  p.base.result = -1;
  EXPECT_EQ(runNetconf(p), (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(p.base.result, 0);

  // One cancel is spent by the next run; the run after it succeeds again. The cancelled run still
  // counts towards the three.
  hh::utility::setNetconfCancels(1);
  runNetconf(p);
  EXPECT_EQ(p.base.result, SCE_UTILITY_RESULT_CANCELLED);
  runNetconf(p);
  EXPECT_EQ(p.base.result, 0);
  EXPECT_EQ(hh::utility::netconfRuns(), 3);
}

TEST_F(NetconfTest, BadBlocksAndASecondStartAreRefused) {
  SceUtilityNetconfAdhoc adhoc{"KZ6", 0};
  SceUtilityNetconfParam p = adhocBlock(&adhoc);
  SceUtilityNetconfParam wrongSize = p;
  wrongSize.base.size = 12;
  SceUtilityNetconfParam wrongAction = p;
  wrongAction.action = 99;
  // The action itself is valid here; the null ad-hoc block alone makes the request bad.
  SceUtilityNetconfParam noAdhocBlock = adhocBlock(nullptr);
  EXPECT_EQ(sceUtilityNetconfInitStart(&noAdhocBlock), hh::err::kUtilityBadParam);
  EXPECT_EQ(sceUtilityNetconfInitStart(nullptr), hh::err::kUtilityBadParam);
  EXPECT_EQ(sceUtilityNetconfInitStart(&wrongSize), hh::err::kUtilityBadParam);
  EXPECT_EQ(sceUtilityNetconfInitStart(&wrongAction), hh::err::kUtilityBadParam);
  EXPECT_EQ(sceUtilityNetconfUpdate(1), hh::err::kUtilityWrongStatus);
  // Succeeds only if the refused starts above left the dialog free.
  ASSERT_EQ(sceUtilityNetconfInitStart(&p), 0);
  EXPECT_EQ(sceUtilityNetconfInitStart(&p), hh::err::kUtilityBusy);
}

TEST_F(NetconfTest, NetworkModulesLoadOnceAndFailuresCanBeInjected) {
  EXPECT_EQ(sceUtilityLoadNetModule(PSP_NET_MODULE_COMMON), 0);
  EXPECT_TRUE(hh::utility::isNetModuleLoaded(PSP_NET_MODULE_COMMON));
  EXPECT_EQ(sceUtilityLoadNetModule(PSP_NET_MODULE_COMMON), hh::utility::kNetErrorAlreadyLoaded);
  EXPECT_EQ(sceUtilityUnloadNetModule(PSP_NET_MODULE_ADHOC), hh::utility::kNetErrorNotLoaded);
  EXPECT_EQ(sceUtilityLoadNetModule(0), hh::utility::kNetErrorUnknownModule);
  EXPECT_EQ(sceUtilityLoadNetModule(8), hh::utility::kNetErrorUnknownModule);

  const int code = static_cast<int>(0x80110a01u);
  // The failure is used up by the first load, which leaves the module unloaded, so the second load
  // is a normal one.
  hh::utility::injectNetModuleFailure(PSP_NET_MODULE_HTTP, code);
  EXPECT_EQ(sceUtilityLoadNetModule(PSP_NET_MODULE_HTTP), code);
  EXPECT_FALSE(hh::utility::isNetModuleLoaded(PSP_NET_MODULE_HTTP));
  EXPECT_EQ(sceUtilityLoadNetModule(PSP_NET_MODULE_HTTP), 0) << "a failure applies once";

  // With true the failure hits the unload instead, and the module stays loaded until the retry.
  hh::utility::injectNetModuleFailure(PSP_NET_MODULE_HTTP, code, true);
  EXPECT_EQ(sceUtilityUnloadNetModule(PSP_NET_MODULE_HTTP), code);
  EXPECT_TRUE(hh::utility::isNetModuleLoaded(PSP_NET_MODULE_HTTP));
  EXPECT_EQ(sceUtilityUnloadNetModule(PSP_NET_MODULE_HTTP), 0);
  EXPECT_EQ(sceUtilityUnloadNetModule(PSP_NET_MODULE_COMMON), 0);
}

}  // namespace
