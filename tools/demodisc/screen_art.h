// The pictures of the front-end texture sets and of the coin-check title's
// six blocks, drawn from arithmetic alone (strokes, gradients, the 5 x 7
// font and seeded speckle), laid out where the screens' lists look for them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demodisc {

// The six characters' names, by the select's cursor value 1-6 (index 0
// unused), which stands for the game's characters 0, 1, 3, 2, 5 and 4; and
// the second caption of each name plate.
extern const char* const kCharacterNames[7];
extern const char* const kCharacterCaptions[7];
// The texture of set 1 that holds the name plates' second captions.
constexpr int kCaptionSlot = 30;
// A name as its full row of the select's name textures holds it (256 x 32
// texels), and a caption as its half row (128 x 32).
std::vector<uint32_t> selectNameCell(const std::string& name, bool japanese);
std::vector<uint32_t> selectCaptionCell(const std::string& caption);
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
