// The mission's run-time palettes (4096 and up).
#include "tools/demodisc/runtime_palettes.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tools/demodisc/alien_art.h"
#include "tools/demodisc/boss_art.h"
#include "tools/demodisc/craft_art.h"
#include "tools/demodisc/figure.h"
#include "tools/demodisc/player_art.h"
#include "tools/demodisc/ride_art.h"
#include "tools/mkdisc/lib/bgfiles.h"

namespace demodisc {

namespace {

constexpr int kFirstBank = 8, kBanks = 3, kBankPalettes = 512, kColours = 16;

FigureColours figure(std::array<int, 3> shirt, std::array<int, 3> trousers, std::array<int, 3> hair) {
  FigureColours c;
  c.shirt = shirt, c.trousers = trousers, c.hair = hair, c.metal = {80, 88, 96};
  return c;
}

RuntimePalette ramped(int number, int r, int g, int b) { return {number, paletteColours(rampRgb(r, g, b))}; }
RuntimePalette figured(int number, const FigureColours& c) { return {number, paletteColours(figureRgb(c))}; }

std::string fileOf(int bank) { return "obj_pal0" + std::to_string(bank - kFirstBank + 1) + ".dat"; }

}  // namespace

std::vector<RuntimePalette> missionRuntimePalettes() {
  std::vector<RuntimePalette> p = {
      // Bank 1's: the flying player's fire, the thrown heavy gun, the burst
      // of the player's shot.
      ramped(4131, 255, 136, 40),
      ramped(4138, 112, 120, 136),
      ramped(4140, 255, 224, 96),
      // The rescued prisoner of the stage result (bank 70), as the freed
      // prisoners are dressed.
      figured(4312, figure({224, 216, 200}, {136, 112, 88}, {120, 96, 72})),
      // The thrown miners and class 5 (the aliens' are theirs, below).
      figured(4179, figure({168, 120, 64}, {96, 80, 64}, {72, 56, 40})),
      figured(4235, figure({152, 56, 48}, {88, 56, 48}, {48, 40, 32})),
      // Smoke and steam puffs (bank 24).
      ramped(4336, 176, 176, 168),
      ramped(4337, 152, 160, 176),
      ramped(4338, 136, 128, 120),
      ramped(4339, 200, 200, 200),
      ramped(4340, 120, 120, 112),
      // The shield soldier's gun flash fired forward (bank 77).
      ramped(5274, 255, 232, 120),
      // The soldier standing guard (bank 25) and the burnt soldiers.
      figured(5276, figure({144, 136, 88}, {112, 104, 72}, {72, 64, 48})),
      figured(5284, figure({56, 48, 40}, {48, 40, 32}, {32, 28, 24})),
      // The bats (bank 97).
      ramped(5343, 136, 96, 144),
      // The miners (bank 105; their own 4179 is the soldiers' above): burnt,
      // fallen apart without gore, the flash, the dynamite's fuse colours,
      // the plain death.
      figured(4180, figure({56, 48, 40}, {48, 40, 32}, {32, 28, 24})),
      figured(4181, figure({120, 104, 88}, {96, 80, 64}, {72, 56, 40})),
      ramped(4182, 255, 255, 255),
      ramped(4183, 255, 160, 64),
      ramped(4184, 255, 96, 48),
      figured(4185, figure({112, 104, 96}, {88, 80, 72}, {64, 56, 48})),
      // The gunships' body and rotor (bank 84); the gun's flash, shell and
      // spark (bank 24) and its bullet (bank 22).
      ramped(5313, 96, 112, 72),
      ramped(5314, 120, 124, 128),
      ramped(5173, 255, 224, 112),
      ramped(5174, 200, 160, 64),
      ramped(5167, 255, 240, 176),
      ramped(5208, 255, 200, 88),
      // The bazooka soldiers and the paratroopers (bank 80), the shell's
      // back-blast (bank 23).
      figured(5308, figure({152, 120, 72}, {112, 96, 64}, {72, 56, 40})),
      figured(5309, figure({120, 136, 96}, {96, 104, 72}, {72, 56, 40})),
      ramped(5153, 208, 200, 184),
      // The enemy tanks' smoke and shell (banks 23, 22); the small cannon
      // (bank 83), its ball, smokes, cartridge and blast.
      ramped(5211, 255, 208, 96),
      ramped(5312, 112, 120, 88),
      ramped(5203, 88, 88, 96),
      ramped(5169, 184, 184, 176),
      ramped(5170, 216, 176, 80),
      ramped(5158, 255, 176, 64),
      // Bank 21's small vehicles of the stage result, the freed prisoners
      // flying to the tally, the entry's captions.
      ramped(5370, 144, 152, 104),
      ramped(5371, 168, 160, 152),
      ramped(5372, 112, 136, 176),
      ramped(5374, 232, 216, 176),
      ramped(5375, 120, 232, 120),
  };
  // Characters 0-3 climbing into the tank and flying the jet, in their
  // first colours.
  const int firstColours[4] = {886, 887, 4, 5};
  for (int c = 0; c < 4; ++c) p.push_back(figured(4096 + 8 * c, playerColours(firstColours[c])));
  // Characters 4 and 5 (their first colours 4141 and 4147 are the
  // description's): gore, the death's second colours, the flash.
  for (int first : {4141, 4147}) {
    p.push_back(ramped(first + 1, 200, 24, 24));
    p.push_back(ramped(first + 2, 96, 88, 80));
    p.push_back(ramped(first + 5, 255, 255, 255));
  }
  const std::vector<RuntimePalette> aliens = alienRuntimePalettes();
  p.insert(p.end(), aliens.begin(), aliens.end());
  // The drilling machine's (bank 114 and its effects on banks 23 and 24).
  for (const RuntimePalette& m : machinePalettes()) p.push_back(m);
  // The bikes', fan units' and gunship's.
  for (const RuntimePalette& c : craftPalettes()) p.push_back(c);
  for (const RuntimePalette& r : rideRuntimePalettes()) p.push_back(r);
  return p;
}

std::string withRuntimePalettes(const std::string& description, const std::vector<RuntimePalette>& palettes) {
  std::string text = description;
  for (int bank = kFirstBank; bank < kFirstBank + kBanks; ++bank) {
    const std::string head = "palette " + fileOf(bank) + "\n";
    const size_t at = text.find(head);
    if (at == std::string::npos) throw std::runtime_error("the description has no block " + head);
    const size_t body = at + head.size(), end = text.find("\nend\n", body - 1);
    if (end == std::string::npos) throw std::runtime_error(fileOf(bank) + "'s block has no end");
    std::vector<uint16_t> colours;
    std::istringstream in(text.substr(body, end + 1 - body));
    for (std::string word; in >> word;) colours.push_back(static_cast<uint16_t>(std::stoul(word, nullptr, 0)));
    for (const RuntimePalette& p : palettes) {
      if (p.number / kBankPalettes != bank) continue;
      const size_t first = static_cast<size_t>(p.number % kBankPalettes) * kColours;
      if ((first + kColours) * 2 > mkdisc::kPaletteFileBytes)
        throw std::runtime_error("palette " + std::to_string(p.number) + " lies past its file's end");
      if (colours.size() < first + kColours) colours.resize(first + kColours, 0);
      for (int c = 0; c < kColours; ++c) colours[first + static_cast<size_t>(c)] = p.colours[static_cast<size_t>(c)];
    }
    std::string block;
    for (size_t i = 0; i < colours.size(); ++i) {
      char word[8];
      std::snprintf(word, sizeof word, "0x%04X", colours[i]);
      block += (i % kColours ? " " : "  ") + std::string(word) + (i % kColours == kColours - 1 ? "\n" : "");
    }
    if (colours.size() % kColours) block += "\n";
    text = text.substr(0, body) + block + text.substr(end + 1);
  }
  return text;
}

}  // namespace demodisc
