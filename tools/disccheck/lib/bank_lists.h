// The mission's bank lists (disccheck --mission): every object an area's
// event table places, and every stage result window, finds its banks on the
// bank list the game streams for that area, and a jet its pilot's bank on
// the area's players' list, else the game stops at the bank's error wait.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace disccheck {

// The stage banks (69 and up) an object of enemy id `id` binds: its own and
// those its built code binds besides; empty for an object that binds only
// the banks that stay loaded (the boot list's and the players').
std::vector<int> placedBanks(uint16_t id);

// The faults of the rule on the loaded program data's stage table; `table`
// gives an event table's bytes by name (null: not on the disc), `checked`
// counts the areas looked at.
std::vector<std::string> checkBankLists(const std::function<const std::vector<uint8_t>*(const char*)>& table,
                                        int* checked);

}  // namespace disccheck
