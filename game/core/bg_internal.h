// What the background's units share: the two texture lists, the page upload,
// the stream of partition slot 1 with its two image buffers, the area-20
// code buffers and the window's pass over the slots.
#pragma once
#include <cstdint>

#include "game/core/background.h"

struct TextureList;
struct SCROLL_LAYER;
struct LAYER_STATE;

constexpr int kSlotsPerLayer = 20;
constexpr int kWindowColumns = 5;
constexpr int kWindowRows = 4;
constexpr int32_t kPageUnits = 256;
constexpr int32_t kCodebookBytes = 0x800;
constexpr int32_t kCodeBytes = 0x4000;
constexpr int kDigArea = 20;

TextureList* Bg_page_list();
TextureList* Bg_anim_list();

// The scroll layer and layer state background layer l draws with.
SCROLL_LAYER* Bg_scroll_layer(int l);
LAYER_STATE* Bg_layer_state(int l);
// Whether background layer l is switched on (its scroll layer's bit 0).
bool Bg_layer_on(int l);

// A page that has arrived into slot s: area 20's layer-1 codes kept, then
// the upload.
void Bg_page_arrived(int slot, int32_t page, uint8_t* image);
// A page image (codebook and codes) into slot s's texture.
void Bg_slot_upload(int slot, const uint8_t* image);

// ---- the stream of partition slot 1 ----
enum class BgStreamKind : uint8_t { kNone, kAnim, kWrite };
// Opens the partition (1 animations, 2 overwrites) into slot 1 and starts
// reading file `file` into the kind's buffer; false when the partition load
// was stopped.
bool Bg_stream_start(BgStreamKind kind, int partition, int file);
// Images of the kind's buffer that have been read.
int32_t Bg_stream_images(BgStreamKind kind);
const uint8_t* Bg_stream_image(BgStreamKind kind, int32_t image);
// Stops the stream and forgets what was read.
void Bg_stream_reset();

// ---- area 20 ----
// Slot 20 + page's kept codes (page 0-19).
uint8_t* Bg_dig_codes(int page);
void Bg_dig_reset();

// ---- overwrites and animations at an area change ----
void Bg_write_reset();
void Bg_anim_reset();
// The next animation set reads its file whatever was read before.
void Bg_anim_file_forget();
