// Test hooks of the network service: more handhelds in the same process (on
// the in-process air, on the virtual clock), a cut link, delayed and lost
// packets, the wireless switch, and raw packets from the network.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "handheld/net/net.h"

namespace hh::net {

class Station;

// The handheld that the program's network calls reach.
Station* defaultStation();

// Another handheld with its own address, nickname and libraries. With
// options.inProcess it shares the in-process air with the default one (which
// must be configured inProcess too); else it takes its own UDP port.
Station* addStation(const Options& options);
void removeStation(Station* station);

// While alive, the calling thread's network calls reach the station. The
// libraries' own threads always serve the station that started them.
class UseStation {
 public:
  explicit UseStation(Station* station);
  ~UseStation();
  UseStation(const UseStation&) = delete;
  UseStation& operator=(const UseStation&) = delete;

 private:
  Station* previous_;
};

// Faults, for the default station when station is null. They last until
// changed or until the station is configured again.
// Nothing leaves or arrives while cut.
void setLinkCut(bool cut, Station* station = nullptr);
// Every packet sent from now on leaves this much later on the virtual clock.
void setPacketDelay(uint64_t micros, Station* station = nullptr);
// The next `count` packets sent are lost.
void dropPackets(int count, Station* station = nullptr);
// Off: sceWlanGetSwitchState reports 0 and the radio is silent.
void setWlanSwitch(bool on, Station* station = nullptr);

// A datagram as if it had come from the network, from 127.0.0.1:`fromPort`;
// taken by the station's next poll.
void injectDatagram(const std::vector<uint8_t>& bytes, uint16_t fromPort = 1, Station* station = nullptr);
// Datagrams that arrived and were refused (malformed, oversized, unknown
// kinds, another product, not for this handheld).
uint64_t refusedDatagrams(Station* station = nullptr);
// The station's address (its transport opened if need be).
SceNetEtherAddr stationMac(Station* station = nullptr);
// The UDP or in-process port the station took (0 when it has none).
uint16_t stationPort(Station* station = nullptr);

}  // namespace hh::net
