// The system font library over FreeType: fonts by style, metrics and glyph images.
#include "handheld/font/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace hh::font {
namespace {

// Serves font handles, metrics and 4-bit glyph pictures from one process-wide state behind a
// single mutex. A caller makes a library, opens a font in it and asks for metrics or pictures;
// both requests go through render, which finds a face, has FreeType draw the character and keeps
// the result in the font's cache. Helpers in the unnamed namespace that take the state expect the
// lock to be held already. Closing a library also closes its fonts, and the blocks taken from its
// allocator go back through the same parameters.
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kJapaneseFonts[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
    "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
};
// What the library takes from the caller's allocator for its own records, as
// the handheld's does; sized like a small work area, never read by us.
constexpr SceSize kLibraryBlockSize = 0x100;
// Taken once per open font, so the caller's allocator sees a request for each open and a free for
// each close.
constexpr SceSize kFontBlockSize = 0x40;
// Rendered glyphs a font keeps before it starts afresh.
constexpr size_t kGlyphCacheLimit = 1024;

struct Glyph {
  SceFontCharInfo info{};
  std::vector<uint8_t> pixels;  // 0..15, bitmapWidth x bitmapHeight
};

// The faces are raw FreeType handles and there is no destructor, so a Font must go through
// closeFaces before it is dropped. The faces keep chain order, which decides which file supplies a
// character.
struct Font {
  SceFontLibHandle lib = 0;
  void* block = nullptr;
  std::vector<FT_Face> faces;
  std::map<unsigned, Glyph> cache;
  SceFontInfo info{};
};

// Keeps a copy of the caller's parameters, because the free callback is needed long after
// sceFontNewLib has returned. openFonts is held against params.numFonts in sceFontOpen.
struct Library {
  SceFontNewLibParams params{};
  void* block = nullptr;
  uint32_t openFonts = 0;
};

struct State {
  std::mutex lock;
  FT_Library ft = nullptr;
  // Libraries and fonts draw from this one counter, so a library handle is not mistaken for a
  // font's. It starts at 1 because 0 means no handle.
  uint32_t nextHandle = 1;
  std::map<uint32_t, Library> libs;
  std::map<uint32_t, Font> fonts;
  std::vector<std::string> files;
  bool filesSet = false;
  uint64_t rendered = 0;
};

State& state() {
  static State s;
  return s;
}

// Settles the file list on first use unless setFontFiles did so earlier. The caller must hold the
// lock, and defaultFontFiles must not take it, since the mutex is not recursive.
const std::vector<std::string>& chain(State& s) {
  if (!s.filesSet) {
    s.files = defaultFontFiles();
    s.filesSet = true;
  }
  return s.files;
}

// Tests only that a file exists, not that FreeType can read it, so sceFontOpen may still report
// kFontNoFont after this returned true. The error_code overload turns a failed lookup into false
// instead of an exception.
bool anyFontFile(State& s) {
  for (const std::string& f : chain(s)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(f, ec)) return true;
  }
  return false;
}

void setError(int* errorCode, int code) {
  if (errorCode) *errorCode = code;
}

Font* findFont(State& s, SceFontHandle handle) {
  auto it = s.fonts.find(handle);
  return it == s.fonts.end() ? nullptr : &it->second;
}

void closeFaces(Font& f) {
  for (FT_Face face : f.faces) FT_Done_Face(face);
  f.faces.clear();
}

// The first face of the chain that has the character, and its glyph index.
bool findGlyph(const Font& f, unsigned code, FT_Face& face, FT_UInt& index) {
  // FreeType returns index 0 for a character the face lacks, so 0 means going on to the next face.
  for (FT_Face candidate : f.faces) {
    FT_UInt i = FT_Get_Char_Index(candidate, code);
    if (i != 0) {
      face = candidate;
      index = i;
      return true;
    }
  }
  return false;
}

bool isControl(unsigned code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// Gives the glyph for a code, from the cache or freshly drawn. The result points into the font's
// cache and holds only until that cache is cleared, so callers use it before releasing the lock.
int render(State& s, Font& f, unsigned code, const Glyph** out) {
  auto hit = f.cache.find(code);
  if (hit != f.cache.end()) {
    *out = &hit->second;
    return 0;
  }
  if (isControl(code)) {
    // Nothing to draw and no width: a line feed is not a missing character.
    if (f.cache.size() >= kGlyphCacheLimit) f.cache.clear();
    Glyph& g = f.cache[code];
    g.info = SceFontCharInfo{};
    // A control character belongs to no face, so it reports the font-wide ascender and descender,
    // while a drawn glyph reports those of its own face.
    g.info.ascender64 = f.info.maxGlyphAscender64;
    g.info.descender64 = f.info.maxGlyphDescender64;
    *out = &g;
    return 0;
  }
  FT_Face face = nullptr;
  FT_UInt index = 0;
  // The character is tried in every face before any substitute is: first the replacement
  // character, then a question mark. If all three are missing, index 0 of the first face is drawn,
  // which is that font's own missing-glyph picture.
  if (!findGlyph(f, code, face, index) && !findGlyph(f, kReplacementChar, face, index) &&
      !findGlyph(f, '?', face, index)) {
    face = f.faces.front();
    index = 0;
  }
  // Unhinted outlines: the pictures depend on the font file, not on the
  // hinting engine's version.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
    return hh::err::kFontBadFormat;
  // Cache hits and control characters return before this point and are not counted.
  ++s.rendered;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  // A bitmap without rows, as for a space, has no pixels to convert, so its pixel mode does not
  // matter.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows != 0) return hh::err::kFontBadFormat;

  // Clearing comes before the insertion, so the entry handed out survives it. The entry is made
  // only after FreeType has succeeded, so a failure leaves no blank glyph behind. It is filed
  // under the requested code, even when a substitute was drawn.
  if (f.cache.size() >= kGlyphCacheLimit) f.cache.clear();
  Glyph& g = f.cache[code];
  SceFontCharInfo& ci = g.info;
  ci.bitmapWidth = bm.width;
  ci.bitmapHeight = bm.rows;
  ci.bitmapLeft = slot->bitmap_left;
  ci.bitmapTop = slot->bitmap_top;
  ci.width64 = static_cast<int32_t>(slot->metrics.width);
  ci.height64 = static_cast<int32_t>(slot->metrics.height);
  ci.ascender64 = static_cast<int32_t>(face->size->metrics.ascender);
  ci.descender64 = static_cast<int32_t>(face->size->metrics.descender);
  ci.bearingX64 = static_cast<int32_t>(slot->metrics.horiBearingX);
  ci.bearingY64 = static_cast<int32_t>(slot->metrics.horiBearingY);
  ci.verticalBearingX64 = static_cast<int32_t>(slot->metrics.vertBearingX);
  ci.verticalBearingY64 = static_cast<int32_t>(slot->metrics.vertBearingY);
  ci.advanceX64 = static_cast<int32_t>(slot->advance.x);
  ci.advanceY64 = static_cast<int32_t>(slot->metrics.vertAdvance);
  g.pixels.resize(size_t{bm.width} * bm.rows);
  for (unsigned y = 0; y < bm.rows; ++y) {
    // Rows are stepped by pitch, which may be wider than the bitmap, while the stored pixels are
    // packed without padding.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    // Scales 0..255 to 0..15 with rounding: 255 gives 15, 128 gives 8, 9 gives 1 and 8 gives 0.
    for (unsigned x = 0; x < bm.width; ++x) g.pixels[size_t{y} * bm.width + x] = (row[x] * 15 + 127) / 255;
  }
  *out = &g;
  return 0;
}

// Merges the metrics of all faces, since any of them may supply a character. The faces must
// already be sized, and there must be at least one. Fields not set here stay zero from the memset.
void fillInfo(Font& f) {
  SceFontInfo& in = f.info;
  std::memset(&in, 0, sizeof in);
  FT_Pos ascender = 0, descender = 0, advance = 0, width = 0, left = 0;
  for (FT_Face face : f.faces) {
    const FT_Size_Metrics& m = face->size->metrics;
    ascender = std::max(ascender, m.ascender);
    // Descenders are negative below the baseline, so the lowest is the minimum. An ascender of 960
    // and a descender of -256 make a height of 1216, or 19 pixels.
    descender = std::min(descender, m.descender);
    advance = std::max(advance, m.max_advance);
    // The bounding box is in font units; x_scale turns it into 1/64 pixel.
    width = std::max(width, FT_MulFix(face->bbox.xMax - face->bbox.xMin, m.x_scale));
    left = std::min(left, FT_MulFix(face->bbox.xMin, m.x_scale));
  }
  const FT_Pos height = ascender - descender;
  in.maxGlyphWidth64 = static_cast<int32_t>(width);
  in.maxGlyphHeight64 = static_cast<int32_t>(height);
  in.maxGlyphAscender64 = static_cast<int32_t>(ascender);
  in.maxGlyphDescender64 = static_cast<int32_t>(descender);
  in.maxGlyphLeftX64 = static_cast<int32_t>(left);
  in.maxGlyphBaseY64 = static_cast<int32_t>(ascender);
  in.maxGlyphTopY64 = static_cast<int32_t>(ascender);
  in.maxGlyphAdvanceX64 = static_cast<int32_t>(advance);
  in.maxGlyphAdvanceY64 = static_cast<int32_t>(height);
  in.maxGlyphWidthF = in.maxGlyphWidth64 / 64.0f;
  in.maxGlyphHeightF = in.maxGlyphHeight64 / 64.0f;
  in.maxGlyphAscenderF = in.maxGlyphAscender64 / 64.0f;
  in.maxGlyphDescenderF = in.maxGlyphDescender64 / 64.0f;
  in.maxGlyphLeftXF = in.maxGlyphLeftX64 / 64.0f;
  in.maxGlyphBaseYF = in.maxGlyphBaseY64 / 64.0f;
  in.maxGlyphTopYF = in.maxGlyphTopY64 / 64.0f;
  in.maxGlyphAdvanceXF = in.maxGlyphAdvanceX64 / 64.0f;
  in.maxGlyphAdvanceYF = in.maxGlyphAdvanceY64 / 64.0f;
  // Rounds up to whole pixels, so that nothing is cut off: 576 gives 9 and 577 gives 10.
  in.maxGlyphWidth = static_cast<uint16_t>((width + 63) / 64);
  in.maxGlyphHeight = static_cast<uint16_t>((height + 63) / 64);
  in.bitsPerPixel = 4;
  SceFontStyle& st = in.fontStyle;
  st.fontH = st.fontV = kPointSize;
  st.fontHRes = st.fontVRes = kResolution;
  st.fontFamily = SCE_FONT_FAMILY_SANS_SERIF;
  st.fontStyle = 1;
  st.fontLanguage = SCE_FONT_LANGUAGE_JAPANESE;
  FT_Face first = f.faces.front();
  // Copies at most 63 characters; the last byte stays zero from the memset and ends the string.
  if (first->family_name) std::strncpy(st.fontName, first->family_name, sizeof st.fontName - 1);
}

// Rounds towards minus infinity, where plain division would round towards zero. A pen at -1 lands
// in pixel -1, as does -64, and -65 lands in -2.
int64_t floorDiv64(int64_t v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

int drawGlyph(SceFontHandle handle, unsigned code, SceFontGlyphImage* image, int64_t clipX, int64_t clipY,
              int64_t clipW, int64_t clipH) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  Font* f = findFont(s, handle);
  if (!f) return hh::err::kFontBadHandle;
  // Two pixels share a byte, so an odd width needs one more half-used byte: 5 pixels take at least
  // 3 bytes per line.
  if (!image || !image->buffer || image->pixelFormat != SCE_FONT_PIXEL_4BIT ||
      image->bytesPerLine < (image->bufWidth + 1) / 2)
    return hh::err::kFontBadArgument;
  const Glyph* g = nullptr;
  if (int rc = render(s, *f, code, &g)) return rc;
  // The drawable area: the clip rectangle within the buffer.
  const int64_t x0 = std::max<int64_t>(clipX, 0), y0 = std::max<int64_t>(clipY, 0);
  // The sums are made in 64 bits, so a clip origin plus INT32_MAX does not overflow. A negative
  // width counts as 0 and draws nothing.
  const int64_t x1 = std::min<int64_t>(clipX + std::max<int64_t>(clipW, 0), image->bufWidth);
  const int64_t y1 = std::min<int64_t>(clipY + std::max<int64_t>(clipH, 0), image->bufHeight);
  const int64_t ox = floorDiv64(image->penX), oy = floorDiv64(image->penY);
  auto* buffer = static_cast<uint8_t*>(image->buffer);
  const int64_t w = g->info.bitmapWidth, h = g->info.bitmapHeight;
  // Starts at the first glyph row inside the area: with oy at -3 and y0 at 0, rows 0 to 2 are
  // skipped. The columns work the same way.
  for (int64_t r = std::max<int64_t>(0, y0 - oy); r < h && oy + r < y1; ++r) {
    const int64_t py = oy + r;
    for (int64_t c = std::max<int64_t>(0, x0 - ox); c < w && ox + c < x1; ++c) {
      const uint8_t v = g->pixels[static_cast<size_t>(r * w + c)];
      if (v == 0) continue;
      const int64_t px = ox + c;
      uint8_t& byte = buffer[py * image->bytesPerLine + px / 2];
      // Pixel 5 is the high nibble of byte 2 and pixel 4 the low one. The other nibble is kept,
      // and a pixel is replaced only by a stronger one.
      if (px & 1) {
        if (v > (byte >> 4)) byte = static_cast<uint8_t>((byte & 0x0F) | (v << 4));
      } else if (v > (byte & 0x0F)) {
        byte = static_cast<uint8_t>((byte & 0xF0) | v);
      }
    }
  }
  return 0;
}

}  // namespace

std::vector<std::string> defaultFontFiles() {
  std::vector<std::string> files{kDejaVuSans};
  for (const char* j : kJapaneseFonts) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(j, ec)) {
      files.emplace_back(j);
      return files;
    }
  }
  // With neither font installed the first path is listed anyway; sceFontOpen skips a file it
  // cannot open, and uses it if it has appeared by then.
  files.emplace_back(kJapaneseFonts[0]);
  return files;
}

void setFontFiles(const std::vector<std::string>& files) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Fonts already open keep the faces they loaded, so only later opens see the new list.
  s.files = files.empty() ? defaultFontFiles() : files;
  s.filesSet = true;
}

const std::vector<std::string>& fontFiles() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return chain(s);
}

int openLibraryCount() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.libs.size());
}

int openFontCount() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int>(s.fonts.size());
}

uint64_t glyphsRendered() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.rendered;
}

}  // namespace hh::font

using namespace hh::font;

SceFontLibHandle sceFontNewLib(const SceFontNewLibParams* params, int* errorCode) {
  if (!params || !params->alloc || !params->free || params->numFonts == 0) {
    setError(errorCode, hh::err::kFontBadArgument);
    return 0;
  }
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // FreeType is started by the first library and then shared by later ones; sceFontDoneLib leaves
  // it running.
  if (!s.ft && FT_Init_FreeType(&s.ft) != 0) {
    s.ft = nullptr;
    setError(errorCode, hh::err::kFontNoMemory);
    return 0;
  }
  // The caller's allocator runs with the lock held, here and in sceFontOpen, so it must not call
  // back into this library.
  void* block = params->alloc(params->userData, kLibraryBlockSize);
  if (!block) {
    setError(errorCode, hh::err::kFontNoMemory);
    return 0;
  }
  const uint32_t handle = s.nextHandle++;
  Library& lib = s.libs[handle];
  lib.params = *params;
  lib.block = block;
  setError(errorCode, 0);
  return handle;
}

int sceFontDoneLib(SceFontLibHandle handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.libs.find(handle);
  if (it == s.libs.end()) return hh::err::kFontBadHandle;
  Library& lib = it->second;
  // Fonts go first, because their blocks are returned through the callbacks in the library's
  // record, which is erased last.
  for (auto f = s.fonts.begin(); f != s.fonts.end();) {
    if (f->second.lib != handle) {
      ++f;
      continue;
    }
    closeFaces(f->second);
    lib.params.free(lib.params.userData, f->second.block);
    f = s.fonts.erase(f);
  }
  lib.params.free(lib.params.userData, lib.block);
  s.libs.erase(it);
  return 0;
}

int sceFontGetNumFontList(SceFontLibHandle handle, int* errorCode) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.libs.count(handle)) {
    setError(errorCode, hh::err::kFontBadHandle);
    return 0;
  }
  setError(errorCode, 0);
  // A result of 0 can mean a bad handle or no font file; errorCode tells them apart.
  return anyFontFile(s) ? 1 : 0;
}

int sceFontFindOptimumFont(SceFontLibHandle handle, const SceFontStyle* style, int* errorCode) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.libs.count(handle)) {
    setError(errorCode, hh::err::kFontBadHandle);
    return hh::err::kFontBadHandle;
  }
  if (!style) {
    setError(errorCode, hh::err::kFontBadArgument);
    return hh::err::kFontBadArgument;
  }
  // One system font is installed: every style finds it, while its files exist.
  if (!anyFontFile(s)) {
    setError(errorCode, hh::err::kFontNoFont);
    return hh::err::kFontNoFont;
  }
  setError(errorCode, 0);
  return 0;
}

SceFontHandle sceFontOpen(SceFontLibHandle handle, int index, int, int* errorCode) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.libs.find(handle);
  if (it == s.libs.end()) {
    setError(errorCode, hh::err::kFontBadHandle);
    return 0;
  }
  Library& lib = it->second;
  // Index 0 is the one font there is, the same index sceFontFindOptimumFont returns.
  if (index != 0) {
    setError(errorCode, hh::err::kFontBadArgument);
    return 0;
  }
  if (lib.openFonts >= lib.params.numFonts) {
    setError(errorCode, hh::err::kFontTooMany);
    return 0;
  }
  Font f;
  f.lib = handle;
  for (const std::string& path : chain(s)) {
    FT_Face face = nullptr;
    // A file that cannot be opened, has no Unicode map or cannot be sized is skipped, and opening
    // fails only if no face is left.
    if (FT_New_Face(s.ft, path.c_str(), 0, &face) != 0) continue;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kPointSize * 64), static_cast<FT_UInt>(kResolution),
                         static_cast<FT_UInt>(kResolution)) != 0) {
      FT_Done_Face(face);
      continue;
    }
    f.faces.push_back(face);
  }
  if (f.faces.empty()) {
    setError(errorCode, hh::err::kFontNoFont);
    return 0;
  }
  f.block = lib.params.alloc(lib.params.userData, kFontBlockSize);
  if (!f.block) {
    // The Font is not yet in the table, so its faces must be closed here or nothing would release
    // them.
    closeFaces(f);
    setError(errorCode, hh::err::kFontNoMemory);
    return 0;
  }
  fillInfo(f);
  const uint32_t font = s.nextHandle++;
  s.fonts.emplace(font, std::move(f));
  ++lib.openFonts;
  setError(errorCode, 0);
  return font;
}

int sceFontClose(SceFontHandle handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  auto it = s.fonts.find(handle);
  if (it == s.fonts.end()) return hh::err::kFontBadHandle;
  Font& f = it->second;
  closeFaces(f);
  auto lib = s.libs.find(f.lib);
  if (lib != s.libs.end()) {
    lib->second.params.free(lib->second.params.userData, f.block);
    // Gives the slot back, so that another font can be opened under the library's numFonts limit.
    --lib->second.openFonts;
  }
  s.fonts.erase(it);
  return 0;
}

int sceFontGetFontInfo(SceFontHandle handle, SceFontInfo* info) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  Font* f = findFont(s, handle);
  if (!f) return hh::err::kFontBadHandle;
  if (!info) return hh::err::kFontBadArgument;
  *info = f->info;
  return 0;
}

int sceFontGetCharInfo(SceFontHandle handle, unsigned int charCode, SceFontCharInfo* info) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  Font* f = findFont(s, handle);
  if (!f) return hh::err::kFontBadHandle;
  if (!info) return hh::err::kFontBadArgument;
  const Glyph* g = nullptr;
  // Measuring renders the whole glyph and caches it, so drawing the same character afterwards
  // costs no second rendering.
  if (int rc = render(s, *f, charCode, &g)) return rc;
  *info = g->info;
  return 0;
}

int sceFontGetCharGlyphImage(SceFontHandle font, unsigned int charCode, SceFontGlyphImage* image) {
  // The buffer's sizes are 16-bit, so this clip rectangle never cuts anything the buffer would
  // hold.
  return drawGlyph(font, charCode, image, 0, 0, INT32_MAX, INT32_MAX);
}

int sceFontGetCharGlyphImage_Clip(SceFontHandle font, unsigned int charCode, SceFontGlyphImage* image, int clipX,
                                  int clipY, int clipWidth, int clipHeight) {
  return drawGlyph(font, charCode, image, clipX, clipY, clipWidth, clipHeight);
}

int sceFontFlush(SceFontHandle handle) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  Font* f = findFont(s, handle);
  if (!f) return hh::err::kFontBadHandle;
  // Only pictures and character metrics go; faces and font info stay, and the next request renders
  // the character again.
  f->cache.clear();
  return 0;
}
