// The stage tables of the program data in mkdisc's text form: each table
// with the rows a test gives and the others present and empty (a disc that
// plays no stage, for tests that load program data for something else).
#pragma once
#include <map>
#include <string>

namespace kz6test {

inline constexpr const char* kStageTableNames[] = {
    "Collision_Map_Table", "Layer_Script_Table",  "Route_Table",       "Bg_Anim_Set_Table", "Bg_Area_Table",
    "Bg_Area7_Table",      "Bg_Write_Table",      "Bg_Dig_Mask_Table", "Item_Kind_List",    "Route_Point_Set_Table",
    "Route_Point_Table",   "Scroll_Script_Table", "Stage_Table"};

// Every stage table, with the rows given for it (table name -> its lines).
inline std::string stageTablesText(const std::map<std::string, std::string>& rows = {}) {
  std::string text;
  for (const char* table : kStageTableNames) {
    text += std::string("[") + table + "]\n";
    if (const auto it = rows.find(table); it != rows.end()) text += it->second + "\n";
  }
  return text;
}

inline const std::string kNoStageTables = stageTablesText();

}  // namespace kz6test
