#include "tools/demodisc/screens.h"

#include <cstdio>

#include "game/data/menu_data.h"
#include "game/data/menu_tex_sets.h"
#include "tools/mkdisc/lib/menutex.h"
#include "tools/mkdisc/lib/pvr.h"

namespace demodisc {

namespace {

// One entry's values in the text form's order.
struct Entry {
  int state = -1;
  float left = 0, top = 0, right = 0, bottom = 0;
  float depth = -2.5f;
  int slot = 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  uint32_t color = 0xFFFFFFFFu;
  int blend = 0;
};

Entry rect(int state, float x, float y, float w, float h, int slot, uint32_t color = 0xFFFFFFFFu) {
  Entry e;
  e.state = state;
  e.left = x, e.top = y, e.right = x + w, e.bottom = y + h;
  e.slot = slot;
  e.color = color;
  return e;
}

class Lists {
 public:
  void add(const char* list, const Entry& e) {
    char line[256];
    std::snprintf(line, sizeof line, "%s %d %g %g %g %g %g %d %g %g %g %g 0x%08X %d 0\n", list, e.state, e.left, e.top,
                  e.right, e.bottom, e.depth, e.slot, e.u0, e.v0, e.u1, e.v1, e.color, e.blend);
    text_ += line;
  }
  void end(const char* list) { text_ += std::string(list) + " end\n"; }
  const std::string& text() const { return text_; }

 private:
  std::string text_ = "[Menu_Sprite_Table]\n";
};

// The portraits' left edges by portrait entry 29-34 (the bursts' places).
constexpr float kPortraitX[6] = {112, 208, 304, 400, 16, 496};

void selectLists(Lists& out) {
  std::vector<Entry> l(93);
  for (int i = 0; i < 6; ++i) l[i] = rect(-1, 256.0f * (i % 3) - 64, 256.0f * (i / 3) - 16, 256, 256, i);
  l[6] = rect(-1, 0, 0, 640, 32, 8, 0xFF303030u);
  l[7] = rect(-1, 0, 448, 640, 32, 8, 0xFF303030u);
  l[8] = rect(-1, 64, 40, 256, 32, 9);
  l[9] = rect(-1, 320, 40, 256, 32, 9);
  l[10] = rect(-1, 192, 80, 256, 32, 13);
  l[11] = rect(-1, 96, 112, 192, 192, 14);
  l[12] = rect(-1, 352, 112, 192, 192, 15);
  l[13] = rect(-1, 0, 384, 640, 48, 8, 0xFF505050u);
  l[14] = rect(-1, 96, 320, 192, 32, 29);
  l[15] = rect(-1, 352, 320, 192, 32, 29);
  l[16] = rect(-1, 160, 112, 64, 64, 16);
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 5; ++i) l[17 + 5 * p + i] = rect(-1, 32.0f + 320 * p + 56 * i, 392, 56, 32, 27);
  l[27] = rect(-1, 144, 312, 64, 64, 11);
  l[28] = rect(-1, 240, 312, 64, 64, 11);
  for (int i = 0; i < 6; ++i) {
    l[29 + i] = rect(-16, kPortraitX[i], 112, 128, 256, 6);
    l[35 + i] = rect(-16, kPortraitX[i], 112, 128, 256, 10);
    l[35 + i].depth = -2.4985f;
  }
  for (int g = 0; g < 6; ++g)
    for (int c = 0; c < 6; ++c) {
      // Groups follow the frames: 41-46 under frame 35 ... 71-76 under frame 40.
      const int frame = g < 4 ? g : g == 4 ? 5 : 4;
      l[41 + 6 * g + c] = rect(-16, kPortraitX[frame] + 4 + 20.0f * c, 376, 20, 16, 23, 0xFF909090u);
    }
  for (int i = 0; i < 12; ++i) l[77 + i] = rect(-16, kPortraitX[i % 6], 112, 128, 256, 12, 0xFFFFFFFFu);
  l[89] = rect(-1, 0, 0, 0, 0, 20, 0x109CE09Cu);
  l[90] = rect(-1, 0, 0, 0, 0, 20, 0x10E0E086u);
  l[89].blend = l[90].blend = 1;
  l[91] = rect(-16, 560, 40, 24, 32, 28);
  l[92] = rect(-16, 584, 40, 24, 32, 28);
  for (const Entry& e : l) out.add("select", e);
  out.end("select");

  std::vector<Entry> t(122);
  for (int i = 0; i < 122; ++i) t[i] = l[i < 93 ? i : 0];
  t[0] = rect(14, 96, 320, 192, 32, 29);
  t[1] = rect(15, 352, 320, 192, 32, 29, 0xFFA8A8A8u);
  t[2] = rect(16, 160, 112, 64, 64, 16);
  t[3] = rect(14, 96, 320, 192, 32, 29, 0xFFA8A8A8u);
  t[4] = rect(15, 352, 320, 192, 32, 29);
  t[5] = rect(16, 416, 112, 64, 64, 16);
  t[6] = rect(16, -100, -100, 64, 64, 16);
  t[7] = rect(10, 192, 80, 256, 32, 13);
  t[8] = rect(8, 64, 40, 256, 32, 9);
  t[9] = rect(9, 320, 40, 256, 32, 9);
  t[10] = rect(10, 192, 80, 256, 32, 18);
  t[11] = rect(8, 64, 40, 256, 32, 19);
  t[12] = rect(9, 320, 40, 256, 32, 19);
  // Cursor frames by template 23-28: the portraits of k = 1, 2, 4, 3, 5, 6.
  constexpr int kCursorPortrait[6] = {0, 1, 3, 2, 5, 4};
  for (int i = 0; i < 6; ++i) t[23 + i] = rect(27, kPortraitX[kCursorPortrait[i]] + 32, 312, 64, 64, 11);
  for (int i = 35; i <= 76; ++i) t[i] = l[i], t[i].state = i;
  for (int i = 0; i < 36; ++i) {
    t[77 + i] = l[41 + i];
    t[77 + i].state = 41 + i;
    t[77 + i].color = 0xFFFFFFFFu;
  }
  for (int i = 0; i < 6; ++i) t[113 + i] = rect(35 + i, kPortraitX[i], 112, 128, 256, 12);
  t[119] = l[0];
  t[120] = l[89], t[120].state = 89;
  t[121] = l[90], t[121].state = 90;
  for (const Entry& e : t) out.add("selecttemplates", e);
  out.end("selecttemplates");
}

void scoreRankList(Lists& out) {
  std::vector<Entry> l(38);
  for (int i = 0; i < 38; ++i) l[i] = rect(-1, 0, 0, 0, 0, 0);
  l[0] = rect(0, 0, 0, 640, 480, 0, 0xFF404040u);
  l[1] = rect(1, 176, 120, 416, 176, 1, 0xFF202020u);
  l[10] = rect(10, 128, 424, 448, 16, 2, 0x80FFFF80u);
  l[10].depth = -2.4985f;
  l[22] = rect(22, 232, 72, 176, 32, 3);
  l[23] = rect(-1, 232, 72, 176, 32, 3);
  l[24] = rect(-1, 232, 72, 176, 32, 4);
  for (int i = 0; i < 3; ++i) {
    l[25 + i] = rect(25 + i, 512.0f * i, 16, 511, 40, 5, 0x40FFFFFFu);
    l[28 + i] = rect(28 + i, 512.0f * i - 512, 440, 512, 24, 5, 0x40FFFFFFu);
  }
  for (int i = 33; i <= 37; ++i) l[i] = rect(-1, 0, 0, 0, 0, 6, 0);
  for (int i = 33; i <= 34; ++i) l[i].blend = 1;
  for (const Entry& e : l) out.add("scorerank", e);
  out.end("scorerank");
}

void shortLists(Lists& out) {
  out.add("publisher", rect(-1, 64, 112, 512, 256, 0));
  out.end("publisher");
  out.add("distributor", rect(-1, 64, 112, 512, 256, 1));
  out.end("distributor");
  out.add("title", rect(0, 0, 0, 640, 480, 2));
  out.add("title", rect(1, 64, 64, 512, 256, 38));
  out.add("title", rect(2, 192, 360, 256, 64, 39));
  out.end("title");
  out.add("rating", rect(-1, 64, 112, 512, 256, 3));
  out.end("rating");
  std::vector<Entry> g(21);
  for (int i = 0; i < 21; ++i) g[i] = rect(i, 64.0f + 24 * (i % 6), 96.0f + 48 * (i / 6), 96, 48, 4 + i % 8);
  for (int i = 0; i <= 5; ++i) g[i] = rect(i, 80.0f + 80 * i, 192, 80, 96, 4 + i);
  for (int i = 6; i <= 7; ++i) g[i] = rect(i, 160, 160.0f + 96 * (i - 6), 320, 64, 11, 0x00FFFFFFu);
  for (int i = 10; i <= 13; ++i) g[i].color = 0x00FFFFFFu;
  for (int i = 18; i <= 20; ++i) g[i].color = 0x00000000u;
  for (const Entry& e : g) out.add("gameover", e);
  out.end("gameover");
}

// Texture number n: a panel tinted by n, framed, with n in binary as bars
// across its middle.
std::vector<uint32_t> panel(int set, int n) {
  std::vector<uint32_t> c(256 * 256);
  const uint32_t r = 64 + (n * 37 + set * 50) % 160, g = 64 + (n * 71 + set * 20) % 160, b = 64 + (n * 13) % 160;
  const uint32_t tint = 0xFF000000u | r << 16 | g << 8 | b;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool frame = x < 8 || y < 8 || x >= 248 || y >= 248;
      const int bit = (x - 16) / 28;
      const bool bar = y >= 112 && y < 144 && x >= 16 && bit < 8 && (x - 16) % 28 < 20 && (n >> (7 - bit) & 1);
      c[static_cast<size_t>(y) * 256 + x] = frame || bar ? 0xFFFFFFFFu : tint;
    }
  return c;
}

}  // namespace

DemoScreens makeDemoScreens() {
  DemoScreens s;
  Lists lists;
  shortLists(lists);
  scoreRankList(lists);
  selectLists(lists);
  s.tables = lists.text() + "[Title_Tex_Table]\n";
  for (int n = 0; n < kTitleTexBlocks; ++n) {
    const std::vector<uint8_t> block = mkdisc::encodeVq(panel(4, n), 256, 256, mkdisc::menuTexPixelFormat(0, n + 38));
    std::string row = "{";
    char hex[4];
    for (uint8_t byte : block) std::snprintf(hex, sizeof hex, "%02X", byte), row += hex;
    s.tables += row + "}\n";
  }
  for (int set = 0; set < kMenuTexSets; ++set) {
    std::vector<std::vector<uint32_t>> pictures;
    for (int n = 0, count = Menu_tex_records(Menu_tex_set(set)); n < count; ++n) pictures.push_back(panel(set, n));
    s.setFiles[set] = mkdisc::writeMenuTexSet(set, pictures);
  }
  return s;
}

}  // namespace demodisc
