// The four front-end texture sets: which texture of a set's file goes into
// which slot of the front-end texture list, in which pixel format. A set
// file is raw 0x4800-byte VQ blocks of 256 x 256 texels, texture number n
// at byte n x 0x4800.
#pragma once
#include <cstdint>

constexpr int kMenuTexSets = 4;
constexpr int kMenuTexSlots = 64;
constexpr uint32_t kMenuTexBlockBytes = 0x4800;

struct MENU_TEX_SET {
  char number[20];  // the texture's number in the file, two decimal digits
  int32_t kind;     // 5, 4 or another positive value; 0 or less ends the table
  int32_t width, height;
};

// The set's records, slot 0 first, ended by a record of kind 0; null for a
// set outside 0-3.
const MENU_TEX_SET* Menu_tex_set(int set);
const char* Menu_tex_file(int set);
// The records before the end.
int Menu_tex_records(const MENU_TEX_SET* table);
// The texture number a record names.
int Menu_tex_number(const MENU_TEX_SET& record);
// A kind's texture attribute (768, 769, 770) and VQ pixel format (0, 1, 2).
uint32_t Menu_tex_attribute(int32_t kind);
int Menu_tex_pixel_format(int32_t kind);
