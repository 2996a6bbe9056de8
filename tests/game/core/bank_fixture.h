// The object banks' files for tests: a composition pack of 133 banks (cell k
// of every bank shows tile k + 1), a texture partition (bank b's textures
// hold tiles of colour index (b + tile) & 15), and the "pvr_"/"cmp_" files
// of a bank.
#pragma once
#include <optional>
#include <vector>

#include "game/data/objset.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/objbank.h"
#include "tools/mkdisc/lib/pvr.h"

namespace bank_test {

inline bool grouped(int b) { return (b >= 21 && b <= 26) || (b >= 114 && b <= 118) || b == 121; }

// Four cells: 1 x 1 tiles 1 to 3, and a 2 x 2 of tiles 4 to 7.
inline std::vector<uint8_t> composition() {
  std::vector<mkdisc::CompositionCell> cells(4);
  for (int k = 0; k < 3; ++k) cells[k].parts = {{-8, -16, 1, 1, {static_cast<uint16_t>(k + 1)}}};
  cells[3].parts = {{-16, -32, 2, 2, {4, 5, 6, 7}}};
  return mkdisc::writeComposition(cells);
}

inline std::vector<uint8_t> compositionPack(int banks = kObjBanks) {
  std::vector<std::optional<std::vector<uint8_t>>> entries;
  for (int b = 0; b < banks; ++b) entries.push_back(composition());
  return mkdisc::writeOffsetPack(entries);
}

// Tile t of bank b: a square of index (b + t) & 15 on colour 0, a notch of
// 15 in its corner so that orientation shows.
inline mkdisc::Tile4 tile(int b, int t) {
  mkdisc::Tile4 texels(256, 0);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x) texels[y * 16 + x] = static_cast<uint8_t>(((b + t) & 15) | 1);
  texels[2 * 16 + 2] = texels[2 * 16 + 3] = texels[3 * 16 + 2] = 15;
  return texels;
}

inline std::vector<uint8_t> textures(int b, int tiles = 8) {
  std::vector<mkdisc::Tile4> t;
  for (int k = 0; k < tiles; ++k) t.push_back(tile(b, k));
  return grouped(b) ? mkdisc::writeGroupTexture4(t) : mkdisc::writeBankTexture4(t);
}

inline std::vector<uint8_t> texturePartition(int banks = kObjBanks) {
  std::vector<std::vector<uint8_t>> files;
  for (int b = 0; b < banks; ++b) files.push_back(textures(b));
  return mkdisc::writeAfs(files);
}

// The stage panel's texture, "kz6_fix_256x256.pvr": one grey VQ page.
inline std::vector<uint8_t> panelTexture() {
  mkdisc::PvrTexture panel;
  panel.width = panel.height = 256;
  panel.data = mkdisc::encodeVq(std::vector<uint32_t>(256 * 256, 0xFF808080), 256, 256, 0);
  return mkdisc::writePvr(panel);
}

}  // namespace bank_test
