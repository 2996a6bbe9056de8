// The score rank screens (scene codes 6 and 13): the scrolling places and the sweep.
#include "game/screen/score_rank.h"

#include <cstring>

#include "game/data/menu_data.h"
#include "game/screen/menutex.h"
#include "game/screen/ranking.h"
#include "game/screen/scene.h"
#include "game/screen/screen_links.h"
#include "game/screen/select.h"

// Shows one mode's ranking: the places scroll down from the twentieth to the first, then the top
// three are revealed by a sweeping flash, beside a graph of the score history. Scene_score_rank is
// called once a frame and moves through three states: setUp loads the record and builds the
// sprites, the running state moves them until the timer runs out, and ending hands over to the
// next scene. A small set of row slots in Score_rank_cells is reused for the twenty places, with
// markers noting which slots show the players' new entries.
SCORE_RANK Score_rank;
MENU_SPRITE Score_rank_list[kMenuDrawCap + 1];
MENU_SPRITE Score_rank_cells[kRankVisibleRows * kRankRowCells + 1];

namespace {

constexpr uint32_t kOrange = 0xFFFFB266u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kPlayerColors[2] = {0xFFFF0000u, 0xFF0000FFu};
constexpr uint32_t kRevealed[3] = {0xFFFFFFD8u, 0xFFF0F0FFu, 0xFFF0F0FFu};
constexpr float kRowLeft = 184;
constexpr float kFaceRight = 504 + 80;
// 300 of these steps cover the graph's width of 448.
constexpr float kPenStep = 1.4933333f;
// Four characters to a place, so place n starts at 4 * n; place 9 reads 10th.
constexpr const char* kOrdinals = "1st.2nd.3rd.4th.5th.6th.7th.8th.9th.10th11th12th13th14th15th16th17th18th19th20th";
constexpr int kLabelMode1 = 23, kLabelMode2 = 24;

// Kept after setUp has copied it, because the two mode labels are taken from here.
MENU_SPRITE gTemplate[kMenuDrawCap + 1];
RANKING_DISPLAY gRows[2][kRankRows];
uint32_t gHistory[2][kRankHistory];
int gShown = 1;  // the display records' mode half

struct GLINT_RECORD {
  float size, turn, red, green, blue;
  int32_t grow, hold, shrink;
};
constexpr GLINT_RECORD kGlints[2] = {{64, 910, 153, 153, 76, 20, 40, 80}, {48, 2912, 255, 255, 153, 20, 40, 80}};
struct GLINT {
  int32_t grow, hold, shrink;
  float turn;
} gGlint[2];
constexpr float kGlintX = 380, kGlintY = 112;

bool inGlyphTable(uint8_t c) {
  return c == '!' || c == '&' || c == '.' || (c >= '0' && c <= '9') || c == '?' || c == ' ' || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// The font has 16 cells of 16 by 32 to a line, placed by character code: A, code 65, lies at x 16,
// y 128. A byte outside the table is shown as A, and a space uses cell 64.
void glyphCell(MENU_SPRITE& e, uint8_t c) {
  if (!inGlyphTable(c)) c = 'A';
  if (c == ' ') c = 64;
  const float x = static_cast<float>(c % 16 * 16), y = static_cast<float>(c / 16 * 32);
  Menu_set_cell(e, x / 256, y / 256, (x + 16) / 256, (y + 32) / 256);
}

void faceCell(MENU_SPRITE& e, uint8_t face) {
  static constexpr float kFaces[6][2] = {{128, 0}, {128, 32}, {0, 64}, {0, 32}, {128, 64}, {0, 0}};
  // Any other face leaves the texture cell as it was.
  if (face < 1 || face > 6) return;
  const float x = kFaces[face - 1][0], y = kFaces[face - 1][1];
  Menu_set_cell(e, x / 256, y / 256, (x + 80) / 256, (y + 32) / 256);
}

MENU_SPRITE* rowCells(int j) { return &Score_rank_cells[j * kRankRowCells]; }

// The row's 17 cells for the place, with their top edge at y.
void rowBuild(int j, int place, float y) {
  const RANKING_DISPLAY& d = gRows[gShown][place];
  MENU_SPRITE* cell = rowCells(j);
  for (int k = 0; k < kRankRowCells; ++k) {
    MENU_SPRITE& e = cell[k];
    e.state = 1;
    e.top = y;
    e.bottom = y + 32;
    e.depth = -2.5005f;
    e.blend = 0;
    e.angle = 0;
    // Cells 0-3 are the ordinal, 4-6 the name, 7-15 the score and 16 the face. The differing bases
    // leave gaps of 16, 32 and 16 between the groups.
    const float x = k < 4 ? 184 + 16.0f * k : k < 7 ? 200 + 16.0f * k : k < 16 ? 232 + 16.0f * k : 504;
    e.left = x;
    e.right = x + (k == 16 ? 80 : 16);
    e.slot = k == 16 ? 10 : 12;
    e.color = k == 16 ? kWhite : kOrange;
    if (k < 4) {
      glyphCell(e, static_cast<uint8_t>(kOrdinals[4 * place + k]));
    } else if (k < 7) {
      glyphCell(e, d.name[k - 4]);
    } else if (k < 16) {
      uint32_t power = 1;
      // Cell 7 divides by 100,000,000 and cell 15 by 1, so leading zeros are shown. The nine cells
      // suffice because Ranking_shown caps the value.
      for (int i = 0; i < 8 - (k - 7); ++i) power *= 10;
      glyphCell(e, static_cast<uint8_t>('0' + d.value / power % 10));
    } else {
      faceCell(e, d.face);
    }
  }
  // The first three places scroll in unseen. The index of the row's first cell is noted so that
  // rowsStep can find it for the reveal; until then it stays 255.
  if (place <= 2) {
    for (int k = 0; k < kRankRowCells; ++k) cell[k].color = 0;
    Score_rank.top[place].row = j * kRankRowCells;
  }
}

void markersFor(int j, int place) {
  for (int p = 0; p < 2; ++p)
    if (Ranking_new_place[p] == place) Score_rank.marker[p] = j;
}

bool topRowsVisible() {
  for (const TOP_THREE& t : Score_rank.top)
    if (t.hold >= 0) return false;
  return true;
}

bool showsTopPlace(int j) {
  for (const TOP_THREE& t : Score_rank.top)
    if (t.row == j * kRankRowCells) return true;
  return false;
}

// Switches every 16 frames between the normal colours and the player's colour on name and score. A
// row of the top three is left alone until all three are revealed; after that only the player's
// colour is set here, since rowsStep restores the revealed colours each frame. If both markers
// name one slot, player 1's colour wins.
void blink(int j, bool revealing) {
  int player = -1;
  if (Score_rank.marker[0] == j)
    player = 0;
  else if (Score_rank.marker[1] == j)
    player = 1;
  if (player < 0) return;
  const bool orange = (Score_rank.frameCount & 16) != 0;
  if (showsTopPlace(j) && (!revealing || orange || !topRowsVisible())) return;
  MENU_SPRITE* cell = rowCells(j);
  if (orange) {
    for (int k = 0; k < 16; ++k) cell[k].color = kOrange;
    cell[16].color = kWhite;
  } else {
    for (int k = 4; k < 16; ++k) cell[k].color = kPlayerColors[player];
  }
}

// Works in three phases, each starting when the count before it reaches 0: 50 frames of standing
// still, 300 of scrolling, then the reveal.
void rowsStep() {
  SCORE_RANK& s = Score_rank;
  if (s.wait > 0) {
    --s.wait;
    for (int j = 0; j < kRankVisibleRows; ++j) blink(j, false);
    return;
  }
  if (s.scroll > 0) {
    --s.scroll;
    for (int j = 0; j < kRankVisibleRows; ++j) {
      MENU_SPRITE* cell = rowCells(j);
      // A slot that has reached 288 goes back up by 224 and takes the next higher place. Once
      // place 0 is built, nextPlace is -1 and the slots just move on.
      if (cell[0].top >= 288 && s.nextPlace >= 0) {
        const float y = cell[0].top - 224;
        // The slot is about to show another place, so an old marker on it must go before
        // markersFor looks again.
        for (int p = 0; p < 2; ++p)
          if (s.marker[p] == j) s.marker[p] = -1;
        markersFor(j, s.nextPlace);
        rowBuild(j, s.nextPlace, y);
        --s.nextPlace;
        continue;
      }
      for (int k = 0; k < kRankRowCells; ++k) cell[k].top += s.speed, cell[k].bottom += s.speed;
      blink(j, false);
    }
    return;
  }
  // Third place has the smallest counts, so it is revealed first and the others follow ten frames
  // apart.
  for (int place = 2; place >= 0; --place) {
    TOP_THREE& t = s.top[place];
    MENU_SPRITE& flash = Score_rank_list[t.flash];
    if (t.delay > 0 || t.sweep <= 0) {
      if (t.delay > 0) --t.delay;
      if (t.sweep <= 0) flash.color = 0;
    } else if (t.row != 255) {
      const MENU_SPRITE& first = Score_rank_cells[t.row];
      const float w = static_cast<float>(t.sweep);
      // The first step places the flash over the row, 16 above its top and 64 high, with no width
      // yet.
      if (t.sweep == 15) {
        flash.state = t.flash;
        flash.left = flash.right = kRowLeft;
        flash.top = first.top - 16;
        flash.bottom = first.top + 48;
        flash.color = kWhite;
      }
      // From 15 down to 8 the right edge runs from 184 to 584; from 7 on the left edge follows it,
      // so the bar closes towards the right.
      if (t.sweep >= 8)
        flash.right = kRowLeft + (kFaceRight - kRowLeft) * (1 - (w - 8) / 7);
      else
        flash.left = kRowLeft + (kFaceRight - kRowLeft) * (1 - w / 7);
      --t.sweep;
    } else {
      --t.sweep;
    }
    if (t.hold >= 0) --t.hold;
    // The colours are written again each frame from here on, which undoes the player's colour that
    // blink sets.
    if (t.hold < 0 && t.row != 255) {
      MENU_SPRITE* cell = &Score_rank_cells[t.row];
      for (int k = 0; k < 16; ++k) cell[k].color = kRevealed[place];
      cell[16].color = kWhite;
    }
  }
  // Must come after the loop above, or the revealed colours would cover the blinking.
  for (int j = 0; j < kRankVisibleRows; ++j) blink(j, true);
}

// Each glint grows, holds and shrinks by one factor that scales its size, turn and colour. The
// divisors 20 and 80 match the grow and shrink counts in kGlints: growing starts at 1 - 1 = 0,
// shrinking at 1, and both follow a square curve.
void glintStep(bool start) {
  for (int i = 0; i < 2; ++i) {
    const GLINT_RECORD& r = kGlints[i];
    GLINT& g = gGlint[i];
    if (start) g = GLINT{r.grow, r.hold, r.shrink, r.turn};
    MENU_SPRITE& e = Score_rank_list[33 + i];
    float factor;
    if (g.grow > 0) {
      const float n = static_cast<float>(g.grow--) / 20;
      factor = 1 - n * n;
    } else if (g.hold > 0) {
      --g.hold;
      factor = 1;
    } else if (g.shrink > 0) {
      const float n = static_cast<float>(g.shrink--) / 80;
      factor = n * n;
    } else {
      e.color = 0;
      continue;
    }
    const bool shrinking = g.grow <= 0 && g.hold <= 0;
    const float turn = r.turn * factor;
    // While shrinking, the turn slows with the factor only until it falls below 0.3 of its full
    // value, then stays there, so the glint does not stop turning before it is gone.
    if (!shrinking || g.turn >= 0.3f * r.turn) g.turn = turn;
    const float size = r.size * factor;
    e.state = 33 + i;
    e.left = kGlintX - size / 2, e.right = kGlintX + size / 2;
    e.top = kGlintY - size / 2, e.bottom = kGlintY + size / 2;
    e.color = static_cast<uint32_t>(r.red * factor) << 16 | static_cast<uint32_t>(r.green * factor) << 8 |
              static_cast<uint32_t>(r.blue * factor);
    e.angle += g.turn;
  }
}

// Entries 25-27 slide left and 28-30 right at half that speed. Each one jumps back only when it
// has wholly passed 0 or its left edge has reached 640.
void drift() {
  MENU_SPRITE* l = Score_rank_list;
  for (int e = 25; e <= 27; ++e) {
    l[e].left -= 0.5f, l[e].right -= 0.5f;
    if (l[e].right <= 0) l[e].left = 1024, l[e].right = 1535;
  }
  for (int e = 28; e <= 30; ++e) {
    l[e].left += 0.25f, l[e].right += 0.25f;
    if (l[e].left >= 640) l[e].left = -1024, l[e].right = -512;
  }
}

// Reads the unpacked history, so Ranking_unpack must have run for this mode first.
void graphBuild(int mode) {
  SCORE_RANK& s = Score_rank;
  const RANKING_HALF& h = Ranking_record.half[mode == 1 ? 0 : 1];
  const uint32_t* v = gHistory[gShown];
  s.historyMax = 0, s.historyMin = 0xFFFFFFFFu;
  float sum = 0;
  for (int i = 0; i < kRankHistory; ++i) {
    s.historyMax = v[i] > s.historyMax ? v[i] : s.historyMax;
    s.historyMin = v[i] < s.historyMin ? v[i] : s.historyMin;
    // A fiftieth of each score, so the sum is already the average.
    sum += static_cast<float>(v[i]) * 0.02f;
  }
  s.historyAverage = static_cast<uint32_t>(sum);
  // Fifty equal values have no scale: the points lie on the base line.
  const float range = static_cast<float>(s.historyMax - s.historyMin);
  // Puts the lowest score on the base line and the highest 80 above it. With the default history,
  // 1230 to 98530, a score of 49880 lies 40 above.
  auto above = [&](uint32_t value) { return range > 0 ? static_cast<float>(value - s.historyMin) / range * 80 : 0; };
  const int next = h.historyNext >= 0 && h.historyNext < kRankHistory ? h.historyNext : 0;
  for (int i = 0; i < kGraphPoints; ++i) {
    GRAPH_POINT& p = Score_graph_points[i];
    p.x = 129 + 9.142857f * static_cast<float>(i);
    // Starting at historyNext draws the oldest score first.
    p.y = 432 - above(v[(next + i) % kRankHistory]);
    p.depth = -2.4985f;
  }
  MENU_SPRITE& bar = Score_rank_list[10];
  bar.left = 128, bar.right = 576;
  // The bar is 16 high, so 8 up centres it on the average.
  bar.top = 432 - above(s.historyAverage) - 8;
  bar.bottom = bar.top + 16;
  Score_graph_pen = kPenStep;
}

void setUp(int32_t mode) {
  SCORE_RANK& s = Score_rank;
  Menu_list_fetch(kListScoreRank, gTemplate);
  Menu_copy_list(Score_rank_list, gTemplate, kMenuDrawCap + 1, true);
  Score_rank_list[Menu_length(gTemplate, kMenuDrawCap)].state = kMenuEnd;
  s.timer = 800;
  // The copied label brings its own state along, so it is set back to this entry's number.
  Score_rank_list[22] = gTemplate[mode == 1 ? kLabelMode1 : kLabelMode2];
  Score_rank_list[22].state = 22;
  // The load has to come before the unpacking, and gShown before both the unpacking and the rows,
  // which are built from that half.
  Ranking_load();
  gShown = mode == 1 ? 0 : 1;
  Ranking_unpack(gRows[gShown], gHistory[gShown]);
  s.nextPlace = 19;
  s.wait = 50;
  s.scroll = 300;
  // 485 pixels spread over the 300 scroll frames, about 1.62 a frame.
  s.speed = 485 * 0.0033333334f;
  static constexpr TOP_THREE kTop[3] = {{40, 15, 48, 255, 35}, {30, 15, 38, 255, 36}, {20, 15, 28, 255, 37}};
  for (int i = 0; i < 3; ++i) s.top[i] = kTop[i];
  s.marker[0] = s.marker[1] = -1;
  for (int j = 0; j < kRankVisibleRows; ++j) {
    markersFor(j, s.nextPlace);
    // The first slot takes place 19 at the bottom, and each further slot the next better place 32
    // higher.
    rowBuild(j, s.nextPlace, static_cast<float>(256 - 32 * j));
    --s.nextPlace;
  }
  Score_rank_cells[kRankVisibleRows * kRankRowCells].state = kMenuEnd;
  graphBuild(mode);
  s.glintDone = 0;
  s.state = 1;
}

int32_t ending() {
  // Forgets the new places, so the next showing does not blink them again.
  Ranking_new_place[0] = Ranking_new_place[1] = -1;
  Score_rank.marker[0] = Score_rank.marker[1] = -1;
  // The next showing gets the other mode's table.
  Play_mode = Play_mode == 2 ? 1 : 2;
  Score_rank.state = Scene_next(Score_rank.state, Score_rank_list);
  return Score_rank.state;
}

}  // namespace

int32_t Scene_score_rank(int32_t mode, int32_t flag) {
  SCORE_RANK& s = Score_rank;
  ++s.frameCount;
  // A credit cuts the second screen short from any state, even before it has been set up.
  if (Scene_current() == kSceneScoreRank2 && (screen_link::Credit_state() & 3)) s.state = 2;
  switch (s.state) {
    case 0: setUp(mode); break;
    case 1:
      drift();
      rowsStep();
      Score_graph_pen += kPenStep;
      // The glints wait until the pen has crossed the graph and appear only on the second screen;
      // the first call starts them.
      if (Score_graph_pen >= 448 && flag == 1) {
        glintStep(!s.glintDone);
        s.glintDone = 1;
      }
      // The timer starts at 800, and ending runs on the call after the one that sets state 2.
      if (s.timer-- == 1) s.state = 2;
      break;
    case 2: return ending();
  }
  return s.state;
}

// Does the same as a normal finish, the change of mode included, whether or not the screen was
// showing.
void Score_rank_leave() { ending(); }

void Score_rank_state_reset() {
  Score_rank = SCORE_RANK{};
  Score_rank.marker[0] = Score_rank.marker[1] = -1;
  // An end mark in the first entry makes a list empty.
  Score_rank_list[0].state = Score_rank_cells[0].state = gTemplate[0].state = kMenuEnd;
  for (GLINT& g : gGlint) g = GLINT{};
}
