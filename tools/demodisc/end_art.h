// The mission's end screens drawn from arithmetic: the all-over screen's set
// (the celebration picture's tiles at every frame, the two flashes' cells,
// the caption) and the staff roll's (the drifting bands and the closing
// pictures), as 256 x 256 pictures at the sets' texture numbers.
#pragma once
#include <cstdint>
#include <vector>

namespace demodisc {

// Texture n of set 2 (0-28); empty for the others.
std::vector<uint32_t> allOverPicture(int n);
// Texture n of set 3 for the roll's bands (1, 2) and closing pictures
// (3-14, 30-35 and the slot-15 block); empty for the others.
std::vector<uint32_t> rollPicture(int n);
// The slots of the closing pictures' six pieces: picture p (0-2), piece i.
int rollPieceSlot(int p, int i);

}  // namespace demodisc
