// The pictures of the front-end texture sets and of the coin-check title's
// six blocks, drawn from arithmetic alone (strokes, gradients, the 5 x 7
// font and seeded speckle), laid out where the screens' lists look for them.
#pragma once
#include <cstdint>
#include <vector>

namespace demodisc {

// The six characters' names as the select screen spells them, by cursor
// value 1-6 (index 0 unused).
extern const char* const kCharacterNames[7];
// The two play modes' names, by mode 1 and 2.
extern const char* const kModeNames[3];

// The staff roll's credit pictures: textures kRollCreditSlot and on of set 3,
// two lines each.
constexpr int kRollCreditPictures = 8;
constexpr int kRollCreditSlot = 22;
extern const char* const kRollCreditLines[kRollCreditPictures][2];
// The picture of the staff roll's own block for slot 15.
std::vector<uint32_t> rollSlot15Picture();

// The pictures of set `set` (0-3), by texture number, 256 x 256 each.
std::vector<std::vector<uint32_t>> menuSetPictures(int set);
// The coin-check title's pictures for slots 38-43.
std::vector<std::vector<uint32_t>> titleBlockPictures();

}  // namespace demodisc
