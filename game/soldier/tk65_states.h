// The shield soldier's pieces that its body, its cover states and its made
// tasks share: the per-frame services, the player tests and the states the
// cover states return to.
#pragma once
#include <cstdint>

#include "game/core/task.h"
#include "game/soldier/tk65.h"
#include "game/world/hit_types.h"

struct GEO_MAP;

namespace soldier::tk65 {

inline TK65_WORK* work(TASK* t) { return Tk65_work(t); }
inline bool high(TASK* t) { return work(t)->t65_flags & kT65High; }
// The high or the low animation of a cover state.
inline uint32_t highLow(TASK* t, uint32_t h, uint32_t l) { return high(t) ? h : l; }

// A made part behind a link: null when the link is empty, the shared dummy
// or gone.
TASK* linked(TaskRef ref);
TASK* shieldOf(TASK* body);

// Routine 79's damage box: standing behind the shield.
void standBox(TASK* t);

// The raised shield's moving solid for the soldier's facing.
GEO_MAP* shieldSolid(TASK* t);

// Entry: animation at speed 256, the step installed and run at once.
void enter(TASK* t, uint32_t animation, TaskFn step, const char* name);

// The per-frame services, in the order the states name them.
void guardAndRide(TASK* t);
void standMove(TASK* t);
bool airCheck(TASK* t);
bool hitCheck(TASK* t);
// Timer, hits, death and removal of every state without its own end.
void commonEnd(TASK* t);
// The far-off-screen test.
bool farOff(TASK* t);
[[noreturn]] void removal(TASK* t);

// Player tests.
bool onScreen(TASK* t);
bool ramCheck(TASK* t);
bool columnCheck(TASK* t);
bool columnKeep(TASK* t);

// The body's states the cover states go to (each machine's own).
void stand(TASK* t);
void fall(TASK* t);
void dying(TASK* t);

// The cover states.
void plantShield(TASK* t);
// 1 while the body is in the cover state itself, where its hand is drawn.
bool inCover(const TASK* body);

}  // namespace soldier::tk65
