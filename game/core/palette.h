// Palette slots and fades. The kit has 64 slots of 16 colours; tasks ask for a
// palette by number and share a slot per palette through a reference count,
// a slot can blend from its palette towards another one, unreferenced slots
// are recycled two frame steps later, and only the slots that changed reach
// the kit. Also the global colour fade that the frame draws as an overlay,
// the flash palette of a task and the screen-white flag.
//
// Palette numbers are 16-bit; bit 15 set adds 512 (modulo 65536). Bank =
// number >> 9 (0-5 the program's constant palettes, 6 and 7 the same as 0,
// 8-10 loaded at run time), palette = number & 511. A colour is 16 bits: the
// components in bits 10-14, 5-9 and 0-4, and bit 15.
#pragma once
#include <cstdint>

struct TASK;

constexpr int kPalSlots = 64;
constexpr int kPalSlotColors = 16;
constexpr int kPalBanks = 11;
constexpr int kPalRuntimeBankFirst = 8;
constexpr uint16_t kPalNone = 0xFFFF;
constexpr uint16_t kPalPermanent = 0xFFFF;

// Node flags.
constexpr uint8_t kPalExclusive = 0x01;
constexpr uint8_t kPalFreeMark = 0x02;
constexpr uint8_t kPalReleasePending = 0x40;
constexpr uint8_t kPalReload = 0x80;

struct PAL_SLOT {
  PAL_SLOT* prev;
  PAL_SLOT* next;
  uint16_t slot;
  uint16_t references;  // kPalPermanent: never counted
  uint16_t palette;     // the blend source; kPalNone while free
  uint16_t target;      // kPalNone: none
  uint8_t step;         // 0-32
  uint8_t flags;
};

// ---- the pool ----
void Pal_init();
// The slot, or 0 (nothing changed) when the task holds four slots already or
// no node is free. Mode bit 0: exclusive (never shared).
uint8_t Pal_set(TASK* task, uint16_t number, uint8_t mode);
void Pal_release(TASK* task);
void Pal_held_clear(TASK* task);
void Pal_slot_fade(uint8_t slot, uint16_t target, uint16_t step);
void Pal_slot_change(uint8_t slot, uint16_t number);
// Once per frame from the root task (again in its pause loop).
void Pal_step();
void Pal_upload();
// The node of a kit slot (tests and the debug views).
const PAL_SLOT& Pal_node(uint8_t slot);
// The 16 colours the slot shows (colour 0's bit 15: changed since upload).
const uint16_t* Pal_slot_image(uint8_t slot);
// The whole palette RAM image, kPalSlots x kPalSlotColors colours, for the
// routines that tone every colour at once; a slot whose colour 0 has bit 15
// set is uploaded at the next Pal_upload.
uint16_t* Pal_ram();
// The palette RAM image as a grid on the debug statistics page.
void Pal_debug_draw();

// ---- flashes ----
uint8_t Pal_flash(TASK* task, uint16_t number);
uint8_t Pal_flash2(TASK* task, uint16_t number);
void Pal_flash_reset(TASK* task);
uint8_t Pal_flash_step(TASK* task);

// ---- the global fade ----
void Pal_fade(int16_t r, int16_t g, int16_t b, int16_t frames);
uint8_t Pal_fade_busy();
void Pal_fade_save();
void Pal_fade_restore();
// The three offsets the draw layer and the frame read, 8 per colour unit
// (-248 full black), in the component order bits 10-14, 5-9, 0-4.
extern int16_t Pal_fade_offset[3];

// ---- screen white ----
void Screen_white_set(uint8_t value);
uint8_t Screen_white_get();

// ---- the palettes ----
// The run-time banks 8-10: 512 palettes of 16 colours each, filled by the
// background loader from its palette files.
uint16_t* Pal_runtime_bank(int bank);
