// Object data loading and streaming. Every bank's composition (its cells) is
// read at boot from the pack "cmp_all.pak" into the resident composition
// area; its textures stream in the background from the object-texture
// partition (slot 2, "KZ6_PVRALL.afs", file number = bank) into the bank's
// texture area, one bank at a time, or come from the bank's "pvr_" file when a
// task binds a bank that is not in. Three request slots feed the stream: 0
// player 1, 1 player 2, 2 the stage.
//
// Texture areas (4-bit textures, 2,048 bytes per 64 x 64 texture):
//   area A     1 MB, 512 textures      banks 0-20, one after another
//   area B     2 MB, 1,024 textures    the stage banks (69 and above, less the
//                                      fixed ones), refilled per stage list
//   character  884,736 bytes, 432 each player: banks 27-38
//   vehicle    43,008 bytes, 21 each player: banks 39-68
//   fixed      their own buffers of 256 x 256 pages: 21-26, and 114-118 and
//              121 one at a time (the group lists, grouplists.h)
#pragma once
#include <cstdint>

#include "game/data/objset.h"

struct TASK;

constexpr uint32_t kCompositionArea = 0x120000 + kObjBanks * 32;
constexpr uint32_t kTextureBytes = 2048;
constexpr int kStreamRequests = 3;
constexpr int kStageRequest = 2;
// The object stream's states besides idle (-1).
constexpr int32_t kStreamWaiting = -2;
constexpr int32_t kStreamReading = 0;
constexpr int32_t kStreamRead = 1;

// Bank or -1, by slot.
extern int32_t Obj_stream_request[kStreamRequests];
// Sectors still to read of the bank in flight.
extern int32_t Obj_stream_sectors;
// Which bank each player's character area (0) and vehicle area (1) holds, -1.
extern int32_t Player_area_bank[2][2];
// The stage list in the areas (an entry of Object_Stage_Lists), or null.
extern const OBJECT_SET_ROW* Obj_current_list;
// The last texture that did not fit its room: bytes over.
extern uint32_t Tex_overflow;

// The boot's set-up (texture lists, the pack, the boot list's banks); 0 when
// the frame service stops the game.
uint8_t Obj_data_init();
// Loads the bank of row for the task (which decides the owner of a player's
// banks); 255, or 0 when it could not (the texture did not fit).
uint8_t Bank_load(TASK* task, const OBJECT_SET_ROW* row);
// One step of the streaming: every frame, and in the loaders' waits.
void Stream_step();
// Area B for stage index n: 255 when the stage's list is the loaded one.
uint8_t Stage_banks_reset(int n);
// The three requests to none (every draw reset).
void Obj_stream_requests_reset();
// The file at destination when it fits room: destination + its size (whole
// sectors); null, with the overflow remembered, when it does not.
uint8_t* Pvr_file_load(const char* file, uint8_t* destination, uint32_t room);
// 64 x 64 textures from 2,048-byte blocks of sixteen twiddled 16 x 16 tiles.
void Swizzle_tex(uint8_t* data, uint32_t size);
// 256 x 256 textures from groups of 256 128-byte blocks; each uploaded as
// page i / 256 of the selected list.
void Untwiddle_tex(uint8_t* data, uint32_t count);
void Area_reload_A();
void Area_reload_B();
void Area_reload_chars();
void Area_reload_vehicles();
// "TEXTURE BUFFER OVER": waits for START.
void Tex_over(const char* file);
// "COMPOSITION BUFFER OVER": the game stops.
[[noreturn]] void Comp_over(const char* file);
// The bank the likeness banks 93-96 load as, by the players' variant byte.
int Variant_bank(int bank);

// The fixed buffer of a grouped bank (21-26, 114-118, 121), null for others.
uint8_t* Obj_fixed_buffer(int bank);
uint32_t Obj_fixed_buffer_size(int bank);
// The composition area and how far it is filled.
const uint8_t* Obj_composition_area();
uint32_t Obj_composition_used();

// Back to the state at program start, the lists released (tests).
void Obj_stream_reset();
