// The logo, title, rating and game over screens of the sequencer.
#include "game/screen/logos.h"

#include "game/core/random.h"
#include "game/core/sound.h"
#include "game/data/menu_data.h"
#include "game/screen/menutex.h"
#include "game/screen/scene.h"
#include "game/screen/screen_kit.h"
#include "game/screen/screen_links.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

MENU_SPRITE Publisher_logo_list[kMenuHideCap + 1];
MENU_SPRITE Distributor_logo_list[kMenuHideCap + 1];
MENU_SPRITE Title_list[kMenuHideCap + 1];
MENU_SPRITE Rating_list[kMenuHideCap + 1];
MENU_SPRITE Game_over_list[kMenuDrawCap + 1];

namespace {

LOGO gPublisher, gDistributor, gTitle;
// Cleared only by Logos_state_reset, so the shortened first showing happens once per reset.
bool gPublisherSkipped = false;
int32_t gCoinState = 0, gCoinTimer = 0;
int32_t gRatingState = 0, gRatingTimer = 0;

void enableList(MENU_SPRITE* list, uint32_t id) {
  Menu_list_fetch(id, list);
  Menu_show(list, 0, kMenuHideCap - 1, true);
}

// The fade starts at full level; logoStep later lowers and raises this same level, so set-up must
// come first.
void fadeStart(LOGO& logo) {
  logo.level = 1.0f;
  njSetFadeColor(0xFFC0C0BFu);
  njSetFadeLevel(logo.level);
  njApplyFade();
}

// One running frame; true once every counter has run out.
bool logoStep(LOGO& logo) {
  // Only the first counter still above zero runs, so one phase is served per call and a phase of
  // length 0 takes no frame. The call that finds all five at zero returns true, one frame after
  // the last count.
  for (int phase = 0; phase < 5; ++phase) {
    int32_t& n = logo.counters[phase];
    if (n <= 0) continue;
    // The step is taken from the frames left, so it grows from 1/60 to 1/59 and on. A 60-frame
    // fade from 1 reaches 0 on its 39th frame, and the clamp holds it there for the rest.
    const float step = 1.0f / static_cast<float>(n);
    if (phase == 1) {
      logo.level = logo.level <= step ? 0.0f : logo.level - step;
      njSetFadeLevel(logo.level);
    } else if (phase == 3) {
      logo.level = logo.level + step > 1.0f ? 1.0f : logo.level + step;
      njSetFadeLevel(logo.level);
    }
    --n;
    return false;
  }
  return true;
}

}  // namespace

int32_t Logo_screen(LOGO& logo, MENU_SPRITE* list, uint32_t id) {
  switch (logo.state) {
    case 0:
      fadeStart(logo);
      enableList(list, id);
      logo.counters[0] = 60, logo.counters[1] = 60, logo.counters[2] = 180, logo.counters[3] = 60;
      logo.counters[4] = 60;
      logo.state = 1;
      break;
    case 1:
      if (logoStep(logo)) logo.state = 2;
      break;
    // What Scene_next returns becomes the new state, so it decides whether the next call sets the
    // screen up again.
    case 2: logo.state = Scene_next(logo.state, list); break;
  }
  return logo.state;
}

namespace {

// ---- game over: three animations side by side on the list's entries ----
struct GAME_OVER {
  // Animations A and C each keep a phase and the frames left in it. B first runs bCount down below
  // zero, then counts up in bJitter; bOffset is the displacement now applied to entries 10 to 13.
  int32_t state, timer;
  int32_t aPhase, aCount;
  int32_t bCount, bJitter;
  float bOffset[2];
  int32_t cPhase, cCount;
} gOver;

// A copy that the animations never change, from which animation B restores entries 0 to 5 after
// stretching them.
MENU_SPRITE gOverTemplate[kMenuDrawCap + 1];

void alphaOf(MENU_SPRITE& e, double alpha) { e.color = Argb_alpha(e.color, static_cast<uint32_t>(alpha)); }

void animationA() {
  MENU_SPRITE* l = Game_over_list;
  GAME_OVER& g = gOver;
  static constexpr int32_t kFrames[4] = {30, 60, 141, 10};
  // An exhausted phase moves on before anything is drawn, so each phase acts for exactly its table
  // length. Entry 0 of the table is not read here: gameOverSetUp loads the first count itself.
  while (g.aPhase < 4 && g.aCount == 0) {
    ++g.aPhase;
    if (g.aPhase < 4) g.aCount = kFrames[g.aPhase];
  }
  const int32_t n = g.aCount;
  switch (g.aPhase) {
    case 1:
      // n runs from 60 to 1, so the alpha climbs from 4 (4.25 cut to a whole number) to 255.
      alphaOf(l[6], (61 - n) * 4.25);
      alphaOf(l[7], (61 - n) * 4.25);
      break;
    case 2:
      alphaOf(l[6], 255);
      alphaOf(l[7], 255);
      break;
    case 3: {
      // n runs from 10 to 1, so the grey goes from 25 to 255 in all three colour bytes while the
      // alpha byte stays 0.
      const uint32_t grey = static_cast<uint32_t>((11 - n) * 25.5);
      l[8].color = grey << 16 | grey << 8 | grey;
      break;
    }
    // The last phase returns before the decrement, so the count stays at 0 and the phase no longer
    // changes.
    case 4: l[8].color = 0xFFFFFFFFu; return;
    default: break;
  }
  --g.aCount;
}

void shardsMove(bool fresh) {
  GAME_OVER& g = gOver;
  const float x = fresh ? static_cast<float>(Rand_range(256)) - 128 : 0;
  const float y = fresh ? static_cast<float>(Rand_range(256)) - 128 : 0;
  for (int e = 10; e <= 13; ++e) {
    MENU_SPRITE& s = Game_over_list[e];
    // The old offset is taken off as the new one goes on, so the shake never drifts: going from
    // offset 40 to -10 moves the entries by -50.
    s.left += x - g.bOffset[0], s.right += x - g.bOffset[0];
    s.top += y - g.bOffset[1], s.bottom += y - g.bOffset[1];
  }
  g.bOffset[0] = x, g.bOffset[1] = y;
}

void animationB() {
  MENU_SPRITE* l = Game_over_list;
  GAME_OVER& g = gOver;
  if (g.bCount >= 0) {
    const int32_t v = g.bCount--;
    // These counts end a jolt: entries 10 to 13 turn transparent and 0 to 5 get their template
    // form back. One such count lies before each stretch below, so the factors never compound.
    if (v == 31 || v == 28 || v == 9 || v == 5) {
      for (int e = 10; e <= 13; ++e) l[e].color = 0x00FFFFFFu;
      for (int e = 0; e <= 5; ++e) l[e] = gOverTemplate[e];
    }
    const float factor = v == 30 ? 1.8f : v == 11 ? 1.3f : v == 7 ? 1.5f : 0;
    if (factor != 0) {
      for (int e = 0; e <= 5; ++e) {
        // The stretch is about the screen's middle, x = 320: with factor 1.5 a left edge at 200
        // goes to 320 - 120 * 1.5 = 140.
        l[e].left = 320 - (320 - l[e].left) * factor;
        l[e].right = 320 - (320 - l[e].right) * factor;
      }
      shardsMove(true);
      for (int e = 10; e <= 13; ++e) l[e].color = 0x88FFFFFFu;
    }
    return;
  }
  shardsMove(true);
  ++g.bJitter;
  if (g.bJitter <= 50) {
    // 51 - n is bJitter again, so the amount added rises from 1 to 96. It is added to the alpha of
    // the frame before; clearing 0x60 leaves at most 0x9F, and 0x9F + 0x60 is 0xFF, so nothing
    // carries out of the top byte.
    const int32_t n = 51 - g.bJitter;
    for (int e = 10; e <= 13; ++e)
      l[e].color =
          (l[e].color & ~0x60000000u) + static_cast<uint32_t>(static_cast<int32_t>((51 - n) * 1.92)) * 0x1000000u;
  } else if (g.bJitter <= 150) {
    alphaOf(l[0], 255);
  }
}

void animationC() {
  MENU_SPRITE* l = Game_over_list;
  GAME_OVER& g = gOver;
  static constexpr int32_t kFrames[5] = {240, 10, 2, 7, 4};
  while (g.cPhase < 5 && g.cCount == 0) {
    ++g.cPhase;
    if (g.cPhase < 5) g.cCount = kFrames[g.cPhase];
  }
  const int32_t n = g.cCount;
  switch (g.cPhase) {
    case 1: alphaOf(l[18], (11 - n) * 25.5); break;
    case 2:
      l[9].color = l[19].color = 0x00FFFFFFu;
      alphaOf(l[18], 255);
      alphaOf(l[20], 255);
      break;
    case 3:
      // Entry 18 closes from both sides: n runs from 7 to 1, top goes from about 34 to 240 and
      // bottom mirrors it, leaving no height at the last frame.
      l[18].top = static_cast<float>((8 - n) * 34.285717);
      l[18].bottom = 480 - l[18].top;
      break;
    case 4:
      // Over four frames the left edge of entry 9 goes 112, 176, 240, 304 and the right edge of
      // entry 19 goes 496, 432, 368, 304, so both end at x = 304.
      l[9].left = static_cast<float>((5 - n) * 64 + 48);
      l[19].right = static_cast<float>(560 - (5 - n) * 64);
      l[9].top = l[19].top = static_cast<float>((4 - n) * 16 + 176);
      l[9].bottom = l[19].bottom = static_cast<float>(304 - (4 - n) * 16);
      break;
    case 5: return;
    default: break;
  }
  --g.cCount;
}

void gameOverSetUp() {
  Menu_list_fetch(kListGameOver, gOverTemplate);
  Menu_list_fetch(kListGameOver, Game_over_list);
  MENU_SPRITE* l = Game_over_list;
  l[16].right = l[17].right = 640;
  l[16].bottom = 17;
  l[17].bottom = 481;
  screen_link::Bgm_play(16);
  // The timer counts only the running state. Animation C needs 263 calls including the one made
  // here, so it is over before the screen ends.
  gOver.timer = 320;
  gOver.aPhase = 0, gOver.aCount = 30;
  l[8].left = -32, l[8].right = 480, l[8].top = 240, l[8].bottom = 496;
  gOver.bCount = 180, gOver.bJitter = 0, gOver.bOffset[0] = gOver.bOffset[1] = 0;
  for (int e = 10; e <= 13; ++e) l[e].right = l[e].left + 512, l[e].bottom = l[e].top + 512;
  gOver.cPhase = 0, gOver.cCount = 240;
  for (int e : {18, 20}) l[e].left = 0, l[e].top = 0, l[e].right = 640, l[e].bottom = 480;
  // Swapping both texture axes shows entry 19's picture turned by half a turn.
  std::swap(l[19].u0, l[19].u1);
  std::swap(l[19].v0, l[19].v1);
  // The first animation step belongs to the set-up frame, and it needs the counts and both list
  // copies filled above.
  animationA();
  animationB();
  animationC();
  gOver.state = 1;
}

}  // namespace

int32_t Scene_publisher_logo() {
  if (!gPublisherSkipped) {
    // The first showing after power-on ends at once.
    gPublisherSkipped = true;
    // State 2 makes this same call leave through Scene_next, without fetching the list or starting
    // a fade.
    gPublisher.state = 2;
  }
  return Logo_screen(gPublisher, Publisher_logo_list, kListPublisherLogo);
}

int32_t Scene_distributor_logo() { return Logo_screen(gDistributor, Distributor_logo_list, kListDistributorLogo); }

int32_t Scene_title() {
  LOGO& t = gTitle;
  switch (t.state) {
    case 0:
      fadeStart(t);
      Menu_list_fetch(kListTitle, Title_list);
      // The two zero counters are skipped, so the title runs 60 + 30 + 300 = 390 frames and never
      // fades back in.
      t.counters[0] = 60, t.counters[1] = 30, t.counters[2] = 300, t.counters[3] = t.counters[4] = 0;
      t.state = 1;
      break;
    case 1:
      // The counter stands at 1 for a single frame, the last before the fade begins, so the sound
      // is requested once. The test must precede logoStep, which takes the counter to 0.
      if (t.counters[0] == 1) Se_req(92, 0);
      if (logoStep(t)) t.state = 2;
      break;
    case 2:
      t.state = Scene_next(t.state, Title_list);
      gScreenKit.setBackgroundColor(0, 0, 0);
      screen_link::Credit_msg_off();
      screen_link::Fix_clear();
      break;
  }
  return t.state;
}

int32_t Scene_coin_check_title() {
  switch (gCoinState) {
    case 0:
      gCoinTimer = 3600;
      njSelectTextureList(&Menu_texture_list);
      // The reload call names a slot but no list, so the list is selected first. A block that is
      // not available is passed over and its slot keeps what it had.
      for (int n = 0; n < kTitleTexBlocks; ++n)
        if (const uint8_t* block = Title_tex_block(static_cast<uint32_t>(n)))
          njReLoadTexturePartNum(38 + n, block, 0, static_cast<int32_t>(kTitleTexBlockBytes));
      Menu_list_fetch(kListTitle, Title_list);
      gCoinState = 1;
      break;
    case 1:
      if (--gCoinTimer <= 0) gCoinState = 2;
      break;
    case 2:
      gCoinState = Scene_next(gCoinState, Title_list);
      // The textures go only after Scene_next has been given the list that draws with them.
      Scene_tex_flag = 0;
      MenuTex_release(Menu_tex_set(0));
      break;
  }
  return gCoinState;
}

int32_t Scene_rating() {
  switch (gRatingState) {
    case 0:
      enableList(Rating_list, kListRating);
      gRatingTimer = 300;
      gRatingState = 1;
      break;
    case 1:
      if (--gRatingTimer <= 0) gRatingState = 2;
      break;
    case 2: gRatingState = Scene_next(gRatingState, Rating_list); break;
  }
  return gRatingState;
}

int32_t Scene_game_over() {
  switch (gOver.state) {
    case 0: gameOverSetUp(); break;
    case 1:
      animationA();
      animationB();
      animationC();
      if (--gOver.timer <= 0) {
        screen_link::Bgm_stop();
        gOver.state = 2;
      }
      break;
    case 2: gOver.state = Scene_next(gOver.state, Game_over_list); break;
  }
  return gOver.state;
}

// A leave step can cut a screen off in any state. Counters and timers are left as they stand,
// because the set-up state loads them anew.
void Publisher_logo_leave() { gPublisher.state = Scene_next(gPublisher.state, Publisher_logo_list); }
void Distributor_logo_leave() { gDistributor.state = Scene_next(gDistributor.state, Distributor_logo_list); }
void Title_leave() { gTitle.state = Scene_next(gTitle.state, Title_list); }
void Coin_check_title_leave() { gCoinState = Scene_next(gCoinState, Title_list); }
void Rating_leave() { gRatingState = Scene_next(gRatingState, Rating_list); }
void Game_over_leave() { gOver.state = Scene_next(gOver.state, Game_over_list); }

int32_t Coin_check_timer() { return gCoinTimer; }
int32_t Game_over_timer() { return gOver.timer; }

void Logos_state_reset() {
  gPublisher = gDistributor = gTitle = LOGO{};
  gPublisherSkipped = false;
  gCoinState = gCoinTimer = gRatingState = gRatingTimer = 0;
  gOver = GAME_OVER{};
  // An end mark in the first entry is enough to empty a list; the game over template needs none,
  // since set-up fetches it before use.
  for (MENU_SPRITE* l : {Publisher_logo_list, Distributor_logo_list, Title_list, Rating_list, Game_over_list})
    l[0].state = kMenuEnd;
}
