// Materials: up to three texture references, an alpha mode, clamp bits and an
// animated 2D texture transform, read from ".mtb" files in "materials" and
// shared through a reference-counted cache of at most 1,024.
#pragma once
#include <cstdint>

#include "engine/base/text/trstring.h"
#include "engine/graphics/texture.h"
#include "engine/graphics/waveform.h"

class CInStream;
class CStrList;

class CMaterialGen2 {
 public:
  static constexpr int32_t kNameSize = 32;
  static constexpr int32_t kFileVersion = 16;
  static constexpr int32_t kStreamFirst = 0x1000;
  static constexpr int32_t kStreamThird = 0x2000;

  char name[kNameSize];  // empty for an anonymous material
  int32_t alphaMode;     // 1 and 8 blend; 1 also sets the alpha-test reference
  STextureRef textures[3];
  int32_t clampBits;  // bit 0 u, bit 1 v
  int32_t flags;
  C2DTransform transform;
  int32_t keptWord;
  int32_t geometryMask;  // the geometry types the material supports
  int32_t cacheIndex;
  int32_t references;

  // Everything 0, the identity transform, every geometry type.
  void reset();
  // Fatal "CMaterialGen2::loadBinary - Wrong version %d" for a version other than 16.
  void loadBinary(CInStream& stream);
  bool cacheTextures(String& error, CStrList& warnings);
  void cacheOrFail();
  bool cacheFirstTexture(String& error, CStrList& warnings);
  void select();
  String getDisplayName() const;
};

bool validateMaterialName(const char* name, FastString& error);
bool loadMaterialFile(CMaterialGen2& material, const char* name, String& error);
const char* getTextureKindName(int32_t kind);

// The module's third-texture switch (off) and the time transforms are evaluated at (0).
extern bool gMaterialThirdTexture;
extern float gMaterialAnimationTime;

class CMaterialCache {
 public:
  static constexpr int32_t kCapacity = 1024;

  static CMaterialGen2* getMaterial(const char* name, int32_t geometryTypes, String& error);
  static CMaterialGen2* getMaterialOrError(const char* name, int32_t geometryTypes, String& error);
  static CMaterialGen2* getMaterialOrFail(const char* name, int32_t geometryTypes);
  // A name string (its first byte not 0), or four skipped bytes and an
  // anonymous material.
  static CMaterialGen2* readMaterial(CInStream& stream, int32_t geometryTypes);
  static CMaterialGen2* allocMaterial();
  static CMaterialGen2* createAnonymous();
  static CMaterialGen2* duplicate(const CMaterialGen2* material);
  static void addReference(CMaterialGen2* material);
  static CMaterialGen2* copy(CMaterialGen2* material);
  static void release(CMaterialGen2* material);
  static void purgeUnreferenced(bool verbose);
  static void enableLeakCheck();
  static void checkLeaks();

  static int32_t count();
  static CMaterialGen2* at(int32_t index);
  // Frees every record (tests).
  static void shutdown();
};

// Kept for its texture slots; selecting and loading it are fatal here.
class CMaterialGen3 {
 public:
  static constexpr int32_t kMaxSlots = 8;

  struct TextureSlot {
    STextureRef texture;
    int32_t kind;
    STextureInfo formatInfo;
    int32_t clampBits;
    char id[16];
    int32_t stage;
    int32_t flags;  // bit 0: do not select
  };

  char name[32];
  int32_t slotCount;
  TextureSlot slots[kMaxSlots];
  int32_t sortKey[2];
  C2DTransform transforms[3];
  int32_t transformCount;

  CMaterialGen3();
  void reset();
  TextureSlot* findOrAddTextureById(const char* id);
  void setTextureFile(const char* id, const char* fileName);
  bool cacheTextures(String& error, CStrList& warnings);
  void cacheOrFail();
  String getDisplayName() const;
  void bindTextures();
  void applyTransforms();
  static int compareSortKeys(const CMaterialGen3& a, const CMaterialGen3& b);
  [[noreturn]] void select();
  [[noreturn]] void selectShadow();
  [[noreturn]] void loadBinary(CInStream& stream);
};

// The 2x4 texture matrix of a transform as a row-vector 4x4 (u, v in x, y).
void textureMatrixFrom2D(const float m[8], SMatrix44* out);
