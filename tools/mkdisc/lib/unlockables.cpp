// Writing the unlockables table.
#include "tools/mkdisc/lib/unlockables.h"

#include <strings.h>

#include <stdexcept>

namespace mkdisc {
namespace {

// Checks rows and joins them into tab-separated text, header line first. writeUnlockableTable
// passes a row's type through checkType and its three text columns through checkColumn before
// appending that row, so a bad row throws and no partial table is returned.
void checkColumn(const std::string& text, const char* what) {
  if (text.empty() || text.size() > 63)
    throw std::invalid_argument(std::string(what) + " must be 1 to 63 characters: " + text);
  // Tab and newline fall below 32, so a column cannot split its row. Without the cast, bytes from
  // 128 up would be negative where char is signed and be refused.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127)
      throw std::invalid_argument(std::string("bad ") + what + ": " + text);
  // The reader strips one double quote at either end of a column.
  if (text.front() == '"' || text.back() == '"')
    throw std::invalid_argument(std::string(what) + " may not start or end with a double quote: " + text);
}

void checkType(const std::string& type) {
  for (const char* name : {"conceptart", "wallpaper", "music", "text"})
    if (strcasecmp(type.c_str(), name) == 0) return;
  throw std::invalid_argument("unknown unlockable type: " + type);
}

}  // namespace

const char* const kUnlockableHeader = "Type\tName\tUnlock Cost\tFilename\tPreview Texture\tTexture Coords";

std::string writeUnlockableTable(const std::vector<UnlockableRow>& rows) {
  std::string out = std::string(kUnlockableHeader) + "\n";
  for (const UnlockableRow& row : rows) {
    checkType(row.type);
    checkColumn(row.name, "unlockable name");
    checkColumn(row.fileName, "unlockable file name");
    checkColumn(row.previewTexture, "unlockable preview texture");
    out += row.type + "\t" + row.name + "\t" + std::to_string(row.cost) + "\t" + row.fileName + "\t" +
           row.previewTexture + "\t";
    // The four coordinates share the sixth column: {0, 0, 64, 32} becomes 0,0,64,32.
    for (size_t i = 0; i < row.texCoords.size(); ++i) out.append(i ? "," : "").append(std::to_string(row.texCoords[i]));
    out += "\n";
  }
  return out;
}

}  // namespace mkdisc
