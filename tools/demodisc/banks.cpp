// The demo disc's 133 object banks and their palettes.
#include "tools/demodisc/banks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "game/data/objset.h"
#include "tools/demodisc/alien_art.h"
#include "tools/demodisc/bank_art.h"
#include "tools/demodisc/boss_art.h"
#include "tools/demodisc/edition.h"
#include "tools/demodisc/later_art.h"
#include "tools/demodisc/player_art.h"
#include "tools/demodisc/prop_art.h"
#include "tools/demodisc/soldier_art.h"
#include "tools/demodisc/tank_art.h"
#include "tools/demodisc/vehicle_art.h"
#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/objbank.h"
#include "tools/mkdisc/lib/pvr.h"

namespace demodisc {

namespace {

constexpr int kTilesPerBank = 10;  // tile 0 stays empty: it means no tile

bool grouped(int b) { return (b >= 21 && b <= 26) || (b >= 114 && b <= 118) || b == 121; }

// Tile k of bank b: one of four shapes, shaded from its edge inwards.
mkdisc::Tile4 tile(int b, int k) {
  mkdisc::Tile4 t(256, 0);
  if (k == 0) return t;
  const int shape = (b + k) % 4;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = 2 * x - 15, dy = 2 * y - 15;  // -15..15, odd
      int depth = 0;                               // 0 outside, up to 15 at the centre
      switch (shape) {
        case 0: depth = 16 - static_cast<int>(std::sqrt(double(dx * dx + dy * dy))); break;  // disc
        case 1: depth = 16 - (std::abs(dx) + std::abs(dy)) / 2; break;                       // diamond
        case 2: depth = 16 - std::max(std::abs(dx), std::abs(dy)); break;                    // box
        default: depth = (std::abs(dx) < 5 || std::abs(dy) < 5) ? 16 - std::max(std::abs(dx), std::abs(dy)) / 2 : 0;
      }
      if (depth <= 0) continue;
      // A dark rim, then lighter towards the middle; the bank's number marks
      // a notch of colour 15 in the tile's corner pattern.
      int index = depth <= 2 ? 1 : std::min(14, 2 + depth);
      if (((x ^ y) & 7) == (b & 7) && depth > 4) index = 15;
      t[y * 16 + x] = static_cast<uint8_t>(index);
    }
  return t;
}

std::vector<uint8_t> composition() {
  using P = mkdisc::CompositionPart;
  std::vector<mkdisc::CompositionCell> cells(4);
  cells[0].parts = {P{-16, -32, 2, 2, {1, 2, 3, 4}}};
  cells[1].parts = {P{-8, -16, 1, 1, {5}}};
  cells[2].parts = {P{-16, -16, 2, 1, {6, 7}}};
  cells[3].textureFlags = 1;
  cells[3].parts = {P{-8, -32, 1, 1, {8}}, P{-8, -16, 1, 1, {9}}};
  return mkdisc::writeComposition(cells);
}

// The four animations every bank not drawn by itself plays.
const char* const kAnimations[4] = {
    "loop 0 cell 4 0 0 0 wait 8 cell 4 1 0 0 wait 8 next",  // 0: two frames, for ever
    "cell 4 2 0 0 hold",                                    // 1: one frame held
    "cell 4 3 0 0 wait 16 end",                             // 2: one shot
    "loop 0 cell 4 0 0 0 wait 4 call 0 next",               // 3: turning about
};

// The player banks' fire animations (4 level, 5 up, 6 down): the shot leaves
// on the first frame, from the gun's muzzle (x forward, y up); after a short
// recoil variable 0 opens the window in which a new press fires again.
bool playerBank(int b) { return b >= 27 && b <= 38; }
const char* const kFireAnimations[3] = {
    "cell 4 3 0 0 call 3 0 0 0 16 0 20 wait 4 set8 0 255 wait 12 end",  // angle 0, ahead
    "cell 4 3 0 0 call 3 0 64 0 4 0 40 wait 4 set8 0 255 wait 12 end",  // angle 64, straight up
    "cell 4 3 0 0 call 3 0 192 0 4 0 4 wait 4 set8 0 255 wait 12 end",  // angle 192, straight down
};

// Palettes 886 and 887 (bank 1, 374 and 375), the ones characters 0 and 1
// take: ramps from dark to light that stand out from the ground.
const char* const kPlayerPalettes[2] = {"1 374 0", "1 375 0"};
std::string playerPalette(int k) {
  std::string row = kPlayerPalettes[k];
  for (int i = 1; i < 16; ++i) {
    const int r = 2 * i, g = i, b = 31 - i;  // blue to red
    row.append(" ").append(std::to_string(0x8000 | (k ? b : r) << 10 | g << 5 | (k ? r : b)));
  }
  return row;
}

// Palette b of constant bank 0: a ramp of one hue from dark to light.
std::string palette(int b) {
  const double hue = (b * 47 % 360) * 3.14159265358979 / 180;
  std::string row = "0 " + std::to_string(b) + " 0";
  for (int i = 1; i < 16; ++i) {
    const double light = i / 15.0;
    auto channel = [&](double phase) {
      const double v = (0.55 + 0.45 * std::cos(hue + phase)) * (0.25 + 0.75 * light);
      return std::min(31, static_cast<int>(v * 31 + 0.5));
    };
    const int r = channel(0), g = channel(2.094), bl = channel(4.189);
    char text[16];
    std::snprintf(text, sizeof text, " 0x%04X", 0x8000 | r << 10 | g << 5 | bl);
    row += text;
  }
  return row;
}

// The stage panel: a framed board over rows 0-159 and a small mark below it.
std::vector<uint8_t> panelTexture() {
  std::vector<uint32_t> colors(256 * 256, 0);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      uint32_t c = 0;
      if (y < 160) {
        const bool rim = x < 6 || x > 249 || y < 6 || y > 153;
        c = rim ? 0xFFE8D070u : 0xFF203860u + static_cast<uint32_t>(y / 16) * 0x000202u;
      } else if (y < 176 && x < 15) {
        c = ((x + y) & 4) ? 0xFFF0F0F0u : 0xFFC03020u;
      }
      colors[static_cast<size_t>(y) * 256 + static_cast<size_t>(x)] = c;
    }
  mkdisc::PvrTexture t;
  t.pixelFormat = 0;
  t.dataFormat = mkdisc::kPvrVq;
  t.width = t.height = 256;
  t.data = mkdisc::encodeVq(colors, 256, 256, 0);
  return mkdisc::writePvr(t);
}

}  // namespace

DemoBanks makeDemoBanks() {
  DemoBanks out;
  std::vector<std::optional<std::vector<uint8_t>>> compositions;
  std::vector<std::vector<uint8_t>> textures;
  std::string scripts =
      "# The object banks' animations, one a row (tools/mkdisc/README.md has the mnemonics).\n"
      "[Anime_Script_Table]\n";
  std::string banks = "[Obj_Bank_Data]\n";
  std::string palettes = "[Palette_Bank_Table]\n";
  int row = 0;
  const std::map<int, DrawnBank> base = {
      {kFaceBank, makeFaceBank()},          {kWeaponBank, makeWeaponBank()},
      {kShotBank, makeShotBank(kShotBank)}, {kRapidShotBank, makeShotBank(kRapidShotBank)},
      {kItemBank, makeItemBank()},          {kSignBank, makeSignBank()},
      {kSparkBank, makeSparkBank()}};
  std::map<int, DrawnBank> drawn = base;
  if (mission()) {
    for (int c = 0; c < kPlayerCharacters; ++c) {
      drawn[kFirstPlayerBank + c] = makePlayerBank(c);
      drawn[kFirstPilotBank + c] = makePilotBank(c);
    }
    for (auto& [b, bank] : makeSoldierBanks()) drawn[b] = std::move(bank);
    for (auto& [b, bank] : makePropBanks()) drawn[b] = std::move(bank);
    drawn[kOgroBank] = ogroBank();
    drawn[kOgroaBank] = ogroaBank();
    drawn[kOgrobBank] = ogrobBank();
    drawn[kEscortBank] = escortBank();
    addCaptiveAlien(drawn[kMarsBank]);
    addEscortShots(drawn[22], drawn[24]);
    for (auto& [b, bank] : makeVehicleBanks()) drawn[b] = std::move(bank);
    addVehicleAnimations(drawn);
    for (auto& [b, bank] : laterEnemyBanks()) drawn[b] = std::move(bank);
    addDrones(drawn[kDroneArtBank]);
    addLaterEffects(drawn[22], drawn[24]);
    drawn[kMachineBank] = makeMachineBank();
    drawn[kTurretTankBank] = turretTankBank();
    drawn[kCannonBank] = cannonBank();
    addTankEffects(drawn);
  }
  std::string hitList;
  int hitRow = 0, hitDef = 0;
  for (int b = 0; b < kObjBanks; ++b) {
    const auto d = drawn.find(b);
    std::vector<mkdisc::Tile4> tiles;
    if (d != drawn.end()) {
      tiles = d->second.tiles;
    } else {
      for (int k = 0; k < kTilesPerBank; ++k) tiles.push_back(tile(b, k));
    }
    textures.push_back(grouped(b) ? mkdisc::writeGroupTexture4(tiles) : mkdisc::writeBankTexture4(tiles));
    compositions.push_back(d != drawn.end() ? mkdisc::writeComposition(d->second.cells) : composition());
    const int count = d != drawn.end() ? static_cast<int>(d->second.animations.size()) : playerBank(b) ? 7 : 4;
    scripts += "# bank " + std::to_string(b) + " " + Object_Set_Table[b].code + "\n";
    for (int n = 0; n < count; ++n)
      scripts += (d != drawn.end() ? d->second.animations[static_cast<size_t>(n)]
                  : n < 4          ? kAnimations[n]
                                   : kFireAnimations[n - 4]) +
                 "\n";
    // A drawn bank's damage-box sets: rows of Hit_Def_Table, listed in turn.
    const size_t hits = d != drawn.end() ? d->second.hitDefs.size() : 0;
    banks += std::to_string(row) + " " + std::to_string(count) + " " + std::to_string(hits ? hitRow : 0) + " " +
             std::to_string(hits) + "\n";
    for (size_t k = 0; k < hits; ++k) {
      hitList += std::to_string(hitDef++) + "\n";
      out.hitDefRows += d->second.hitDefs[k] + "\n";
    }
    hitRow += static_cast<int>(hits);
    row += count;
    palettes += (mission() && (b == 4 || b == 5) ? playerPaletteRow(b) : palette(b)) + "\n";
  }
  for (const auto& [b, d] : drawn)
    for (const std::string& p : d.palettes) palettes += p + "\n";
  for (int k = 0; k < 2; ++k) palettes += (mission() ? playerPaletteRow(886 + k) : playerPalette(k)) + "\n";
  out.tables = scripts + "[Hit_Box_List]\n" + hitList + banks + palettes;
  if (mission()) {
    out.motionRows = playerMotionRows();
    out.motionMaps = playerMotionMaps();
  }
  out.compositionPack = mkdisc::writeOffsetPack(compositions);
  out.texturePartition = mkdisc::writeAfs(textures);
  out.panelTexture = panelTexture();
  return out;
}

}  // namespace demodisc
