// The kit's texture lists and palette. Every list entry becomes a CDCTexture,
// which owns the converted texels and a CMemoryTexture, which owns one texture
// of the renderer's back end. VQ sources are decoded into half-size 8-bit
// indexed textures; 4-bit sources take the game's own texels and draw with one
// 16-colour bank of the kit's 1,024-colour palette.
#pragma once
#include <cstdint>

#include "engine/graphics/renderapi.h"

// Texture types of a CMemoryTexture.
enum : uint32_t {
  kKitTexture32 = 29,        // 32-bit colour
  kKitTextureIndexed8 = 33,  // 8-bit indices, 256-colour palette in front
  kKitTexture4Bit = 35,      // 4-bit indices, drawn with a palette bank
};

// Attribute bits of a TextureListEntry.
constexpr uint32_t kTextureInMemory = 0x40000000;
constexpr uint32_t kTextureGlobalIndex = 0x800000;
constexpr uint32_t kTextureIndexMask = 0xFFFFF;

constexpr int kKitPaletteColors = 1024;
constexpr int kKitPaletteBanks = 64;
// A VQ texture block of the game's streams: codebook and 128 x 128 indices.
constexpr int32_t kVqBlockBytes = 0x4800;
constexpr int32_t kPvmChunkStride = 0x4820;

// The game's texture source. The attribute holds the data format in bits 8-11
// (3 VQ, 5 4-bit) and the pixel format in bits 0-7.
struct TextureSource {
  const void* data;  // texels, or the file name of a texture from a file
  uint32_t attribute;
  uint32_t zero0[2];
  int32_t width;
  int32_t height;
  uint32_t zero1[2];
  const void* vqData;  // VQ data to decode, or null
};

class CMemoryTexture {
 public:
  CMemoryTexture();
  ~CMemoryTexture();
  CMemoryTexture(const CMemoryTexture&) = delete;
  CMemoryTexture& operator=(const CMemoryTexture&) = delete;

  // desc: type, width, height, 8, 0 levels. A second allocation, or a back end
  // without room, is fatal.
  void allocTexture(const STextureDesc& desc);
  // As allocTexture, but false when the back end has no room.
  bool tryAllocTexture(const STextureDesc& desc);
  void freeTexture();
  // Type 33: the 1,024-byte palette then the indices; 29: 32-bit texels; 35:
  // rows of 4-bit texels.
  void upload(const void* pixels);
  void select(int stage);

  const STextureDesc& descriptor() const { return mDesc; }
  int handle() const { return mHandle; }
  bool allocated() const { return mAllocated; }
  // Type 35 keeps its texels here (null otherwise).
  const uint8_t* texels4() const { return mTexels4; }

 private:
  STextureDesc mDesc;
  int32_t mHandle;
  uint8_t* mTexels4;
  bool mAllocated;
};

class CDCTexture {
 public:
  CDCTexture();
  ~CDCTexture();
  CDCTexture(const CDCTexture&) = delete;
  CDCTexture& operator=(const CDCTexture&) = delete;

  // depth 4 or 32 (a 32-bit texture is stored at half size with depth 8).
  void allocMemory(int32_t depth);
  void release();
  // pixels null: the texture's own buffer.
  void upload(const void* pixels);
  void select(int stage);

  int32_t width;  // as stored
  int32_t height;
  uint8_t* pixels;  // palette then indices (depth 8); null for depth 4
  int32_t depth;
  CMemoryTexture memory;
  uint8_t* codebook;  // the kept 2,048-byte codebook, null until needed
  int32_t word;
};

struct TextureListEntry {
  TextureSource* source;
  uint32_t attribute;
  CDCTexture* texture;
};

struct TextureList {
  TextureListEntry* entries;
  int32_t count;
};

void njInitTextureEx(void* a, int b, void* c, int d);
void nuInitTextureBuffer(void* buffer, int size);
void njInitTextureSource(TextureSource* source, const void* data, uint32_t attribute, int32_t width, int32_t height);
// Entry i's source is sources + i.
void njMakeTextureList(TextureList* list, TextureListEntry* entries, TextureSource* sources, int32_t count);
void njSetTextureName(TextureListEntry* entry, TextureSource* source, uint32_t globalIndex, uint32_t attribute);
int nuLoadTexture(TextureList* list);
// The PVM archive in memory, size bytes of it; name labels failures.
int nuLoadTexturePvmMemory(const void* pvm, TextureList* list, uint32_t size, const char* name = "PVM data");
int njSelectTextureList(TextureList* list);
int njSetTextureNum(int32_t n);
int njSetTextureNum2(int32_t n);
void njReLoadTexturePartNum(int32_t n, const void* data, int32_t offset, int32_t size);
int njReLoadTextureLodNum(int32_t n, const void* data, int32_t level);
int njReleaseTexture(TextureList* list);
void njSetPaletteMode(int mode);
void njSetPaletteBank(int32_t textureNumber, int32_t bank);
void njSetPaletteData(int32_t first, int32_t count, const uint16_t* colors);
int njGetTextureMemoryInfo(int kind);
void njFinishTextureSystem();

// ---- for the kit's drawing ----
// The texture of the entry selected last, or null (draw with white).
CDCTexture* kitCurrentTexture();
void clearKitCurrentTexture();
// The current bank: 16 colours, alpha in byte 3 and the 16-bit colour fields
// from the top down in bytes 2, 1 and 0 (the draw swaps bytes 0 and 2).
const uint32_t* kitPaletteBank();
CMemoryTexture& kitWhiteTexture();

// ---- for tests ----
TextureList* kitCurrentList();
const uint32_t* kitPalette();
int32_t kitPaletteBankNumber();
// Frees the white texture and forgets the current list and texture.
void resetKitTextures();
