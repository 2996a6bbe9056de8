// Ad-hoc matching between a host and clients on the in-process air.
#include "tests/handheld/net/net_fixture.h"

using namespace nt;

namespace {

// Plays the matching protocol between Alice as host and Bob as client, each with an instance on
// its own station. A round goes hello from the host, request from the client, accept from the
// host, then established on both sides; denial, cancelling, leaving and timeouts branch off from
// there. The handlers append each event with its time to a log, and the tests compare whole logs,
// so an extra event fails as surely as a missing one. Each side waits for an event in its own log
// before it takes the next step, since a target can be selected only after it has been heard.
class Matching : public NetTest {};

constexpr int32_t kRoom = 3;

// Matching events of one side: "hello alice 4", "request bob 0", with the time.
struct MatchLog {
  struct Entry {
    std::string text;
    uint64_t at;
  };
  std::vector<Entry> entries;
  // Drops the times, so that a whole sequence can be compared with a literal list.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.text);
    return out;
  }
  // The text must match in full, including the data length: "hello alice 4" does not match a hello
  // with other data.
  bool has(const std::string& text) const {
    for (const auto& e : entries)
      if (e.text == text) return true;
    return false;
  }
};

// The handler receives no pointer of the caller's, so each side finds its log through a slot here.
// The logs are locals of the running test, which must fill the slots before matching starts and
// stop matching before it returns.
MatchLog* gLogs[3];

// Events count from 1, so slot 0 only pads the table; a number outside 1 to 9 gives "?" instead of
// reading past it.
std::string eventName(int event) {
  static const char* names[] = {"?",      "hello",  "request",     "leave",   "deny",
                                "cancel", "accept", "established", "timeout", "error"};
  return event >= 1 && event <= 9 ? names[event] : "?";
}

// The template argument picks the log slot, giving each side a function of its own with the plain
// handler signature. The text holds event, peer and data length, and a length that comes without
// data is marked, which makes the comparisons fail.
template <int N>
void logEvent(int, int event, SceNetEtherAddr* peer, int optLength, void* opt) {
  std::string text = eventName(event) + " " + macName(peer) + " " + std::to_string(optLength);
  if (optLength > 0 && !opt) text += " (no data)";
  gLogs[N]->entries.push_back({text, hh::kernel::now()});
}

// The libraries up, and matching started in the mode, with the room as its data.
int startMatching(int mode, SceNetAdhocMatchingHandler handler, ControlLog* control) {
  bringUp(control);
  EXPECT_EQ(sceNetAdhocMatchingInit(0x8000), 0);
  // A hello every 5 s, a keep-alive every 10 s with three misses allowed, and a retransmit every
  // 500 ms; the time limits in the tests follow from these.
  int id = sceNetAdhocMatchingCreate(mode, 8, 1, 2048, 5'000'000, 10'000'000, 3, 500'000, handler);
  EXPECT_GT(id, 0);
  // The four bytes of kRoom travel in the host's hello, which is why the logs read "hello alice
  // 4".
  EXPECT_EQ(sceNetAdhocMatchingStart(id, 16, 7168, 16, 0, sizeof kRoom, &kRoom), 0);
  return id;
}

// Goes from the inside out: the instance stops, then is deleted, and only then does the library
// end.
void stopMatching(int id) {
  sceNetAdhocMatchingStop(id);
  sceNetAdhocMatchingDelete(id);
  sceNetAdhocMatchingTerm();
}

TEST_F(Matching, HelloRequestAcceptAndBothSidesEstablished) {
  MatchLog host, client;
  gLogs[0] = &host;
  gLogs[1] = &client;
  ControlLog hc, cc;
  run([&] {
    int hostId = startMatching(PSP_ADHOC_MATCHING_MODE_HOST, logEvent<0>, &hc);
    spawn("bob", 0x30, bob, [&] {
      int id = startMatching(PSP_ADHOC_MATCHING_MODE_CLIENT, logEvent<1>, &cc);
      // The first hello may take a full 5-second interval, so the limit is a little longer.
      ASSERT_TRUE(waitFor([&] { return client.has("hello alice 4"); }, 6'000'000));
      EXPECT_EQ(sceNetAdhocMatchingSelectTarget(id, &kAlice, 0, nullptr), 0);
      // Carol was never heard, so she cannot be a target, even while a request to Alice is under
      // way.
      EXPECT_EQ(sceNetAdhocMatchingSelectTarget(id, &kCarol, 0, nullptr), hh::err::kMatchingUnknownTarget);
      ASSERT_TRUE(waitFor([&] { return client.has("established alice 0"); }, 10'000'000));
      // Hellos from the host we are matched with are not reported again.
      sceKernelDelayThread(11'000'000);
      stopMatching(id);
    });
    ASSERT_TRUE(waitFor([&] { return host.has("request bob 0"); }, 10'000'000));
    // The host is bound by the same rule: it can accept only someone who has asked.
    EXPECT_EQ(sceNetAdhocMatchingSelectTarget(hostId, &kCarol, 0, nullptr), hh::err::kMatchingUnknownTarget);
    EXPECT_EQ(sceNetAdhocMatchingSelectTarget(hostId, &kBob, 0, nullptr), 0);
    ASSERT_TRUE(waitFor([&] { return host.has("established bob 0"); }, 5'000'000));
    // Bob is already matched, so selecting him again is refused as busy rather than as unknown.
    EXPECT_EQ(sceNetAdhocMatchingSelectTarget(hostId, &kBob, 0, nullptr), hh::err::kMatchingTargetBusy);
    // Outlasts Bob's 11 s, so Alice is still sending hellos while he listens for unwanted reports.
    sceKernelDelayThread(13'000'000);
    stopMatching(hostId);
    takeDown();
  });
  EXPECT_EQ(host.texts(), (std::vector<std::string>{"request bob 0", "established bob 0"}));
  // Only the client sees an accept event; the host gave the accept itself and goes straight from
  // request to established.
  EXPECT_EQ(client.texts(), (std::vector<std::string>{"hello alice 4", "accept alice 0", "established alice 0"}));
  // Both finish the exchange within a few retransmit intervals of the accept.
  ASSERT_EQ(host.entries.size(), 2u);
  // One second is two retransmit intervals, so at most a few resends may be needed.
  EXPECT_LT(host.entries[1].at - host.entries[0].at, 1'000'000u);
}

TEST_F(Matching, DenyCancelLeaveAndTheHelloCadence) {
  MatchLog host, client;
  gLogs[0] = &host;
  gLogs[1] = &client;
  ControlLog hc, cc;
  bool hostStopped = false;
  run([&] {
    int hostId = startMatching(PSP_ADHOC_MATCHING_MODE_HOST, logEvent<0>, &hc);
    spawn("bob", 0x30, bob, [&] {
      int id = startMatching(PSP_ADHOC_MATCHING_MODE_CLIENT, logEvent<1>, &cc);
      ASSERT_TRUE(waitFor([&] { return client.has("hello alice 4"); }, 6'000'000));
      sceNetAdhocMatchingSelectTarget(id, &kAlice, 0, nullptr);
      ASSERT_TRUE(waitFor([&] { return client.has("deny alice 0"); }, 5'000'000));
      // A denial leaves Alice known to Bob, so he can ask again without waiting for another hello.
      sceNetAdhocMatchingSelectTarget(id, &kAlice, 0, nullptr);
      // Time for the second request to reach the host, so that the cancel that follows has
      // something to withdraw.
      sceKernelDelayThread(1'000'000);
      EXPECT_EQ(sceNetAdhocMatchingCancelTarget(id, &kAlice), 0);
      // The first cancel ended the request, so nothing is left to cancel.
      EXPECT_EQ(sceNetAdhocMatchingCancelTarget(id, &kAlice), hh::err::kMatchingUnknownTarget);
      waitFor([&] { return hostStopped; }, 30'000'000);
      sceKernelDelayThread(100'000);
      stopMatching(id);
    });
    ASSERT_TRUE(waitFor([&] { return host.has("request bob 0"); }, 10'000'000));
    // On a request that has not been accepted, the host's cancel reaches the client as a deny.
    EXPECT_EQ(sceNetAdhocMatchingCancelTarget(hostId, &kBob), 0);
    ASSERT_TRUE(waitFor([&] { return host.entries.size() >= 3; }, 5'000'000));
    // More than one hello interval, so that at least a second hello is logged for the cadence
    // check.
    sceKernelDelayThread(8'000'000);
    stopMatching(hostId);
    hostStopped = true;
    sceKernelDelayThread(1'000'000);
    takeDown();
  });
  EXPECT_EQ(host.texts(), (std::vector<std::string>{"request bob 0", "request bob 0", "cancel bob 0"}));
  std::vector<std::string> texts = client.texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[0], "hello alice 4");
  EXPECT_EQ(texts[1], "deny alice 0");
  // Stopping the host says goodbye to Bob, although they were never matched.
  EXPECT_EQ(texts.back(), "leave alice 0");
  // Between them, a hello every five seconds while Bob only knows the host.
  std::vector<uint64_t> hellos;
  for (const auto& e : client.entries)
    if (e.text == "hello alice 4") hellos.push_back(e.at);
  ASSERT_GE(hellos.size(), 2u);
  for (size_t i = 1; i < hellos.size(); ++i) {
    // The interval is 5 s, give or take 10 ms.
    EXPECT_GE(hellos[i] - hellos[i - 1], 4'990'000u);
    EXPECT_LE(hellos[i] - hellos[i - 1], 5'010'000u);
  }
}

TEST_F(Matching, ASilentMemberTimesOutOnBothSides) {
  MatchLog host, client;
  gLogs[0] = &host;
  gLogs[1] = &client;
  ControlLog hc, cc;
  uint64_t cutAt = 0;
  run([&] {
    int hostId = startMatching(PSP_ADHOC_MATCHING_MODE_HOST, logEvent<0>, &hc);
    spawn("bob", 0x30, bob, [&] {
      int id = startMatching(PSP_ADHOC_MATCHING_MODE_CLIENT, logEvent<1>, &cc);
      ASSERT_TRUE(waitFor([&] { return client.has("hello alice 4"); }, 6'000'000));
      sceNetAdhocMatchingSelectTarget(id, &kAlice, 0, nullptr);
      // Bob must not stop on his own account, or the host could see him leave instead of time out.
      waitFor([&] { return client.has("timeout alice 0"); }, 60'000'000);
      stopMatching(id);
    });
    ASSERT_TRUE(waitFor([&] { return host.has("request bob 0"); }, 10'000'000));
    sceNetAdhocMatchingSelectTarget(hostId, &kBob, 0, nullptr);
    ASSERT_TRUE(waitFor([&] { return host.has("established bob 0"); }, 5'000'000));
    cutAt = hh::kernel::now();
    hh::net::setLinkCut(true);
    ASSERT_TRUE(waitFor([&] { return host.has("timeout bob 0"); }, 40'000'000));
    // Both sides count from the same cut, so the client's timeout should follow within seconds of
    // the host's.
    ASSERT_TRUE(waitFor([&] { return client.has("timeout alice 0"); }, 5'000'000));
    hh::net::setLinkCut(false);
    stopMatching(hostId);
    takeDown();
  });
  // Keep-alives every 10 s, three of them missed.
  ASSERT_EQ(host.entries.size(), 3u);
  // Three missed keep-alives of 10 s make 30 s; a second either way allows for where in the
  // interval the cut fell.
  EXPECT_GE(host.entries[2].at - cutAt, 29'000'000u);
  EXPECT_LE(host.entries[2].at - cutAt, 31'000'000u);
}

// Raw matching messages, as a stranger would send them to Bob.
std::vector<uint8_t> strangerMessage(uint8_t type, const SceNetEtherAddr& to, std::vector<uint8_t> opt = {}) {
  // Product and port must be right, or the frame would be turned away before the matching rules
  // are tried. The 1 in the message is the port that startMatching passes to Create.
  wire::Header h{wire::Channel::Matching, type, wire::productHash("KRTP77031", 9), kCarol, to};
  return wire::encodeFrame(h, wire::encodeMatching({1, std::move(opt)}));
}

TEST_F(Matching, AStrangersAcceptAndConfirmationChangeNothing) {
  MatchLog host, client;
  gLogs[0] = &host;
  gLogs[1] = &client;
  ControlLog hc, cc;
  run([&] {
    int hostId = startMatching(PSP_ADHOC_MATCHING_MODE_HOST, logEvent<0>, &hc);
    spawn("bob", 0x30, bob, [&] {
      int id = startMatching(PSP_ADHOC_MATCHING_MODE_CLIENT, logEvent<1>, &cc);
      ASSERT_TRUE(waitFor([&] { return client.has("hello alice 4"); }, 6'000'000));
      // Carol never said hello and Bob never asked her.
      hh::net::injectDatagram(strangerMessage(wire::matching::kAccept, kBob), 9, bob);
      // The station argument delivers the frame to Bob; without it the frame goes to Alice, as
      // with the confirmations below.
      hh::net::injectDatagram(strangerMessage(wire::matching::kDeny, kBob), 9, bob);
      sceKernelDelayThread(100'000);
      sceNetAdhocMatchingSelectTarget(id, &kAlice, 0, nullptr);
      // Now Bob does have a request open, but to Alice, so an accept from Carol must not complete
      // it.
      hh::net::injectDatagram(strangerMessage(wire::matching::kAccept, kBob), 9, bob);
      sceKernelDelayThread(5'000'000);
      stopMatching(id);
    });
    ASSERT_TRUE(waitFor([&] { return host.has("request bob 0"); }, 10'000'000));
    // A confirmation without our accept, and one from someone we never accepted.
    hh::net::injectDatagram(strangerMessage(wire::matching::kConfirm, kAlice));
    // Built by hand because strangerMessage signs as Carol. Bob did ask, but Alice has not
    // accepted him, so a confirmation in his name must not establish anything.
    wire::Header h{wire::Channel::Matching, wire::matching::kConfirm, wire::productHash("KRTP77031", 9), kBob, kAlice};
    hh::net::injectDatagram(wire::encodeFrame(h, wire::encodeMatching({1, {}})));
    // Shorter than Bob's 5 s, so Alice stops first and her goodbye finds his request still open.
    sceKernelDelayThread(3'000'000);
    stopMatching(hostId);
    takeDown();
  });
  EXPECT_EQ(host.texts(), (std::vector<std::string>{"request bob 0"}));
  // The one true word from Alice: she stopped while Bob still asked her.
  EXPECT_EQ(client.texts(), (std::vector<std::string>{"hello alice 4", "leave alice 0"}));
}

TEST_F(Matching, CallsCheckTheirArguments) {
  MatchLog unused;
  // The created instance uses logEvent<2>, which needs a log to write to should an event arrive.
  gLogs[2] = &unused;
  run([&] {
    ControlLog log;
    bringUp(&log);
    EXPECT_EQ(sceNetAdhocMatchingCreate(1, 8, 1, 2048, 1, 1, 1, 1, nullptr), hh::err::kMatchingNotInitialized);
    ASSERT_EQ(sceNetAdhocMatchingInit(0x8000), 0);
    EXPECT_EQ(sceNetAdhocMatchingInit(0x8000), hh::err::kMatchingAlreadyInitialized);
    EXPECT_EQ(sceNetAdhocMatchingCreate(3, 8, 1, 2048, 1, 1, 1, 1, nullptr), hh::err::kMatchingInvalidMode);
    EXPECT_EQ(sceNetAdhocMatchingCreate(1, 1, 1, 2048, 1, 1, 1, 1, nullptr), hh::err::kMatchingInvalidArgument);
    EXPECT_EQ(sceNetAdhocMatchingCreate(1, 8, 1, 2048, 0, 1, 1, 1, nullptr), hh::err::kMatchingInvalidArgument);
    int id = sceNetAdhocMatchingCreate(1, 8, 1, 2048, 5'000'000, 10'000'000, 3, 500'000, logEvent<2>);
    ASSERT_GT(id, 0);
    // The port alone decides: a second instance on port 1 is refused even in another mode.
    EXPECT_EQ(sceNetAdhocMatchingCreate(2, 8, 1, 2048, 1, 1, 1, 1, nullptr), hh::err::kMatchingPortInUse);
    EXPECT_EQ(sceNetAdhocMatchingSelectTarget(id, &kBob, 0, nullptr), hh::err::kMatchingNotRunning);
    EXPECT_EQ(sceNetAdhocMatchingStop(id), hh::err::kMatchingNotRunning);
    // kRoom has only four bytes, so the length has to be refused before the data is read.
    EXPECT_EQ(sceNetAdhocMatchingStart(id, 16, 7168, 16, 0, kMatchingMaxOptData + 1, &kRoom),
              hh::err::kMatchingInvalidArgument);
    EXPECT_EQ(sceNetAdhocMatchingStart(id, 16, 7168, 16, 0, 4, nullptr), hh::err::kMatchingInvalidArgument);
    // An id that was not handed out is refused as such, apart from the faults of arguments and
    // state.
    EXPECT_EQ(sceNetAdhocMatchingStart(id + 1, 16, 7168, 16, 0, 0, nullptr), hh::err::kMatchingInvalidId);
    ASSERT_EQ(sceNetAdhocMatchingStart(id, 16, 7168, 16, 0, 0, nullptr), 0);
    EXPECT_EQ(sceNetAdhocMatchingStart(id, 16, 7168, 16, 0, 0, nullptr), hh::err::kMatchingRunning);
    std::vector<uint8_t> big(kMatchingMaxOptData + 1);
    // Bob was never heard either, yet the length is what gets reported, so it is checked before
    // the target.
    EXPECT_EQ(sceNetAdhocMatchingSelectTarget(id, &kBob, static_cast<int>(big.size()), big.data()),
              hh::err::kMatchingDataTooLong);
    EXPECT_EQ(sceNetAdhocMatchingCancelTarget(id, nullptr), hh::err::kMatchingInvalidArgument);
    // The instance is still running, and deleting it works without a stop first.
    EXPECT_EQ(sceNetAdhocMatchingDelete(id), 0);
    EXPECT_EQ(sceNetAdhocMatchingDelete(id), hh::err::kMatchingInvalidId);
    EXPECT_EQ(sceNetAdhocMatchingTerm(), 0);
    takeDown();
  });
}

}  // namespace
