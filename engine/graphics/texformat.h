// Texture format numbers, their names, data sizes and size rules, and the
// reference-counted registry of texture names.
#pragma once
#include <cstddef>
#include <cstdint>

// The formats the GE back end accepts.
enum : uint32_t {
  kTexFormatDirectHandle = 3,
  kTexFormatRenderTexture = 20,
  kTexFormatRenderCubeMap = 21,
  kTexFormatPsp32 = 29,       // 8888
  kTexFormatPsp16 = 30,       // 5650
  kTexFormatPsp16Alpha = 31,  // 4444
  kTexFormatPspDxt3 = 32,
  kTexFormatPspPaletted32 = 33,  // 8-bit index, 256-entry palette
  kTexFormatPspPaletted24 = 34,  // 8-bit index, 256-entry palette
  kTexFormatPspPaletted4 = 35,   // 4-bit index, 16-entry palette
  kTexFormatPsp5551 = 36,        // known to the back end, not loaded from files
};

const char* getTextureFormatName(uint32_t format);
// 2 for cube maps, else 0.
int32_t getTextureKind(uint32_t format);
// Texel and palette bytes of a texture with levels + 1 mip levels (each
// level a quarter of the one before); at most INT32_MAX.
int32_t textureDataSize(uint32_t format, int32_t width, int32_t height, int32_t levels);
bool isFormatGroupA(uint32_t format);
bool isFormatGroupB(uint32_t format);
bool isGcPalettedFormat(uint32_t format);
bool wantsMipmaps(uint32_t format, int32_t width, int32_t height, int32_t levels);
// Width a power of two from 4 to 512; height a power of two or six times the
// width, above 3 and at most 512.
bool isValidTextureShape(int32_t width, int32_t height);
// 1 when acceptable, else 0 with the reason in message (when given).
int checkTextureSize(int32_t width, int32_t height, char* message, size_t messageSize);

// The GE file layout of the loadable formats (29-35).
int32_t texFilePaletteBytes(uint32_t format);
// Pixel bytes of all levels; -1 when they would not fit 31 bits.
int64_t texFilePixelBytes(uint32_t format, int32_t width, int32_t height, int32_t levels);

// ---- texture-name registry ----

struct TextureStruct {
  char name[64];
  int32_t refCount;
  int32_t previous;
  int32_t next;
};
static_assert(sizeof(TextureStruct) == 76);

constexpr int32_t kTextureStructCount = 128;

void initTextureStructs();
TextureStruct* allocTextureStruct(const char* name);
void freeTextureStruct(TextureStruct* record);
TextureStruct* addTextureStructRef(TextureStruct* record);
// Names in use, most recent first (tests and reports).
int32_t textureStructsInUse();
