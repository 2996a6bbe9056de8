// The demo disc's front-end sprite lists, templates and texture-set files.
#include "tools/demodisc/screens.h"

#include <cstdio>
#include <string>
#include <utility>

#include "game/data/menu_data.h"
#include "game/data/menu_tex_sets.h"
#include "game/data/roll_data.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/end_art.h"
#include "tools/demodisc/screen_art.h"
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

Entry cell(Entry e, float u0, float v0, float u1, float v1) {
  e.u0 = u0, e.v0 = v0, e.u1 = u1, e.v1 = v1;
  return e;
}

// Row r of a picture of 32-texel rows.
Entry row(Entry e, int r) { return cell(e, 0, r / 8.0f, 1, (r + 1) / 8.0f); }

// A block as the text form's byte run, one line.
std::string byteRun(const std::vector<uint8_t>& block) {
  std::string line = "{";
  char hex[4];
  for (uint8_t byte : block) std::snprintf(hex, sizeof hex, "%02X", byte), line += hex;
  return line + "}\n";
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

// The portrait k (1-6) each portrait entry 29-34 shows, and where: slot 6
// holds k = 1, 3, 6 and slot 7 k = 2, 4, 5, in thirds of the texture.
constexpr int kPortraitThird[6] = {0, 0, 1, 1, 2, 2};
// The character of each letter group 41-46 ... 71-76.
constexpr int kGroupCharacter[6] = {1, 2, 3, 4, 6, 5};

// Letter cell of a name's character: A-Z at 32 x 16 cells, eight a row;
// anything else the empty cell after Z.
Entry letter(Entry e, char c) {
  const int i = c >= 'A' && c <= 'Z' ? c - 'A' : 26;
  return cell(e, (i % 8) / 8.0f, (i / 8) / 16.0f, (i % 8 + 1) / 8.0f, (i / 8 + 1) / 16.0f);
}

void selectLists(Lists& out) {
  std::vector<Entry> l(93);
  for (int i = 0; i < 6; ++i) l[i] = rect(-1, 256.0f * (i % 3) - 64, 256.0f * (i / 3) - 16, 256, 256, i);
  l[6] = cell(rect(-1, 0, 0, 640, 32, 8, 0xFF303848u), 0, 0, 1, 0.25f);
  l[7] = cell(rect(-1, 0, 448, 640, 32, 8, 0xFF303848u), 0, 0.75f, 1, 1);
  l[8] = row(rect(-1, 64, 40, 256, 32, 9), 0);
  l[9] = row(rect(-1, 320, 40, 256, 32, 9), 1);
  l[10] = row(rect(-1, 192, 80, 256, 32, 13), 0);
  l[11] = rect(-1, 96, 112, 192, 192, 14);
  l[12] = rect(-1, 352, 112, 192, 192, 15);
  l[13] = cell(rect(-1, 0, 376, 640, 64, 8, 0xFF505868u), 0, 0.25f, 1, 0.75f);
  l[14] = row(rect(-1, 96, 320, 192, 32, 29), 0);
  l[15] = row(rect(-1, 352, 320, 192, 32, 29), 1);
  l[16] = rect(-1, 160, 112, 64, 64, 16);
  // The name plates: ground, name, player label, caption, rule.
  for (int p = 0; p < 2; ++p) {
    const float x = 32.0f + 320 * p;
    const uint32_t tint = p ? 0xFF404868u : 0xFF406848u;
    l[17 + 5 * p] = cell(rect(-16, x, 380, 256, 56, 8, tint), 0, 0.25f, 1, 0.75f);
    l[18 + 5 * p] = row(rect(-16, x + 8, 386, 176, 28, 27), 0);
    l[19 + 5 * p] = cell(rect(-16, x + 196, 386, 52, 44, 16), 0.25f * p, 0.5f, 0.25f * (p + 1), 0.75f);
    l[20 + 5 * p] = cell(rect(-16, x + 8, 414, 96, 20, kCaptionSlot), 0, 0, 0.5f, 0.125f);
    l[21 + 5 * p] = cell(rect(-16, x + 112, 420, 76, 8, 8, tint), 0, 0, 1, 0.1f);
  }
  l[27] = rect(-16, 144, 312, 64, 64, 11);
  l[28] = rect(-16, 240, 312, 64, 64, 11);
  for (int i = 0; i < 6; ++i) {
    const float third = kPortraitThird[i] / 3.0f;
    l[29 + i] = cell(rect(-16, kPortraitX[i], 112, 128, 256, 6 + i % 2), third, 0, third + 1 / 3.0f, 1);
    l[35 + i] = rect(-16, kPortraitX[i], 112, 128, 256, 10);
    l[35 + i].depth = -2.4985f;
  }
  // A name centred in the 64 pixels of its portrait that the frames of the
  // portraits beside it leave clear.
  for (int g = 0; g < 6; ++g) {
    const std::string name = demodisc::kCharacterNames[kGroupCharacter[g]];
    const float left = kPortraitX[g] + 32 + (64 - 12.0f * static_cast<float>(name.size())) / 2;
    for (int c = 0; c < 6; ++c)
      l[41 + 6 * g + c] = letter(rect(-16, left + 12.0f * c, 338, 12, 24, 23, 0xFFC0C0C0u),
                                 c < static_cast<int>(name.size()) ? name[c] : ' ');
  }
  for (int i = 0; i < 12; ++i) l[77 + i] = rect(-16, kPortraitX[i % 6], 112, 128, 256, 12, 0xFFFFFFFFu);
  l[89] = rect(-1, 0, 0, 0, 0, 20, 0x109CE09Cu);
  l[90] = rect(-1, 0, 0, 0, 0, 20, 0x10E0E086u);
  l[89].blend = l[90].blend = 1;
  l[91] = cell(rect(-16, 560, 40, 24, 32, 28), 0, 0.9325f, 0.0625f, 1);
  l[92] = cell(rect(-16, 584, 40, 24, 32, 28), 0, 0.9325f, 0.0625f, 1);
  for (const Entry& e : l) out.add("select", e);
  out.end("select");

  std::vector<Entry> t(122);
  for (int i = 0; i < 122; ++i) t[i] = l[i < 93 ? i : 0];
  t[0] = row(rect(14, 96, 320, 192, 32, 29), 0);
  t[1] = row(rect(15, 352, 320, 192, 32, 29, 0xFFA8A8A8u), 1);
  t[2] = rect(16, 160, 112, 64, 64, 16);
  t[3] = row(rect(14, 96, 320, 192, 32, 29, 0xFFA8A8A8u), 0);
  t[4] = row(rect(15, 352, 320, 192, 32, 29), 1);
  t[5] = rect(16, 416, 112, 64, 64, 16);
  t[6] = rect(16, -100, -100, 64, 64, 16);
  t[7] = row(rect(10, 192, 80, 256, 32, 13), 0);
  t[8] = row(rect(8, 64, 40, 256, 32, 9), 0);
  t[9] = row(rect(9, 320, 40, 256, 32, 9), 1);
  t[10] = row(rect(10, 192, 80, 256, 32, 18), 0);
  t[11] = row(rect(8, 64, 40, 256, 32, 19), 0);
  t[12] = row(rect(9, 320, 40, 256, 32, 19), 1);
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
  l[0] = rect(0, 0, 0, 640, 480, 14);
  l[1] = rect(1, 176, 120, 416, 176, 15);
  l[10] = rect(10, 128, 424, 448, 16, 13, 0x80FFFF80u);
  l[10].depth = -2.4985f;
  l[22] = row(rect(22, 192, 72, 256, 36, 16), 0);
  l[23] = row(rect(-1, 192, 72, 256, 36, 16), 0);
  l[24] = row(rect(-1, 192, 72, 256, 36, 16), 1);
  for (int i = 0; i < 3; ++i) {
    l[25 + i] = rect(25 + i, 512.0f * i, 16, 511, 40, 17, 0x60FFFFFFu);
    l[28 + i] = rect(28 + i, 512.0f * i - 512, 440, 512, 24, 17, 0x60FFFFFFu);
  }
  for (int i = 33; i <= 34; ++i) l[i] = rect(-1, 0, 0, 0, 0, 22, 0), l[i].blend = 1;
  for (int i = 35; i <= 37; ++i) l[i] = rect(-1, 0, 0, 0, 0, 18, 0);
  for (const Entry& e : l) out.add("scorerank", e);
  out.end("scorerank");
}

// Logos and the rating card: a picture of about square look on the screen.
Entry card(int slot) { return rect(-1, 160, 60, 320, 360, slot); }

void shortLists(Lists& out) {
  out.add("soundlogo", card(19));
  out.end("soundlogo");
  out.add("publisher", card(0));
  out.end("publisher");
  out.add("distributor", card(1));
  out.end("distributor");
  // Slots 38-40 hold the attract title's pictures, or the coin-check
  // title's own once it has reloaded them.
  out.add("title", rect(0, 0, 0, 640, 480, 2));
  out.add("title", rect(1, 160, 36, 320, 290, 38));
  // The strip's box takes in the credit caption (x 176-464, y 352-368).
  out.add("title", cell(rect(2, 144, 340, 352, 72, 39), 0, 0.2f, 1, 0.8f));
  out.add("title", cell(rect(3, 224, 432, 192, 32, 40), 0, 0.58f, 1, 0.8f));
  out.end("title");
  out.add("rating", card(3));
  out.end("rating");
  std::vector<Entry> g(21);
  for (int i = 0; i <= 5; ++i)
    g[i] = cell(rect(i, 80.0f + 80 * i, 192, 80, 96, 4), i / 6.0f, 0, (i + 1) / 6.0f, 0.375f);
  g[6] = cell(rect(6, 160, 320, 320, 48, 5, 0x00FFFFFFu), 0, 0.02f, 1, 0.14f);
  g[7] = cell(rect(7, 160, 368, 320, 48, 5, 0x00FFFFFFu), 0, 0.27f, 1, 0.39f);
  g[8] = rect(8, -32, 240, 512, 256, 6, 0x00FFFFFFu);
  g[9] = rect(9, 0, 176, 320, 128, 7, 0x00FFFFFFu);
  for (int i = 10; i <= 13; ++i) g[i] = rect(i, -64.0f + 160 * (i - 10), -16, 512, 512, 8 + i % 2, 0x00FFFFFFu);
  g[14] = rect(-1, 0, 0, 0, 0, 6);
  g[15] = rect(-1, 0, 0, 0, 0, 6);
  g[16] = rect(16, 0, 0, 640, 17, 6, 0xFF202020u);
  g[17] = rect(17, 0, 464, 640, 17, 6, 0xFF202020u);
  g[18] = rect(18, 0, 0, 640, 480, 11, 0x00000000u);
  g[19] = rect(19, 320, 176, 320, 128, 7, 0x00FFFFFFu);
  g[20] = rect(20, 0, 0, 640, 480, 11, 0x00000000u);
  for (const Entry& e : g) out.add("gameover", e);
  out.end("gameover");
}

// The mission all-over screen on set 2: six picture tiles in two rows, the
// two flash quads (black until they blink), the edge bars, and the caption's
// six tiles across slot 28, fully transparent.
void allOverTemplate(Lists& out) {
  std::vector<Entry> a(16);
  constexpr int kSlots[6] = {9, 0, 17, 1, 2, 17};
  for (int i = 0; i < 6; ++i) a[i] = rect(i, 214.0f * (i % 3), 16.0f + 128 * (i / 3), 214, 128, kSlots[i]);
  a[6] = rect(6, 0, 16, 256, 256, 25, 0xFF000000u);
  a[7] = rect(7, 128, 16, 512, 256, 26, 0xFF000000u);
  a[6].blend = a[7].blend = 1;
  a[6].depth = a[7].depth = -2.4985f;
  a[8] = rect(8, 0, 0, 640, 16, 29, 0xFF000000u);
  a[9] = rect(9, 0, 464, 640, 18, 29, 0xFF000000u);
  // The caption stands below the text rows the game-clear tally prints on:
  // its name entry's two rows end on the screen where this space's y 412
  // does. The set-up turns the first three tiles' cells half a turn: they
  // are kept turned here.
  for (int i = 0; i < 6; ++i) {
    Entry& e = a[10 + i];
    e = cell(rect(10 + i, 80.0f + 80 * i, 414, 80, 48, 28, 0x00FFFFFFu), i / 6.0f, 0.2f, (i + 1) / 6.0f, 0.8f);
    if (i < 3) std::swap(e.u0, e.u1), std::swap(e.v0, e.v1);
  }
  for (const Entry& e : a) out.add("allover", e);
  out.end("allover");
}

// The staff roll's template on set 3: the roll list's 38 entries (closing
// pieces and credit slots hidden, black bars, two bands of four tiles),
// three closing pictures of six pieces, then the credit strips.
void staffRollTemplate(Lists& out) {
  std::vector<Entry> r(kRollTemplateEntries);
  for (Entry& e : r) e = rect(-1, 0, 0, 0, 0, 0);
  r[6] = rect(6, 0, 0, 640, 16, 0, 0xFF000000u);
  r[7] = rect(7, 0, 464, 640, 18, 0, 0xFF000000u);
  for (int i = 0; i < 4; ++i) {
    r[8 + i] = cell(rect(8 + i, 256.0f * i, 24, 256, 56, 1), 0, 0.3f, 1, 0.52f);
    r[12 + i] = cell(rect(12 + i, 256.0f * i - 384, 400, 256, 56, 2), 0, 0.3f, 1, 0.52f);
  }
  // Picture pieces: a 3 x 2 mosaic of plates, the last picture around the
  // roll's own block in slot 15.
  for (int p = 0; p < 3; ++p)
    for (int i = 0; i < 6; ++i) {
      // The mission's third picture keeps clear of slot 15 but for its block.
      const int slot = mission() ? rollPieceSlot(p, i) : p == 2 && i == 4 ? 15 : 3 + 6 * p + i;
      r[38 + 6 * p + i] = rect(i, 32.0f + 192 * (i % 3), 48.0f + 192 * (i / 3), 192, 192, slot);
    }
  for (int n = 0; n < kRollCreditPictures; ++n)
    r.push_back(cell(rect(-1, 192, 480, 256, 48, kRollCreditSlot + n), 0, 0.1f, 1, 0.8f));
  for (const Entry& e : r) out.add("staffroll", e);
  out.end("staffroll");
}

// The roll's schedule (the credit strips in turn; gaps 3584 in all), the
// bands' chains (each tile follows the one ahead of it) and slot 15's block.
std::string rollTables(const std::vector<uint8_t>& block) {
  std::string t = "[Roll_Credit_Table]\n";
  for (int n = 0; n < kRollCredits; ++n)
    t += std::to_string(kRollTemplateEntries + n % kRollCreditPictures) + (n == 0 ? " 192\n" : " 56\n");
  t += "0 200\n[Roll_Chain_Table]\n";
  for (int tile = 8; tile < 16; ++tile)
    t += std::to_string(tile < 12 ? (tile == 8 ? 11 : tile - 1) : (tile == 15 ? 12 : tile + 1)) + "\n";
  return t + "[Roll_Tex_Table]\n" + byteRun(block);
}

// A VQ block of a picture in the pixel format the set loads `slot` in.
std::vector<uint8_t> slotBlock(const std::vector<uint32_t>& picture, int set, int slot) {
  return mkdisc::encodeVq(picture, 256, 256, Menu_tex_pixel_format(Menu_tex_set(set)[slot].kind));
}

}  // namespace

DemoScreens makeDemoScreens() {
  DemoScreens s;
  Lists lists;
  shortLists(lists);
  scoreRankList(lists);
  selectLists(lists);
  allOverTemplate(lists);
  staffRollTemplate(lists);
  s.tables = lists.text() + rollTables(slotBlock(rollSlot15Picture(), 3, 15)) + "[Title_Tex_Table]\n";
  const std::vector<std::vector<uint32_t>> title = titleBlockPictures();
  for (int n = 0; n < kTitleTexBlocks; ++n) s.tables += byteRun(slotBlock(title[static_cast<size_t>(n)], 0, 38 + n));
  for (int set = 0; set < kMenuTexSets; ++set) s.setFiles[set] = mkdisc::writeMenuTexSet(set, menuSetPictures(set));
  return s;
}

}  // namespace demodisc
