// Texture format numbers, names, sizes and size rules, and the registry of texture names.
#include "engine/graphics/texformat.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/platform/debug.h"

namespace {

constexpr const char* kSite = "engine/graphics/texture";

struct FormatName {
  uint32_t format;
  const char* name;
};

// Numbers missing from the table, such as 0, 16, 36, 41 and 42, end the linear search in
// getTextureFormatName without a match and are named "(unknown format)".
constexpr FormatName kFormatNames[] = {
    {1, "paletted (24)"},
    {2, "8-bit w/ opac map"},
    {3, "32-bit"},
    {4, "16-bit (565)"},
    {5, "16-bit (4444)"},
    {6, "PS2 paletted (24)"},
    {7, "PS2 32-bit"},
    {8, "paletted (32)"},
    {9, "PS2 paletted (32)"},
    {10, "PS2 paletted (4)"},
    {11, "GC compressed"},
    {12, "XBOX DXT3"},
    {13, "XBOX paletted (24)"},
    {14, "XBOX paletted (32)"},
    {15, "XBOX 32-bit"},
    {17, "GC 32-bit"},
    {18, "GC paletted (24)"},
    {19, "GC paletted (32)"},
    {20, "Render texture"},
    {21, "Render cube map"},
    {22, "XBOX2 32-bit"},
    {23, "Win32 DXT3"},
    {24, "Cube map 32-bit"},
    {25, "XBOX cube map paletted (24)"},
    {26, "XBOX2 DXT3"},
    {27, "XBOX2 cube map 8888"},
    {28, "XBOX2 DXN"},
    {29, "PSP 32-bit"},
    {30, "PSP 16-bit"},
    {31, "PSP 16-bit+alpha"},
    {32, "PSP DXT3"},
    {33, "PSP Paletted (32)"},
    {34, "PSP Paletted (24)"},
    {35, "PSP paletted (4)"},
    {37, "PS3 DXT3"},
    {38, "PS3 cube map 8888"},
    {39, "PS3 32-bit"},
    {40, "XBOX2 DXT1"},
    {43, "Win32 DXT1"},
    {44, "PS3 DXT1"},
};

// v & (v - 1) removes the lowest set bit, so only a single-bit value leaves zero: 64 & 63 is 0,
// but 96 & 95 is 64. The v > 0 test keeps out zero and negative sizes.
bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

void writeMessage(char* message, size_t size, const char* text) {
  if (message && size > 0) std::snprintf(message, size, "%s", text);
}

// The registry is one fixed array threaded by two doubly linked lists, used and free, joined by
// index with -1 as the end. A record is on exactly one list once initTextureStructs has run.
// Before that the zeroed links are meaningless, which is what gStructsReady guards.
TextureStruct gStructs[kTextureStructCount];
int32_t gUsedHead = -1;
int32_t gFreeHead = 0;
bool gStructsReady = false;

// Addresses are compared as integers because ordering pointers to unrelated objects is not defined
// by the language. The remainder refuses pointers into the middle of a record: with 76-byte
// records, offset 152 is record 2, while offset 100 is refused.
bool onTable(const TextureStruct* record) {
  auto address = reinterpret_cast<uintptr_t>(record);
  auto first = reinterpret_cast<uintptr_t>(&gStructs[0]);
  if (address < first || address >= first + sizeof gStructs) return false;
  return (address - first) % sizeof(TextureStruct) == 0;
}

}  // namespace

const char* getTextureFormatName(uint32_t format) {
  for (const FormatName& f : kFormatNames)
    if (f.format == format) return f.name;
  return "(unknown format)";
}

int32_t getTextureKind(uint32_t format) {
  switch (format) {
    case 21:
    case 24:
    case 25:
    case 27:
    case 38: return 2;
    default: return 0;
  }
}

// Sums the texels of all levels, then applies bits per texel and adds the palette once. Format 35
// at 64x64 with levels 1 has 4096 + 1024 = 5120 texels, so 2560 bytes plus a 64-byte palette gives
// 2624. Formats without a case keep bits at 0 and yield 0, as do the render targets.
int32_t textureDataSize(uint32_t format, int32_t width, int32_t height, int32_t levels) {
  int64_t bits = 0, palette = 0;
  switch (format) {
    case 1:
    case 8:
    case 13:
    case 14:
    case 18:
    case 19:
    case 25:
    case 33:
    case 34:
      bits = 8;
      palette = 1024;
      break;
    case 2:
      bits = 16;
      palette = 1024;
      break;
    case 3:
    case 7:
    case 15:
    case 17:
    case 24:
    case 29: bits = 32; break;
    case 4:
    case 5:
    case 30:
    case 31: bits = 16; break;
    case 12:
    case 23:
    case 32: bits = 8; break;
    case 35:
      bits = 4;
      palette = 64;
      break;
    case 43: bits = 4; break;
    case 20:
    case 21: return 0;
    default: break;
  }
  int64_t count = width > 0 && height > 0 ? static_cast<int64_t>(width) * height : 0;
  int64_t texels = 0;
  for (int32_t level = 0; level <= levels && count > 0; ++level) {
    texels += count;
    count >>= 2;
  }
  // A cube map has six faces, but the palette is shared: format 25 at 32x32 without extra levels
  // is 6 * 1024 + 1024 = 7168 bytes.
  if (getTextureKind(format) == 2) texels *= 6;
  int64_t size = palette + bits * texels / 8;
  // The sum is kept in 64 bits so that an oversized texture is capped here instead of wrapping to
  // a negative size.
  return size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// Formats 0 to 19 other than 7 belong to exactly one of group A, group B and the GC paletted pair.
// Format 7 and everything from 20 up belong to none, so a caller testing all three still needs a
// fallback.
bool isFormatGroupA(uint32_t format) {
  switch (format) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17: return true;
    default: return false;
  }
}

bool isFormatGroupB(uint32_t format) { return format == 2 || format == 9 || format == 14; }
bool isGcPalettedFormat(uint32_t format) { return format == 18 || format == 19; }

// Both sides must exceed 32, so 64x64 qualifies and 32x128 does not.
bool wantsMipmaps(uint32_t format, int32_t width, int32_t height, int32_t levels) {
  return levels > 0 && format != 24 && width > 32 && height > 32;
}

bool isValidTextureShape(int32_t width, int32_t height) {
  if (!isPowerOfTwo(width) || width < 4 || width > 512) return false;
  // With the 512 limit below, the sixfold height works only for widths up to 64: 64 gives 384,
  // while 128 would need 768.
  bool heightOk = isPowerOfTwo(height) || static_cast<int64_t>(height) == static_cast<int64_t>(width) * 6;
  return heightOk && height > 3 && height <= 512;
}

int checkTextureSize(int32_t width, int32_t height, char* message, size_t messageSize) {
  if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
    writeMessage(message, messageSize, "must be a power of 2");
    return 0;
  }
  if (width < 8 || width > 1024 || height < 8 || height > 1024) {
    if (message && messageSize > 0) std::snprintf(message, messageSize, "must be from %d ... %d", 8, 1024);
    return 0;
  }
  if (width == height) return 1;
  // The sides differ from here on. 128x256 passes because its height is at least 64, and 64x32
  // passes as exactly two to one. 128x32 fails that rule, and 64x128 drops to the last message
  // because it is narrow and taller than wide.
  if (width >= 128 || width >= height) {
    if (height >= 64 || width == height * 2) return 1;
    writeMessage(message, messageSize, "width must be exactly twice the height (if height is less than 64)");
    return 0;
  }
  writeMessage(message, messageSize, "must have width greater than height (if width is less than 128)");
  return 0;
}

int32_t texFilePaletteBytes(uint32_t format) {
  switch (format) {
    case kTexFormatPspPaletted32:
    case kTexFormatPspPaletted24: return 1024;
    case kTexFormatPspPaletted4: return 64;
    default: return 0;
  }
}

// Counts texels only, leaving the palette to texFilePaletteBytes. Each side is shifted separately,
// so format 35 at 16x16 with levels 1 takes 128 + 32 = 160 bytes. Formats without a case also give
// -1. Since levels is used as a shift count, it must stay below 32.
int64_t texFilePixelBytes(uint32_t format, int32_t width, int32_t height, int32_t levels) {
  int64_t total = 0;
  for (int32_t k = 0; k <= levels; ++k) {
    int64_t w = width >> k, h = height >> k, texels = w * h;
    switch (format) {
      case kTexFormatPsp32: total += texels * 4; break;
      case kTexFormatPsp16:
      case kTexFormatPsp16Alpha:
      case kTexFormatPsp5551: total += texels * 2; break;
      case kTexFormatPspDxt3:
      case kTexFormatPspPaletted32:
      case kTexFormatPspPaletted24: total += texels; break;
      case kTexFormatPspPaletted4: total += texels / 2; break;
      default: return -1;
    }
    if (total > INT32_MAX) return -1;
  }
  return total;
}

// ---- registry ----

void initTextureStructs() {
  // Wipes every name and count, so record pointers handed out earlier no longer stand for a live
  // name. The free list then runs 0, 1, 2 and so on to the last record.
  std::memset(gStructs, 0, sizeof gStructs);
  for (int32_t i = 0; i < kTextureStructCount; ++i) {
    gStructs[i].previous = i - 1;
    gStructs[i].next = i + 1 < kTextureStructCount ? i + 1 : -1;
  }
  gStructs[0].previous = -1;
  gUsedHead = -1;
  gFreeHead = 0;
  gStructsReady = true;
}

TextureStruct* allocTextureStruct(const char* name) {
  if (!gStructsReady) initTextureStructs();
  // Names are matched without regard to case, and a match shares the record by raising its count
  // instead of taking a new one.
  for (int32_t i = gUsedHead; i >= 0; i = gStructs[i].next)
    if (strcasecmp(gStructs[i].name, name) == 0) {
      ++gStructs[i].refCount;
      return &gStructs[i];
    }
  if (gFreeHead < 0) FATAL_ERROR(kSite, "allocTextureStruct - out of slots allocating %s", name);
  int32_t index = gFreeHead;
  TextureStruct& r = gStructs[index];
  // The free link has to be read before the memset below erases it. After a fresh start the first
  // name takes record 0 and the second record 1, leaving the used list as 1, 0.
  gFreeHead = r.next;
  if (gFreeHead >= 0) gStructs[gFreeHead].previous = -1;
  std::memset(&r, 0, sizeof r);
  r.previous = -1;
  r.next = gUsedHead;
  if (gUsedHead >= 0) gStructs[gUsedHead].previous = index;
  gUsedHead = index;
  std::snprintf(r.name, sizeof r.name, "%s", name);
  r.refCount = 1;
  return &r;
}

void freeTextureStruct(TextureStruct* record) {
  if (!record) return;
  // Anything not a record of the table is refused before it is read.
  if (!onTable(record))
    FATAL_ERROR(kSite, "freeTextureStruct - texture %s wasn't allocated using allocTextureStruct", "(unknown)");
  // Releasing a record blanks its name and count, which is how a second release of the same record
  // is recognised.
  if (record->name[0] == '\0' || record->refCount <= 0)
    FATAL_ERROR(kSite, "freeTextureStruct - texture %s was already freed?", record->name);
  if (--record->refCount > 0) return;
  auto index = static_cast<int32_t>(record - gStructs);
  // A negative previous index means the record is the head of the used list, so the head moves
  // instead of a neighbour. Both neighbours must be relinked before the memset destroys the
  // indexes.
  if (record->previous >= 0)
    gStructs[record->previous].next = record->next;
  else
    gUsedHead = record->next;
  if (record->next >= 0) gStructs[record->next].previous = record->previous;
  std::memset(record, 0, sizeof *record);
  record->previous = -1;
  // The record goes to the front of the free list, so the slot freed last is the next one handed
  // out.
  record->next = gFreeHead;
  if (gFreeHead >= 0) gStructs[gFreeHead].previous = index;
  gFreeHead = index;
}

// Null is passed through, so an optional record can be shared without a test. Otherwise the same
// table and liveness checks as in freeTextureStruct apply before the count rises.
TextureStruct* addTextureStructRef(TextureStruct* record) {
  if (!record) return nullptr;
  if (!onTable(record))
    FATAL_ERROR(kSite, "addTextureStructRef - texture %s wasn't allocated using allocTextureStruct", "(unknown)");
  if (record->name[0] == '\0' || record->refCount <= 0)
    FATAL_ERROR(kSite, "addTextureStructRef - texture %s not allocated?", record->name);
  ++record->refCount;
  return record;
}

int32_t textureStructsInUse() {
  int32_t n = 0;
  // The bound on n ends the walk even if damaged links form a loop; the result then stops at
  // kTextureStructCount + 1.
  for (int32_t i = gUsedHead; i >= 0 && n <= kTextureStructCount; i = gStructs[i].next) ++n;
  return n;
}
