// Reading "progdata.bin" out of the disc folder's "KZ6DATA.POD" before the engine starts.
#include "app/progdata.h"

#include <strings.h>

#include <cstring>
#include <fstream>

#include "app/options.h"
#include "game/common/le.h"
#include "game/data/progdata.h"

namespace {

// Finds one member of a POD volume by name and passes its bytes to the game's loader.
// readPodMember reads the header, then the directory and the name table behind it, and walks the
// entries to the first match. Positions and sizes taken from the volume are held against its
// length before they are used for a read. loadProgramData locates the volume and uses the absent
// flag to tell a missing member from a bad one.
constexpr size_t kPodHeaderSize = 288;
constexpr uint32_t kPodMaxEntries = 9999999;

// out is resized before the read, so callers bound size first. A short read gives false.
bool readAt(std::ifstream& in, uint64_t at, uint64_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  in.seekg(static_cast<std::streamoff>(at));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
  return static_cast<uint64_t>(in.gcount()) == size;
}

}  // namespace

bool readPodMember(const std::string& volume, const std::string& member, std::vector<uint8_t>& bytes, bool& absent,
                   std::string& error) {
  absent = false;
  std::ifstream in(volume, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot read " + volume;
    return false;
  }
  const uint64_t size = static_cast<uint64_t>(in.tellg());
  std::vector<uint8_t> header;
  // The read comes first in the chain, so the header's bytes are looked at only once all of them
  // are there.
  if (!readAt(in, 0, kPodHeaderSize, header) || header[0] != 'P' || header[1] != 'O' || header[2] != 'D' ||
      (header[3] != '3' && header[3] != '4')) {
    error = volume + " is not a POD volume";
    return false;
  }
  const uint64_t entrySize = header[3] == '4' ? 28 : 20;
  const uint32_t count = Le_u32(&header[88]);
  const uint64_t directory = Le_u32(&header[264]);
  const uint64_t nameBytes = Le_u32(&header[272]);
  std::vector<uint8_t> entries, names;
  // The names follow the entries directly: three entries of 28 bytes put them 84 bytes after the
  // directory's start. The sums are made in 64 bits, so 32-bit fields cannot wrap them.
  if (count > kPodMaxEntries || directory + count * entrySize + nameBytes > size ||
      !readAt(in, directory, count * entrySize, entries) ||
      !readAt(in, directory + count * entrySize, nameBytes, names)) {
    error = volume + " is corrupt";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* entry = &entries[i * entrySize];
    const uint32_t nameAt = Le_u32(entry);
    // An entry whose name lies outside the table is passed over, and does not condemn the volume.
    if (nameAt >= names.size()) continue;
    const std::string name(reinterpret_cast<const char*>(&names[nameAt]),
                           strnlen(reinterpret_cast<const char*>(&names[nameAt]), names.size() - nameAt));
    if (strcasecmp(name.c_str(), member.c_str()) != 0) continue;
    const uint64_t stored = Le_u32(entry + 4), offset = Le_u32(entry + 8);
    // Only 28-byte entries are tested for packing; a packed member is refused, as nothing here
    // unpacks it.
    const bool packed = entrySize == 28 && (Le_u32(entry + 16) != 0 || Le_u32(entry + 12) != stored);
    if (packed || offset + stored > size || !readAt(in, offset, stored, bytes)) {
      error = member + " in " + volume + " cannot be read as it is stored";
      return false;
    }
    return true;
  }
  absent = true;
  error = "no " + member + " in " + volume;
  return false;
}

ProgDataRead loadProgramData(const std::string& disc, std::string& error) {
  const std::string usrdir = findIgnoringCase(findIgnoringCase(disc, "PSP_GAME"), "USRDIR");
  const std::string volume = usrdir.empty() ? "" : findIgnoringCase(usrdir, kProgDataVolume);
  std::vector<uint8_t> bytes;
  bool absent = volume.empty();
  // Without a volume the || skips the read. A missing volume and a missing member end in the same
  // message, while other failures keep readPodMember's own.
  if (absent || !readPodMember(volume, kProgDataFile, bytes, absent, error)) {
    if (!absent) return ProgDataRead::kBad;
    error = "this disc carries no program data";
    return ProgDataRead::kAbsent;
  }
  return Prog_data().load(std::move(bytes), error) ? ProgDataRead::kLoaded : ProgDataRead::kBad;
}
