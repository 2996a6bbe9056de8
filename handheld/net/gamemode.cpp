// Game-mode rooms and blocks: the host waits for every member's join, then
// each member publishes its master block and keeps a replica of the others'.
// A block is repeated while unchanged, so a lost datagram costs only time;
// a replica counts a copy as new only when its sequence number has grown.
#include <cstring>

#include "handheld/net/station.h"

using hh::net::current;
using hh::net::Room;
using hh::net::Station;
namespace err = hh::err;
namespace wire = hh::net::wire;

namespace hh::net {

namespace {

// Every game-mode message carries the room's name, which the receiver compares with its own before
// anything else.
wire::GameModeMessage roomMessage(const Room& r) {
  wire::GameModeMessage m;
  std::memcpy(m.room, r.name, sizeof m.room);
  return m;
}

// Opens the room on either side: for the host after the last join, for a client on the ready
// message. The repeat is made due at once, so a master block created before the room opened goes
// out on the next round.
void enterRoom(Station& s) {
  Room& r = s.ctl.room;
  r.active = true;
  s.ctl.state = PSP_ADHOCCTL_STATE_GAMEMODE;
  s.queueControlEvent(PSP_ADHOCCTL_EVENT_GAME, 0);
  s.master.nextRepeat = nowMicros();
}

int memberIndex(const Room& r, const SceNetEtherAddr& mac) {
  for (size_t i = 0; i < r.members.size(); ++i)
    if (wire::sameMac(r.members[i], mac)) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Takes one game-mode message. Those for another room, or from an address that is not a member,
// are dropped before their type is looked at.
void gameModeReceive(Station& s, const wire::Frame& frame, const wire::GameModeMessage& m) {
  Room& r = s.ctl.room;
  if (r.role == Room::Role::None || std::memcmp(m.room, r.name, sizeof m.room) != 0) return;
  const SceNetEtherAddr& src = frame.header.src;
  int member = memberIndex(r, src);
  if (member < 0) return;
  switch (frame.header.type) {
    case wire::gamemode::kJoin: {
      if (r.role != Room::Role::Host) return;
      // A repeated join sets the same mark again, so duplicates do no harm.
      r.joined[member] = true;
      std::vector<uint8_t> ready = wire::encodeGameMode(wire::gamemode::kReady, roomMessage(r));
      if (r.active) {
        // Our first answer was lost.
        s.sendTo(src, wire::Channel::GameMode, wire::gamemode::kReady, ready);
        return;
      }
      // The room opens only when no member is missing; until then a join gets no answer and the
      // client keeps repeating it.
      for (bool j : r.joined)
        if (!j) return;
      enterRoom(s);
      const SceNetEtherAddr self = s.mac();
      for (const auto& mac : r.members)
        if (!wire::sameMac(mac, self)) s.sendTo(mac, wire::Channel::GameMode, wire::gamemode::kReady, ready);
      return;
    }
    case wire::gamemode::kReady:
      // Later ready messages are ignored, so the GAME event is queued once per room.
      if (r.role == Room::Role::Client && !r.active) enterRoom(s);
      return;
    case wire::gamemode::kData: {
      if (!r.active) return;
      for (Replica& rep : s.replicas) {
        if (!wire::sameMac(rep.mac, src)) continue;
        // The sizes must be equal, because UpdateReplica copies the replica's full size out of the
        // received bytes.
        if (m.data.size() != rep.size) {
          ++s.refused;
          return;
        }
        // The signed difference keeps the order when the number wraps: 1 after 0xFFFFFFFF gives 2
        // and is new, while a repeat gives 0 and is dropped. The first copy is taken whatever its
        // number.
        if (rep.haveCopy && static_cast<int32_t>(m.sequence - rep.sequence) <= 0) return;
        rep.latest = m.data;
        rep.sequence = m.sequence;
        rep.haveCopy = true;
        rep.fresh = true;
        rep.received = nowMicros();
        return;
      }
      return;
    }
  }
}

// Sends the snapshot, not the program's memory, so repeats carry the same bytes until the next
// UpdateMaster. Does nothing without a block or an open room.
void publishMaster(Station& s) {
  Room& r = s.ctl.room;
  if (!s.master.exists || !r.active) return;
  wire::GameModeMessage m = roomMessage(r);
  m.sequence = s.master.sequence;
  m.data = s.master.snapshot;
  std::vector<uint8_t> payload = wire::encodeGameMode(wire::gamemode::kData, m);
  const SceNetEtherAddr self = s.mac();
  for (const auto& mac : r.members)
    if (!wire::sameMac(mac, self)) s.sendTo(mac, wire::Channel::GameMode, wire::gamemode::kData, payload);
  s.master.nextRepeat = nowMicros() + kMasterRepeatMicros;
}

}  // namespace hh::net

namespace {

bool validBlock(const void* data, SceSize size) {
  return data && size >= 1 && size <= static_cast<SceSize>(kGameModeMaxBlockSize);
}

hh::net::Replica* findReplica(Station& s, int id) {
  for (auto& r : s.replicas)
    if (r.id == id) return &r;
  return nullptr;
}

}  // namespace

int sceNetAdhocGameModeCreateMaster(void* data, SceSize size) {
  Station& s = current();
  if (!s.adhocInited) return err::kAdhocNotInitialized;
  if (s.master.exists) return err::kGameModeMasterExists;
  if (!validBlock(data, size)) return err::kGameModeInvalidSize;
  s.master.exists = true;
  // The pointer is kept and read again by every UpdateMaster, so the memory must last until the
  // master is deleted.
  s.master.data = data;
  s.master.size = size;
  s.master.sequence = 0;
  auto bytes = static_cast<const uint8_t*>(data);
  s.master.snapshot.assign(bytes, bytes + size);
  hh::net::publishMaster(s);
  return 0;
}

int sceNetAdhocGameModeUpdateMaster() {
  Station& s = current();
  if (!s.master.exists) return err::kGameModeNoMaster;
  auto bytes = static_cast<const uint8_t*>(s.master.data);
  s.master.snapshot.assign(bytes, bytes + s.master.size);
  // Raised even when the bytes are the same, so receivers count each update as a new copy.
  ++s.master.sequence;
  hh::net::publishMaster(s);
  return 0;
}

int sceNetAdhocGameModeDeleteMaster() {
  Station& s = current();
  if (!s.master.exists) return err::kGameModeNoMaster;
  s.master = hh::net::Master{};
  return 0;
}

int sceNetAdhocGameModeCreateReplica(const SceNetEtherAddr* mac, void* data, SceSize size) {
  Station& s = current();
  if (!s.adhocInited) return err::kAdhocNotInitialized;
  if (!mac || !validBlock(data, size)) return err::kGameModeInvalidSize;
  if (s.replicas.size() >= hh::net::kMaxReplicas) return err::kGameModeTooManyReplicas;
  hh::net::Replica r;
  r.id = s.nextReplicaId++;
  r.mac = *mac;
  // Kept until the replica is deleted. Arriving data waits in latest; this memory is written only
  // inside UpdateReplica, so it does not change under the program between calls.
  r.data = data;
  r.size = size;
  s.replicas.push_back(std::move(r));
  return s.replicas.back().id;
}

int sceNetAdhocGameModeUpdateReplica(int id, SceNetAdhocGameModeOptData* opt) {
  Station& s = current();
  if (!findReplica(s, id)) return err::kGameModeInvalidId;
  // Takes in waiting packets first so the newest copy is found. The replica is looked up after
  // this, not held across it.
  s.pump();
  hh::net::Replica* r = findReplica(s, id);
  uint32_t flag = 0;
  // If several copies came since the last call, only the newest is handed over. Without a new one
  // the program's memory stays as it is and the flag is 0, while lastRecv still tells when the
  // last copy came.
  if (r->fresh) {
    std::memcpy(r->data, r->latest.data(), r->size);
    r->fresh = false;
    flag = 1;
  }
  if (opt) {
    opt->flag = flag;
    opt->lastRecv = r->received;
  }
  return 0;
}

int sceNetAdhocGameModeDeleteReplica(int id) {
  Station& s = current();
  for (auto it = s.replicas.begin(); it != s.replicas.end(); ++it) {
    if (it->id == id) {
      // Later replicas move up in the list, but ids are stored in them and stay valid.
      s.replicas.erase(it);
      return 0;
    }
  }
  return err::kGameModeInvalidId;
}
