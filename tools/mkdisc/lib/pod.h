// POD archive writer: header, directory, name table, the 264-byte records,
// then the member files' data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mkdisc {

struct PodFile {
  std::string name;           // as the engine looks it up (case is ignored there)
  std::vector<uint8_t> data;  // the stored bytes
  // Version 4 only; version 3 stores neither. unpackedSize 0 means data.size().
  uint32_t unpackedSize = 0;
  uint32_t flags = 0;
};

struct PodArchive {
  int version = 3;                  // 3 or 4
  std::string text1, text2, text3;  // at most 79 characters each
  uint32_t wordA = 0, wordB = 0, wordC = 0;
  uint32_t recordCount = 0;  // 264-byte records after the name table (zero-filled)
  std::vector<PodFile> files;
};

// Where writePod put each part, so that tests can damage a volume at a known place.
struct PodLayout {
  static constexpr size_t kHeaderSize = 288;
  static constexpr size_t kEntryCountAt = 88;
  static constexpr size_t kDirectoryOffsetAt = 264;
  static constexpr size_t kNameTableSizeAt = 272;
  static constexpr size_t kRecordCountAt = 276;
  static constexpr size_t kRecordSize = 264;

  size_t entrySize = 0;  // 20 (version 3) or 28 (version 4)
  size_t directoryOffset = 0;
  size_t nameTableOffset = 0;
  size_t nameTableSize = 0;
  size_t recordsOffset = 0;
  size_t dataOffset = 0;              // first member file's data
  std::vector<uint32_t> nameOffsets;  // per file, into the name table
  std::vector<uint32_t> dataOffsets;  // per file, from the archive's start

  size_t entryAt(size_t index) const { return directoryOffset + index * entrySize; }
};

// Throws std::invalid_argument for what the engine would refuse or misread:
// a version other than 3 or 4, a header text of 80 characters or more, an empty
// name, a name of 256 characters or more or holding a NUL, two names equal
// apart from case, or a volume larger than 4 GiB.
std::vector<uint8_t> writePod(const PodArchive& archive, PodLayout* layout = nullptr);

// Little-endian 32-bit words, for building and patching volumes.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t getU32(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace mkdisc
