// The demo disc's 133 object banks, drawn from arithmetic alone: each bank's
// textures (a few 16 x 16 tiles), its composition (four cells), its
// animations and its palette, and the stage panel's texture.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace demodisc {

struct DemoBanks {
  std::vector<uint8_t> compositionPack;   // "cmp_all.pak"
  std::vector<uint8_t> texturePartition;  // "KZ6_PVRALL.afs"
  std::vector<uint8_t> panelTexture;      // "kz6_fix_256x256.pvr"
  std::string tables;                     // the banks' program-data tables, text form
  // The mission's rows of tables that the program-data text holds: the
  // damage boxes the banks' sets name (the first rows of Hit_Def_Table) and
  // the players' motion tables (empty in the fixture base).
  std::string hitDefRows, motionRows, motionMaps;
};

DemoBanks makeDemoBanks();

}  // namespace demodisc
