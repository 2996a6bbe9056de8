// The moving solids' cell maps of the program data (Geo_Map_Table), as
// GEO_MAP records over a writable copy of their cells: digging changes the
// copy, and a restore puts the loaded cells back.
#pragma once
#include <cstdint>

struct GEO_MAP;

// Map n, or null when the copy holds no such map. The copy is rebuilt first
// whenever the program data was loaded (or cleared) since it was made.
GEO_MAP* Geo_map_get(uint32_t n);
// Rebuilds every map from the loaded program data, undoing all digging. The
// stage flow calls it (through its hook slot) at the first area of each
// stage, before the geo objects are reset.
void Geo_maps_restore();
