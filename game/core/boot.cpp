// The arcade game's main: the kit's set-up, the data partitions, the base data and the main loop.
#include "game/core/boot.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/core/anim_call.h"
#include "game/core/credit.h"
#include "game/core/frame.h"
#include "game/core/game_work.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/palette.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/task.h"
#include "glue/frameshell.h"
#include "glue/kit_draw.h"
#include "glue/kit_files.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/kit_sound.h"
#include "glue/kit_textures.h"

// Brings up the kit and the board, loads the boot partitions and then runs the main loop until an
// exit is requested. World_running steers that loop: at 0 Mode_step advances the mode machine, at
// 1 it dispatches one task. Game_mode picks the next mode, and World_reset builds the world for
// attract or game. Clearing World_running is therefore how a running world is dropped and rebuilt
// on the next step. Game_main ends in shutdown whether or not the boot succeeded.
uint8_t Current_game_mode = kModePowerOn;
uint8_t World_running = 0;
uint8_t Cabinet_flag = 255;
uint8_t Free_play = 0;
uint8_t System_byte = 0;
uint8_t Mode_state_byte = 0;
uint8_t Pal_warning_enable = 0;
int32_t Screen_mode = 0;
GAME_SETTINGS Game_settings{};
// Bytes 8 to 12 start with the same values that the default settings give; System_init overwrites
// them from the backup record.
uint8_t Main_data[16] = {0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 3, 2, 1, 0, 0, 0};
uint8_t Credit_display_setting = 0;
uint32_t Button_mask_A[5];
uint32_t Button_mask_B[5];
uint32_t Button_words[4];

namespace {

constexpr GAME_SETTINGS kDefaultSettings{3, 1, 3, 0, 2, 0, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}};
// Slot 1 holds GAME_SETTINGS, so its 26 must stay equal to the size of that struct.
constexpr int32_t kSramSizes[kSramSlots] = {11, 26, 862, 0, 0, 0, 0, 8};

// The board records the set-up calls take; the kit reads none of them.
struct VertexBufferRecord {
  void* buffer;
  int32_t size;
  int32_t words[11];
};
struct DisplayConfig {
  int32_t words[6];
};

uint8_t gScreenRecord[64];

// The board's configuration bytes, lowest first, as the kit takes them.
int packed(uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0) {
  // The top byte is widened to unsigned before its shift, because 128 or more shifted by 24 does
  // not fit a signed int. packed(2, 0, 1) gives 0x00010002.
  return static_cast<int>(static_cast<uint32_t>(b0 | b1 << 8 | b2 << 16) | static_cast<uint32_t>(b3) << 24);
}

// The board's test-menu pages; the kit keeps none of them, so none runs.
void backupClearPage() {}
void gameSettingsPage() {}
void inputTestPage() {}

void shutdown() {
  sndExitStep1();
  sndExitStep2();
  sndExitStep3();
  sndExitStep4();
  sndExitStep5();
  sndExitStep6();
  sndExitStep7();
  njFinishDisplayConfig();
  njFinishTextSystem();
  syMngFinish();
  njFinishTextureSystem();
  njFinishDrawBuffer();
  System_services_shutdown();
  sxaCoinFinish();
  sxaFinishScreenMode();
}

// Steps 1 to 15 of the boot; false ends it.
bool setUp() {
  // The game's own routines that animation scripts call.
  Anim_call_table_init();
  Frame_counter = 0;
  Coin_error = 0;
  Cabinet_flag = 255;
  System_services_prepare();

  njInitDevice();
  const int monitor = sxaGetMonitorType();
  // Other monitor types leave Screen_mode as it was and skip njInitSystem.
  if (monitor == 0 || monitor == 1) {
    Screen_mode = monitor == 0 ? 0x38 : 0x31;
    njInitSystem(Screen_mode, 3, 1);
  }
  njSetFrameLevel(255);
  VertexBufferRecord vertices{nullptr, 0, {0x180000, 0, 1, 0x15F9, 0, 0, -1, 0, 0x19000, 0, 0}};
  // The size is worked out from the record's own words, so they must be filled in first and the
  // result stored before the buffer is set up.
  vertices.size = njCalcVertexBufferSize(&vertices);
  njInitVertexBufferEx(&vertices);
  njInitMatrix(nullptr, 32);
  njInit3D(nullptr, 0);
  nuInitTextureBuffer(nullptr, 0x20000);
  njInitTextureEx(nullptr, 0x15F9, nullptr, 0x15F9);
  if (gsFsMount() != 0) return false;

  syMngInit();
  sxaSetScreenMode(Screen_mode);
  sxaBeginConfig();
  sxaSetConfigA(packed(0, 0, 1));
  sxaSetConfigB(packed(0, 1, 0, 0));  // and a fifth byte 0
  sxaCoinInit();
  sxaVSyncSetCallBackFunction(Game_vsync);
  sxaInitScreenMode(gScreenRecord, Screen_mode);

  njInitTextSystem(0, 0, 0);
  njSetTextSize(sxaCheckMenuFontSize() * 8);
  njSetTextColor(0xFFC0C0C0);
  const DisplayConfig display{{24, 7, 0, 0, 6, (njGetScanMode() & 1) ? 1 : 2}};
  njSetDisplayConfig(&display);

  // One loading frame.
  njSetBackgroundColor(0, 0, 0);
  njBeginFrame();
  // The position packs the column into the high half and the row into the low half, here column
  // 12, row 15.
  njPrintDebugText(12u << 16 | 15u, "  Now Loading   ");
  endFrame();
  njAfterFrame();

  Snd_init();
  if (sxaGetCabinetMode() == 1) {
    sxaSetCreditDisplay(0);
    sxaSetCreditDisplay(1);
    // World_reset turns this 1 into Game_Work.cabinet 255, the value on which the credit code
    // keeps separate credits for each side.
    Cabinet_flag = 1;
  } else {
    sxaSetCreditDisplay(4);
    Cabinet_flag = 0;
  }
  njSetDrawFlags(0);
  njInitDrawBuffer(0x18000);
  if (System_init() != 0) return false;

  sxaStartHook();
  ADXT_Startup();
  ADXT_SetErrorCallback(Sound_stream_error, nullptr);
  Stream_init();
  return true;
}

}  // namespace

void System_services_prepare() {
  syPrepare(0);
  sySetWorkArea(nullptr);
  syStartupHookA(nullptr, 0);
  syFbrInitEx(nullptr, 16, nullptr, 0);
  syStartupHookB();
  syStartupHookC();
  gsFsStartup(8, nullptr, 0x400, nullptr);
  syStartupHookD();
}

void System_services_shutdown() {
  // Undoes System_services_prepare in reverse order, from the last start hook back to the work
  // area.
  syShutdownHookD();
  gsFsFinish();
  syShutdownHookC();
  syShutdownHookB();
  syFbrPrepareExit();
  syFbrExit();
  syShutdownHookA();
  syReleaseWorkArea();
}

void Game_main() {
  if (setUp()) {
    // The boot's partitions: stage 0's into slot 0, then 1, 0 and 3.
    static const int kBootPartitions[kAfsSlots][2] = {{4, 0}, {1, 1}, {0, 2}, {3, 3}};
    bool loaded = true;
    // The pairs are partition, then slot. After one failure the && skips the remaining loads, and
    // the main loop is never entered.
    for (const auto& [partition, slot] : kBootPartitions) loaded = loaded && Afs_partition_load(partition, slot);
    Stream_amount = 2048;
    if (loaded && Game_data_init()) {
      glueLoopHook();
      while (Game_step() == 0) {
      }
      // Reached once Game_step reports an exit request. The partition files are closed before the
      // stream and ADX services they were opened under go down.
      njBeginFrame();
      Afs_close_all();
      Stream_release();
      ADXT_Shutdown();
    }
  }
  shutdown();
}

int Game_step() {
  Mode_step();
  return sxaGetExitRequest();
}

void Mode_step() {
  // A power-on takes three steps to reach a world: mode 0 becomes 1, mode 1 becomes attract or
  // game, and the third step runs World_reset and sets the flag. From the fourth on, each step
  // dispatches a task. A value other than 0 or 1 stops both paths.
  if (World_running == 1) {
    Task_dispatch();
    return;
  }
  if (World_running != 0) return;
  for (uint8_t& mode : Player_mode) mode = 0;
  switch (Current_game_mode) {
    case kModePowerOn:
      Debug_flags = 0;
      Play_phase = 0;
      Granted_mask = 0;
      hook::Name_entry_clear();
      Game_mode();
      break;
    case kModeDeciding:
      Players_present = 0;
      Play_phase = 0;
      Game_mode();
      break;
    case kModeAttract:
      Play_phase = 1;
      Players_present = 0;
      World_reset();
      World_running = 1;
      break;
    case kModeGame:
      // Unlike attract, this case leaves Players_present alone, so the players already entered
      // carry over into the new world.
      Play_phase = 1;
      World_reset();
      World_running = 1;
      break;
    default: break;
  }
}

void Game_mode() {
  World_running = 0;
  // A player able to start leads from deciding or attract into the game. The game mode itself
  // falls to the default case and returns to attract.
  const bool canStart = Player_can_start(0) || Player_can_start(1);
  switch (Current_game_mode) {
    case kModePowerOn: Current_game_mode = kModeDeciding; break;
    case kModeDeciding:
    case kModeAttract: Current_game_mode = canStart ? kModeGame : kModeAttract; break;
    default: Current_game_mode = kModeAttract; break;
  }
  logPrintf("Game_mode : %d\n", Current_game_mode);
}

void Game_mode_init() {
  World_running = 0;
  Free_play = 1;
  Current_game_mode = kModePowerOn;
  // 255 is the value that turns coin handling on in the credit code; with any other the credit
  // record reads as zeros.
  Mode_state_byte = 255;
  Pal_warning_enable = 255;
}

void World_reset() {
  // The system byte, cabinet and language go into Game_Work before the task ring is rebuilt, so
  // the first tasks can read them. The dispatch at the end already runs once within this call,
  // before Mode_step sets World_running.
  Joinable_mask = 255;
  Start_requests = 0;
  Game_Work.systemByte = System_byte;
  Game_Work.cabinet = Cabinet_flag == 1 ? 255 : 0;
  Game_Work.language = languageIsNotJapanese() ? 0 : 3;
  Debug_flags_sync();
  Pad_reset();
  Pal_init();
  Task_init();
  Snd_init();
  Vsync_reset();
  Draw_reset();
  hook::Scene_reset_all();
  // The frame log names this flip: the world's frames follow it.
  logPrintf("World_reset : mode %d after flip %d\n", Current_game_mode, static_cast<int>(displayFlipCount()));
  Task_dispatch();
}

int System_init() {
  // Port 0 is set up differently from ports 1 to 3. A failure on any of them goes to Game_fatal
  // rather than to the -1 return.
  if (sxaOpenPorts() < 0 || sxaSetPortConfig(0, packed(2, 0, 1)) < 0)
    Game_fatal("System_init - the board's ports did not open");
  for (int port = 1; port < 4; ++port)
    if (sxaSetPortConfig(port, packed(1, 1)) < 0) Game_fatal("System_init - the board's ports did not open");
  sxaSetBackupClearCallback(backupClearPage);
  sxaSetGameSettingsCallback(gameSettingsPage);
  sxaSetInputTestCallback(inputTestPage);

  sxaSramInit(0x1E01, kSramSizes);
  // A failed read falls back to the defaults and writes them to the slot, so a later boot finds a
  // valid record.
  if (sxaSramRead(1, &Game_settings, sizeof Game_settings) != 0) {
    Game_settings = kDefaultSettings;
    sxaSramWrite(1, &Game_settings, sizeof Game_settings);
  }
  uint8_t config[5];
  sxaGetSystemConfig(config);
  // The configuration byte is inverted: 0 means demo sound on. The system byte is capped at 2.
  Demo_sound_flag = config[0] == 0 ? 1 : 0;
  System_byte = config[1] > 2 ? 2 : config[1];

  Main_data[8] = Game_settings.lives;
  Main_data[9] = Game_settings.playerSetting;
  Main_data[10] = Game_settings.difficulty;
  Credit_display_setting = Game_settings.creditDisplay;
  Main_data[11] = Game_settings.credit;
  Main_data[12] = 1;
  for (int i = 0; i < 5; ++i) {
    // Button 0 becomes bit 4, so the default buttons 0 to 4 give 0x10 to 0x100. The & 31 keeps the
    // shift count legal for any stored number; 28 would wrap to bit 0.
    Button_mask_A[i] = 1u << ((Game_settings.buttonsA[i] + 4) & 31);
    Button_mask_B[i] = 1u << ((Game_settings.buttonsB[i] + 4) & 31);
  }
  Button_words[0] = Button_mask_A[0];
  Button_words[1] = Button_mask_A[1];
  Button_words[2] = Button_mask_B[0];
  Button_words[3] = Button_mask_B[1];

  if (!Frame_service()) return -1;
  hook::Ranking_load();
  njSetBackgroundColor(0, 0, 0);
  return 0;
}

void Game_start_request() {
  // Ignored outside phase 1. It sets the game mode directly instead of asking Game_mode, so
  // whether a player can start is not checked here.
  if (Play_phase != 1) return;
  Current_game_mode = kModeGame;
  World_running = 0;
}

void Debug_stats_draw() {
  if (!(Debug_flags & 1)) return;
  for (int port = 0; port < 2; ++port) {
    const uint32_t raw = Port_input[port].raw ? Port_input[port].raw->buttons : 0;
    njPrintDebugText(static_cast<uint32_t>(4 + 8 * port) << 16 | 27, "%x", Debug_flags);
    njPrintDebugText(static_cast<uint32_t>(8 + 8 * port) << 16 | 27, "%x", raw);
  }
  static const char* const kReadStates[] = {"    ", "STOP", "READ", "END ", "ERR "};
  for (int slot = 0; slot < kAfsSlots; ++slot) {
    AfsHandle* file = Afs_slot_file[slot];
    if (!file) continue;
    const int state = ADXF_GetReadState(file);
    // A read state outside 0 to 4 is shown as the blank first label instead of reading past the
    // table.
    njPrintDebugText(static_cast<uint32_t>(3 + 5 * slot) << 16 | 4, "%d %s", ADXF_GetSectorCount(file),
                     kReadStates[state >= 0 && state < 5 ? state : 0]);
  }
  njPrintDebugText(4u << 16 | 25, "tex memory: %6xh/%6xh", njGetTextureMemoryInfo(0), njGetTextureMemoryInfo(2));
  njPrintDebugText(4u << 16 | 26, "BGX %4d BGY %4d", Bg_scroll_x, Bg_scroll_y);
  uint32_t memory[2] = {0, 0};
  syGetMemoryInfo(memory);
  njPrintDebugText(4u << 16 | 29, "%08x/%08x", memory[0], memory[1]);
  Sound_debug_draw();
  Pal_debug_draw();
}

void Boot_reset() {
  Current_game_mode = kModePowerOn;
  World_running = 0;
  Cabinet_flag = 255;
  Free_play = 0;
  Coin_error = 0;
}
