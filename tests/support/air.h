// Handhelds on the in-process air for network tests: station options, the
// address compare, and threads that serve a station of their own.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "handheld/kernel/kernel.h"
#include "handheld/net/faults.h"
#include "handheld/net/net.h"

namespace kz6test {

// A station with a fixed address on the in-process air, on 8 ports from portBase.
inline hh::net::Options airStation(const SceNetEtherAddr& mac, const std::string& nickname, uint16_t portBase) {
  hh::net::Options o;
  o.inProcess = true;
  o.portBase = portBase;
  o.portCount = 8;
  o.nickname = nickname;
  o.fixedMac = true;
  o.mac = mac;
  return o;
}

inline bool same(const SceNetEtherAddr& a, const SceNetEtherAddr& b) { return std::memcmp(a.data, b.data, 6) == 0; }

// Starts a handheld thread that serves `station` (null: the default one).
inline SceUID spawn(const char* name, int priority, hh::net::Station* station, std::function<void()> body) {
  struct Start {
    hh::net::Station* station;
    std::function<void()> body;
  };
  auto* start = new Start{station, std::move(body)};
  SceUID id = sceKernelCreateThread(
      name,
      [](SceSize, void* arg) -> int {
        // Owned here, so that a session ending mid-body frees it too.
        std::unique_ptr<Start> s(*static_cast<Start**>(arg));
        hh::net::UseStation use(s->station ? s->station : hh::net::defaultStation());
        s->body();
        return 0;
      },
      priority, 0x10000, 0, nullptr);
  sceKernelStartThread(id, sizeof start, &start);
  return id;
}

}  // namespace kz6test
