// Writing the front-end texture sets' files.
#include "tools/mkdisc/lib/menutex.h"

#include <stdexcept>

#include "game/data/menu_tex_sets.h"
#include "tools/mkdisc/lib/pvr.h"

namespace mkdisc {

// Packs the pictures of a front-end texture set into one file of equal VQ blocks, each in the
// pixel format that the game's own set table asks for. writeMenuTexSet calls menuTexPixelFormat
// for each picture, which scans the set's records and takes the first with that number.
int menuTexPixelFormat(int set, int number) {
  const MENU_TEX_SET* table = Menu_tex_set(set);
  if (!table) throw std::invalid_argument("no front-end texture set " + std::to_string(set));
  for (int i = 0, n = Menu_tex_records(table); i < n; ++i)
    if (Menu_tex_number(table[i]) == number) return Menu_tex_pixel_format(table[i].kind);
  return 0;
}

std::vector<uint8_t> writeMenuTexSet(int set, const std::vector<std::vector<uint32_t>>& pictures) {
  std::vector<uint8_t> file;
  for (size_t n = 0; n < pictures.size(); ++n) {
    if (pictures[n].size() != 256 * 256)
      throw std::invalid_argument("texture " + std::to_string(n) + " of a front-end set is not 256 x 256");
    const std::vector<uint8_t> block = encodeVq(pictures[n], 256, 256, menuTexPixelFormat(set, static_cast<int>(n)));
    // Blocks are found by position alone: texture 2 must start at 0x9000, so one odd block would
    // shift those after it.
    if (block.size() != kMenuTexBlockBytes) throw std::logic_error("a VQ block of 256 x 256 is 0x4800 bytes");
    file.insert(file.end(), block.begin(), block.end());
  }
  return file;
}

}  // namespace mkdisc
