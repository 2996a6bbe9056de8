// What the system task's and the stage flow's tests share: a fresh task world
// with the flow's state reset, the stand-in stage records, a scripted scene
// sequencer and fake registrations for the players and screens.
#pragma once
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/core/background.h"
#include "game/core/boot.h"
#include "game/core/game_work.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/objbank.h"
#include "game/core/objstream.h"
#include "game/core/palette.h"
#include "game/core/scroll.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/core/system.h"
#include "game/data/bg_data.h"
#include "glue/kit_files.h"
#include "tests/game/core/core_fixture.h"
#include "tests/support/files.h"
#include "tests/support/progdata_fixture.h"
#include "tools/mkdisc/lib/bgfiles.h"

namespace stage_test {

// The players' and screens' answers the flow asks for.
struct Fakes {
  std::function<int32_t(uint8_t)> scene;  // empty: the slot stays empty
  uint8_t playingMask = 0;
  uint8_t entryIdle = 0;
  uint8_t ready = 255;
  uint32_t hud = 0;
  uint32_t playMode = 2;
  std::vector<std::string> calls;
};
inline Fakes gFakes;

inline STAGE_AREA areaOf(uint8_t close, uint8_t reveal, uint16_t eventTable, uint16_t music, uint16_t background,
                         const char* label = "0-01:TEST") {
  STAGE_AREA a{};
  a.closeKind = close;
  a.revealKind = reveal;
  a.scrollScript = a.routePoint = kStageNone;
  a.eventTable = eventTable;
  a.music = music;
  a.backgroundArea = background;
  std::snprintf(a.label, sizeof a.label, "%s", label);
  return a;
}

class StageTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Of the frame, only the background's streaming runs: the load tasks
    // wait on it.
    Task_restart(&Head, [](TASK*) { Bg_frame_stream(); });
    gFakes = Fakes{};
    for (auto& r : records_) r = {};
    tables_.clear();
    demos_.clear();
    Stage_state_reset();
    System_reset_state();
    Players_allowed = 0;
    Play_phase = 1;
    Demo_state = 0;
    Demo_recording = 0;
    Player_mode[0] = Player_mode[1] = 0;
    Stage_time = 0;
    Scene_kind = Scene_step = 0;
    Debug_flags = 0;
    Game_Work.area = 0;
    Main_data[11] = 2;  // stage time preset 80
    Bg_stream_state = Obj_stream_state = kStreamIdle;
    Pal_init();
    // Area 0's banks as if loaded: the object stream does not run here.
    savedList_ = Obj_current_list;
    Obj_current_list = Object_Stage_Lists[1];
    // And character 0's bank in both players' areas.
    std::memcpy(savedPlayerBanks_, Player_area_bank, sizeof Player_area_bank);
    Player_area_bank[0][0] = Player_area_bank[1][0] = 27;
    // The continue caption's bank, as if loaded.
    static uint8_t texture[4];
    savedTexture_ = Obj_Bank_Table[21].textureData;
    Obj_Bank_Table[21].textureData = texture;
    fillHooks();
    base_ = kz6test::freshTestDir("stage");
    disc_ = kz6test::useDiscAndStick(base_).first / "PSP_GAME/USRDIR";
    // The animation and overwrite files, without images.
    using Images = std::vector<std::vector<std::vector<uint8_t>>>;
    writeDiscFile(Afs_Name_Table[1], mkdisc::writeBgImageFile(Images(1)));
    writeDiscFile(Afs_Name_Table[2], mkdisc::writeBgImageFile(Images(kBgAreas)));
  }
  void TearDown() override {
    Loader_reset();
    resetKitFiles();
    Obj_Bank_Table[21].textureData = savedTexture_;
    Obj_current_list = savedList_;
    std::memcpy(Player_area_bank, savedPlayerBanks_, sizeof Player_area_bank);
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
    CoreTest::TearDown();
  }

  static void fillHooks() {
    gCoreHooks.Player_playing_mask = [] { return gFakes.playingMask; };
    gCoreHooks.Player_entry_idle = [] { return gFakes.entryIdle; };
    gCoreHooks.Player_ready_check = [](int) { return gFakes.ready; };
    gCoreHooks.Hud_word = [] { return gFakes.hud; };
    gCoreHooks.Hud_show = [] { gFakes.hud = 255; };
    gCoreHooks.Hud_hide = [] { gFakes.hud = 0; };
    gCoreHooks.Play_mode = [] { return gFakes.playMode; };
    gCoreHooks.Spawn_script_set = [](const uint8_t*, uint16_t position) {
      gFakes.calls.push_back("Spawn_script_set " + std::to_string(position));
    };
    gCoreHooks.Go_mark_make = [](TASK*) { gFakes.calls.push_back("Go_mark_make"); };
    gCoreHooks.Hit_reset = [] { gFakes.calls.push_back("Hit_reset"); };
    gCoreHooks.Geo_maps_restore = [] { gFakes.calls.push_back("Geo_maps_restore"); };
    if (gFakes.scene) gCoreHooks.Scene_exec = [](uint8_t q) { return gFakes.scene(q); };
  }

  // A fake scene sequencer from now on.
  static void scenes(std::function<int32_t(uint8_t)> answer) {
    gFakes.scene = std::move(answer);
    gCoreHooks.Scene_exec = [](uint8_t q) { return gFakes.scene(q); };
  }

  // Record n of the program data's stage table, beside the stage tables of
  // tables_; the other records keep what earlier calls of this test gave them
  // (one plain area otherwise). Record 8 is record 6 again, so giving one
  // gives both.
  static void stage(int n, uint8_t flags, std::vector<STAGE_AREA> areas) {
    records_[n] = {flags, std::move(areas)};
    if (n == 6 || n == 8) records_[14 - n] = records_[n];
    std::string rows;
    for (const auto& [recordFlags, recordAreas] : records_) {
      rows += std::to_string(recordFlags);
      for (const STAGE_AREA& a : recordAreas.empty() ? std::vector<STAGE_AREA>{areaOf(0, 0, 0, 0, 0)} : recordAreas)
        rows.append(" ").append(std::to_string(a.closeKind) + " " + std::to_string(a.revealKind) + " " +
                                std::to_string(a.scrollScript) + " " + std::to_string(a.routePoint) + " " +
                                std::to_string(a.eventTable) + " " + std::to_string(a.startPosition) + " " +
                                std::to_string(a.music) + " \"" + a.label + "\" " + std::to_string(a.backgroundArea));
      rows += "\n";
    }
    kz6test::ProgDataFixture data;
    // Background areas without pages or animations.
    std::string bgAreas;
    for (int a = 0; a < kBgAreas; ++a) bgAreas += "65535 1 1 -2 1 1 -2 1 1 -2\n";
    data.stages = tables_;
    if (!demos_.empty()) data.demos = demos_;
    data.stages["Stage_Table"] = rows;
    data.stages["Bg_Area_Table"] = bgAreas;
    ASSERT_EQ(data.install(), "");
    // Each background area the records name gets a page file of one page.
    for (const auto& [recordFlags, recordAreas] : records_)
      for (const STAGE_AREA& a : recordAreas.empty() ? std::vector<STAGE_AREA>{areaOf(0, 0, 0, 0, 0)} : recordAreas)
        pageFile(a.backgroundArea);
  }

  static void writeDiscFile(const char* name, const std::vector<uint8_t>& bytes) {
    kz6test::writeFile(disc_ / name, std::string(bytes.begin(), bytes.end()));
  }
  // The page file of background area n: one grey page.
  static void pageFile(int n) {
    static const std::vector<uint8_t> file = mkdisc::writeBgImageFile({{mkdisc::bgImageFilled(0xFF404040, 1)}});
    writeDiscFile(Afs_Name_Table[4 + n], file);
  }

  // Frames of the whole ring.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) runPass();
  }

  // The attract road for n frames, the frame's input pass after each ring
  // pass (the parked root task would run it): the free task count at each
  // return to the title, and the frames the stage task played; `each` runs
  // after every frame.
  struct AttractRun {
    std::vector<int> freeAtTitle;
    int playFrames = 0;
  };
  static AttractRun attractRoad(
      int n, const std::function<void()>& each = [] {}) {
    Current_game_mode = kModeAttract;
    Task_restart(&System_Task, Sys_start);
    AttractRun r;
    bool wasTitle = false;
    for (int frame = 0; frame < n; ++frame) {
      runPass();
      Demo_step();
      if (Task_alive(&Stage_Task) && Stage_Task.step == Stage_play) ++r.playFrames;
      const bool title = System_Task.step == Sys_attract_start;
      if (title && !wasTitle) r.freeAtTitle.push_back(Task_free_count);
      wasTitle = title;
      each();
    }
    return r;
  }

  // Frames until the condition holds (at most limit); the frames run.
  static int framesUntil(const std::function<bool()>& done, int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      runPass();
    }
    return -1;
  }

  inline static std::pair<uint8_t, std::vector<STAGE_AREA>> records_[kStageRecords];
  inline static std::filesystem::path base_, disc_;
  // Further stage tables (name -> rows) the next stage() installs.
  inline static std::map<std::string, std::string> tables_;
  // The Demo_Data_Table rows the next stage() installs (empty: the
  // fixture's, whose input ends at once).
  inline static std::string demos_;
  // Both demos: button bit 0 pressed after a wait of 7 + 5 x 255 + 10 frames
  // of the area, then the rest of the stream at once.
  static constexpr const char* kLongDemos = "{07 FF FF FF FF FF 0A 00*1529}\n{07 FF FF FF FF FF 0A 00*1529}\n";

 private:
  const uint8_t* savedTexture_ = nullptr;
  const OBJECT_SET_ROW* savedList_ = nullptr;
  int32_t savedPlayerBanks_[2][2] = {};
};

}  // namespace stage_test
