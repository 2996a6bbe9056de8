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
#include "game/core/shared.h"
#include "game/core/sound.h"
#include "game/core/task.h"
#include "glue/kit_files.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"
#include "tests/game/core/bank_fixture.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/fatal.h"
#include "tools/mkdisc/lib/afs.h"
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

class WorldTest : public shell_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Core_hooks_reset();
    Boot_reset();
    Loader_reset();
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
  }

  // The boot's files with the 133 banks of bank_fixture.h and a grey panel.
  void addBankBootFiles() {
    for (const char* name : {"KZ6_0101.afs", "KZ6_MAPANM.afs", "KZ6_ADXALL.afs"})
      disc.addFile(name, mkdisc::writeAfs({{1, 2, 3}}));
    disc.addFile("fix.pvm", fixPvm());
    disc.addFile("KZ6_PVRALL.afs", bank_test::texturePartition());
    disc.addFile("cmp_all.pak", bank_test::compositionPack());
    mkdisc::PvrTexture panel;
    panel.width = panel.height = 256;
    panel.data = mkdisc::encodeVq(std::vector<uint32_t>(256 * 256, 0xFF808080), 256, 256, 0);
    disc.addFile("kz6_fix_256x256.pvr", mkdisc::writePvr(panel));
  }

  mkdisc::Disc disc;
};

}  // namespace world_test
