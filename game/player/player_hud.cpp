#include "game/player/player_hud.h"

#include <cstring>

#include "game/core/game_work.h"
#include "game/core/sound.h"
#include "game/core/textlayer.h"
#include "game/data/hud_data.h"
#include "game/player/player_entry.h"
#include "game/player/player_work.h"

namespace player {

namespace {

constexpr int16_t kBeepFrames = 31;
constexpr int16_t kBeepSound = 41;
constexpr uint16_t kRow = 1;  // the cell below
constexpr uint16_t kColumn = 32;
int8_t gBeep = 0;
int gWritten = 0;

uint16_t print(const char* text, uint16_t index) {
  const uint16_t end = Fix_print_str(text, index, kHudAttribute);
  gWritten += (end - index) / kColumn;
  return end;
}

uint16_t number(int value, uint16_t index, int digits) {
  const uint16_t end = Fix_print_num(static_cast<uint16_t>(value), index, kHudAttribute, false, digits);
  gWritten += (end - index) / kColumn;
  return end;
}

}  // namespace

int8_t Hud_beep_counter() { return gBeep; }
void Hud_reset() { gBeep = 0; }
int Hud_cells_written() { return gWritten; }

void Hud_time_draw(uint16_t time) {
  if (!Hud_word()) return;
  if (time > 0x99FF) {
    Fix_put_block(kHudTimeTens, kHudTimeSignTile, 4, 2);
    return;
  }
  if (time < 0x0A00) {
    if (--gBeep < 0) {
      gBeep = kBeepFrames;
      Se_req(kBeepSound, 0);
    }
  } else {
    gBeep = 0;
  }
  const uint8_t seconds = static_cast<uint8_t>(time >> 8);
  Fix_put_big(kHudTimeTens, kHudAttribute, static_cast<uint8_t>('0' + (seconds >> 4)));
  Fix_put_big(kHudTimeUnits, kHudAttribute, static_cast<uint8_t>('0' + (seconds & 15)));
}

void Hud_caption(const ENTRY_CTRL_WORK* c, const char* text) {
  gWritten = 0;
  print(kCaptionEmpty, static_cast<uint16_t>(c->captionCell));
  if (text) print(text, static_cast<uint16_t>(c->captionCell));
}

void Hud_redraw_all() {
  for (int n = 0; n < 2; ++n) Entry_ctrl(n)->drawn = 0;
}

void Hud_play_draw(ENTRY_CTRL_WORK* c) {
  gWritten = 0;
  if (!Hud_word()) return;
  const int n = c->port & 1;
  const PLAYER_WORK* w = Player_work(&Player_Tasks[n]);
  const bool full = c->drawn == 0;
  const uint16_t label = static_cast<uint16_t>(c->labelCell), panel = static_cast<uint16_t>(c->panelCell);
  if (full) print(kHudLabels[n], label);
  if (full || std::memcmp(c->scoreShown, Game_Work.score[n], kScoreBytes) != 0) {
    std::memcpy(c->scoreShown, Game_Work.score[n], kScoreBytes);
    const uint16_t at = static_cast<uint16_t>(label + 4 * kColumn);
    const uint16_t end = Fix_print_bcd(c->scoreShown, at, kHudAttribute, false, 9);
    gWritten += (end - at) / kColumn;
  }
  if (full || c->livesShown != c->lives) {
    c->livesShown = c->lives;
    const uint16_t at = static_cast<uint16_t>(label + kRow);
    c->lives < 0 ? print(kHudUnlimited, at) : number(c->lives, at, 2);
  }
  if (full || c->ammoShown != w->ammo) {
    c->ammoShown = w->ammo;
    const uint16_t at = static_cast<uint16_t>(panel + kRow);
    w->ammo < 0 ? print(kHudUnlimitedAmmo, at) : number(w->ammo, at, 3);
  }
  if (full || c->bombsShown != w->bombs || c->bombKindShown != w->bomb_kind) {
    c->bombsShown = w->bombs;
    c->bombKindShown = w->bomb_kind;
    number(w->bombs, static_cast<uint16_t>(panel + kRow + 5 * kColumn), 2);
  }
  c->drawn = 255;
}

}  // namespace player
