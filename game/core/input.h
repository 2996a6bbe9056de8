// Game input: the four board ports read once per frame (held, newly pressed
// and key-repeat bits), the attract demos' recorded input on ports 0 and 1,
// and the start and join requests of the two players with their mode bytes.
#pragma once
#include <cstdint>

struct SxaPadData;

constexpr int kPorts = 4;

struct PORT_INPUT {
  const SxaPadData* raw;  // this frame's record from the kit
  uint32_t held;
  uint32_t pressed;  // held now and not in the previous frame
  uint32_t repeat;   // key repeat of the low 16 bits
  uint8_t counters[16];
};
extern PORT_INPUT Port_input[kPorts];
// The first delay in the high byte, the interval in the low byte.
extern uint16_t Pad_repeat_word;

// Demo input: 0 off, 1 running, 2 ended.
extern uint8_t Demo_state;
extern uint32_t Demo_word;  // port 0's held bits high, port 1's low
extern uint16_t Demo_recording;

// Start and join state.
extern uint8_t Play_phase;        // 0 outside a world, 1 waiting for START, 2 started
extern uint8_t Frame_play_phase;  // as it was when the previous frame closed
extern uint16_t Start_requests;   // bit 0 player 1, bit 1 player 2
extern uint8_t Granted_mask;
extern uint8_t Joinable_mask;
extern uint8_t Player_mode[4];  // 0 out, 1 playing, 2 and 3 the entry controllers'
extern uint8_t Players_allowed;
extern uint8_t Players_present;

void Pad_reset();
void Pad_repeat_set(uint16_t word);
void Pad_read();
void Pad_repeat(uint32_t word, int port);
void Demo_start(uint16_t n);
uint8_t Demo_running();
void Demo_step();
void Demo_advance();
void Start_poll();
void Start_requests_process();
void Start_requests_close();
void Start_requests_serve();
void Player_mode_set(int n, uint8_t mode);
uint8_t Players_active_check();
// Whether the player may start: free play, or credits on the kit's record.
bool Player_can_start(int n);
