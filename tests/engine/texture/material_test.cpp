// Tests of the materials.
#include "engine/graphics/material.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/stream/instream.h"
#include "engine/base/text/strlist.h"
#include "engine/base/text/trstring.h"
#include "tests/engine/texture/texfixture.h"
#include "tools/mkdisc/lib/material.h"

namespace {

using namespace textest;
// Checks materials from name rules through loading and caching to the state they set for drawing.
// Material files are written first; inside run() the cache then loads them by name, hands out
// shared records and counts their references. Tests take and release references in step, because
// what the cache does next, whether it removes a record, lists it as in use or reports a leak,
// depends on the counts left so far. Missing files and unsupported geometry come back as an error
// text, while damaged files and misuse are fatal and are caught by fatalOf().
class Material : public TexFixture {
 protected:
  // The material cache lives as long as the program: start each test empty.
  void runEmpty(const std::function<void()>& body) {
    run([&] {
      CMaterialCache::shutdown();
      body();
    });
  }
};

// Returns the text of the fatal error, so that wording and embedded names are compared too.
std::string fatalOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const FatalError& e) {
    return e.what();
  }
  return "(no fatal error)";
}

TEST(MaterialNames, Rules) {
  struct Case {
    const char* name;
    const char* error;  // null: valid
  };
  // The order of the rules shows in the messages: "stone.mtl" fails on its '.' before the
  // extension is looked at, while "stone_MTL" has only valid characters and gets the extension
  // message, whatever its case. The long name has 26 + 6 = 32 characters, one over the limit.
  const Case cases[] = {
      {"Walls\\brick_01", nullptr},
      {"rock_mtx", nullptr},
      {"9lives", "Name must begin with a letter."},
      {"walls/brick", "Use '\\' for subfolders, not '/'"},
      {"walls\\\\brick", "Cannot have two '\\' in a row"},
      {"half-pipe", "Name can only contain letters, numbers, underscore, and '\\' folder separator"},
      {"stone.mtl", "Name can only contain letters, numbers, underscore, and '\\' folder separator"},
      {"stone_MTL", "EDITOR BUG: Material names should not have the '.mtl' or '_mtl' extension here!"},
      {"abcdefghijklmnopqrstuvwxyz012345", "Length of 32 characters is too long.  Max is 31 characters"},
      {"abcdefghijklmnopqrstuvwxyz01234", nullptr},
  };
  for (const Case& c : cases) {
    FastString error;
    EXPECT_EQ(validateMaterialName(c.name, error), c.error == nullptr) << c.name;
    if (c.error) {
      EXPECT_STREQ(error.c_str(), c.error) << c.name;
    }
  }
}

// Sets textures 1 and 3 and leaves 2 out, so a reader that packed them together would be noticed.
// The fields carry different values for the same reason.
mkdisc::Material wall() {
  mkdisc::Material m;
  m.texture1 = "wall.tif";
  m.texture3 = "glow.tif";
  m.alphaMode = 1;
  m.clampBits = 3;
  m.keptWord = 77;
  m.transform.flags = 0x1;
  m.transform.rotation.bias = 90;
  return m;
}

TEST_F(Material, TheCacheSharesMaterialsByName) {
  addFile("materials/wall.mtb", mkdisc::writeMaterial(wall()));
  addFile("materials/floor.mtb", mkdisc::writeMaterial(mkdisc::Material{}));
  runEmpty([&] {
    String error;
    CMaterialGen2* a = CMaterialCache::getMaterial("wall", 1, error);
    ASSERT_NE(a, nullptr) << error.c_str();
    EXPECT_TRUE(logged("MATERIAL: Loading wall"));
    EXPECT_STREQ(a->name, "wall");
    EXPECT_STREQ(a->textures[0].name, "wall.tif");
    EXPECT_STREQ(a->textures[2].name, "glow.tif");
    EXPECT_EQ(a->alphaMode, 1);
    EXPECT_EQ(a->clampBits, 3);
    EXPECT_EQ(a->keptWord, 77);
    // All bits set: every geometry type is supported, so the request with 3 below succeeds.
    EXPECT_EQ(a->geometryMask, -1);
    EXPECT_FLOAT_EQ(a->transform.rotation.bias, 90.0f);
    // Names are found ignoring case, so this gives the same record and a second reference, without
    // loading again.
    EXPECT_EQ(CMaterialCache::getMaterial("WALL", 3, error), a);
    EXPECT_EQ(a->references, 2);
    CMaterialGen2* b = CMaterialCache::getMaterial("floor", 1, error);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CMaterialCache::count(), 2);
    EXPECT_EQ(b->cacheIndex, 1);

    CMaterialCache::release(a);
    EXPECT_EQ(CMaterialCache::count(), 2);
    CMaterialCache::release(a);  // gone: the last material takes its place
    EXPECT_EQ(CMaterialCache::count(), 1);
    EXPECT_EQ(CMaterialCache::at(0), b);
    // The moved material must learn its new index, or the index it stores would no longer name its
    // own slot.
    EXPECT_EQ(b->cacheIndex, 0);
    CMaterialCache::release(a);  // no longer in the cache: ignored
    EXPECT_EQ(CMaterialCache::count(), 1);

    // Geometry the material does not support.
    b->geometryMask = 1;
    // The mask 1 and the request 2 share no bit, so the cached material is refused, and the failed
    // request must not leave a reference behind.
    EXPECT_EQ(CMaterialCache::getMaterial("floor", 2, error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "The material 'floor' doesn't support the requested geometry types.  (Edit the material to enable "
                 "these geometry types.)");
    EXPECT_EQ(b->references, 1);
  });
}

TEST_F(Material, FailuresReleaseTheNewRecord) {
  mkdisc::Material old;
  old.version = 15;
  addFile("materials/old.mtb", mkdisc::writeMaterial(old));
  mkdisc::Material bad;
  // One file has a version the loader does not accept, the other a keyframe count it rejects on
  // reading.
  bad.transform.keyframes.assign(17, {1, 1.0f});
  addFile("materials/bad.mtb", mkdisc::writeMaterial(bad));
  runEmpty([&] {
    String error;
    EXPECT_EQ(CMaterialCache::getMaterial("nope", 0, error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't open 'materials\\nope.mtb'");
    EXPECT_TRUE(logged("    **FAILED** Can't open 'materials\\nope.mtb'"));
    // The record made for the missing file has been taken out again.
    EXPECT_EQ(CMaterialCache::count(), 0);
    EXPECT_EQ(fatalOf([] { CMaterialCache::getMaterialOrFail("nope", 0); }),
              "Can't cache material 'nope'.  Can't open 'materials\\nope.mtb'");
    // Unlike a missing file, bad content is fatal even through getMaterial(), so no error text
    // comes back.
    EXPECT_EQ(fatalOf([&] { CMaterialCache::getMaterial("old", 0, error); }),
              "CMaterialGen2::loadBinary - Wrong version 15");
    EXPECT_EQ(fatalOf([&] { CMaterialCache::getMaterial("bad", 0, error); }), "Invalid C2DTransform keyframe count 17");
  });
}

TEST_F(Material, AnonymousMaterialsCopiesAndStreams) {
  addFile("materials/named.mtb", mkdisc::writeMaterial(wall()));
  runEmpty([&] {
    // Two entries in one stream. Four zero bytes are an empty name, and the material's data
    // follows directly; after it comes just the name "named" with its NUL, which the cache loads
    // from its file. The second read starts where the first one ended.
    std::vector<uint8_t> bytes = {0, 0, 0, 0};
    std::vector<uint8_t> body = mkdisc::writeMaterial(wall());
    bytes.insert(bytes.end(), body.begin(), body.end());
    const char name[] = "named";
    bytes.insert(bytes.end(), name, name + sizeof name);
    CInStreamMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
    CMaterialGen2* anon = CMaterialCache::readMaterial(in, 0);
    EXPECT_EQ(anon->name[0], '\0');
    EXPECT_EQ(anon->references, 1);
    // Without a name, the first texture stands in for it, in brackets.
    EXPECT_STREQ(anon->getDisplayName().c_str(), "(wall.tif)");
    CMaterialGen2* named = CMaterialCache::readMaterial(in, 0);
    EXPECT_STREQ(named->name, "named");
    EXPECT_STREQ(named->getDisplayName().c_str(), "named");

    // An anonymous material is duplicated into a record of its own, while a named one is shared
    // and only gains a reference.
    CMaterialGen2* copy = CMaterialCache::copy(anon);
    EXPECT_NE(copy, anon);
    EXPECT_EQ(copy->references, 1);
    EXPECT_STREQ(copy->textures[0].name, "wall.tif");
    EXPECT_EQ(CMaterialCache::copy(named), named);
    EXPECT_EQ(named->references, 2);
    EXPECT_EQ(fatalOf([] { CMaterialCache::copy(nullptr); }), "CMaterialCache::copy - NULL material!");
    EXPECT_EQ(fatalOf([] { CMaterialCache::addReference(nullptr); }),
              "CMaterialCache::addReference - can't add reference to NULL material!");

    // Leaves two records in use, one reference to the anonymous material and two to the named one,
    // which is what the log lines and the leak message count.
    CMaterialCache::release(copy);
    CMaterialCache::purgeUnreferenced(true);
    EXPECT_TRUE(logged("MATERIAL: Removing unused materials from the cache..."));
    EXPECT_TRUE(logged("MATERIAL: 2 materials still in use, left in cache"));
    EXPECT_TRUE(logged("named   (x 2)"));
    CMaterialCache::enableLeakCheck();
    EXPECT_EQ(fatalOf([] { CMaterialCache::checkLeaks(); }),
              "2 materials left in the material cache.  See debug output for more info.");
    CMaterialCache::checkLeaks();  // disarmed
    CMaterialCache::release(anon);
    CMaterialCache::release(named);
    CMaterialCache::release(named);
    // Drops the earlier lines so that the next check can only match new output.
    gLog.clear();
    CMaterialCache::purgeUnreferenced(false);
    EXPECT_TRUE(logged("MATERIAL: no materials in use, cache is empty"));
  });
}

TEST_F(Material, SelectingBindsTheTextureAlphaClampAndMatrix) {
  addFile("materials/wall.mtb", mkdisc::writeMaterial(wall()));
  mkdisc::Material plain;
  plain.texture1 = "wall.tif";
  plain.alphaMode = 8;
  plain.flags = 0x1000;  // streamed first texture
  addFile("materials/streamed.mtb", mkdisc::writeMaterial(plain));
  addTex("wall.tex", mkdisc::texFromColors(29, 8, 8, gradient(8, 8)));
  runEmpty([&] {
    // The handlers below have no captures, so they record what they receive in static variables. A
    // null matrix means that the texture matrix is switched off.
    static SMatrix44 lastMatrix;
    static bool haveMatrix;
    static int clampBits, matrixCalls;
    gRenderApi.setTextureMatrix = [](const SMatrix44* m, int) {
      haveMatrix = m != nullptr;
      if (m) lastMatrix = *m;
      ++matrixCalls;
      return 1;
    };
    gRenderApi.setTextureClamp = [](int bits, int, int) {
      clampBits = bits;
      return 1;
    };
    CMaterialGen2* m = CMaterialCache::getMaterialOrFail("wall", 0);
    m->cacheOrFail();
    EXPECT_FALSE(isStreamingTexture(m->textures[0]));
    // Set before select(), which works out the alpha reference from the current colour: 128 / 255
    // * 248 is about 124.5, cut to 124.
    CMini3D::setColor(0x80FFFFFF);
    CMini3D::alphaBlend = 0;
    m->select();
    EXPECT_EQ(geCurrentTexture(), findTexture(m->textures[0])->handle);
    EXPECT_EQ(CMini3D::alphaBlend, 1);
    EXPECT_EQ(CMini3D::getAlphaRef(), static_cast<int>(128.0f / 255.0f * 248.0f));
    EXPECT_EQ(clampBits, 3);
    ASSERT_TRUE(haveMatrix);  // the rotation by 90 degrees
    // A bias of 90 turns the matrix a quarter: the sine terms are 1 and -1.
    EXPECT_NEAR(lastMatrix.m[0][1], 1.0f, 1e-4);
    EXPECT_NEAR(lastMatrix.m[1][0], -1.0f, 1e-4);

    CMaterialGen2* s = CMaterialCache::getMaterialOrFail("streamed", 0);
    // The first texture is cached already, whole: a streamed request only warns.
    s->cacheOrFail();
    EXPECT_TRUE(logged("was requested to be streamed, but we already cached it as non-streaming"));
    // Counts only the calls made from here on.
    matrixCalls = 0;
    s->select();
    EXPECT_EQ(CMini3D::getAlphaRef(), 0);
    EXPECT_EQ(matrixCalls, 1);  // the matrix set by the wall is cleared once
    EXPECT_FALSE(haveMatrix);
    // Selecting again sends nothing, as no matrix is set any more.
    s->select();
    EXPECT_EQ(matrixCalls, 1);
  });
}

TEST_F(Material, ThirdGenerationSlots) {
  runEmpty([&] {
    CMaterialGen3 m;
    EXPECT_STREQ(m.getDisplayName().c_str(), "(Anonymous, no textures)");
    CMaterialGen3::TextureSlot* first = m.findOrAddTextureById("detail");
    EXPECT_EQ(first->stage, 20);
    m.setTextureFile("detail", "detail.tif");
    m.setTextureFile("Diffuse", "base.tif");
    // Ids are found ignoring case, and a slot's address stays the same after others are added.
    EXPECT_EQ(m.findOrAddTextureById("DETAIL"), first);
    EXPECT_EQ(m.slotCount, 2);
    // The Diffuse texture gives the name although the detail slot was added first.
    EXPECT_STREQ(m.getDisplayName().c_str(), "(base.tif)");
    // Two slots exist, and s2 to s7 bring them to the limit of 8.
    for (int i = 2; i < 8; ++i) m.findOrAddTextureById(("s" + std::to_string(i)).c_str());
    EXPECT_EQ(fatalOf([&] { m.findOrAddTextureById("ninth"); }),
              "CMaterialGen3::findOrAddTextureById - too many textures");
    String error;
    CStrList warnings;
    // A texture that cannot be loaded is reported by result and text, naming slot, id and file,
    // and is not fatal.
    EXPECT_FALSE(m.cacheTextures(error, warnings));
    EXPECT_STREQ(error.c_str(),
                 "Error caching texture #0 id='detail' filename='detail.tif'.  'detail.tif': Error loading file");
    EXPECT_EQ(fatalOf([&] { m.select(); }), "CMaterialGen3::select() - not using gen3 material system!");
    CMaterialGen3 other;
    other.sortKey[0] = 1;
    // Keys are compared entry by entry and the first difference decides: 0 against 1 gives -1, and
    // once the first entries are equal the second one does.
    EXPECT_EQ(CMaterialGen3::compareSortKeys(m, other), -1);
    m.sortKey[0] = 1;
    m.sortKey[1] = 3;
    EXPECT_EQ(CMaterialGen3::compareSortKeys(m, other), 1);
    EXPECT_STREQ(getTextureKindName(2), "Cube");
    EXPECT_STREQ(getTextureKindName(7), "??");
  });
}

}  // namespace
