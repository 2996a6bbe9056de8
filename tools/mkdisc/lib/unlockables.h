// Unlockables table writer ("unlockable.tbl"): a header of six tab-separated
// column names, then one tab-separated row per extra.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace mkdisc {

struct UnlockableRow {
  std::string type = "conceptart";  // conceptart, wallpaper, music or text, any letter case
  std::string name;
  int cost = -1;         // below 0 unlocked from the start; 100 * (n + 1) needs achievement bit n
  std::string fileName;  // "%s" becomes the language code when read
  std::string previewTexture;
  std::array<int, 4> texCoords{};
};

extern const char* const kUnlockableHeader;

// Throws std::invalid_argument for what the reader cannot read back: an
// unknown type; an empty or over-long (more than 63 characters) name, file
// name or preview texture; a tab, a line break or another control character,
// or a double quote at either end of a column.
std::string writeUnlockableTable(const std::vector<UnlockableRow>& rows);

}  // namespace mkdisc
