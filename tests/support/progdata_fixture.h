// A whole program-data file for tests, in mkdisc's text form: every table the
// program reads, with the object banks' animations, palettes and set rows and
// the stage tables' rows a test gives, and empty or neutral rows for the rest.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/data/menu_data.h"
#include "game/data/objset.h"
#include "game/data/progdata.h"
#include "tests/support/stage_tables.h"
#include "tools/mkdisc/lib/progdata.h"

namespace kz6test {

// The staff roll's tables: 58 credits of template entry 20 (the first gap
// 192, then 56 each, the end record's 200: 3584 in all), each band tile
// chained to the one it follows (the upper band runs left, the lower right),
// a blank block.
inline std::string rollTablesText() {
  std::string t = "[Roll_Credit_Table]\n20 192\n";
  for (int n = 1; n < 58; ++n) t += "20 56\n";
  t += "0 200\n[Roll_Chain_Table]\n";
  for (int tile = 8; tile < 16; ++tile)
    t += std::to_string(tile < 12 ? (tile == 8 ? 11 : tile - 1) : (tile == 15 ? 12 : tile + 1)) + "\n";
  return t + "[Roll_Tex_Table]\n{00*18432}\n";
}

// The screens' tables with every list as long as its screen addresses, all
// entries hidden, the staff roll's tables, and six blank title blocks.
inline std::string menuTablesText() {
  static const char* const kWords[kMenuLists] = {"publisher", "distributor", "title",    "rating",
                                                 "gameover",  "scorerank",   "select",   "selecttemplates",
                                                 "soundlogo", "allover",     "staffroll"};
  std::string t = "[Menu_Sprite_Table]\n";
  for (uint32_t l = 0; l < kMenuLists; ++l) {
    for (int i = 0; i < Menu_list_shape(l).addressed; ++i)
      t += std::string(kWords[l]) + " -1 0 0 16 16 -2.5 0 0 0 1 1 0xFFFFFFFF 0 0\n";
    t += std::string(kWords[l]) + " end\n";
  }
  t += rollTablesText() + "[Title_Tex_Table]\n";
  for (int n = 0; n < kTitleTexBlocks; ++n) t += "{00*18432}\n";
  return t;
}

// The banners' letter lists, one letter (the mission digit at the centre)
// per row.
inline std::string bannerTablesText() {
  std::string t = "[Banner_Letter_Table]\n";
  for (int row = 0; row < 5; ++row) t += "complete " + std::to_string(row) + " * 0 160 128\n";
  for (int row = 0; row < 6; ++row) t += "start " + std::to_string(row) + " * 0 160 128\n";
  return t;
}

// The stage result's texts: "N00" ... with titles i mod 23, "T00" ...,
// "W00" ..., "MP00" ..., "S0" ... for the special prisoners, "HEAD".
inline std::string prisonerTablesText() {
  static const char* const kLists[] = {
      "name_en",         "name_ja",          "title_en",        "title_ja",         "word",      "code",
      "special_name_en", "special_title_en", "special_name_ja", "special_title_ja", "heading_ja"};
  static const int kCounts[] = {77, 77, 23, 23, 20, 20, 5, 5, 5, 5, 1};
  static const char* const kStems[] = {"N", "J", "T", "U", "W", "MP", "S", "ST", "SJ", "SU", "HEAD"};
  std::string t = "[Prisoner_Name_Table]\n";
  for (int l = 0; l < 11; ++l)
    for (int i = 0; i < kCounts[l]; ++i) {
      std::string n = i < 10 ? "0" : "";
      n += std::to_string(i);
      const int title = l < 2 ? i % 23 : 0;
      t += std::string(kLists[l]) + " " + std::to_string(i) + " " + std::to_string(title) + " \"" + kStems[l] +
           (l == 10 ? "" : n) + "\"\n";
    }
  return t;
}

// The name entry's texts: the three blanks, "AAA" and the end mark before two
// blanks, and "ZZA" .. "ZZG"; ordinals "1ST." .. "9TH.", the tiles 0x0A and 0x0B for 10 and
// 11, two-byte codes 0x8740 + place from 12; digits top 0xA60 + d, bottom
// 0xA70 + d, the blank 0xFF.
inline std::string rankTextsText() {
  std::string t = "[Rank_Text_Table]\nrefused 0 \"   \"\nrefused 1 \"AAA\"\nrefused 2 \"\\x7f  \"\n";
  for (int i = 3; i < 10; ++i) t += "refused " + std::to_string(i) + " \"ZZ" + static_cast<char>('A' + i - 3) + "\"\n";
  static const char* const kSuffix[] = {"ST.", "ND.", "RD."};
  for (int place = 1; place <= 21; ++place) {
    std::string text;
    char code[8];
    if (place <= 9) {
      text = std::to_string(place) + (place <= 3 ? kSuffix[place - 1] : "TH.");
    } else if (place <= 11) {
      std::snprintf(code, sizeof code, "\\x%02X", place);
      text = std::string(code) + "TH.";
    } else {
      std::snprintf(code, sizeof code, "\\x%02X", 0x40 + place);
      text = "\\x87" + std::string(code) + "TH.";
    }
    t += "ordinal " + std::to_string(place - 1) + " \"" + text + "\"\n";
  }
  for (int d = 0; d < 10; ++d)
    t += "digit " + std::to_string(d) + " " + std::to_string(0xA60 + d) + " " + std::to_string(0xA70 + d) + "\n";
  return t + "digit 10 255 255\n";
}

struct ProgDataFixture {
  // Rows of Geo_Map_Table ("x0 y0 width height high {cells}") and of
  // Level_Table (a table's values), one a line.
  std::string geoMaps, levels;
  // The two demo streams' rows.
  std::string demos = "{00*1536}\n{00*1536}\n";
  // Bank -> its animations in the assembler's mnemonics ("null" for none).
  std::map<int, std::vector<std::string>> scripts;
  // Bank -> its hit-box sets: rows of Hit_Def_Table.
  std::map<int, std::vector<int>> hitSets;
  // Rows of Palette_Bank_Table: "bank palette c0 ... c15".
  std::vector<std::string> palettes;
  // Rows of Hit_Def_Table, the Enemy_Kind_Table row and Motion_Script_Table
  // rows, each line ending in a newline.
  std::string hitDefs;
  std::string enemyKinds = "{00*235}\n";
  std::string motionScripts;
  // The screens' tables.
  std::string screens = menuTablesText();
  // The result screens' tables.
  std::string results = bannerTablesText() + prisonerTablesText() + rankTextsText();
  // Rows of Fix_Char_Table and Fix_Kanji_Table (the kanji table's end row
  // last).
  std::vector<std::string> charModes = {"\"H\" 0x800", "\"K\" 0xD00", "\"h\" 0x300", "\"k\" 0x300"};
  std::vector<std::string> kanji = {"2090 0"};
  // Rows of Se_Table by sound number (seRow gives the usual kinds) and of
  // Se_Remap_Table: "set from to".
  std::vector<std::string> sounds = defaultSounds();
  std::vector<std::string> remaps;
  // Rows of Demo_Player_Table: "demo area player1 player2".
  std::string demoPlayers = "0 0 5 3\n1 0 4 0xFFFF\n2 0 6 0xFFFF\n";
  // Rows of the stage tables by table name; the others are empty.
  std::map<std::string, std::string> stages;
  // Rows of Motion_Row_Table (111 of them, no motion in any by default) and
  // of Player_Motion_Map ("character a0 a1 ...").
  std::string motionRows = noMotionRows();
  std::string motionMaps;
  // Rows of Mount_Record_Table ("gunX gunY grenadeX grenadeY muzzleX muzzleY")
  // and of Anchor_Record_Table ("x y").
  std::string mounts, anchors;
  // Lines added to the end (more tables, or @ lines of the last one).
  std::string tail;

  // Sound n's row: 0 and 161 none, 1-35 the voices 0-34, 36-48 kind 2, the
  // rest kind 1; each with volume 30 + n % 20.
  static std::string seRow(int n) {
    const int kind = n == 0 || n == 161 ? 0 : n <= 35 ? 3 : n <= 48 ? 2 : 1;
    const int number = kind == 3 ? n - 1 : n % 100;
    return "0 0 0 " + std::to_string(number) + " " + std::to_string(kind) + " " + std::to_string(30 + n % 20) +
           " 0 0 0 0 0 0 0 0";
  }
  static std::string noMotionRows() {
    std::string rows;
    for (int n = 0; n < 111; ++n) rows += "0 0 0 0 0 0 0 0 0 0\n";
    return rows;
  }
  static std::vector<std::string> defaultSounds() {
    std::vector<std::string> rows;
    for (int n = 0; n < 332; ++n) rows.push_back(seRow(n));
    return rows;
  }

  std::string text() const {
    std::string t = "[Geo_Map_Table]\n" + geoMaps + "[Level_Table]\n" + levels + "[Demo_Data_Table]\n" + demos +
                    "[Hit_Def_Table]\n" + hitDefs + "[Anime_Script_Table]\n";
    std::string banks = "[Obj_Bank_Data]\n", hits = "[Hit_Box_List]\n";
    int row = 0, hitRow = 0;
    for (int b = 0; b < kObjBanks; ++b) {
      const auto it = scripts.find(b);
      const int count = it == scripts.end() ? 0 : static_cast<int>(it->second.size());
      if (it != scripts.end())
        for (const std::string& s : it->second) t += s + "\n";
      const auto sets = hitSets.find(b);
      const int hitCount = sets == hitSets.end() ? 0 : static_cast<int>(sets->second.size());
      if (sets != hitSets.end())
        for (int index : sets->second) hits += std::to_string(index) + "\n";
      banks += std::to_string(row) + " " + std::to_string(count) + " " + std::to_string(hitRow) + " " +
               std::to_string(hitCount) + "\n";
      row += count;
      hitRow += hitCount;
    }
    t += hits + banks + "[Palette_Bank_Table]\n";
    for (const std::string& p : palettes) t += p + "\n";
    t += "[Enemy_Kind_Table]\n" + enemyKinds + "[Motion_Script_Table]\n" + motionScripts;
    t += "[Fix_Char_Table]\n";
    for (const std::string& r : charModes) t += r + "\n";
    t += "[Fix_Kanji_Table]\n";
    for (const std::string& r : kanji) t += r + "\n";
    t += "[Se_Table]\n";
    for (const std::string& r : sounds) t += r + "\n";
    t += "[Se_Remap_Table]\n";
    for (const std::string& r : remaps) t += r + "\n";
    t += "[Demo_Player_Table]\n" + demoPlayers;
    t += "[Motion_Row_Table]\n" + motionRows + "[Player_Motion_Map]\n" + motionMaps;
    t += "[Mount_Record_Table]\n" + mounts + "[Anchor_Record_Table]\n" + anchors;
    return t + screens + results + stageTablesText(stages) + tail;
  }

  std::vector<uint8_t> bytes() const { return mkdisc::writeProgData(mkdisc::parseProgData(text(), "fixture.txt")); }

  // Loads the file into the program's copy; the load error, or "".
  std::string install() const {
    std::string error;
    if (!Prog_data().load(bytes(), error)) return error.empty() ? "refused" : error;
    return "";
  }
};

}  // namespace kz6test
