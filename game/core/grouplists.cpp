// The grouped banks' texture lists and the untwiddling of their pages into them.
#include "game/core/grouplists.h"

#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "glue/kit_textures.h"

namespace {

// Lays a texture list over each group's fixed buffer, one page every kGroupPageBytes, and loads it
// under that group's own run of global indexes. The switch that maps banks to groups yields
// positions in kGroups, which also index the list arrays, so the table and the switch must keep
// the same order. The text layer's single page comes from a file and has its own flag. Remaking a
// list releases the old textures first, and the list lookups give null until the matching flag is
// set.
struct Group {
  const char* error;
  int32_t pages;
  uint32_t firstGlobal;
  int bank;  // the bank whose fixed buffer the pages lie over
};

// In the order they are made.
constexpr Group kGroups[] = {
    {"KorvashList Load Error", 18, 0xA0000, 25}, {"OgroList Load Error", 16, 0xA4000, 26},
    {"BossList Load Error", 28, 0xA8000, 114},   {"ExpList Load Error", 24, 0xB0000, 23},
    {"HitList Load Error", 30, 0xC0000, 24},     {"AtkList Load Error", 8, 0xD0000, 22},
    {"Etc2List Load Error", 9, 0xE0000, 21},
};
constexpr int kGroupCount = sizeof kGroups / sizeof kGroups[0];
// Sizes each group's row of entries and sources, so it must not be less than the largest page
// count in kGroups, now 30.
constexpr int kMostPages = 30;
constexpr uint32_t kTextLayerGlobal = 0xF8000;
constexpr uint32_t kGlobalInMemory = 0x40800000;
constexpr const char* kTextLayerTexture = "kz6_fix_256x256.pvr";

struct Lists {
  TextureList lists[kGroupCount];
  TextureListEntry entries[kGroupCount][kMostPages];
  TextureSource sources[kGroupCount][kMostPages];
  TextureList text;
  TextureListEntry textEntry;
  TextureSource textSource;
  bool made = false;
  bool textMade = false;
};
Lists gLists;

int groupOf(int bank) {
  switch (bank) {
    case 25: return 0;
    case 26: return 1;
    case 114:
    case 115:
    case 116:
    case 117:
    case 118:
    case 121: return 2;
    case 23: return 3;
    case 24: return 4;
    case 22: return 5;
    case 21: return 6;
    default: return -1;
  }
}

}  // namespace

uint8_t Bg_group_lists_init() {
  if (gLists.made)
    for (TextureList& l : gLists.lists) njReleaseTexture(&l);
  // Cleared before the rebuild, so a lookup made meanwhile gets null and not a half-made list.
  gLists.made = false;
  for (int g = 0; g < kGroupCount; ++g) {
    const Group& group = kGroups[g];
    uint8_t* buffer = Obj_fixed_buffer(group.bank);
    njMakeTextureList(&gLists.lists[g], gLists.entries[g], gLists.sources[g], group.pages);
    for (int p = 0; p < group.pages; ++p) {
      njInitTextureSource(&gLists.sources[g][p], buffer + p * kGroupPageBytes, 0x500, 256, 256);
      // Each page gets its own index, such as 0xA0011 for the last of group 0's 18 pages. A group
      // that grows must stay clear of the next group's first index.
      njSetTextureName(&gLists.entries[g][p], &gLists.sources[g][p], group.firstGlobal + static_cast<uint32_t>(p),
                       kGlobalInMemory);
    }
    if (nuLoadTexture(&gLists.lists[g]) < 0) Error_halt(15, 16, group.error, nullptr);
  }
  gLists.made = true;
  return 255;
}

void Text_layer_list_init() {
  if (gLists.textMade) njReleaseTexture(&gLists.text);
  // The page comes from its file.
  njMakeTextureList(&gLists.text, &gLists.textEntry, &gLists.textSource, 1);
  njInitTextureSource(&gLists.textSource, kTextLayerTexture, 0x300, 256, 256);
  njSetTextureName(&gLists.textEntry, &gLists.textSource, kTextLayerGlobal, kTextureGlobalIndex);
  nuLoadTexture(&gLists.text);
  gLists.textMade = true;
}

TextureList* Group_list_of_bank(int bank) {
  const int g = groupOf(bank);
  return g < 0 || !gLists.made ? nullptr : &gLists.lists[g];
}

int32_t Group_tile_limit(int bank) {
  const int g = groupOf(bank);
  // A page holds 256 tiles, so 18 pages give 4608. This needs no lists made, and a bank outside
  // the groups gives 0.
  return g < 0 ? 0 : kGroups[g].pages * 256;
}

TextureList* Text_layer_list() { return gLists.textMade ? &gLists.text : nullptr; }

void Group_lists_reset() {
  if (gLists.made)
    for (TextureList& l : gLists.lists) njReleaseTexture(&l);
  if (gLists.textMade) njReleaseTexture(&gLists.text);
  gLists.made = gLists.textMade = false;
}
