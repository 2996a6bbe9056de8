// The GE back end's texture table, texture binding and palettes.
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/psp/gebackendlist.h"

using namespace rendpsp;
namespace cmd_ = hh::ge::cmd;

namespace {

// A handle is an index into this table. Slot 0 is not handed out, so 0 can mean failure, and a
// width of 0 marks a slot that can be used again.
BackEndTexture gTextures[kGeTextureCount];
// The next unused slot. Once it reaches kGeTextureCount, allocation searches for freed slots; 0
// means that nothing has been allocated since the last reset.
int gNextHandle = 0;

// Bits are per texel. The palette sizes are 256 or 16 entries of four bytes, 1024 or 64.
struct FormatInfo {
  int geFormat;
  int bits;
  int paletteBytes;
};

// Returns false and leaves out untouched for an unknown format. DXT3 counts as 8 bits because a 4
// x 4 block takes 16 bytes.
bool formatInfo(int format, FormatInfo* out) {
  switch (format) {
    case 29: *out = {hh::ge::psm::k8888, 32, 0}; return true;
    case 30: *out = {hh::ge::psm::k5650, 16, 0}; return true;
    case 31: *out = {hh::ge::psm::k4444, 16, 0}; return true;
    case 32: *out = {hh::ge::psm::kDxt3, 8, 0}; return true;
    case 33:
    case 34: *out = {hh::ge::psm::kIndex8, 8, 1024}; return true;
    case 35: *out = {hh::ge::psm::kIndex4, 4, 64}; return true;
    case 36: *out = {hh::ge::psm::k5551, 16, 0}; return true;
    default: return false;
  }
}

// Works from the stored GE format after allocation; its sizes must match those in formatInfo,
// which sized the palette memory.
int paletteBytesOf(const BackEndTexture& t) {
  if (t.geFormat == hh::ge::psm::kIndex8) return 1024;
  if (t.geFormat == hh::ge::psm::kIndex4) return 64;
  return 0;
}

// Rounds down: 272 gives 8, and both 0 and 1 give 0, so mip sizes that have shrunk to nothing are
// still valid here.
uint32_t log2Of(int v) {
  uint32_t r = 0;
  for (uint32_t u = static_cast<uint32_t>(v); u > 1; u >>= 1) ++r;
  return r;
}

// The bytes the GE reads for a level of w x h: a level halved to 0 is still
// read as one texel row or column, and DXT3 is read in whole 4 x 4 blocks
// (a file holds w x h bytes of them, less where a side is not a multiple of 4).
int levelReach(const FormatInfo& info, int w, int h) {
  w = w > 0 ? w : 1;
  h = h > 0 ? h : 1;
  // A 2 x 2 level still takes a whole 16-byte block, though the file counts 4 bytes for it.
  if (info.geFormat == hh::ge::psm::kDxt3) return (w + 3) / 4 * ((h + 3) / 4) * 16;
  return (w * h * info.bits + 7) / 8;
}

// A range check: a freed slot below gNextHandle still passes, so callers that need memory also
// test pixels.
bool allocated(int handle) { return handle > 0 && handle < gNextHandle && handle < kGeTextureCount; }

// Releases the memory a record owns; memory its owner attached stays theirs.
void releaseMemory(BackEndTexture& t) {
  if (!t.attached) {
    if (t.pixels) heapFree(t.pixels);
    if (t.palette) heapFree(t.palette);
  }
  // Cleared pointers make a second release of the same record do nothing.
  t.pixels = nullptr;
  t.palette = nullptr;
  t.attached = false;
}

void writeTextureEnvironment() {
  cmd(cmd_::kTextureFilter, 0x000107);
  cmd(cmd_::kTextureLevelMode, 0);
  cmd(cmd_::kTextureFunction, 0x000100);
  cmd(cmd_::kTextureEnvColor, 0xFFFFFF);
}

}  // namespace

// Accepts slot 0 and slots not yet handed out, so a non-null result does not mean that the texture
// exists.
const BackEndTexture* geTextureRecord(int handle) {
  return handle >= 0 && handle < kGeTextureCount ? &gTextures[handle] : nullptr;
}

int geCurrentTexture() { return gDraw.currentTexture; }
int geBoundTexture() { return gDraw.boundTexture; }
void geSetTextureHandles(int current, int bound) {
  gDraw.currentTexture = current;
  gDraw.boundTexture = bound;
}

int APIDLLallocateTexture(const STextureDesc* desc, uint8_t noMemory) {
  // Sizes come from texture files: they are checked before they size memory
  // or index the GE's eight level registers.
  if (desc->levels < 0 || desc->levels > 7 || desc->width < 1 || desc->width > 1024 || desc->height < 1 ||
      desc->height > 1024)
    FATAL_ERROR(kSite, "APIDLLallocateTexture - Bad texture size %d x %d, levels = %d", desc->width, desc->height,
                desc->levels);
  if (gNextHandle <= 0) {
    gTextures[0].width = 1;
    gNextHandle = 1;
  }
  int handle = 0;
  if (gNextHandle < kGeTextureCount) {
    handle = gNextHandle++;
  } else {
    // Fresh slots have run out, so freed ones are looked for from the top down. A full table
    // returns 0.
    for (int i = kGeTextureCount - 1; i >= 1 && !handle; --i)
      if (gTextures[i].width == 0) handle = i;
    if (!handle) return 0;
  }
  BackEndTexture& t = gTextures[handle];
  // Nothing leaks here, because a reused slot had its memory released when it was freed.
  t = BackEndTexture{};
  t.width = desc->width;
  t.height = desc->height;
  t.levels = desc->levels;
  t.format = static_cast<int32_t>(desc->format);
  int w = desc->width, h = desc->height;
  FormatInfo info{};
  // The memory reaches past the file's payload (t.size) wherever the GE reads
  // further; the rest is cleared.
  int reach = 0;
  // levels counts the smaller images after the first, so the loop runs levels + 1 times.
  for (int level = 0; level <= desc->levels; ++level) {
    if (!formatInfo(static_cast<int>(desc->format), &info))
      FATAL_ERROR(kSite, "APIDLLallocateTexture - Unknown format %d", static_cast<int>(desc->format));
    // A 16 x 16 texture at 4 bits with one extra level has 128 + 32 = 160 bytes. A 1 x 1 level at
    // 4 bits adds 0 here but 1 to reach.
    t.size += info.bits == 4 ? w * h / 2 : w * h * info.bits / 8;
    reach += levelReach(info, w, h);
    t.bitsPerTexel = info.bits;
    t.geFormat = info.geFormat;
    w /= 2;
    h /= 2;
  }
  // Such a record knows its size and format but has no pixels until APIDLLsetTextureMemory
  // attaches some.
  if (noMemory) return handle;
  t.pixels = static_cast<uint8_t*>(heapAllocAligned(64, static_cast<size_t>(reach)));
  if (!t.pixels)
    FATAL_ERROR(kSite, "APIDLLallocateTexture - Out of memory allocating %d bytes, levels = %d, size is %d x %d", reach,
                t.levels, t.width, t.height);
  // reach rounds up where size rounds down, level by level, so the difference cannot be negative.
  std::memset(t.pixels + t.size, 0, static_cast<size_t>(reach - t.size));
  if (info.paletteBytes) {
    t.palette = static_cast<uint8_t*>(heapAllocAligned(64, static_cast<size_t>(info.paletteBytes)));
    if (!t.palette) FATAL_ERROR(kSite, "APIDLLallocateTexture - Out of memory");
  }
  return handle;
}

// Any memory the record owned is freed first. The new block stays the caller's and must remain
// valid for as long as the texture can be drawn.
int APIDLLsetTextureMemory(int handle, void* memory) {
  if (!allocated(handle)) return 0;
  BackEndTexture& t = gTextures[handle];
  releaseMemory(t);
  auto* m = static_cast<uint8_t*>(memory);
  int paletteBytes = paletteBytesOf(t);
  // The memory is laid out as a texture file's payload: palette first.
  if (paletteBytes) {
    t.palette = m;
    t.pixels = m + paletteBytes;
  } else {
    t.pixels = m;
  }
  t.attached = m != nullptr;
  return 1;
}

// Size and format stay in the record, so memory can be attached again later.
int APIDLLclearTextureMemory(int handle) {
  if (!allocated(handle)) return 0;
  releaseMemory(gTextures[handle]);
  return 1;
}

int APIDLLuploadTexture(int handle, const STextureEntry* entry) {
  if (!allocated(handle) || !entry) return 0;
  BackEndTexture& t = gTextures[handle];
  if (!t.pixels) return 0;
  // Copies the whole chain of levels, so the source must hold t.size bytes. Pixels and palette may
  // each be left out.
  if (entry->pixels) std::memcpy(t.pixels, entry->pixels, static_cast<size_t>(t.size));
  int paletteBytes = paletteBytesOf(t);
  if (paletteBytes && t.palette && entry->palette)
    std::memcpy(t.palette, entry->palette, static_cast<size_t>(paletteBytes));
  return 1;
}

int APIDLLselectTexture(int handle, int stage) {
  if (!allocated(handle) || stage != 0) return 0;
  // Nothing reaches the GE yet: applyDrawState binds the texture when it finds the two handles
  // different.
  gDraw.currentTexture = handle;
  return 1;
}

int APIDLLfreeTexture(int handle) {
  if (handle < 1 || handle >= kGeTextureCount) return 0;
  releaseMemory(gTextures[handle]);
  // The empty record has width 0, which lets APIDLLallocateTexture reuse the slot.
  gTextures[handle] = BackEndTexture{};
  return 1;
}

int APIDLLfreeAllTextures() {
  if (room(4)) cmd(cmd_::kTextureFlush, 0);
  for (int i = 1; i < kGeTextureCount; ++i) {
    releaseMemory(gTextures[i]);
    gTextures[i] = BackEndTexture{};
  }
  // Handles given out earlier are dead now and numbering starts again at 1. With -1 as the bound
  // handle, a new texture 1 is not mistaken for the old one.
  gDraw.currentTexture = gDraw.boundTexture = -1;
  gNextHandle = 0;
  return 1;
}

int setClut(int entryCount, int format, const void* table) {
  if (!table) FATAL_ERROR(kSite, "Palette not supplied for setClut()");
  bool wide = format == 32;
  // The GE loads at most 32 blocks of 32 bytes.
  if (entryCount < 1 || entryCount > (wide ? 256 : 512)) {
    debugPrintf("setClut - bad entry count %d\n", entryCount);
    return 0;
  }
  // 256 entries of four bytes or 512 of two both come to 1024 bytes, the 32 blocks allowed above.
  uint32_t bytes = static_cast<uint32_t>(entryCount) * (wide ? 4 : 2);
  if (!room(blockBytes(bytes, 16) + 5 * 4)) return 0;
  uint32_t at;
  uint8_t* p = block(bytes, &at, 16);
  // The table is copied into the list's own block, so the caller's may be temporary, as the local
  // palette in selectStringTexture is.
  std::memcpy(p, table, bytes);
  cmd(cmd_::kTextureFlush, 0);
  cmd(cmd_::kPaletteFormat, 0x00FF00u | (wide ? 3u : 2u));
  cmd(cmd_::kPaletteAddress, at & 0xFFFFFF);
  cmd(cmd_::kPaletteAddressHigh, (at >> 24) << 16);
  // A 32-byte block holds 8 wide or 16 narrow entries, so 16 wide ones load 2 blocks. The division
  // rounds down, so counts should fill whole blocks.
  cmd(cmd_::kPaletteLoad, static_cast<uint32_t>(wide ? entryCount / 8 : entryCount / 16));
  return 1;
}

int APIDLLselectRawTexture(int geFormat, const void* address, int width, int height) {
  if (!address) return 0;
  // A zero arena address is refused, and then the previous texture stays selected.
  uint32_t a = arenaAddress(address);
  if (!a || !room(12 * 4)) return 0;
  cmd(cmd_::kTextureMode, 0);
  cmd(cmd_::kTextureFormat, static_cast<uint32_t>(geFormat));
  cmd(cmd_::kTextureFlush, 0);
  cmd(cmd_::kTextureAddress0, a & 0xFFFFFF);
  // The width doubles as the row length, while the size register takes powers of two, so both
  // sides should be powers of two. The texture handles are not touched; the caller has to reset
  // them.
  cmd(cmd_::kTextureBufferWidth0, (a >> 24) << 16 | (static_cast<uint32_t>(width) & 0xFFFF));
  cmd(cmd_::kTextureSize0, log2Of(height) << 8 | log2Of(width));
  cmd(cmd_::kTextureFlush, 0);
  cmd(cmd_::kTextureFilter, 0);
  cmd(cmd_::kTextureLevelMode, 0);
  cmd(cmd_::kTextureFunction, 0x000100);
  cmd(cmd_::kTextureEnvColor, 0xFFFFFF);
  return 1;
}

// Makes no room check of its own: it runs inside applyDrawState, whose caller has reserved the
// space.
void reallySelectTexture(int handle) {
  if (!allocated(handle)) return;
  const BackEndTexture& t = gTextures[handle];
  if (!t.pixels) {
    // Without pixels just the filter and colour settings are sent, and the GE keeps its previous
    // texture address.
    writeTextureEnvironment();
    return;
  }
  cmd(cmd_::kTextureFlush, 0);
  if (t.geFormat == hh::ge::psm::kIndex8 || t.geFormat == hh::ge::psm::kIndex4) {
    cmd(cmd_::kPaletteFormat, 0x00FF03);
    if (t.palette) {
      uint32_t p = arenaAddress(t.palette);
      cmd(cmd_::kPaletteAddress, p & 0xFFFFFF);
      cmd(cmd_::kPaletteAddressHigh, (p >> 24) << 16);
      // In 32-byte blocks: 0x20 is the full 1024-byte palette and 2 is the 64-byte one.
      cmd(cmd_::kPaletteLoad, t.geFormat == hh::ge::psm::kIndex8 ? 0x20 : 2);
    }
  } else if (t.geFormat == hh::ge::psm::kDxt3) {
    debugPrintf("reallySelectTexture - DXT3 needs to be tested\n");
  }
  cmd(cmd_::kTextureMode, static_cast<uint32_t>(t.levels) << 16);
  cmd(cmd_::kTextureFormat, static_cast<uint32_t>(t.geFormat));
  cmd(cmd_::kTextureFlush, 0);
  uint32_t a = arenaAddress(t.pixels);
  int w = t.width, h = t.height, bits = t.bitsPerTexel;
  for (int i = 0; i <= t.levels; ++i) {
    cmd(static_cast<uint8_t>(cmd_::kTextureAddress0 + i), a & 0xFFFFFF);
    cmd(static_cast<uint8_t>(cmd_::kTextureBufferWidth0 + i), (a >> 24) << 16 | (static_cast<uint32_t>(w) & 0xFFFF));
    cmd(static_cast<uint8_t>(cmd_::kTextureSize0 + i), log2Of(h) << 8 | log2Of(w));
    cmd(cmd_::kTextureFlush, 0);
    // Steps to the next level, stored straight after this one, while the rows are wide enough;
    // after that the remaining registers repeat the same level. At 8 bits the limit is 128 / 8 =
    // 16, so a level 32 wide moves on and one 16 wide is repeated.
    if (128 / bits < w * bits / 8) {
      a += static_cast<uint32_t>(w * h * bits / 8);
      w /= 2;
      h /= 2;
    }
  }
  writeTextureEnvironment();
}

// Reads in payload order, palette before pixels, so the stream must stand at the start of the
// payload. The result is the pixel read's alone; -1 means a missing texture, stream or memory.
int readTextureData(int handle, CInStream* stream) {
  if (!allocated(handle) || !stream) return -1;
  BackEndTexture& t = gTextures[handle];
  int got = 0;
  int paletteBytes = paletteBytesOf(t);
  if (paletteBytes) {
    if (!t.palette) return -1;
    got = stream->read(t.palette, paletteBytes);
  }
  if (!t.pixels) return -1;
  got = stream->read(t.pixels, t.size);
  return got;
}

void selectStringTexture(const SStringBitmap* bitmap, uint32_t argb) {
  uint32_t palette[16];
  // Sixteen steps of white with alpha from 0 to 15 * 17 = 255, so a glyph's texel value is its
  // coverage and the text colour comes from the environment colour below.
  for (uint32_t i = 0; i < 16; ++i) palette[i] = (i * 17) << 24 | 0xFFFFFF;
  if (gFrontEnd.setClut)
    gFrontEnd.setClut(16, 32, palette);
  else
    setClut(16, 32, palette);
  if (gFrontEnd.selectRawTexture)
    gFrontEnd.selectRawTexture(hh::ge::psm::kIndex4, bitmap->pixels, bitmap->width, bitmap->height);
  else
    APIDLLselectRawTexture(hh::ge::psm::kIndex4, bitmap->pixels, bitmap->width, bitmap->height);
  if (gFrontEnd.setTextureClamp)
    gFrontEnd.setTextureClamp(3, 0);
  else
    APIDLLsetTextureClamp(3, 0, 1);
  if (gFrontEnd.setTextureMatrix)
    gFrontEnd.setTextureMatrix(nullptr, -1);
  else
    APIDLLsetTextureMatrix(nullptr, -1);
  // Keeps applyDrawState from replacing the glyph texture and forces a new bind for the next
  // ordinary one.
  gDraw.currentTexture = gDraw.boundTexture = -1;
  if (!room(12)) return;
  // Has to follow the raw texture selection, because APIDLLselectRawTexture writes its own filter,
  // function and white environment colour.
  cmd(cmd_::kTextureFilter, 0x000107);
  cmd(cmd_::kTextureFunction, 0x000102);
  cmd(cmd_::kTextureEnvColor, swapRedBlue(argb) & 0xFFFFFF);
}

// Unlike APIDLLfreeAllTextures, this writes no GE command, leaves the current and bound handles
// alone and empties slot 0 too.
void rendpsp::geResetTextures() {
  for (auto& t : gTextures) {
    releaseMemory(t);
    t = BackEndTexture{};
  }
  gNextHandle = 0;
}
