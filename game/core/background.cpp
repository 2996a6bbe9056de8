// Background layers and texture pages: the layer maps, the page window and the page loads.
#include "game/core/background.h"

#include <cstring>

#include "game/common/fatal.h"
#include "game/common/le.h"
#include "game/core/bg_internal.h"
#include "game/core/game_work.h"
#include "game/core/grouplists.h"
#include "game/core/loader.h"
#include "game/core/objstream.h"
#include "game/core/overlay.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/scroll.h"
#include "game/core/scroll_layer.h"
#include "game/core/scroll_script.h"
#include "game/core/shared.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

// Keeps the layer, slot and state records that the background units share, and turns an area
// number into maps, depths and an open page file. Bg_tex_init has to build the texture lists
// before any upload. Bg_area_set then clears all slot requests and opens the area's partition in
// slot 0; pages read from it come back through Bg_page_arrived, which records them in their slot
// and uploads them. The short functions at the end fix the order in which a frame runs the passes.
BG_STATE Bg_state;
BG_LAYER Bg_layers[kBgLayers];
BG_SLOT Bg_slots[kBgSlots];

namespace {

constexpr uint32_t kInMemory = 0x40800000;
// Texture i of a list is named base + i. The 60 page names end at 0x8003B, well below the
// animation pages' base, so the two lists never share a name.
constexpr uint32_t kPageIndex = 0x80000, kAnimIndex = 0x90000;
// Texture kinds by layer (the pixel format of its pages), and of the
// animation pages.
constexpr uint32_t kLayerKinds[kBgLayers] = {0x301, 0x300, 0x302};
constexpr uint32_t kAnimKind = 0x302;
constexpr float kLayerDepths[kBgLayers] = {2816, 1792, 768};
constexpr float kDigLayerDepth = 768;
constexpr int32_t kPaletteFileBytes = 0x2800;
constexpr int kOff = 255;

TextureSource gPageSources[kBgSlots];
TextureListEntry gPageEntries[kBgSlots];
TextureList gPageList{};
TextureSource gAnimSources[kBgAnimPages];
TextureListEntry gAnimEntries[kBgAnimPages];
TextureList gAnimList{};
// True while both lists exist, so that neither Bg_tex_init nor Bg_release releases a list that was
// not made.
bool gTexturesMade = false;

// Builds a list of 256 x 256 textures that have no image yet; the pictures arrive later through
// njReLoadTexturePartNum. The kind callback chooses the format for each index.
void makeList(TextureList& list, TextureListEntry* entries, TextureSource* sources, int count, uint32_t index,
              uint32_t (*kind)(int), const char* error) {
  njMakeTextureList(&list, entries, sources, count);
  for (int i = 0; i < count; ++i) {
    njInitTextureSource(&sources[i], nullptr, kind(i), 256, 256);
    njSetTextureName(&entries[i], &sources[i], index + static_cast<uint32_t>(i), kInMemory);
  }
  if (nuLoadTexture(&list) < 0) Error_halt(15, 16, error, nullptr);
}

void loadPalettes(const char* file, int bank, const char* error) {
  GdLoad(file);
  // The size is tested before the copy because the loop trusts Load_size: 0x2800 bytes are 5120
  // colours of two bytes each.
  if (Load_size > static_cast<uint32_t>(kPaletteFileBytes)) Error_halt(15, 16, error, nullptr);
  uint16_t* colors = Pal_runtime_bank(bank);
  // Testing i + 1 keeps both bytes of a colour inside the file: 5 bytes give 2 colours and the odd
  // byte is dropped, and an empty file copies nothing.
  for (uint32_t i = 0; i + 1 < Load_size; i += 2) colors[i / 2] = Le_u16(Load_buffer + i);
  GdFree();
}

// Every wanted value becomes negative, so no slot counts as a load request until a later pass asks
// for a page.
void slotsReset() {
  for (BG_SLOT& s : Bg_slots) s = BG_SLOT{kSlotUnknown, kSlotUnknown, -1};
}

}  // namespace

TextureList* Bg_page_list() { return &gPageList; }
TextureList* Bg_anim_list() { return &gAnimList; }

SCROLL_LAYER* Bg_scroll_layer(int l) { return Layer_get(2 - l); }
LAYER_STATE* Bg_layer_state(int l) { return Layer_state_get(2 - l); }
bool Bg_layer_on(int l) { return (Bg_scroll_layer(l)->flags & 1) != 0; }

uint8_t Bg_data_init() {
  loadPalettes("obj_pal01.dat", 8, "obj_pal01 BUFFER OVER");
  loadPalettes("obj_pal02.dat", 9, "obj_pal02 BUFFER OVER");
  loadPalettes("obj_pal03.dat", 10, "obj_pal03 BUFFER OVER");
  View.shadowSquash = 4.0f;
  njSetPaletteMode(0);
  // The second call is skipped when the first fails, and the text layer list is set up only after
  // both have succeeded.
  if (!Bg_group_lists_init() || !Obj_data_init()) return 0;
  Text_layer_list_init();
  return 255;
}

uint8_t Bg_tex_init() {
  // A second boot in one run makes the lists again.
  if (gTexturesMade) {
    njReleaseTexture(&gPageList);
    njReleaseTexture(&gAnimList);
  }
  // The kind follows from the slot's layer: slot 25 gives 25 / 20 = 1, so its texture is made as
  // kind 0x300.
  makeList(
      gPageList, gPageEntries, gPageSources, kBgSlots, kPageIndex,
      [](int i) { return kLayerKinds[i / kSlotsPerLayer]; }, "BGlist Load Error");
  makeList(
      gAnimList, gAnimEntries, gAnimSources, kBgAnimPages, kAnimIndex, [](int) { return kAnimKind; },
      "BGAnmlist Load Error");
  gTexturesMade = true;
  return 255;
}

void Bg_release() {
  if (gTexturesMade) {
    njReleaseTexture(&gPageList);
    njReleaseTexture(&gAnimList);
  }
  gTexturesMade = false;
  Bg_state = BG_STATE{};
  for (BG_LAYER& l : Bg_layers) l = BG_LAYER{};
  slotsReset();
  Bg_stream_reset();
  Bg_anim_reset();
  Bg_write_reset();
  Bg_dig_reset();
  Bg_overwrite_requests_clear();
}

void Bg_reset() {
  for (BG_LAYER& l : Bg_layers) {
    l.offsetX = l.offsetY = 0;
    l.zoomX = l.zoomY = 1.0f;
  }
  Bg_scroll_x = Bg_scroll_y = 0;
}

uint8_t Bg_area_set(uint8_t area) {
  // The clean-up comes before the test for 255, so switching off also drops old requests. Closing
  // partition slot 0 and idling Bg_request abandons a page still in flight, which would otherwise
  // land in a slot of the new area. With pagesLoaded at 0, Bg_reload stays still until
  // Bg_stage_load has checked the new file.
  slotsReset();
  Bg_state.quadCount = 0;
  Bg_state.pagesLoaded = 0;
  Afs_slot_close(0);
  Bg_request = kStreamIdle;
  Bg_dig_reset();
  if (area == kOff) {
    Bg_state.on = 0;
    return 255;
  }
  if (!Bg_area_present(area)) Game_fatal("Bg_area_set - the program data holds no background area %d", area);
  // The stage flow has set it already; a driver that has not gets the area
  // the maps come from, which the passes of every frame test.
  Game_Work.area = area;
  for (int l = 0; l < kBgLayers; ++l) {
    BG_LAYER& layer = Bg_layers[l];
    layer.map = Bg_area_map(area, l);
    layer.offsetX = layer.offsetY = 0;
    for (uint8_t& f : layer.factor) f = 255;
    // In area 20 the middle layer moves from 1792 to 768, the same depth as the near layer.
    layer.depth = area == kDigArea && l == 1 ? kDigLayerDepth : kLayerDepths[l];
  }
  Bg_state.on = 1;
  // Partitions 4 and up are the areas' page files, so area 20 opens partition 24. pageFile in
  // bg_stream.cpp uses the same offset and must change with it.
  return Afs_partition_load(4 + area, 0);
}

// Returns 0 while any slot still waits for a page. Otherwise it returns 255, and in area 7 it
// first writes the presets into the slots; those of 0 or more are new load requests, so the next
// call can return 0 again.
uint8_t Bg_area7_preset() {
  for (const BG_SLOT& s : Bg_slots)
    if (s.wanted >= 0) return 0;
  if (Game_Work.area == 7 && Bg_state.on && Bg_area7_present())
    for (int s = 0; s < kBgSlots; ++s) Bg_slots[s].wanted = Bg_area7_slot(s).preset;
  return 255;
}

void Bg_scroll_update() {
  Bg_scroll_x = Camera_ix();
  Bg_scroll_y = Camera_iy();
  Bg_state.shake = Shake_offset;
  for (int l = 0; l < kBgLayers; ++l) {
    const SCROLL_LAYER* s = Bg_scroll_layer(l);
    // Rates are percentages, 50 giving 0.5 and 200 giving 2.0, except that 256 also stands for
    // 1.0.
    Bg_layers[l].zoomX = s->rateX == 256 ? 1.0f : static_cast<float>(s->rateX) / 100.0f;
    Bg_layers[l].zoomY = s->rateY == 256 ? 1.0f : static_cast<float>(s->rateY) / 100.0f;
  }
}

void Bg_slot_upload(int slot, const uint8_t* image) {
  njSelectTextureList(&gPageList);
  njReLoadTexturePartNum(slot, image, 0, kBgPageBytes);
}

void Bg_page_arrived(int slot, int32_t page, uint8_t* image) {
  if (Game_Work.area == kDigArea && slot / kSlotsPerLayer == 1) {
    // Code 0 is made transparent, and the codes are kept for digging.
    std::memset(image, 0, 8);
    // The codes follow the 0x800-byte codebook, and the dig buffers count from the layer's first
    // slot: slot 27 fills buffer 7.
    std::memcpy(Bg_dig_codes(slot - kSlotsPerLayer), image + kCodebookBytes, kCodeBytes);
  }
  BG_SLOT& s = Bg_slots[slot];
  s.loaded = page;
  // The page has taken the place of any overwrite image in this texture.
  s.overwrite = -1;
  // The view may have moved during the read. If the slot now wants page 40 while 37 arrives, 37 is
  // recorded as loaded but the request for 40 stands, and Bg_reload fetches it next.
  if (s.wanted == page) s.wanted = kSlotShown;
  Bg_slot_upload(slot, image);
}

void Bg_frame_steps() {
  Bg_prepare();
  // Bg_anim_prepare builds its quads from the page positions that this call refreshes, so the two
  // must stay in this order.
  Bg_anim_update();
  Bg_anim_prepare();
}

void Bg_draw_back() {
  Bg_draw();
  Bg_anim_draw();
}

void Bg_draw_front() { Bg_front_draw(); }

void Bg_tex_updates() {
  Bg_anim_upload();
  Bg_write_upload();
  Bg_dig_upload();
}

// Pages read through partition slot 0 and the image stream through slot 1, so both can be under
// way in the same frame.
void Bg_frame_stream() {
  Bg_reload();
  Bg_stream_step();
}
