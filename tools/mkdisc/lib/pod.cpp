// Writing POD volumes.
#include "tools/mkdisc/lib/pod.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <stdexcept>

namespace mkdisc {

namespace {

// Gives the key for the duplicate check in writePod, so "A.TXT" and "a.txt" collide; the name
// stored in the volume keeps its case. The cast to unsigned char matters because std::tolower is
// undefined for negative values.
std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Copies a text into an 80-byte header field. No terminator is written: the limit of 79 leaves at
// least one byte of the zero-filled buffer after the text, and a NUL inside would end the text
// early.
void putText(std::vector<uint8_t>& bytes, size_t at, const std::string& text, const char* field) {
  if (text.size() >= 80) throw std::invalid_argument(std::string("POD header ") + field + " longer than 79 characters");
  if (text.find('\0') != std::string::npos)
    throw std::invalid_argument(std::string("POD header ") + field + " holds a NUL");
  std::memcpy(bytes.data() + at, text.data(), text.size());
}

}  // namespace

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  if (at + 4 > bytes.size()) throw std::out_of_range("putU32 past the end");
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getU32(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 4 > bytes.size()) throw std::out_of_range("getU32 past the end");
  uint32_t value = 0;
  // The byte is widened before the shift, since a byte of 0x80 or more promoted to int and shifted
  // by 24 would run into the sign bit.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// Checks and sizes the whole volume before allocating it, then fills it in one pass, so a refused
// archive throws before layoutOut is touched.
std::vector<uint8_t> writePod(const PodArchive& archive, PodLayout* layoutOut) {
  if (archive.version != 3 && archive.version != 4) throw std::invalid_argument("POD version must be 3 or 4");
  PodLayout layout;
  layout.entrySize = archive.version == 4 ? 28 : 20;

  std::set<std::string> seen;
  uint64_t nameBytes = 0;
  for (const PodFile& file : archive.files) {
    if (file.name.empty()) throw std::invalid_argument("POD member with an empty name");
    if (file.name.size() > 255)
      throw std::invalid_argument("POD member name longer than 255 characters: " + file.name.substr(0, 40) + "...");
    if (file.name.find('\0') != std::string::npos) throw std::invalid_argument("POD member name holds a NUL");
    if (!seen.insert(folded(file.name)).second) throw std::invalid_argument("POD member named twice: " + file.name);
    nameBytes += file.name.size() + 1;
  }

  const uint64_t count = archive.files.size();
  layout.directoryOffset = PodLayout::kHeaderSize;
  // Version 3 with files "a.x" and "bc" and one record: the directory is at 288, names at 288 + 2
  // * 20 = 328, records at 328 + 4 + 3 = 335, data at 335 + 264 = 599.
  layout.nameTableOffset = layout.directoryOffset + count * layout.entrySize;
  layout.nameTableSize = nameBytes;
  layout.recordsOffset = layout.nameTableOffset + nameBytes;
  // Multiplied in 64 bits, so a huge recordCount reaches the size check below instead of wrapping.
  layout.dataOffset = layout.recordsOffset + uint64_t{archive.recordCount} * PodLayout::kRecordSize;
  uint64_t total = layout.dataOffset;
  for (const PodFile& file : archive.files) total += file.data.size();
  if (total > UINT32_MAX) throw std::invalid_argument("POD volume larger than 4 GiB");

  // The zero fill supplies the name terminators, the records and the header bytes not set below.
  std::vector<uint8_t> bytes(static_cast<size_t>(total), 0);
  bytes[0] = 'P';
  bytes[1] = 'O';
  bytes[2] = 'D';
  bytes[3] = archive.version == 4 ? '4' : '3';
  putText(bytes, 8, archive.text1, "text 1");
  putU32(bytes, PodLayout::kEntryCountAt, static_cast<uint32_t>(count));
  putU32(bytes, 92, archive.wordA);
  putU32(bytes, 96, archive.wordB);
  putU32(bytes, 100, archive.wordC);
  putText(bytes, 104, archive.text2, "text 2");
  putText(bytes, 184, archive.text3, "text 3");
  putU32(bytes, PodLayout::kDirectoryOffsetAt, static_cast<uint32_t>(layout.directoryOffset));
  putU32(bytes, PodLayout::kNameTableSizeAt, static_cast<uint32_t>(layout.nameTableSize));
  putU32(bytes, PodLayout::kRecordCountAt, archive.recordCount);

  // nameAt counts from the start of the name table, dataAt from the start of the volume.
  uint32_t nameAt = 0;
  size_t dataAt = layout.dataOffset;
  for (size_t i = 0; i < archive.files.size(); ++i) {
    const PodFile& file = archive.files[i];
    const size_t entry = layout.entryAt(i);
    const uint32_t stored = static_cast<uint32_t>(file.data.size());
    putU32(bytes, entry + 0, nameAt);
    putU32(bytes, entry + 4, stored);
    putU32(bytes, entry + 8, static_cast<uint32_t>(dataAt));
    if (archive.version == 4) {
      putU32(bytes, entry + 12, file.unpackedSize ? file.unpackedSize : stored);
      putU32(bytes, entry + 16, file.flags);
    }
    std::memcpy(bytes.data() + layout.nameTableOffset + nameAt, file.name.data(), file.name.size());
    layout.nameOffsets.push_back(nameAt);
    layout.dataOffsets.push_back(static_cast<uint32_t>(dataAt));
    nameAt += static_cast<uint32_t>(file.name.size() + 1);
    if (!file.data.empty()) std::memcpy(bytes.data() + dataAt, file.data.data(), file.data.size());
    dataAt += file.data.size();
  }
  // Moved out last, because the loop above still reads the offsets from layout.
  if (layoutOut) *layoutOut = std::move(layout);
  return bytes;
}

}  // namespace mkdisc
