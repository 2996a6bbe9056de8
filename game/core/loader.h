// The loader: whole files into one heap buffer at a time (GdLoad), the four
// data-partition slots, the base data of the boot (the text layer's font
// textures among it), the draw and stream reset, and the text layer's
// drawing.
#pragma once
#include <cstdint>

struct AfsHandle;

constexpr uint32_t kLoadFailed = 0x7FFFFFFF;
constexpr int kAfsSlots = 4;
constexpr int kAfsNames = 28;
constexpr int32_t kStreamIdle = -1;

// Partition file names by partition number: 0-3 the shared partitions, 4 + s
// the partition of stage index s.
extern const char* const Afs_Name_Table[kAfsNames];

// The buffer of the last GdLoad or GdSeekLoad until GdFree (null none), and
// the bytes of the file it holds (zeros follow them).
extern uint8_t* Load_buffer;
extern uint32_t Load_size;
// Each slot's open stream file (null none) and the word handed to the kit.
extern AfsHandle* Afs_slot_file[kAfsSlots];
extern int32_t Afs_slot_word[kAfsSlots];
// The stream state words, kStreamIdle when idle, and the sectors asked of the
// kit per streaming read.
extern int32_t Bg_request;
extern int32_t Bg_stream_state;
extern int32_t Obj_stream_state;
extern int32_t Stream_amount;
extern uint16_t Stage_partition;

// The file's size rounded up to whole sectors; the data is in Load_buffer
// until GdFree. A second load while a buffer is held, no memory, or a read
// that fails three times is fatal.
uint32_t GdLoad(const char* name);
// count sectors from sector first of the file the last load left open (name
// when none is); count x 2,048, or kLoadFailed for a range past the file.
uint32_t GdSeekLoad(const char* name, int32_t first, int32_t count);
// 255 when a buffer was freed, else 0.
uint8_t GdFree();

// Loads the partition's table into the slot, serving the frame while it
// waits; 255, or 0 when the frame service says the game must stop.
uint8_t Afs_partition_load(int partition, int slot);
void Afs_slot_close(int slot);
void Afs_close_all();

// The boot's base data: 255, 0 on failure.
uint8_t Game_data_init();
// The text layer's eight font textures from "fix.pvm".
uint8_t Fix_tex_load();
void Draw_reset();
// Draws the text layer; its quads are rebuilt while the cells are dirty.
void Fix_draw();
// The font page of a tile bank (the tile number's high four bits); -1 for a
// bank the layer does not draw. Colours 1-3 draw page 0's tiles from page 7.
int32_t Fix_bank_page(uint32_t bank);
// The kit's shutdown after a load that cannot go on.
void Game_shutdown_kit();

// The quads Fix_draw draws each frame.
int Fix_quads();
// The page quad i draws from; -1 past the last quad.
int32_t Fix_quad_page(int i);
// Back to the state at program start, the font textures released (tests).
void Loader_reset();
