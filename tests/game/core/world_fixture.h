// A bounded handheld session with the renderer and the kit's disc calls, on a
// disc that holds what the game's boot reads (its partitions, its font and
// the program data), for the tests that run the frame.
#pragma once
#include <string>

#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/hooks.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/overlay.h"
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/task.h"
#include "game/core/textlayer.h"
#include "glue/kit_files.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/fatal.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/bgfiles.h"
#include "tools/mkdisc/lib/pvr.h"

namespace world_test {

// Eight VQ pages of 256 x 256 source texels, as "fix.pvm" holds them.
inline std::vector<uint8_t> fixPvm() {
  std::vector<mkdisc::PvmTexture> pages;
  const std::vector<uint32_t> white(256 * 256, 0xFFFFFFFFu);
  for (int page = 0; page < 8; ++page)
    pages.push_back({"fix" + std::to_string(page), mkdisc::vqTexture(white, 256, 256, 0)});
  return mkdisc::writePvm(pages);
}

// The lines the error screen that fn stops on logged as it started, or ""
// when fn returns without one; the screen's first frame ends the stop.
inline std::string haltOf(const std::function<void()>& fn) {
  struct Halted {};
  const size_t from = shell_test::rec().log.size();
  Error_screen_frame_hook = [] { throw Halted{}; };
  std::string lines;
  try {
    fn();
  } catch (const Halted&) {
    const std::vector<std::string>& log = shell_test::rec().log;
    for (size_t i = from; i < log.size(); ++i) lines += log[i];
  }
  Error_screen_frame_hook = nullptr;
  return lines;
}

class DiscWorldTest : public shell_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Core_hooks_reset();
    Boot_reset();
    Loader_reset();
    // The text layer blank, as at program start: one run's cells never show in the next.
    for (uint16_t& cell : Fix_cells) cell = kFixEmpty;
    Fix_dirty = 1;
    resetKitFiles();
    resetKitInput();
    resetKitMisc();
  }
  void TearDown() override {
    Loader_reset();
    ShellTest::TearDown();
  }

  // The session's disc, beside the renderer's default textures; body runs
  // with the game's vertical-blank routine registered.
  void world(const std::function<void()>& body) {
    session(
        [&] {
          disc.write(discRoot());
          sxaVSyncSetCallBackFunction(Game_vsync);
          body();
          Loader_reset();
          resetKitFiles();
          resetKitTextures();
        },
        true);
  }

  static std::string discRoot() {
    return (std::filesystem::temp_directory_path() / ("kz6-shell-" + std::to_string(::getpid()))).string();
  }

  void addBootFiles() {
    for (const char* name : {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_PVRALL.afs", "KZ6_ADXALL.afs"})
      disc.addFile(name, mkdisc::writeAfs({{1, 2, 3}}));
    disc.addFile("fix.pvm", fixPvm());
    addBackgroundBootFiles();
  }

  // What the background's boot set-up reads besides the partitions: the
  // run-time palettes and an overwrite file without images.
  void addBackgroundBootFiles() {
    for (const char* name : {"obj_pal01.dat", "obj_pal02.dat", "obj_pal03.dat"})
      disc.addFile(name, mkdisc::writePaletteFile({0x0000, 0x7FFF}));
    disc.addFile("KZ6_MAPWRI.afs", mkdisc::writeBgImageFile(std::vector<std::vector<std::vector<uint8_t>>>(24)));
  }

  // The boot's files with the 133 banks of bank_fixture.h and a grey panel.
  void addBankBootFiles() {
    for (const char* name : {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_ADXALL.afs"})
      disc.addFile(name, mkdisc::writeAfs({{1, 2, 3}}));
    disc.addFile("fix.pvm", fixPvm());
    disc.addFile("KZ6_PVRALL.afs", bank_test::texturePartition());
    disc.addFile("cmp_all.pak", bank_test::compositionPack());
    disc.addFile("kz6_fix_256x256.pvr", bank_test::panelTexture());
    addBackgroundBootFiles();
  }

  mkdisc::Disc disc;
};

}  // namespace world_test
