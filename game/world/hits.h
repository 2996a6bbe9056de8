// Hit pages and damage. Every object that can be hurt registers its damage
// boxes once per frame (Hit_regist); every attack tests its boxes against
// what was registered (Hit_attack). The two meet through two frame pages of
// 64-slot masks: while objects register into one page, attacks test the
// other, which holds the whole registration of the previous frame, so a hit
// lands one frame after the victim registered. An attack first narrows the
// candidates by side, class, screen row and column, then compares boxes, and
// applies the shared damage rules (immunity and factors by damage type, fixed
// damage, single-hit mode, damage cut, kill, score and gauge credit).
//
// Also here: the one-frame broadcasts kill-all and erase, and the hit
// system's stage start (Hit_reset) and per-frame service (Hit_frame), which
// the stage flow calls (through the core's hook slots).
#pragma once
#include <cstdint>

#include "game/common/handles.h"
#include "game/world/hit_types.h"

struct TASK;

// An attack definition.
struct ATTACK_DEF {
  HIT_BOX box;           // the single attack box, used when the list is empty
  uint16_t damageType;   // classes hit, the victim's factor, the score value
  uint8_t hitEffect;     // the hit strength a victim records; 28: the type's low byte
  uint8_t sideMask;      // bit 0 hits side 0, bit 1 side 1, bit 2 side 2
  uint16_t damage;       // per hit, before factors
  const HIT_BOX* boxes;  // null or empty (marker first): the single box
};

// One frame page: a bit per slot in every mask.
struct HIT_PAGE {
  uint64_t columns[20];  // screen x from -160 in columns of 32
  uint64_t rows[16];     // screen y from 0 in rows of 32
  uint64_t classes[3];
  uint64_t sides[3];
  TaskRef tasks[64];
  uint16_t count;
};
constexpr int kHitPageSlots = 64;
extern HIT_PAGE Hit_pages[2];  // page A, page B
// 0: objects register into page A and attacks test page B; 0x80 the reverse.
extern uint8_t Hit_page_toggle;

// The attack trackers, reset by every Hit_attack.
extern uint16_t Hit_top_key;
extern uint16_t Hit_fewest_hp;
extern uint16_t Hit_most_hp;
extern TASK* Hit_victim_top_key;
extern TASK* Hit_victim_min_hp;
extern TASK* Hit_victim_max_hp;

// Stage start: the ride table and blast grid, both requests and latches, and
// both pages cleared.
void Hit_reset();
// Once per stage frame: ride-box drawing and blast decay, the latches, the
// debug kill-all button, and the page flip.
void Hit_frame();

// Registers the task's hit definition into the page being filled; 1 when the
// task has been hit (its hit strength is not 0).
uint8_t Hit_regist(TASK* task);
uint8_t Hit_damaged(const TASK* task);
// Tests and applies the attack; the top key reached (0: none, or no def).
uint16_t Hit_attack(TASK* attacker, const ATTACK_DEF* def);

void Hit_kill_all();
void Obj_erase_req();
// 1 during the frame after an Obj_erase_req.
uint8_t Obj_erase_get();
void Hit_no_score(TASK* task);
// (Dmg_is_explosive, which reads the hit strength, is with the object
// services: obj_service.h.)
// 255 when the box, placed on the task with its mirroring, meets player n's
// (low byte: 0 player 1, else player 2) damage bounding box, by the narrow
// phase's overlap rule; 0 when that player has no hit definition.
uint8_t Hit_player_touch(TASK* task, const HIT_BOX* box, uint16_t n);
// Debug drawing at the end of Hit_attack; answers the top key.
uint16_t Hit_attack_draw(const TASK* attacker, const ATTACK_DEF* def);

// The maps of damage types and keys, as the damage rules read them.
uint8_t Hit_class_of(uint16_t key);
uint16_t Hit_type_classes(uint16_t damageType);
uint32_t Hit_score_of(uint16_t damageType);
