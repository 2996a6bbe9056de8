// Object_Set_Table and the stage and player-form bank lists.
#include "game/data/objset.h"

#include <array>
#include <string>
#include <vector>

// Builds every bank's code and file names once, during static initialization, and hands out bank
// lists as pointers into that data. The fixed codes and the player codes made from these tags fill
// kNames, Object_Set_Table points at its strings, the lists copy the table's rows, and two pointer
// arrays map stage numbers to lists, several numbers sharing one. Each step reads the one before
// it, so the definitions must stay in this order.
const ObjCodeTags kObjCodeTags = {{"RAV", "BOR", "LYN", "OWL", "ELK", "FOX"}, "VH"};

namespace {

// Codes not made from a character: the given ones and the chosen tags.
const char* const kFixedCodes[kObjBanks] = {
    "ETC",       "PLXXX_ETC",   "IT001_POW",     "IT002_SCO",   "VH001_TNK", "OB002_CRT", "OB004_BOX", "WP001_PHG",
    "WP002_PHM", "WP003_PRR",   "WP004_PLS",     "WP005_PSG",   "WP006_PFS", "WP007_PIR", "WP008_PEC", "WP009_PDS",
    "WP010_PWM", "WP011_PSP",   "BM001_PBM",     "BM002_PFB",   "BM003_SAR", "ETC2",      "EA001_ATK", "EX001_EXP",
    "EX002_HIT", "EM002_MSL",   "EH010_OGR",     nullptr,       nullptr,     nullptr,     nullptr,     nullptr,
    nullptr,     nullptr,       nullptr,         nullptr,       nullptr,     nullptr,     nullptr,     nullptr,
    nullptr,     nullptr,       nullptr,         nullptr,       nullptr,     nullptr,     nullptr,     nullptr,
    nullptr,     nullptr,       nullptr,         nullptr,       nullptr,     nullptr,     nullptr,     nullptr,
    nullptr,     nullptr,       nullptr,         nullptr,       nullptr,     nullptr,     nullptr,     nullptr,
    nullptr,     nullptr,       nullptr,         nullptr,       nullptr,     "PR001_PRI", "PR002_PRB", "VH002_BUG",
    "VH003_FLY", "VH004_PLG",   "VH005_DON",     "VH006_SUB",   "VH007_MOL", "EM001_SHI", "EM003_GIR", "EM004_GNR",
    "EM005_BAZ", "EM006_COK",   "EM007_MEL",     "EM008_SAL",   "EM009_MH6", "EM00A_SHO", "EM00B_SLD", "EM00C_TU4",
    "EM00D_MU4", "EM00E_DON",   "EM00F_OUE",     "EM010_RIF",   "EM011_GAT", "EM012_BP1", "EM013_BP2", "EM014_BP3",
    "EM015_BP4", "EM016_BAT",   "EM017_HOR",     "EM018_KIL",   "EM019_SAT", "EM01A_3TT", "EM01B_ARA", "EM01C_JEE",
    "EM01D_MST", "EF001_MIN",   "EF002_DRM",     "EF003_CHN",   "EF004_OGA", "EF006_OUF", "EF007_MOU", "EF008_OGB",
    "EF009_BPA", "EF010_FOG",   "EH001_B01",     "EH002_B02",   "EH003_B03", "EH004_B04", "EH005_B05", "EH006_JEP",
    "EH007_TRE", "EH009_OGC",   "EH011_OGD",     "EH012_DRI",   "EH013_UNI", "EH020_OGE", "EH021_OGF", "OB001_BIR",
    "OB003_YAJ", "DEMO_02_CMP", "DEMO_05_START", "DEMO_05_CMP", "DEMO_BLP",
};

// The player banks 27-68: seven families of six, each in character order.
struct PlayerFamily {
  // The bank of character '1'; the other five follow it directly, so a family takes banks first to
  // first + 5.
  int first;
  const char* prefix;  // "PL00" or "PL10", followed by the character's digit
  const char* form;    // the form's tag, or null
};
// The families must cover exactly the null entries of kFixedCodes, 27-68: a gap would leave a bank
// with an empty code, and an overlap would overwrite another bank's code.
constexpr PlayerFamily kPlayerFamilies[] = {
    {27, "PL00", nullptr}, {33, "PL10", "SKY"}, {39, "PL10", "FLY"}, {45, "PL00", "PLG"},
    {51, "PL00", "DON"},   {57, "PL00", "MOL"}, {63, "PL00", "SUB"},
};

// Owns the characters that the table's const char* fields point at.
struct Names {
  std::string code, texture, composition;
};

// Stays unchanged for the life of the program, because Object_Set_Table keeps c_str() pointers
// into these strings.
const std::array<Names, kObjBanks> kNames = [] {
  std::array<Names, kObjBanks> names;
  for (int b = 0; b < kObjBanks; ++b)
    if (kFixedCodes[b]) names[b].code = kFixedCodes[b];
  for (const PlayerFamily& f : kPlayerFamilies)
    for (int c = 0; c < 6; ++c) {
      // Family 33 with c = 2 gives "PL10" + '3' + "_LYN" + "_SKY", so bank 35 is "PL103_LYN_SKY".
      // The cast to char appends a digit character.
      std::string code = std::string(f.prefix) + char('1' + c) + "_" + kObjCodeTags.characters[c];
      if (f.form) code += std::string("_") + f.form;
      names[f.first + c].code = code;
    }
  // Runs after both code loops, since the file names are made from the finished codes:
  // "PL103_LYN_SKY" gives "pvr_PL103_LYN_SKY.bin".
  for (Names& n : names) {
    n.texture = "pvr_" + n.code + ".bin";
    n.composition = "cmp_" + n.code + ".bin";
  }
  return names;
}();

}  // namespace

// Filled at run time from kNames, so a static initializer in another source file can't count on
// finding it ready.
const std::array<OBJECT_SET_ROW, kObjBanks + 1> Object_Set_Table = [] {
  std::array<OBJECT_SET_ROW, kObjBanks + 1> rows{};
  for (int b = 0; b < kObjBanks; ++b)
    rows[b] = OBJECT_SET_ROW{b, kNames[b].code.c_str(), kNames[b].texture.c_str(), kNames[b].composition.c_str()};
  // Row 133 is the shared end row; list() copies it to close each list.
  rows[kObjBanks] = OBJECT_SET_ROW{-1, nullptr, nullptr, nullptr};
  return rows;
}();

namespace {

// A list of copies of the banks' rows, ended by the end row.
std::vector<OBJECT_SET_ROW> list(std::initializer_list<int> banks) {
  std::vector<OBJECT_SET_ROW> rows;
  for (int b : banks) rows.push_back(Object_Set_Table[b]);
  // No length is stored with a list, so without this row a reader walking it by pointer would run
  // past the vector.
  rows.push_back(Object_Set_Table[kObjBanks]);
  return rows;
}

// The distinct lists, in their own numbering and not by stage; Object_Stage_Lists assigns them.
// The vectors must not be changed later, as that array holds their data() pointers. Bank 21 is in
// the first list twice, so a walk over its rows meets it twice.
const std::vector<OBJECT_SET_ROW> kStageLists[12] = {
    list({0, 21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}),
    list({69, 71, 77, 80, 82, 83, 85, 89, 91, 102, 79, 120, 127, 107}),
    list({69, 71, 77, 78, 80, 81, 82, 84, 89, 91, 97, 98, 114}),
    // The missile jeeps' bank (103) follows the launchers' on lists 3 and 4,
    // which would otherwise stream it nowhere.
    list({69, 105, 106, 88, 99, 104, 103}),
    list({69, 74, 77, 79, 80, 81, 86, 87, 88, 89, 91, 92, 100, 104, 103}),
    list({69, 79, 91, 115, 129}),
    list({69, 73, 107, 108, 111, 119, 122, 116}),
    list({69, 72, 75, 73, 107, 108, 109, 110, 111, 113, 122, 117}),
    list({79, 80, 90, 130}),
    list({70, 76, 108, 111, 125, 126, 88, 90, 91, 92, 123, 124}),
    list({70, 71, 108, 111, 121, 125, 126, 88, 112, 93, 132}),
    list({70, 71, 75, 77, 80, 88, 90, 118, 131}),
};

// Each number is the first bank of a player family, which is character 0's. Adding a character of
// 0-5 stays in the same form: 51 + 2 = 53 is "PL003_LYN_DON".
const std::vector<OBJECT_SET_ROW> kPlayerLists[7] = {
    list({27}), list({27, 51}), list({27, 45}), list({27, 39}), list({27, 57}), list({33, 63}), list({33, 39}),
};

}  // namespace

// Entries may share a list, and the order isn't regular: entries 6, 7 and 9 use list 4, while
// entry 8 uses list 5. A change to one list therefore reaches every entry that names it.
const OBJECT_SET_ROW* const Object_Stage_Lists[kObjStageLists] = {
    kStageLists[0].data(), kStageLists[1].data(), kStageLists[2].data(), kStageLists[2].data(),  kStageLists[2].data(),
    kStageLists[3].data(), kStageLists[4].data(), kStageLists[4].data(), kStageLists[5].data(),  kStageLists[4].data(),
    kStageLists[6].data(), kStageLists[6].data(), kStageLists[6].data(), kStageLists[6].data(),  kStageLists[6].data(),
    kStageLists[7].data(), kStageLists[7].data(), kStageLists[7].data(), kStageLists[7].data(),  kStageLists[8].data(),
    kStageLists[9].data(), kStageLists[9].data(), kStageLists[9].data(), kStageLists[10].data(), kStageLists[11].data(),
};

// Indexed directly by the stage object-list number, without the + 1 shift of Object_Stage_Lists.
const OBJECT_SET_ROW* const Object_Player_Lists[kObjPlayerLists] = {
    kPlayerLists[0].data(), kPlayerLists[0].data(), kPlayerLists[0].data(), kPlayerLists[0].data(),
    kPlayerLists[0].data(), kPlayerLists[1].data(), kPlayerLists[6].data(), kPlayerLists[0].data(),
    kPlayerLists[0].data(), kPlayerLists[2].data(), kPlayerLists[2].data(), kPlayerLists[2].data(),
    kPlayerLists[2].data(), kPlayerLists[2].data(), kPlayerLists[3].data(), kPlayerLists[5].data(),
    kPlayerLists[6].data(), kPlayerLists[3].data(), kPlayerLists[0].data(), kPlayerLists[4].data(),
    kPlayerLists[4].data(), kPlayerLists[4].data(), kPlayerLists[0].data(), kPlayerLists[0].data(),
};

int32_t Player_set_row(uint32_t stage, uint32_t slot) {
  // The unsigned type also sends a negative number passed by a caller here, since it turns into a
  // very large one.
  if (stage >= kObjPlayerLists) return -1;
  const OBJECT_SET_ROW* list = Object_Player_Lists[stage];
  // Steps row by row instead of indexing with slot, because only the end row tells where the list
  // stops. Stage 5 holds banks 27 and 51: slot 1 gives 51, and slot 2 meets the end row and gives
  // -1.
  for (uint32_t r = 0; list[r].bank >= 0; ++r)
    if (r == slot) return list[r].bank;
  return -1;
}
