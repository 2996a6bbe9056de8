// Datagrams from the network: the input's parts are datagrams, each arriving
// as if from another handheld on the air. The network libraries stand as a
// game leaves them waiting for a peer: connected to the ad-hoc group, a
// matching host saying hello, a peer-to-peer link listening and one
// connecting; then hosting a
// game-mode room. Each datagram arrives in both states (and twice in the
// first, after the host has accepted what asked to join and the link has
// accepted what connected), and whatever they brought is read back.
#include <cstring>
#include <vector>

#include "handheld/kernel/kernel.h"
#include "handheld/net/faults.h"
#include "handheld/net/net.h"
#include "tests/fuzz/support/fuzz.h"

namespace {

constexpr SceNetEtherAddr kSelf{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
constexpr SceNetEtherAddr kPeer{{0x02, 0x00, 0x00, 0x00, 0x00, 0xc4}};
constexpr uint16_t kMatchingPort = 1;
constexpr uint16_t kPtpPort = 2;
// The link this handheld opens: port 3 to the peer's port 4.
constexpr uint16_t kPtpOwnPort = 3;
constexpr uint16_t kPtpPeerPort = 4;

std::vector<SceNetEtherAddr> gAsked;

void onControl(int, int, void*) {}

void onMatching(int, int event, SceNetEtherAddr* peer, int optLength, void* opt) {
  if (optLength > 0 && opt) {
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(opt), static_cast<const uint8_t*>(opt) + optLength);
  }
  if (event == PSP_ADHOC_MATCHING_EVENT_REQUEST && peer && gAsked.size() < 8) gAsked.push_back(*peer);
}

void arrive(const std::vector<std::vector<uint8_t>>& datagrams) {
  uint16_t from = 1;
  for (const auto& d : datagrams) {
    hh::net::injectDatagram(d, from++);
    sceKernelDelayThread(3000);
  }
  sceKernelDelayThread(20000);
}

void readBack(int listener, int opened) {
  uint8_t bytes[2048];
  int length = sizeof bytes;
  sceNetAdhocPtpRecv(opened, bytes, &length, 0, 1);
  SceNetAdhocctlPeerInfo info{};
  char name[kAdhocctlNicknameSize];
  for (const SceNetEtherAddr& mac : {kPeer, kSelf}) {
    sceNetAdhocctlGetPeerInfo(&mac, sizeof info, &info);
    sceNetAdhocctlGetNameByAddr(&mac, name);
  }
  for (int i = 0; i < 4; ++i) {
    SceNetEtherAddr mac{};
    uint16_t port = 0;
    const int link = sceNetAdhocPtpAccept(listener, &mac, &port, 0, 1);
    if (link < 0) break;
    length = sizeof bytes;
    sceNetAdhocPtpRecv(link, bytes, &length, 0, 1);
    sceNetAdhocPtpClose(link, 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::vector<uint8_t>> datagrams;
  for (std::string_view part : kz6fuzz::splitParts(kz6fuzz::asText(data, size), 32))
    datagrams.emplace_back(part.begin(), part.end());
  hh::net::Options options;
  options.inProcess = true;
  options.fixedMac = true;
  options.mac = kSelf;
  options.nickname = "Alice";
  options.portBase = 43000;
  hh::net::configure(options);
  gAsked.clear();
  kz6fuzz::onHandheld([&] {
    sceNetInit(0x20000, 40, 0, 40, 0);
    sceNetAdhocInit();
    SceNetAdhocctlAdhocId id{};
    std::memcpy(id.productCode, "KRTP77031", 9);
    sceNetAdhocctlInit(7168, 30, &id);
    sceNetAdhocctlAddHandler(onControl, nullptr);
    sceNetAdhocctlConnect("KZ");
    sceKernelDelayThread(10000);
    sceNetAdhocMatchingInit(0x8000);
    const int matching = sceNetAdhocMatchingCreate(PSP_ADHOC_MATCHING_MODE_HOST, 8, kMatchingPort, 2048, 500'000,
                                                   1'000'000, 3, 200'000, onMatching);
    const int32_t room = 5;
    sceNetAdhocMatchingStart(matching, 16, 7168, 16, 0, sizeof room, &room);
    const int listener = sceNetAdhocPtpListen(&kSelf, kPtpPort, 8192, 200'000, 5, 4, 0);
    const int opened = sceNetAdhocPtpOpen(&kSelf, kPtpOwnPort, &kPeer, kPtpPeerPort, 8192, 200'000, 50, 0);
    sceNetAdhocPtpConnect(opened, 0, 1);

    arrive(datagrams);
    for (const SceNetEtherAddr& mac : gAsked) sceNetAdhocMatchingSelectTarget(matching, &mac, sizeof room, &room);
    readBack(listener, opened);
    arrive(datagrams);
    readBack(listener, opened);
    sceNetAdhocPtpClose(opened, 0);
    sceNetAdhocPtpClose(listener, 0);
    sceNetAdhocMatchingStop(matching);
    sceNetAdhocMatchingDelete(matching);
    sceNetAdhocMatchingTerm();

    sceNetAdhocctlDisconnect();
    sceKernelDelayThread(10000);
    const SceNetEtherAddr members[2] = {kSelf, kPeer};
    sceNetAdhocctlCreateEnterGameMode("VKD4455", 1, 2, members, 200'000, 0);
    uint8_t mine[168] = {}, theirs[168] = {};
    sceNetAdhocGameModeCreateMaster(mine, sizeof mine);
    const int replica = sceNetAdhocGameModeCreateReplica(&kPeer, theirs, sizeof theirs);
    arrive(datagrams);
    SceNetAdhocGameModeOptData opt{16, 0, 0};
    sceNetAdhocGameModeUpdateReplica(replica, &opt);
    sceNetAdhocGameModeUpdateMaster();
    sceNetAdhocGameModeDeleteReplica(replica);
    sceNetAdhocGameModeDeleteMaster();
    sceNetAdhocctlExitGameMode();
    sceNetAdhocctlTerm();
    sceNetAdhocTerm();
    sceNetTerm();
  });
  return 0;
}
