// The texture lists of the grouped object banks (21-26, 114-118 and 121):
// 256 x 256 4-bit pages over each group's fixed buffer, into which the bank
// loader untwiddles the group's textures; and the text layer's list, the
// texture "kz6_fix_256x256.pvr". The background data set-up makes them once
// at boot.
#pragma once
#include <cstdint>

struct TextureList;

constexpr uint32_t kGroupPageBytes = 256 * 256 / 2;

// Makes the seven group lists; 255. A list the kit will not load stops the
// game on its error screen ("KorvashList Load Error" ...).
uint8_t Bg_group_lists_init();
// Makes the text layer's list from its file.
void Text_layer_list_init();
// The group list of a grouped bank; null for other banks or before the
// lists are made.
TextureList* Group_list_of_bank(int bank);
// Tiles at or above this are never drawn (2304 for bank 21 ...).
int32_t Group_tile_limit(int bank);
// The text layer's and the stage panel's list (one page).
TextureList* Text_layer_list();
// Forgets the lists, releasing their textures (tests).
void Group_lists_reset();
