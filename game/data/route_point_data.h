// The route points' program data.
//
// Item_Kind_List: one signed 16-bit item kind per row, by item index.
// Route_Point_Table: single ROUTE_POINTs (12 bytes as stored: x, y, flags,
// entry move x, y, kind), the stage areas' first points, by index.
// Route_Point_Set_Table: route-point table number n is row n - 1 (number 0
// is the built-in default): the blob offset (32-bit) and count
// (16-bit, then a spare) of its ROUTE_POINT_ROWs, 18 bytes each as stored
// (threshold, a spare, item index, then a ROUTE_POINT), thresholds rising to a
// last row of 0xFFFF, item indexes inside the item kind list.
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kItemKindList;
extern const TableDef kRoutePointTable;
extern const TableDef kRoutePointSetTable;

constexpr uint32_t kRoutePointBytes = 12;
constexpr uint32_t kRoutePointRowBytes = 18;

uint32_t Item_kinds();
int16_t Item_kind(uint32_t index);
uint32_t Route_points();
// Point n's 12 bytes, or null.
const uint8_t* Route_point_record(uint32_t n);
uint32_t Route_point_sets();
// Table n's rows (count in *rows), or null for 0, a number past the table or
// no program data.
const uint8_t* Route_point_set(uint32_t n, uint32_t* rows);
