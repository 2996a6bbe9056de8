// disccheck --mission: every placed object's banks on its area's bank list.
#include "tools/disccheck/lib/bank_lists.h"

#include <cstdio>
#include <set>

#include "game/core/stage.h"
#include "game/data/eset_check.h"
#include "game/data/objset.h"
#include "game/data/stage_data.h"
#include "game/later_enemy/ouen_hei.h"
#include "game/world/boss_stand_in.h"

namespace disccheck {

namespace {

// Banks below this one stay loaded from the boot list and the players'
// lists; an area's load evicts the rest.
constexpr int kFirstStageBank = 69;
// The game's stages (records 0-4); the last one's result window takes its
// prisoner from a bank of its own.
constexpr uint32_t kGameStages = 5;
constexpr int kResultBank = 69, kLastResultBank = 70;

struct Placed {
  uint16_t first, last;
  std::vector<int> banks;
};

// The built objects that bind stage banks, as their code binds them.
const std::vector<Placed>& placed() {
  static const std::vector<Placed> rows = {
      {0x00, 0x01, {71}},      // the player tanks
      {0x03, 0x04, {71}},      // and those facing left
      {0x05, 0x05, {72}},      // the player jet
      {0x06, 0x06, {73}},      // the walker
      {0x07, 0x08, {74}},      // the donkey and its cart
      {0x09, 0x09, {76}},      // the drill
      {0x0a, 0x0a, {75}},      // the giant robot
      {0x17, 0x19, {91}},      // the rifle soldiers
      {0x1a, 0x29, {80}},      // the bazooka soldiers and the paratroopers
      {0x2a, 0x2e, {77}},      // the shield soldiers
      {0x2f, 0x32, {97}},      // the bats and their pots
      {0x33, 0x34, {86}},      // the fan-driven squad and missile carrier
      {0x35, 0x3a, {98}},      // the sidecar motorcycles
      {0x45, 0x45, {85}},      // the propeller gunship
      {0x4b, 0x50, {82}},      // the missile carts
      {0x55, 0x57, {85}},      // the later propeller gunships
      {0x58, 0x5a, {81}},      // the armed vehicles
      {0x61, 0x62, {79}},      // the gunners
      {0x63, 0x65, {88}},      // the drones
      {0x66, 0x67, {87}},      // the flying gunners
      {0x68, 0x69, {105}},     // the miners
      {0x6b, 0x6c, {98}},      // the motorcycles
      {0x6d, 0x70, {92}},      // the Gatling soldiers
      {0x71, 0x71, {98}},      // the motorcycle whose rider jumps off
      {0x7a, 0x7b, {108}},     // the Ogroas
      {0x7c, 0x7c, {111}},     // the Ogrob
      {0x88, 0x8a, {100}},     // the laser satellites
      {0x93, 0x93, {70, 88}},  // the captive alien and its escort
      {0x83, 0x83, {98}},      // the motorcycle whose rider jumps off near a player
      {0xb3, 0xb3, {114}},     // the drilling machine
      {0xb8, 0xbb, {127}},     // the birds
      {0xbc, 0xbf, {69}},      // the prisoners and the ally
      {0xc0, 0xc1, {69}},      // the item carriers
      {0xcb, 0xcc, {128}},     // the wooden signs
      {0xdf, 0xdf, {118}},     // the collapsing bridge
      {0xe2, 0xe2, {76}},      // the drill's crane
  };
  return rows;
}

// The support soldiers bind the bank of their kind (their first word).
constexpr uint16_t kSupportSoldier = 0x84;
std::vector<int> supportBanks(int kind) {
  if (kind < 0 || kind >= later_enemy::kOuenHeiKinds) return {};
  return {later_enemy::Ouen_hei_kind(kind).bank};
}

std::string hex(uint16_t id) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", id);
  return text;
}

// A rider is drawn from character 0's bank of its machine plus the rider's
// character, which the area's players' list streams.
struct RiderBank {
  uint16_t id;
  int bank;
  const char* who;
};
constexpr RiderBank kRiderBanks[] = {
    {0x05, 39, "pilot"}, {0x06, 45, "rider"}, {0x07, 51, "rider"}, {0x09, 57, "rider"}, {0x0a, 63, "rider"},
};

bool listed(const OBJECT_SET_ROW* list, int bank) {
  for (int r = 0; list && list[r].bank >= 0; ++r)
    if (list[r].bank == bank) return true;
  return false;
}

}  // namespace

std::vector<int> placedBanks(uint16_t id) {
  for (const Placed& p : placed())
    if (id >= p.first && id <= p.last) return p.banks;
  return {};
}

std::vector<std::string> checkBankLists(const std::function<const std::vector<uint8_t>*(const char*)>& table,
                                        int* checked) {
  std::vector<std::string> faults;
  if (!Stage_table_present()) return faults;
  for (uint32_t record = 0; record < kStageRecords; ++record) {
    // A stage of kind flag 1 streams background area 0's list, as the load does.
    const bool ownList = !(Stage_record_flags(record) & 1);
    for (uint32_t i = 0; i < Stage_record_areas(record); ++i) {
      const STAGE_AREA area = Stage_record_area(record, i);
      const char* name = Eset_name(area.eventTable);
      const std::vector<uint8_t>* bytes = *name ? table(name) : nullptr;
      if (!bytes) continue;
      std::set<uint16_t> ids;
      std::set<std::pair<uint16_t, int>> withWord;
      SpawnFault why{};
      // A table the event check refuses is that check's fault.
      if (!Spawn_table_fault(bytes->data(), static_cast<uint32_t>(bytes->size()), &why, &ids, &withWord)) continue;
      if (checked) ++*checked;
      const int background = ownList ? area.backgroundArea : 0;
      const OBJECT_SET_ROW* list = background + 1 < kObjStageLists ? Object_Stage_Lists[background + 1] : nullptr;
      const std::string where = std::string(name) + " (stage " + std::to_string(record) + " area " + std::to_string(i) +
                                ", background area " + std::to_string(background) + ")";
      auto need = [&](uint16_t id, int bank) {
        if (bank >= kFirstStageBank && !listed(list, bank))
          faults.push_back(where + " places " + hex(id) + ", whose bank " + std::to_string(bank) +
                           " is not on its bank list");
      };
      for (const auto& [id, word] : withWord)
        if (id == kSupportSoldier)
          for (int bank : supportBanks(word)) need(id, bank);
      for (uint16_t id : ids) {
        for (int bank : placedBanks(id)) need(id, bank);
        const OBJECT_SET_ROW* players = background < kObjPlayerLists ? Object_Player_Lists[background] : nullptr;
        for (const RiderBank& r : kRiderBanks)
          if (id == r.id && !listed(players, r.bank))
            faults.push_back(where + " places " + hex(id) + ", whose " + r.who + "'s bank " + std::to_string(r.bank) +
                             " is not on its players' list");
        // A boss clears the stage where it stands: the result window shows there.
        const bool clears = id >= kBossFirstEnemyId && id <= kBossLastEnemyId;
        const int result = record + 1 == kGameStages ? kLastResultBank : kResultBank;
        if (clears && record < kGameStages && !listed(list, result))
          faults.push_back(where + " clears the stage, whose result window's bank " + std::to_string(result) +
                           " is not on its bank list");
      }
    }
  }
  return faults;
}

}  // namespace disccheck
