// Two stubs that stand in for the vehicles and the holders of the seat and
// grab records, under spare enemy ids: a vehicle with an entry box, a seat
// offset, an exit pose with its parameter, and the frames from which it stops
// offering or throws its rider out; a holder with a priority, a hold kind, a
// parameter, an offset and the frame it lets go.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/player/player_grab.h"
#include "game/vehicle/ride.h"

namespace seat_test {

// The spawn words fill the fields up to the kind; the rest is the stub's.
struct STUB_VEHICLE_WORK {
  HIT_BOX entry;  // words 0-3
  int16_t seatX, seatY;
  uint8_t exitPose, exitParam;
  int16_t stopAt;   // the frame of its life from which it stops offering; 0 never
  int16_t ejectAt;  // the frame it throws its rider out with the exit pose; 0 never
  uint8_t kind;
  uint8_t stopped;  // no more offers (frozen or gone)
  uint8_t eject;    // 255: throw the rider out this frame
  int8_t rider;     // -1 none
  uint8_t started;
  int16_t age;
};

// Each frame: empty, it offers its seat to the player it picks; ridden, it
// renews the offer (or ejects when asked), syncs the hit points.
inline void Stub_vehicle(TASK* task) {
  auto* w = Task_work<STUB_VEHICLE_WORK>(task);
  if (!w->started) {
    w->started = 1;
    w->rider = -1;
  }
  ++w->age;
  if (w->stopAt && w->age >= w->stopAt) w->stopped = 1;
  if (w->ejectAt && w->age == w->ejectAt) w->eject = 255;
  Pos_update(task);
  if (w->stopped) return;
  if (w->rider >= 0 && w->eject) {
    w->eject = 0;
    task->hitStrength = w->exitParam;
    vehicle::Pchr_ride_eject(task, w->rider, w->exitPose);
    w->rider = -1;
    return;
  }
  uint8_t character = 0;
  if (w->rider >= 0) {
    if (!vehicle::Pchr_ride_seat(task, w->rider, w->seatX, w->seatY, &character)) {
      vehicle::Pchr_ride_eject(task, w->rider, 1);
      w->rider = -1;
      return;
    }
    vehicle::Pchr_ride_hp_sync(task, w->rider);
    return;
  }
  int n = 0;
  if (!vehicle::Pchr_ride_pick(task, &w->entry, &n)) return;
  if (!vehicle::Pchr_ride_seat(task, n, w->seatX, w->seatY, &character)) return;
  w->rider = static_cast<int8_t>(n);
  RIDE_STATUS s{};
  vehicle::Pchr_ride_kind_status(w->kind, &s);
  vehicle::Pchr_ride_status_init(n, &s);
}

struct STUB_HOLDER_WORK {
  uint8_t priority, kind, param, target;  // words 0-1
  int16_t dx, dy;
  int16_t releaseAt;  // the frame of its life it lets go; 0 never
  uint8_t released;   // no more calls
  uint8_t spare;
  int16_t age;
};

inline void Stub_holder(TASK* task) {
  auto* w = Task_work<STUB_HOLDER_WORK>(task);
  ++w->age;
  if (w->releaseAt && w->age >= w->releaseAt) w->released = 1;
  Pos_update(task);
  if (!w->released) player::Player_grab(task, w->target, w->dx, w->dy, 0, w->kind, w->param, w->priority);
}

// Spare enemy ids the stubs stand under.
constexpr uint16_t kStubVehicleId = 0xDB, kStubHolderId = 0xDC;

}  // namespace seat_test
