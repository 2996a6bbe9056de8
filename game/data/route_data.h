// Route_Table: the scroll routes; route number n is row n - 1 (number 0 is
// no route). Row: the blob offset of the route's records, its
// segment count (16-bit) and the end record's start (16-bit): the route's end
// progress plus one. The blob holds the ROUTE_SEG records as stored (10 bytes:
// start, shape 0-35, a spare, cross shift, camera cross offset) followed by
// the 4-byte end record (start, shape -1).
#pragma once
#include <cstdint>

#include "game/data/progdata.h"

extern const TableDef kRouteTable;

constexpr uint32_t kRouteSegBytes = 10;
constexpr uint32_t kRouteEndBytes = 4;
constexpr int kRouteShapes = 36;

uint32_t Route_count();
// Route n's records (the end record after `segments` records), or null for
// route 0, a number past the table or no program data.
const uint8_t* Route_records(uint32_t n, uint32_t* segments = nullptr);
