// The kit's texture lists and palette over the renderer's textures.
#include "glue/kit_textures.h"

#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "glue/pvrdecode.h"

namespace {

// Keeps the kit's texture lists, their loaded textures and the palette, and passes texels on to
// the renderer. A source is described, put in a list entry and named, then a loader creates the
// entry's texture. Selecting a list and then a number sets the current texture that drawing asks
// for, and the reload calls use the same current list. VQ textures are decoded into a palette with
// 8-bit indices and uploaded through the render API, while 4-bit ones stay in main memory and are
// bound raw. Release destroys the textures but leaves the entries' sources and names, so a list
// can be loaded again.
constexpr const char* kSite = "glue/glue";
constexpr const char* kFixTextureFile = "kz6_fix_256x256.pvr";
// 256 colours of four bytes. In an indexed texture's buffer the palette comes first and the
// indices start at this offset.
constexpr int32_t kPaletteBytes = 1024;
constexpr int32_t kWhiteSide = 32;
constexpr int kGeIndex4 = 4;
// The largest stored side the back end takes.
constexpr int32_t kMaxStoredSide = 1024;

// Borrowed from the caller, so the list must stay alive while it is selected.
TextureList* gCurrentList = nullptr;
// Points at a texture owned by a list entry; destroyTexture clears it when that texture goes.
CDCTexture* gCurrentTexture = nullptr;
// One flat table for all banks. A bank is a run of 16 colours in it.
uint32_t gPalette[kKitPaletteColors];
int32_t gPaletteBank = 0;
CMemoryTexture gWhiteTexture;

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// The data format sits in bits 8 to 11 and the pixel format in bits 0 to 7: an attribute of 0x302
// gives data format 3 and pixel format 2.
int dataFormatOf(uint32_t attribute) { return static_cast<int>((attribute >> 8) & 0xF); }
int pixelFormatOf(uint32_t attribute) { return static_cast<int>(attribute & 0xFF); }

// Reads the low byte first, from any alignment: the bytes 0x34, 0x12 give 0x1234.
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Takes the pointer by reference so the owning entry becomes null too. The current texture must be
// cleared before the delete, or drawing would hold a dead pointer. A null texture is accepted.
void destroyTexture(CDCTexture*& texture) {
  if (!texture) return;
  if (texture == gCurrentTexture) gCurrentTexture = nullptr;
  heapDelete(texture);
  texture = nullptr;
}

// Never returns null, since running out of memory is fatal; call is only the name shown in the
// message.
CDCTexture* newTexture(const char* call) {
  CDCTexture* t = heapNew<CDCTexture>();
  if (!t) FATAL_ERROR(kSite, "%s - Out of memory", call);
  return t;
}

// A VQ texture of the source's size: stored at half size, decoded from data
// (size bytes of codebook and indices) when there is any.
void makeVqTexture(CDCTexture& t, int32_t width, int32_t height, const void* data, size_t size, int pixelFormat,
                   const char* call) {
  // Both sides are halved for storage, so they must be even, and may reach 2,048 because half of
  // that is the 1,024 limit.
  if (width < 2 || height < 2 || width > 2 * kMaxStoredSide || height > 2 * kMaxStoredSide || (width & 1) ||
      (height & 1))
    FATAL_ERROR(kSite, "%s - Bad size %dx%d", call, width, height);
  t.width = width;
  t.height = height;
  // This halves t.width and t.height, so the decoder below gets the stored size: a 256 x 256
  // source is decoded as 128 x 128.
  t.allocMemory(32);
  // Without data the texture only gets its memory; njReLoadTexturePartNum can fill it later.
  if (data) {
    decodeVqTexture(t.pixels + kPaletteBytes, t.pixels, data, size, t.width, t.height, pixelFormat);
    t.upload(nullptr);
  }
}

// Checks the selected list and the number together, so callers get a valid entry. The entry's
// texture may still be null.
TextureListEntry& entryOf(int32_t n, const char* message) {
  if (!gCurrentList || n < 0 || n >= gCurrentList->count) FATAL_ERROR(kSite, "%s", message);
  return gCurrentList->entries[n];
}

}  // namespace

// ---- CMemoryTexture ----

CMemoryTexture::CMemoryTexture() : mDesc{}, mHandle(0), mTexels4(nullptr), mAllocated(false) {}
CMemoryTexture::~CMemoryTexture() { freeTexture(); }

void CMemoryTexture::allocTexture(const STextureDesc& desc) {
  if (!tryAllocTexture(desc)) FATAL_ERROR(kSite, "CMemoryTexture::allocTexture - Out of memory");
}

// Running out of memory returns false and leaves the object unallocated, but a second allocation
// without freeTexture in between is fatal.
bool CMemoryTexture::tryAllocTexture(const STextureDesc& desc) {
  if (mAllocated) FATAL_ERROR(kSite, "CMemoryTexture::allocTexture - Already allocated");
  mDesc = desc;
  if (desc.format == kKitTexture4Bit) {
    // 4-bit texels stay here and are bound raw at draw time: a back-end
    // texture would load its own palette over the bank the draw selects.
    mTexels4 = static_cast<uint8_t*>(heapAlloc(static_cast<size_t>(desc.width) * desc.height / 2));
    if (!mTexels4) return false;
  } else {
    // A missing render call counts as a failed allocation, because handle 0 means no texture.
    mHandle = gRenderApi.allocateTexture ? gRenderApi.allocateTexture(&mDesc, 0) : 0;
    if (!mHandle) return false;
  }
  mAllocated = true;
  return true;
}

// Handles either kind of storage. Handle and pointer are cleared, so a repeated call finds no
// handle to release and a new allocation passes its check.
void CMemoryTexture::freeTexture() {
  if (mHandle) {
    if (gRenderApi.clearTextureMemory) gRenderApi.clearTextureMemory(mHandle);
    if (gRenderApi.freeTexture) gRenderApi.freeTexture(mHandle);
  }
  heapFree(mTexels4);
  mTexels4 = nullptr;
  mHandle = 0;
  mAllocated = false;
}

// Null pixels or an unallocated texture make this a silent no-op. Otherwise the caller's buffer
// must hold the full texture in the format given at allocation.
void CMemoryTexture::upload(const void* pixels) {
  if (!mAllocated || !pixels) return;
  if (mTexels4) {
    std::memcpy(mTexels4, pixels, static_cast<size_t>(mDesc.width) * mDesc.height / 2);
    return;
  }
  // A temporary description that points into the caller's buffer; it owns none of that memory.
  STextureEntry staging{};
  staging.format = mDesc.format;
  staging.width = mDesc.width;
  staging.height = mDesc.height;
  const uint8_t* bytes = static_cast<const uint8_t*>(pixels);
  // An indexed buffer is split here: 1,024 bytes of palette, then the indices. This must match the
  // layout makeVqTexture writes.
  if (mDesc.format == kKitTextureIndexed8) {
    staging.palette = const_cast<uint8_t*>(bytes);
    staging.pixels = const_cast<uint8_t*>(bytes + kPaletteBytes);
  } else {
    staging.pixels = const_cast<uint8_t*>(bytes);
  }
  if (gRenderApi.uploadTexture) gRenderApi.uploadTexture(mHandle, &staging);
}

void CMemoryTexture::select(int stage) {
  if (!mAllocated) return;
  // A raw 4-bit texture goes straight to the renderer with its size and never uses a back-end
  // handle.
  if (mTexels4) {
    CMini3D::selectRawTexture(kGeIndex4, mTexels4, mDesc.width, mDesc.height);
    return;
  }
  if (gRenderApi.selectTexture) gRenderApi.selectTexture(mHandle, stage);
  // The texture cache's idea of what the stage holds is stale now.
  forgetTextureStages();
}

// ---- CDCTexture ----

CDCTexture::CDCTexture() : width(0), height(0), pixels(nullptr), depth(0), codebook(nullptr), word(0) {}
CDCTexture::~CDCTexture() { release(); }

// Width and height must be set before the call. Asking for 32 does not store 32-bit texels: it
// gives 8-bit indices with a 32-bit palette at half the size, and depth becomes 8. Asking for 4
// keeps the full size.
void CDCTexture::allocMemory(int32_t wanted) {
  uint32_t type;
  if (wanted == 4) {
    // No pixels buffer is made in this case, so a later upload needs data from the caller.
    depth = 4;
    type = kKitTexture4Bit;
    if (width < 2 || height < 2 || width > kMaxStoredSide || height > kMaxStoredSide || (width & 1) || (height & 1))
      FATAL_ERROR(kSite, "CDCTexture - Bad size %dx%d", width, height);
  } else if (wanted == 32) {
    // The fields themselves change, so everything after this sees the stored size. A 256 x 256
    // texture becomes 128 x 128 and needs 16,384 index bytes plus 1,024 of palette, 17,408 in all.
    width /= 2;
    height /= 2;
    depth = 8;
    type = kKitTextureIndexed8;
    debugPrintf("Allocating 32-bit texture of %dx%d\n", width, height);
    pixels = static_cast<uint8_t*>(heapAlloc(static_cast<size_t>(width) * height + kPaletteBytes));
    if (!pixels) FATAL_ERROR(kSite, "CDCTexture::allocMemory - Out of it");
  } else {
    FATAL_ERROR(kSite, "CDCTexture - Unknown fmt");
  }
  memory.allocTexture(STextureDesc{type, width, height, 8, 0});
}

// Frees the buffers and the renderer's texture but leaves width, height and depth as they were.
void CDCTexture::release() {
  heapFree(pixels);
  pixels = nullptr;
  heapFree(codebook);
  codebook = nullptr;
  memory.freeTexture();
  word = 0;
}

// Null data means the texture's own pixels, the form used after a decode into them.
void CDCTexture::upload(const void* data) { memory.upload(data ? data : pixels); }

void CDCTexture::select(int stage) { memory.select(stage); }

// ---- the kit's calls ----

void njInitTextureEx(void*, int, void*, int) {
  debugPrintf("njInitTextureEx\n");
  // The try form is used so that a lack of memory gets its own message. Calling this again before
  // resetKitTextures has freed the white texture is fatal.
  if (!gWhiteTexture.tryAllocTexture(STextureDesc{kKitTexture32, kWhiteSide, kWhiteSide, 8, 0}))
    FATAL_ERROR(kSite, "Out of memory for a white texture");
  // 4,096 bytes, kept static rather than on the stack. With every byte 0xFF the texels are opaque
  // white in any channel order.
  static uint8_t white[kWhiteSide * kWhiteSide * 4];
  std::memset(white, 0xFF, sizeof white);
  gWhiteTexture.upload(white);
}

void nuInitTextureBuffer(void*, int) { debugPrintf("nuInitTextureBuffer\n"); }

// The record is reset before it is filled, so fields without an argument here, such as vqData, go
// back to their defaults. The data pointer is kept, not copied.
void njInitTextureSource(TextureSource* source, const void* data, uint32_t attribute, int32_t width, int32_t height) {
  *source = TextureSource{};
  source->data = data;
  source->attribute = attribute;
  source->width = width;
  source->height = height;
}

// Each entry points into the caller's sources array, which must outlive the list; with null
// sources the entries have none. Old contents are overwritten without being released, so a loaded
// list must go through njReleaseTexture first.
void njMakeTextureList(TextureList* list, TextureListEntry* entries, TextureSource* sources, int32_t count) {
  list->entries = entries;
  list->count = count;
  for (int32_t i = 0; i < count; ++i) entries[i] = TextureListEntry{sources ? sources + i : nullptr, 0, nullptr};
}

void njSetTextureName(TextureListEntry* entry, TextureSource* source, uint32_t globalIndex, uint32_t attribute) {
  if (!(attribute & kTextureGlobalIndex)) FATAL_ERROR(kSite, "njSetTextureName - no global index\n");
  if (globalIndex > kTextureIndexMask) FATAL_ERROR(kSite, "njSetTextureName - Bad global index : %x\n", globalIndex);
  // An attribute in this range carries no flag above the global index one, so the texture is to
  // come from a file. Here that is only logged; nuLoadTexture does the reading.
  if (attribute >= kTextureGlobalIndex && attribute <= (kTextureGlobalIndex | kTextureIndexMask))
    debugPrintf("njSetTextureName - Need to load from file %s\n",
                source && source->data ? static_cast<const char*>(source->data) : "(none)");
  // A texture the entry held goes with its old name rather than leak.
  destroyTexture(entry->texture);
  entry->source = source;
  // Keeps the top twelve bits of the attribute as flags and puts the index in the low part, in
  // place of any index the attribute carried.
  entry->attribute = (attribute & 0xFFF00000u) | (globalIndex & kTextureIndexMask);
}

// Builds a texture for each entry: from memory when the in-memory flag is set, otherwise from the
// one known file. Entries must have a source and no texture yet, so a loaded list has to be
// released before it is loaded again.
int nuLoadTexture(TextureList* list) {
  debugPrintf("nuLoadTexture.  count is %d\n", list->count);
  for (int32_t i = 0; i < list->count; ++i) {
    TextureListEntry& e = list->entries[i];
    if (e.texture) FATAL_ERROR(kSite, "nuLoadTexture - Texture already loaded");
    if (!e.source) FATAL_ERROR(kSite, "nuLoadTexture - No source for entry %d", i);
    const TextureSource& s = *e.source;
    if (e.attribute & kTextureInMemory) {
      const int format = dataFormatOf(s.attribute);
      if (format == kPvrDataVq) {
        e.texture = newTexture("nuLoadTexture");
        // The index part is measured at half size, the size the texture is stored in: a 256 x 256
        // source asks for the indices of 128 x 128.
        const size_t size = kVqCodebookBytes + vqIndexBytes(s.width / 2, s.height / 2);
        makeVqTexture(*e.texture, s.width, s.height, s.vqData, size, pixelFormatOf(s.attribute), "nuLoadTexture");
      } else if (format == kPvrData4Bit) {
        // Only memory is reserved for a 4-bit texture; its texels arrive through
        // njReLoadTextureLodNum.
        if (s.vqData) FATAL_ERROR(kSite, "Shouldn't get here");
        e.texture = newTexture("nuLoadTexture");
        e.texture->width = s.width;
        e.texture->height = s.height;
        e.texture->allocMemory(4);
      } else {
        FATAL_ERROR(kSite, "Unknown type");
      }
      continue;
    }
    if (!(e.attribute & kTextureGlobalIndex)) FATAL_ERROR(kSite, "nuLoadTexture - Unknown attr");
    const char* name = s.data ? static_cast<const char*>(s.data) : "";
    if (!equalsNoCase(name, kFixTextureFile)) FATAL_ERROR(kSite, "Cannot load kz6_fix_256x256.pvr.  File is %s", name);
    CInStreamRawFile stream;
    if (!stream.open(name, 1)) FATAL_ERROR(kSite, "nuLoadTexture - Cannot open %s", name);
    // The header says nothing the loader uses: the file is always a 256 x 256
    // VQ texture of pixel format 0, and only its length is checked.
    uint8_t header[kPvrChunkHeaderBytes];
    uint8_t* block = static_cast<uint8_t*>(heapAlloc(kVqBlockBytes));
    if (!block) FATAL_ERROR(kSite, "nuLoadTexture - Out of memory again");
    // The order matters: the header must be consumed first so that the second read starts at the
    // codebook.
    const bool whole = stream.read(header, sizeof header) == static_cast<int32_t>(sizeof header) &&
                       stream.read(block, kVqBlockBytes) == kVqBlockBytes;
    // Closed before the result is looked at, so a short read does not leave the file open.
    stream.close();
    if (!whole) {
      heapFree(block);
      FATAL_ERROR(kSite, "nuLoadTexture - Short read of %s", name);
    }
    e.texture = newTexture("nuLoadTexture");
    makeVqTexture(*e.texture, 256, 256, block, kVqBlockBytes, kPvrArgb1555, "nuLoadTexture");
    // The decoded result lives in the texture, so the file block is no longer needed.
    heapFree(block);
  }
  return 0;
}

int nuLoadTexturePvmMemory(const void* pvm, TextureList* list, uint32_t size, const char* name) {
  debugPrintf("nuLoadTexturePvmMemory\n");
  const uint8_t* bytes = static_cast<const uint8_t*>(pvm);
  // The length is checked before the bytes are compared; 12 bytes cover the last header field read
  // here, the count at offset 10.
  if (!bytes || size < 12 || std::memcmp(bytes, "PVMH", 4) != 0)
    FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - Bad PVM header");
  if (readU16(bytes + 10) != list->count) FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - Size mismatch");
  if (list->count == 0) return 0;
  // The first chunk starts eight bytes after the length stored at offset 4: a length of 24 puts it
  // at offset 32. The sum is kept in 64 bits so that adding strides cannot wrap before it is
  // compared with size.
  uint64_t chunk = 8 + readU16(bytes + 4);
  for (int32_t i = 0; i < list->count; ++i, chunk += kPvmChunkStride) {
    PvrChunkHeader h{};
    // The first test must come first, because size - chunk would wrap to a huge value once chunk
    // is past the end.
    if (chunk > size || !readPvrChunkHeader(bytes + chunk, size - chunk, &h))
      FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - Out of synch");
    // Ensures a full codebook and index block lies inside the data before the decoder is given a
    // pointer to it.
    if (chunk + kPvrChunkHeaderBytes + kVqBlockBytes > size)
      FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - Texture %d runs past the end of %s", i, name);
    if (h.dataFormat != kPvrDataVq || h.pixelFormat > kPvrArgb4444 || h.width != 256 || h.height != 256)
      FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - Bad texture %d in %s (attribute %x, %dx%d)", i, name, h.attribute(),
                  h.width, h.height);
    TextureListEntry& e = list->entries[i];
    if (!e.source) FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - No source for entry %d", i);
    // The header's values replace those in the source, and njReLoadTexturePartNum later takes the
    // pixel format from there.
    e.source->attribute = h.attribute();
    e.source->width = 256;
    e.source->height = 256;
    if (e.texture) FATAL_ERROR(kSite, "nuLoadTexturePvmMemory - Texture already loaded");
    e.texture = newTexture("nuLoadTexturePvmMemory");
    // Set only around this decode and cleared after it, so that textures from other calls are not
    // decoded with it.
    pvmColorKey = 1;
    makeVqTexture(*e.texture, 256, 256, bytes + chunk + kPvrChunkHeaderBytes, kVqBlockBytes, h.pixelFormat,
                  "nuLoadTexturePvmMemory");
    pvmColorKey = 0;
  }
  return 0;
}

// Only changes the list that later numbers refer to; the current texture stays until
// njSetTextureNum picks another. Null is accepted, and the next use of a number is then fatal.
int njSelectTextureList(TextureList* list) {
  gCurrentList = list;
  return 0;
}

// An entry that is not loaded makes the current texture null.
int njSetTextureNum(int32_t n) {
  gCurrentTexture = entryOf(n, "njSetTextureNum - Out of range of context").texture;
  return 0;
}

int njSetTextureNum2(int32_t n) { return njSetTextureNum(n); }

// Replaces a VQ texture's contents in the selected list. A full block brings codebook and indices,
// and its codebook is kept; a block of indices alone is decoded with that kept codebook. Another
// size or offset decodes nothing, and the pixels already held are uploaded again.
void njReLoadTexturePartNum(int32_t n, const void* data, int32_t offset, int32_t size) {
  TextureListEntry& e = entryOf(n, "njReLoadTexturePartNum - Out of range");
  CDCTexture* t = e.texture;
  if (!t) FATAL_ERROR(kSite, "njReLoadTexturePartNum - Texture not loaded");
  // 4-bit textures have no pixels buffer to decode into.
  if (t->depth == 4) FATAL_ERROR(kSite, "Shouldn't get here");
  const int format = e.source ? pixelFormatOf(e.source->attribute) : 0;
  if (size == kVqBlockBytes) {
    if (!t->codebook) {
      t->codebook = static_cast<uint8_t*>(heapAlloc(kVqCodebookBytes));
      if (!t->codebook) FATAL_ERROR(kSite, "CDCTexture::allocMemory - Out of it");
    }
    // Kept for later calls that send only the indices.
    std::memcpy(t->codebook, data, kVqCodebookBytes);
    decodeVqTexture(t->pixels + kPaletteBytes, t->pixels, data, kVqBlockBytes, t->width, t->height, format);
  } else if (size == kVqBlockBytes - static_cast<int32_t>(kVqCodebookBytes) &&
             offset == static_cast<int32_t>(kVqCodebookBytes)) {
    if (!t->codebook) FATAL_ERROR(kSite, "njReLoadTexturePartNum - No codebook kept");
    // The decoder takes codebook and indices as one run, so the kept codebook and the new indices
    // are joined in a temporary block.
    uint8_t* block = static_cast<uint8_t*>(heapAlloc(kVqBlockBytes));
    if (!block) FATAL_ERROR(kSite, "njReLoadTexturePartNum - Out of temp memory");
    std::memcpy(block, t->codebook, kVqCodebookBytes);
    std::memcpy(block + kVqCodebookBytes, data, kVqBlockBytes - kVqCodebookBytes);
    decodeVqTexture(t->pixels + kPaletteBytes, t->pixels, block, kVqBlockBytes, t->width, t->height, format);
    heapFree(block);
  }
  t->upload(nullptr);
}

// Refreshes a 4-bit texture from width x height / 2 bytes of data. Every other case is fatal, a
// missing texture included.
int njReLoadTextureLodNum(int32_t n, const void* data, int32_t level) {
  TextureListEntry& e = entryOf(n, "njReLoadTextureLodNum - Out of range");
  if (level != 0) FATAL_ERROR(kSite, "njReLoadTextureLodNum - Need lod of 0");
  CDCTexture* t = e.texture;
  if (t && t->depth == 4) {
    t->upload(data);
    return 0;
  }
  if (t && t->depth == 8) FATAL_ERROR(kSite, "njReLoadTextureLodNum - Shouldn't get here");
  FATAL_ERROR(kSite, "njReLoadTextureLodNum - Bad fmt");
}

int njReleaseTexture(TextureList* list) {
  debugPrintf("njReleaseTexture\n");
  // The selection is dropped whichever list is being released, so a list must be selected again
  // before numbers are used.
  gCurrentList = nullptr;
  for (int32_t i = 0; i < list->count; ++i) destroyTexture(list->entries[i].texture);
  return 0;
}

void njSetPaletteMode(int mode) {
  if (mode != 0) FATAL_ERROR(kSite, "njSetPaletteMode - Undefined mode");
}

// The first argument is ignored. The bank takes effect when kitPaletteBank is next asked.
void njSetPaletteBank(int32_t, int32_t bank) {
  if (bank < 0 || bank >= kKitPaletteBanks) FATAL_ERROR(kSite, "njSetPaletteBank - Bad bank %d", bank);
  gPaletteBank = bank;
}

void njSetPaletteData(int32_t first, int32_t count, const uint16_t* colors) {
  if (first < 0 || first > kKitPaletteColors - 16) FATAL_ERROR(kSite, "njSetPaletteData - Bad index");
  // The whole run must fit, not only its first colour.
  if (count < 0 || count > kKitPaletteColors - first)
    FATAL_ERROR(kSite, "njSetPaletteData - Bad count %d at %d", count, first);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t c = colors[i];
    // Widens a 1555 colour to 8888. The top bit becomes alpha 0xFF or 0, and each five-bit channel
    // moves to the top of its byte with the low three bits zero. So 0xFC00 gives 0xFFF80000, and
    // 0xFFFF gives 0xFFF8F8F8.
    gPalette[first + i] = ((c & 0x8000) ? 0xFF000000u : 0u) | (c & 0x7C00) << 9 | (c & 0x3E0) << 6 | (c & 0x1F) << 3;
  }
}

int njGetTextureMemoryInfo(int) { return 0; }
void njFinishTextureSystem() {}

CDCTexture* kitCurrentTexture() { return gCurrentTexture; }
void clearKitCurrentTexture() { gCurrentTexture = nullptr; }
// Points into the live table, so later palette writes show through it. Bank 2 starts at colour 32.
const uint32_t* kitPaletteBank() { return gPalette + 16 * gPaletteBank; }
CMemoryTexture& kitWhiteTexture() { return gWhiteTexture; }

TextureList* kitCurrentList() { return gCurrentList; }
const uint32_t* kitPalette() { return gPalette; }
int32_t kitPaletteBankNumber() { return gPaletteBank; }

// Frees the white texture, so njInitTextureEx can run again. Textures held by list entries are not
// touched; njReleaseTexture destroys those.
void resetKitTextures() {
  gWhiteTexture.freeTexture();
  gCurrentList = nullptr;
  gCurrentTexture = nullptr;
  gPaletteBank = 0;
  std::memset(gPalette, 0, sizeof gPalette);
}
