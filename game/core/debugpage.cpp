// The debug pause and its pages, which set the debug flags, pick stages and play sounds.
#include "game/core/debugpage.h"

#include <cstdio>
#include <cstring>

#include "game/core/boot.h"
#include "game/core/credit.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/stage_select.h"
#include "game/core/textlayer.h"
#include "glue/kit_misc.h"
#include "glue/kit_sound.h"

// Holds the main loop in a debug pause and runs a tree of menu pages over the frozen picture.
// Debug_pause_serve begins the pause on a debug key, then redraws, reads the pads and calls
// Debug_pause_step until that returns nonzero: 1 ends the pause, 2 lets the game run on once while
// still paused. The pages are tables of items whose handlers receive a code and a parameter. An
// exit request set by one handler makes the parent pages close in turn, after which the pause
// ends.
uint8_t Debug_pause_allowed = 255;
uint16_t Debug_sound_numbers[4] = {1, 36, 49, 162};
uint8_t Debug_music_track = 0;
// When set, called once per held frame, after the drawing and before the pads are read.
void (*Debug_pause_frame_hook)() = nullptr;

namespace {

// The start values of Debug_sound_numbers, kept apart so that Debug_state_reset can restore them;
// both arrays must have the same length.
constexpr uint16_t kSoundStarts[4] = {1, 36, 49, 162};
constexpr uint32_t kStart = 0x8000;
// The same bit as the pause caption item on the first flag page.
constexpr uint32_t kNoPauseCaption = 1u << 13;
constexpr int kOnOffColumn = 18;
constexpr int kStageLines = 6;
constexpr int kFirstTestStage = 9;
constexpr int kMusicTracks = 16;
constexpr int kReadSectorsMost = 512;
constexpr int32_t kBgmQuietest = -512;

bool gPaused = false;
// Bit 0 stands for port 0 and bit 1 for port 1. These ports alone can step, open the menu or steer
// it.
uint8_t gPausingPorts = 0;
uint8_t gMenuActive = 0;
uint8_t gCounter = 0;
// Stays set while the pages fold up; menuOpen clears it, or a newly opened tree could close itself
// at once.
uint8_t gExitRequest = 0;
uint8_t gStepCounter = 0;
uint32_t gHeldAtStart[2] = {0, 0};
int gStageLine = 0;
// The area chosen on each stage line, counted from 0. The stage items pass their line as the
// index, so there must be no more of them than kStageLines.
int gStageValue[kStageLines] = {};
int gTestLine = 0;
int gSoundLine = 0;

// The half of a Debug_keys_get result that belongs to a port: the low 16 bits for port 0, the high
// 16 for port 1.
uint32_t portKeys(int port) { return port ? 0xFFFF0000u : 0x0000FFFFu; }

void caption(bool shown) { Fix_print_str(shown ? "PAUSE" : "     ", Fix_index(18, 26), 3); }

// Undoes Debug_pause_begin: the saved palettes come back and the music resumes. Clearing gPaused
// lets Debug_pause_serve look for a new key press.
void pauseEnd() {
  logPrintf("Debug_pause : end\n");
  gPaused = false;
  gMenuActive = 0;
  gPausingPorts = 0;
  Pal_fade_restore();
  Bgm_pause(0);
}

// Keys held when the pause began do not act while it lasts.
void pressedSinceStart() {
  // A key held at the start stays masked until the pause ends, even if it is released and pressed
  // again, since gHeldAtStart is not updated in between. Debug_pause_step calls this last, so its
  // own key tests have already used the earlier pressed values.
  for (int p = 0; p < 2; ++p) Port_input[p].pressed = Port_input[p].held & ~gHeldAtStart[p];
}

// ---- the pages' shared steps ----

// A window whose page closes while the exit request is set closes in turn,
// so the whole tree folds up.
bool folded(int code) {
  // Handlers call this first. Code 7 tells an item that the page it opened has closed; without an
  // exit request the parent stays open and the code passes on to the handler, which ignores it.
  if (code != 7 || !gExitRequest) return false;
  Menu_close_request();
  return true;
}

void exitAll() {
  gExitRequest = 1;
  Menu_close_request();
}

// Where the current item's text starts, as a text-layer index.
uint16_t itemIndex(int columnsRight = 0) {
  int c = 0, r = 0, i = 0;
  Menu_item_pos_get(&c, &r, &i);
  return Fix_index(c + columnsRight, r);
}

// "ON " is padded to three characters so that it fully covers a former "OFF".
void printOnOff(bool on) { Fix_print_str(on ? "ON " : "OFF", itemIndex(kOnOffColumn), Menu_item_attr_get()); }

// The window drawn again, so a changed line shows its new text.
void redraw(MENU_WINDOW* w) { Menu_redraw_from(w); }

// Running past one end jumps to the other end whatever the distance: wrap(-1, 0, 16) is 16 and
// wrap(17, 0, 16) is 0.
int wrap(int v, int low, int high) { return v < low ? high : v > high ? low : v; }

// ---- the flag pages ----

void viewSizeMode(bool on) {
  const float z = on ? 0.0f : 1.0f;
  View.requestedZoomX = View.requestedZoomY = View.globalZoomX = View.globalZoomY = z;
  // Turning the mode off also clears the rotation, while turning it on leaves the rotation alone.
  if (!on) View.globalRotation = View.requestedRotation = 0;
  View_zoom_apply();
}

void viewRotated(bool on) {
  // Sets the global values alone; unlike viewSizeMode it does not touch the requested zoom and
  // rotation.
  View.globalZoomX = View.globalZoomY = on ? 0.7f : 1.0f;
  View.globalRotation = on ? 49152.0f : 0.0f;
  View_zoom_apply();
}

void flagEffects(int bit, bool on) {
  // Bits listed here need work at the moment they change. For the others flipping the bit in
  // Debug_flags is all that happens, and code that tests the flag picks it up.
  switch (bit) {
    case 19: viewSizeMode(on); break;
    case 22: viewRotated(on); break;
    case 23: View_zoom_apply(); break;
    case 24:
      // Screen_mode 49 is 0x31, the mode setUp chooses for monitor type 1, and takes option 3
      // instead of 1.
      njSetDisplayOption(on ? (Screen_mode == 49 ? 3 : 1) : 0);
      if (on) njApplyDisplayOption();
      break;
    case 25: njSetDrawFlags(on ? 0x2000 : 0); break;
    case 26: njResetDisplayOption(); break;
    case 28:
      // layerColor scales this colour for the background, so the layers brighten from the next
      // Bg_prepare: a channel goes from 0xC0 to 0xFF.
      Base_draw_color = on ? 0xFFFFFFFFu : 0xFFC0C0C0u;
      Fix_dirty = 1;
      break;
    default: break;
  }
}

void flagItem(int code, int32_t bit, MENU_WINDOW* w) {
  if (folded(code)) return;
  const uint32_t mask = 1u << bit;
  // The codes mean the same throughout these pages: 0 notes the current line, 1 steps down, 2
  // steps up, 3 confirms, 4 leaves, 5 prints the item's value. A flag has two states, so 1, 2 and
  // 3 all flip it.
  switch (code) {
    case 1:
    case 2:
    case 3:
      // Flipped before flagEffects runs, so the effect is given the new state and anything it
      // calls sees the new flags.
      Debug_flags ^= mask;
      flagEffects(bit, (Debug_flags & mask) != 0);
      redraw(w);
      break;
    case 4: Menu_close_request(); break;
    case 5: printOnOff((Debug_flags & mask) != 0); break;
    default: break;
  }
}

void goreItem(int code, int32_t, MENU_WINDOW* w) {
  if (folded(code)) return;
  if (code >= 1 && code <= 3) {
    // Any nonzero value counts as on and becomes 0; System_init sets the byte to 1 at boot.
    Main_data[12] = Main_data[12] ? 0 : 1;
    redraw(w);
  } else if (code == 4) {
    Menu_close_request();
  } else if (code == 5) {
    printOnOff(Main_data[12] != 0);
  }
}

void difficultyItem(int code, int32_t, MENU_WINDOW* w) {
  if (folded(code)) return;
  uint8_t& level = Main_data[10];
  if (code == 2 || code == 3) {
    // Levels run from 0 to 7 and are printed as 1 to 8. Up from 7 gives 0 and down from 0 gives 7;
    // a value out of range is brought back into it by a step either way. Confirm counts as up.
    level = level >= 7 ? 0 : static_cast<uint8_t>(level + 1);
    redraw(w);
  } else if (code == 1) {
    level = level == 0 || level > 8 ? 7 : static_cast<uint8_t>(level - 1);
    redraw(w);
  } else if (code == 4) {
    Menu_close_request();
  } else if (code == 5) {
    Fix_print_num(static_cast<uint16_t>(level + 1), itemIndex(kOnOffColumn), Menu_item_attr_get(), false, 1);
  }
}

// ---- the stage pages ----

void stageLine(int code, int32_t line, MENU_WINDOW* w) {
  if (folded(code)) return;
  int& value = gStageValue[line];
  const int areas = Stage_area_count(line);
  switch (code) {
    case 0: gStageLine = line; break;
    case 1:
    case 2:
      // Stepping down adds areas - 1 rather than subtracting 1, so the remainder never sees a
      // negative number: with 4 areas, 0 becomes 3 % 4 = 3. A stage without areas stays at 0.
      value = areas > 0 ? (value + (code == 1 ? areas - 1 : 1)) % areas : 0;
      redraw(w);
      break;
    case 3:
      // The stage and its area are set before the exit folds the pages, so both are in place when
      // the game resumes.
      Stage_set(line);
      Stage_next_set(value);
      Bgm_stop();
      exitAll();
      break;
    case 4: Menu_close_request(); break;
    case 5: {
      const uint8_t number = static_cast<uint8_t>(line + 1), area = static_cast<uint8_t>(value + 1);
      const char* label = Stage_area_label(line, value);
      // Fix_print takes one pointer per conversion in the format, in the same order. A missing
      // label is replaced by an empty string, never a null pointer.
      const void* const arguments[] = {&number, &area, label ? label : ""};
      Fix_print("\\c0%1x:%2x %s", Fix_put_sjis, arguments, itemIndex(), Menu_item_attr_get());
      break;
    }
    default: break;
  }
}

void testStageLine(int code, int32_t line, MENU_WINDOW*) {
  if (folded(code)) return;
  switch (code) {
    case 0: gTestLine = line; break;
    case 3:
      Stage_set(kFirstTestStage + line);
      Bgm_stop();
      exitAll();
      break;
    case 4: Menu_close_request(); break;
    case 5: {
      const char* label = Stage_area_label(kFirstTestStage + line, 0);
      const void* const arguments[] = {label ? label : ""};
      Fix_print("FOR %s ", Fix_put_sjis, arguments, itemIndex(), Menu_item_attr_get());
      break;
    }
    default: break;
  }
}

// ---- the sound pages ----

const char* soundName(int n) { return n >= 1 && n <= kSeLast ? kSoundFileTable[kFirstEffectEntry + n] : ""; }

// The music track's stream file as the board named it.
const char* musicName(int track, char* out, size_t size) {
  const int file = Music_file(track);
  if (file < 0) return "";
  std::snprintf(out, size, "%s", kSoundFileTable[file]);
  // The extension after the last dot is replaced within the space left in the buffer; a name
  // without a dot stays as it is. The result may point into out, so out must live as long as the
  // name is used.
  if (char* dot = std::strrchr(out, '.')) std::snprintf(dot, size - static_cast<size_t>(dot - out), ".adx");
  return out;
}

void soundPlay(int n) {
  static constexpr struct {
    int first, last;
    uint8_t bank;
  } kBanks[] = {{162, 174, 5}, {175, 194, 6}, {195, 235, 7}, {236, 268, 8}, {269, 324, 9}};
  // Numbers below 162 need no bank here. From 162 to 324 the ranges join without gaps, so exactly
  // one bank is asked for, before the sound itself: 200 asks for bank 7.
  for (const auto& b : kBanks)
    if (n >= b.first && n <= b.last) Se_bank_hook(b.bank);
  Se_req(static_cast<int16_t>(n), 0);
}

void musicPlay() { Bgm_play(Debug_music_track); }

void soundLine(int code, int32_t line, MENU_WINDOW* w) {
  if (folded(code)) return;
  uint16_t& n = Debug_sound_numbers[line];
  switch (code) {
    case 0: gSoundLine = line; break;
    case 1:
    case 2:
      // n is widened to int before the step, so going down from 0 gives -1 and wraps to kSeLast
      // rather than to 65,535.
      n = static_cast<uint16_t>(wrap(n + (code == 1 ? -1 : 1), 0, kSeLast));
      redraw(w);
      break;
    case 3: soundPlay(n); break;
    case 4: Menu_close_request(); break;
    case 5: {
      const uint8_t high = static_cast<uint8_t>(n >> 8), low = static_cast<uint8_t>(n);
      const uint8_t* row = Se_Table[n];
      // The pitch is stored low byte first, so kPitch + 1 is its high byte, the one that
      // soundUpdate changes by 1 for each step.
      const void* const arguments[] = {&high, &low, &row[SeRow::kVolume], &row[SeRow::kPitch + 1], soundName(n)};
      Fix_print("\\c0%02x%02x %02x %02x %s", Fix_put_sjis, arguments, itemIndex(), Menu_item_attr_get());
      break;
    }
    default: break;
  }
}

void musicLine(int code, int32_t line, MENU_WINDOW* w) {
  if (folded(code)) return;
  switch (code) {
    case 0: gSoundLine = line; break;
    case 1:
    case 2:
      // The upper end is included, so there are 17 tracks to step through, 0 to 16.
      Debug_music_track = static_cast<uint8_t>(wrap(Debug_music_track + (code == 1 ? -1 : 1), 0, kMusicTracks));
      redraw(w);
      break;
    case 3: musicPlay(); break;
    case 4: Menu_close_request(); break;
    case 5: {
      // Shown as the 16-bit pattern, so a volume of -1 reads FFFF.
      const uint16_t volume = static_cast<uint16_t>(Stream_state.musicVolume);
      const uint8_t high = static_cast<uint8_t>(volume >> 8), low = static_cast<uint8_t>(volume);
      char name[64];
      const void* const arguments[] = {&high, &low, musicName(Debug_music_track, name, sizeof name)};
      Fix_print("\\c0%02x%02x %s", Fix_put_sjis, arguments, itemIndex(), Menu_item_attr_get());
      break;
    }
    default: break;
  }
}

void seStopItem(int code, int32_t, MENU_WINDOW*) {
  // Code 0 is not handled, so gSoundLine keeps the line chosen before, and soundUpdate goes on
  // editing that line while the cursor stands here.
  if (folded(code)) return;
  if (code == 3) Se_stop_all();
  if (code == 4) Menu_close_request();
}

// Wraps at the ends of the signed byte: 127 plus 1 is stored as 0x80, which reads as -128.
void addS8(uint8_t* at, int delta) { *at = static_cast<uint8_t>(static_cast<int8_t>(*at) + delta); }
void addS16(uint8_t* at, int delta) {
  // Joins the bytes low first and lets the sum wrap at 16 bits. Bytes 00 01 plus 256 become 00 02.
  const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>(at[0] | at[1] << 8) + delta);
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

// While the sound page is on top: the current sound's volume and pitch, the
// music volume, and player 2's buttons as quick keys.
void soundUpdate(int, int32_t, MENU_WINDOW* w) {
  const PORT_INPUT& one = Port_input[0];
  const PORT_INPUT& two = Port_input[1];
  bool changed = false;
  if (gSoundLine < 4) {
    const uint16_t n = Debug_sound_numbers[gSoundLine];
    uint8_t* row = Se_Table[n];
    // Bit 0x80 lowers and 0x100 raises; with both held, lowering wins. The current and target
    // values move together so that they keep their distance. The edit is made in Se_Table itself
    // and so outlasts the page.
    if (one.repeat & 0x180) {
      const int d = (one.repeat & 0x80) ? -1 : 1;
      addS8(&row[SeRow::kVolume], d);
      addS8(&row[SeRow::kTargetVolume], d);
      changed = true;
    } else if (two.repeat & 3) {
      // A step of 256 changes just the high byte of the pitch, which is the part soundLine prints.
      const int d = (two.repeat & 2) ? -256 : 256;
      addS16(&row[SeRow::kPitch], d);
      addS16(&row[SeRow::kTargetPitch], d);
      changed = true;
    } else if (one.pressed & 0x40) {
      Se_stop(static_cast<int16_t>(n));
    }
  } else if (gSoundLine == 4 && (one.repeat & 0x180)) {
    int32_t& v = Stream_state.musicVolume;
    // The limits here are -999 and 999, wider than the -512 to 0 of the volume item on the ADX
    // page.
    v = (one.repeat & 0x80) ? (v > -999 ? v - 1 : v) : (v < 999 ? v + 1 : v);
    Bgm_set_volume(v);
    changed = true;
  }
  // The first number of each bank range in soundPlay; the two tables must agree.
  static constexpr uint16_t kQuickLoads[5] = {162, 175, 195, 236, 269};
  for (int b = 0; b < 5; ++b) {
    if (!(two.pressed & (0x10u << b))) continue;
    if (one.held & kStart) {
      if (gSoundLine < 4) {
        Debug_sound_numbers[gSoundLine] = kQuickLoads[b];
        changed = true;
      }
    } else if (b < 4) {
      soundPlay(Debug_sound_numbers[b]);
    } else {
      musicPlay();
    }
  }
  if (changed) redraw(w);
}

void readSizeItem(int code, int32_t, MENU_WINDOW* w) {
  if (folded(code)) return;
  int32_t& sectors = Stream_state.readSectors;
  if (code == 1 || code == 2) {
    // Wraps between 1 and 512, so the sector count set here is never 0.
    sectors = wrap(sectors + (code == 1 ? -1 : 1), 1, kReadSectorsMost);
    redraw(w);
  } else if (code == 4) {
    Menu_close_request();
  } else if (code == 5) {
    Fix_print_num(static_cast<uint16_t>(sectors), itemIndex(kOnOffColumn), Menu_item_attr_get(), true, 3);
  }
}

void bgmVolumeItem(int code, int32_t, MENU_WINDOW* w) {
  if (folded(code)) return;
  int32_t& v = Stream_state.musicVolume;
  if (code == 1 || code == 2) {
    // Stops at the ends instead of wrapping. A value that the sound page left outside the range is
    // pulled back to the nearer end by a step towards it: 300 with code 2 becomes 0.
    v = code == 1 ? (v > kBgmQuietest ? v - 1 : kBgmQuietest) : (v < 0 ? v + 1 : 0);
    Bgm_set_volume(v);
    redraw(w);
  } else if (code == 4) {
    Menu_close_request();
  } else if (code == 5) {
    Fix_print_num(static_cast<uint16_t>(-v), itemIndex(kOnOffColumn), Menu_item_attr_get(), true, 3);
  }
}

// ---- the root page ----

void openPage(const MENU_DEF* page, int line) {
  int c = 0, r = 0, i = 0;
  Menu_item_pos_get(&c, &r, &i);
  Fix_window_open_at(c, r, page, line);
  // Applies to the top window, so it must follow the opening; the new page then obeys the same
  // ports as its parent.
  Menu_top_input_set(gPausingPorts);
}

void rootUpdate(int, int32_t, MENU_WINDOW*) {
  uint32_t keys = 0;
  // Debug keys from a port that did not start the pause are ignored. One from a pausing port
  // leaves the menu and the pause together.
  for (int p = 0; p < 2; ++p)
    if (gPausingPorts & (1u << p)) keys |= Debug_keys_get() & portKeys(p);
  if (keys) exitAll();
}

void menuCloseItem(int code, int32_t, MENU_WINDOW*) {
  if (folded(code)) return;
  // Confirm closes the menu without an exit request, so the pause itself goes on. Code 4 ends
  // both.
  if (code == 3) Menu_close_request();
  if (code == 4) exitAll();
}

enum Page : int32_t { kDip1, kDip2, kDip3, kStagePage, kTestPage, kSoundPage, kAdxPage };

void pageItem(int code, int32_t page, MENU_WINDOW*) {
  if (folded(code)) return;
  if (code == 4) return exitAll();
  if (code != 3) return;
  switch (page) {
    case kDip1: openPage(&kDebugDip1Menu, 0); break;
    case kDip2: openPage(&kDebugDip2Menu, 0); break;
    case kDip3: openPage(&kDebugDip3Menu, 0); break;
    // The two rows above the first stage line, a heading and a separator, are skipped by the + 2.
    // The ADX page starts at row 2 for the same reason.
    case kStagePage: openPage(&kDebugStageMenu, gStageLine + 2); break;
    case kTestPage: openPage(&kDebugTestStageMenu, gTestLine); break;
    case kSoundPage: openPage(&kDebugSoundMenu, gSoundLine); break;
    case kAdxPage: openPage(&kDebugAdxMenu, 2); break;
    default: break;
  }
}

void resetItem(int code, int32_t, MENU_WINDOW*) {
  if (folded(code)) return;
  if (code == 3) {
    // The next main-loop step builds a new world for the mode.
    World_running = 0;
    exitAll();
  }
  if (code == 4) exitAll();
}

// Half-width katakana in the board's single-byte code.
const MENU_HEADER kRootHeader{"\\ch\xB5\xBC\xC5\xB6\xDE\xB7", 16, 5, rootUpdate, nullptr, 0};  // \chｵｼﾅｶﾞｷ
// A title ending in a digit is split into two literals, because a hex escape takes in as many hex
// digits as follow: \xDF directly before 1 would be read as one longer number.
const MENU_ITEM kRootItems[] = {
    {" Ver 2005/12/16 ", nullptr, 0},
    {"\xD2\xC6\xAD\xB0\\ch \xA6 \xC4\xBC\xDE\xD9(PAUSE\xBC\xC0\xCF\xCF)", menuCloseItem,
     0},  // ﾒﾆｭｰ\ch ｦ ﾄｼﾞﾙ(PAUSEｼﾀﾏﾏ)
    {"\xC3\xDE\xA8\xAF\xCC\xDF"
     "1",
     pageItem, kDip1},  // ﾃﾞｨｯﾌﾟ1
    {"\xC3\xDE\xA8\xAF\xCC\xDF"
     "2",
     pageItem, kDip2},  // ﾃﾞｨｯﾌﾟ2
    {"\xC3\xDE\xA8\xAF\xCC\xDF"
     "3",
     pageItem, kDip3},                                                // ﾃﾞｨｯﾌﾟ3
    {"\xBD\xC3\xB0\xBC\xDE \xBE\xDA\xB8\xC4", pageItem, kStagePage},  // ｽﾃｰｼﾞ ｾﾚｸﾄ
    {"\xC3\xBD\xC4 \xBD\xC3\xB0\xBC\xDE", pageItem, kTestPage},       // ﾃｽﾄ ｽﾃｰｼﾞ
    {"\xBB\xB3\xDD\xC4\xDE \xC3\xBD\xC4", pageItem, kSoundPage},      // ｻｳﾝﾄﾞ ﾃｽﾄ
    {"ADX\\ch\xC1\xAE\xB3\xBE\xB2", pageItem, kAdxPage},              // ADX\chﾁｮｳｾｲ
    {"\xD8\xBE\xAF\xC4", resetItem, 0},                               // ﾘｾｯﾄ
    {kMenuEnd, nullptr, 0},
};

// The flag pages: views and display on the first, play on the second,
// filters and layers on the third.
const MENU_HEADER kDip1Header{
    "\xC3\xDE\xA8\xAF\xCC\xDF"
    "1",
    26,
    0,
    nullptr,
    nullptr,
    0};
// The last field is the bit number in Debug_flags that flagItem flips. It must match the code that
// tests it: 0 is the bit Debug_stats_draw checks, 13 is kNoPauseCaption, and 19, 22 and 23 act
// through flagEffects.
const MENU_ITEM kDip1Items[] = {
    {"VIEW INFOMATION", flagItem, 0},
    {"VIEW GEO SCROLL A", flagItem, 3},
    {"VIEW GEO SCROLL B", flagItem, 4},
    {"VIEW ATTACK RECT", flagItem, 5},
    {"VIEW BODY RECT", flagItem, 6},
    {"VIEW PA \xCE\xDF\xB2\xDD\xC4", flagItem, 9},  // VIEW PA ﾎﾟｲﾝﾄ
    {"VIEW PUSH RECT", flagItem, 14},
    {"\"PAUSE\" \xCB\xAE\xB3\xBC\xDEOFF", flagItem, 13},                                   // "PAUSE" ﾋｮｳｼﾞOFF
    {"1INT\xD3\xB0\xC4\xDE", flagItem, 17},                                                // 1INTﾓｰﾄﾞ
    {"\xB6\xDE\xD2\xDD\xBB\xB2\xBD\xDE \xCD\xDD\xBA\xB3 \xD3\xB0\xC4\xDE", flagItem, 19},  // ｶﾞﾒﾝｻｲｽﾞ ﾍﾝｺｳ ﾓｰﾄﾞ
    {"\xC0\xC3\xB6\xDE\xD2\xDD \xCC\xDF\xDA\xB2 \xD3\xB0\xC4\xDE", flagItem, 22},  // ﾀﾃｶﾞﾒﾝ ﾌﾟﾚｲ ﾓｰﾄﾞ
    {"\xBB\xD5\xB3 \xCA\xDD\xC3\xDD \xCC\xDF\xDA\xB2 \xD3\xB0\xC4\xDE", flagItem, 23},  // ｻﾕｳ ﾊﾝﾃﾝ ﾌﾟﾚｲ ﾓｰﾄﾞ
    {kMenuEnd, nullptr, 0},
};
const MENU_HEADER kDip2Header{
    "\xC3\xDE\xA8\xAF\xCC\xDF"
    "2",
    26,
    0,
    nullptr,
    nullptr,
    0};
// The last two rows change bytes in Main_data through their own handlers, so their parameter is
// not used.
const MENU_ITEM kDip2Items[] = {
    {"\xD1\xC3\xB7", flagItem, 7},                                            // ﾑﾃｷ
    {"D\xCE\xDE\xC0\xDD\xA4\xC3\xB7 \xBE\xDE\xDD\xD2\xC2", flagItem, 8},      // Dﾎﾞﾀﾝ､ﾃｷ ｾﾞﾝﾒﾂ
    {"\xD1\xBE\xB2\xB9\xDE\xDD \xB8\xDE\xDA\xC8\xB0\xC4\xDE", flagItem, 10},  // ﾑｾｲｹﾞﾝ ｸﾞﾚﾈｰﾄﾞ
    {"\xD1\xBE\xB2\xB9\xDE\xDD POW\xB6\xDE\xDD", flagItem, 11},               // ﾑｾｲｹﾞﾝ POWｶﾞﾝ
    {"\xDA\xDD\xBC\xAC", flagItem, 15},                                       // ﾚﾝｼｬ
    {"\xD1\xBE\xB2\xB9\xDE\xDD \xD7\xAF\xBC\xAD \xCC\xDE\xD7\xBD\xC0\xB0", flagItem, 16},  // ﾑｾｲｹﾞﾝ ﾗｯｼｭ ﾌﾞﾗｽﾀｰ
    {"2P \xCE\xDE\xC0\xDD \xC3\xDE \xC3\xB7 \xBE\xDD\xC0\xB8", flagItem, 18},  // 2P ﾎﾞﾀﾝ ﾃﾞ ﾃｷ ｾﾝﾀｸ
    {"\xD1\xBE\xB2\xB9\xDE\xDD TIME", flagItem, 20},                           // ﾑｾｲｹﾞﾝ TIME
    {"TIME 00", flagItem, 21},
    {"\xBB\xDE\xDD\xBA\xB8 \xCB\xAE\xB3\xBC\xDE", goreItem, 0},  // ｻﾞﾝｺｸ ﾋｮｳｼﾞ
    {"DIFF LEVEL", difficultyItem, 0},
    {kMenuEnd, nullptr, 0},
};
const MENU_HEADER kDip3Header{
    "\xC3\xDE\xA8\xAF\xCC\xDF"
    "3",
    26,
    0,
    nullptr,
    nullptr,
    0};
// Bits 24, 25, 26 and 28 act at once through flagEffects. Bit 31 is why the mask in flagItem is
// built from an unsigned 1.
const MENU_ITEM kDip3Items[] = {
    {"BGM OFF", flagItem, 12},
    {"\xCA\xDE\xB0\xC1\xB6\xD9\xCC\xA8\xD9\xC0\xB0", flagItem, 24},  // ﾊﾞｰﾁｶﾙﾌｨﾙﾀｰ
    {"\xCA\xDE\xB2\xD8\xC6\xB1\xCC\xA8\xD9\xC0\xB0", flagItem, 25},  // ﾊﾞｲﾘﾆｱﾌｨﾙﾀｰ
    {"\xBD\xB0\xCA\xDF\xB0\xBB\xDD\xCC\xDF\xD9\xCC\xA8\xD9\xC0\xB0", flagItem, 26},  // ｽｰﾊﾟｰｻﾝﾌﾟﾙﾌｨﾙﾀｰ
    {"\xC3\xDE\xA8\xBB\xDEOFF", flagItem, 27},                                       // ﾃﾞｨｻﾞOFF
    {"\xBB\xB2\xC0\xDE\xB2\xB7\xC4\xDE", flagItem, 28},                              // ｻｲﾀﾞｲｷﾄﾞ
    {"\xCA\xB2\xB9\xB2\xCB\xAE\xB3\xBC\xDEOFF", flagItem, 29},                       // ﾊｲｹｲﾋｮｳｼﾞOFF
    {"FIX\xCB\xAE\xB3\xBC\xDEOFF", flagItem, 30},                                    // FIXﾋｮｳｼﾞOFF
    {"\xB6\xB9\xDE \xCB\xAE\xB3\xBC\xDEOFF", flagItem, 31},                          // ｶｹﾞ ﾋｮｳｼﾞOFF
    {kMenuEnd, nullptr, 0},
};

const MENU_HEADER kStageHeader{"\xBD\xC3\xB0\xBC\xDE \xBE\xDA\xB8\xC4", 36, 0, nullptr, nullptr, 0};
// Rows with a null text print their whole line themselves on code 5. Adding or removing a row
// above the stage lines also means changing the + 2 in pageItem.
const MENU_ITEM kStageItems[] = {
    {"M:AREA", nullptr, 0},  {kMenuSeparator, nullptr, 0}, {nullptr, stageLine, 0},
    {nullptr, stageLine, 1}, {nullptr, stageLine, 2},      {nullptr, stageLine, 3},
    {nullptr, stageLine, 4}, {nullptr, stageLine, 5},      {kMenuEnd, nullptr, 0},
};
const MENU_HEADER kTestStageHeader{"\xC3\xBD\xC4 \xBD\xC3\xB0\xBC\xDE", 36, 0, nullptr, nullptr, 0};
const MENU_ITEM kTestStageItems[] = {
    {nullptr, testStageLine, 0}, {nullptr, testStageLine, 1}, {nullptr, testStageLine, 2},
    {nullptr, testStageLine, 3}, {nullptr, testStageLine, 4}, {kMenuEnd, nullptr, 0},
};
const MENU_HEADER kSoundHeader{"\xBB\xB3\xDD\xC4\xDE \xC3\xBD\xC4", 34, 0, soundUpdate, nullptr, 0};
// Parameters 0 to 3 index Debug_sound_numbers. The music row must keep 4, since soundUpdate takes
// that value to mean the music volume.
const MENU_ITEM kSoundItems[] = {
    {nullptr, soundLine, 0}, {nullptr, soundLine, 1},        {nullptr, soundLine, 2}, {nullptr, soundLine, 3},
    {nullptr, musicLine, 4}, {"ALL SE STOP", seStopItem, 0}, {kMenuEnd, nullptr, 0},
};
const MENU_HEADER kAdxHeader{"ADX\\ch\xC1\xAE\xB3\xBE\xB2", 24, 0, nullptr, nullptr, 0};
const MENU_ITEM kAdxItems[] = {
    {"ADX\\ch \xB6\xDD\xB9\xB2 \xC9 \xC1\xAE\xB3\xBE\xB2  \\r", nullptr, 0},  // ADX\ch ｶﾝｹｲ ﾉ ﾁｮｳｾｲ  \r
    {kMenuSeparator, nullptr, 0},
    {"\\ch\xD6\xD0\xBA\xD0 \\ck\xBE\xB8\xC0 \xBB\xB2\xBD\xDE    \\r", readSizeItem, 0},  // \chﾖﾐｺﾐ \ckｾｸﾀ ｻｲｽﾞ    \r
    {"BGM \xCE\xDE\xD8\xAD\xB0\xD1  \\r", bgmVolumeItem, 0},                             // BGM ﾎﾞﾘｭｰﾑ  \r
    {kMenuEnd, nullptr, 0},
};

void menuOpen() {
  gMenuActive = 1;
  // The root window must exist before the input ports are set, as they go to the top window.
  Menu_system_init(4, 8, &kDebugRootMenu);
  Menu_top_input_set(gPausingPorts);
  Menu_writer_set(Fix_put_sjis);
  gExitRequest = 0;
}

}  // namespace

const MENU_DEF kDebugRootMenu{&kRootHeader, kRootItems};
const MENU_DEF kDebugDip1Menu{&kDip1Header, kDip1Items};
const MENU_DEF kDebugDip2Menu{&kDip2Header, kDip2Items};
const MENU_DEF kDebugDip3Menu{&kDip3Header, kDip3Items};
const MENU_DEF kDebugStageMenu{&kStageHeader, kStageItems};
const MENU_DEF kDebugTestStageMenu{&kTestStageHeader, kTestStageItems};
const MENU_DEF kDebugSoundMenu{&kSoundHeader, kSoundItems};
const MENU_DEF kDebugAdxMenu{&kAdxHeader, kAdxItems};

void Debug_state_reset() {
  // The step counter, the caption counter and the held keys are not reset here because
  // Debug_pause_begin sets them for each pause.
  Debug_pause_allowed = 255;
  gPaused = false;
  gPausingPorts = 0;
  gMenuActive = 0;
  gExitRequest = 0;
  gStageLine = gTestLine = gSoundLine = 0;
  for (int& v : gStageValue) v = 0;
  std::memcpy(Debug_sound_numbers, kSoundStarts, sizeof kSoundStarts);
  Debug_music_track = 0;
}

void Debug_pause_allow() { Debug_pause_allowed = 255; }
// Keeps a new pause from starting; one already running is not ended, as Debug_pause_serve checks
// this flag only while not paused.
void Debug_pause_forbid() { Debug_pause_allowed = 0; }

uint32_t Debug_keys_get() {
  if (!Debug_allowed) return 0;
  const PORT_INPUT& a = Port_input[0];
  const PORT_INPUT& b = Port_input[1];
  // Three rules for what counts as a debug key. Unless the cabinet byte is 255, it is button 0x80
  // alone. With 255 and coin handling off, any button counts. With both at 255, it takes 0x80
  // pressed while 0x100 is held, reported as 0x100; from port 1 that gives 0x01000000.
  if (Game_Work.cabinet != 255) return (a.pressed & 0x80) | (b.pressed & 0x80) << 16;
  if (Mode_state_byte != 255) return (a.pressed & 0xFFFF) | (b.pressed & 0xFFFF) << 16;
  const uint32_t one = (a.pressed & 0x80) && (a.held & 0x100) ? 0x100 : 0;
  const uint32_t two = (b.pressed & 0x80) && (b.held & 0x100) ? 0x100 : 0;
  return one | two << 16;
}

int Debug_pause_step() {
  int result = 0;
  if (gMenuActive) {
    // -1 means that the last window has closed. Without an exit request this returns to the plain
    // pause, where the caption blinks and stepping works again.
    if (Menu_frame() == -1) {
      gMenuActive = 0;
      if (gExitRequest) {
        caption(false);
        result = 1;
      }
    }
  } else {
    bool acted = false;
    const uint32_t keys = Debug_keys_get();
    for (int p = 0; p < 2 && !acted; ++p) {
      // Port 0 is looked at first, and once one port has acted the other is skipped, so a single
      // call never gives two results.
      if (!(gPausingPorts & (1u << p))) continue;
      const PORT_INPUT& in = Port_input[p];
      if (keys & portKeys(p)) {
        acted = true;
        if (Debug_allowed) {
          menuOpen();
        } else {
          caption(false);
          result = 1;
        }
      } else if (Debug_allowed && (in.pressed & kStart)) {
        acted = true;
        result = 2;
        gStepCounter = 15;
      } else if (Debug_allowed && (in.held & kStart) && (gStepCounter == 0 || --gStepCounter == 0)) {
        acted = true;
        result = 2;
        gStepCounter = 16;
      }
    }
    if (!acted && !(Debug_flags & kNoPauseCaption)) {
      // The byte counts down and wraps freely. Testing bits 4 and 5 shows the caption for 48
      // frames (255 to 208) and hides it for 16 (207 to 192).
      --gCounter;
      caption((gCounter & 0x30) != 0);
    }
  }
  pressedSinceStart();
  if (result == 1) pauseEnd();
  return result;
}

void Debug_pause_begin(uint8_t ports) {
  logPrintf("Debug_pause : ports %u\n", ports);
  gPaused = true;
  gPausingPorts = ports;
  gMenuActive = 0;
  gStepCounter = 0;
  gCounter = 0;
  // Taken once per pause; pressedSinceStart masks these keys until the end.
  for (int p = 0; p < 2; ++p) gHeldAtStart[p] = Port_input[p].held;
  // Must come before the fade, or pauseEnd would bring back the darkened palettes.
  Pal_fade_save();
  Pal_fade(-8, -8, -8, 4);
  Bgm_pause(1);
}

bool Debug_paused() { return gPaused; }

void Debug_pause_serve() {
  if (!gPaused) {
    if (!(glueDebugSwitches() & kDebugPauseSwitch) || !Debug_pause_allowed) return;
    const uint32_t keys = Debug_keys_get();
    if (!keys) return;
    // Either half of the key word sets its port's bit, so both players pressing together gives 3
    // and both control the pause.
    Debug_pause_begin(static_cast<uint8_t>(((keys & 0xFFFF) ? 1 : 0) | ((keys >> 16) ? 2 : 0)));
  }
  // The held frame: the palettes step and the picture is drawn again, the
  // ring waits.
  for (;;) {
    Pal_step();
    Pal_upload();
    Frame_draw();
    Vsync_counter = 0;
    if (Debug_pause_frame_hook) Debug_pause_frame_hook();
    Pad_read();
    const int result = Debug_pause_step();
    // After a 2 the pause is still on, so the next call skips the key check and goes straight back
    // to holding frames once the game has run.
    if (result != 0) return;
  }
}
