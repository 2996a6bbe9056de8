// The three scroll layer records: their positions, rates and collision maps.
#include "game/core/scroll_layer.h"

#include <cstring>

#include "game/common/le.h"

// Keeps the state of the three scroll layers and turns a motion into layer movement.
// Layer_pos_init must follow Layer_reset, because the reset clears the position. Layer_vel_x and
// Layer_vel_y only set a velocity from the layer's rate; Layer_move then applies it. The map
// number and size are read through the stored header pointer, so the header's bytes must stay in
// place while it is set.
SCROLL_LAYER Scroll_layers[kScrollLayers];

namespace {

// Objects standing on a collision layer take its position as their parent.
const bool kRegistered = [] {
  for (SCROLL_LAYER& layer : Scroll_layers) Pos_register_static(&layer.pos);
  return true;
}();

// The left shift drops the top four bits and the right shift copies bit 11 down: 0x0FFF becomes
// 0xFFF0, then -1.
int16_t twelveBits(int16_t v) { return static_cast<int16_t>(static_cast<int16_t>(v << 4) >> 4); }

uint16_t headerField(const SCROLL_LAYER* layer, int i) { return layer->header ? Le_u16(layer->header + 2 * i) : 0; }

// One axis of the layer's velocity: the motion at the layer's rate, its
// fraction carried in a byte.
int32_t rated(int16_t rate, uint8_t& fraction, int32_t motion) {
  // The motion's low and high halves are multiplied separately. Rate 128 with motion 0x30000 gives
  // p = 0 and q = 384, and 384 * 256 = 0x18000, half the motion.
  const uint32_t p = static_cast<uint32_t>(static_cast<uint16_t>(rate)) * static_cast<uint16_t>(motion);
  const int32_t q = (motion >> 16) * rate;
  const uint8_t old = fraction;
  fraction = static_cast<uint8_t>(old + p);
  const uint32_t v = (p >> 8) + static_cast<uint32_t>(q) * 256u + (fraction > old ? 1u : 0u);
  return static_cast<int32_t>(v);
}

}  // namespace

SCROLL_LAYER* Layer_get(int n) { return &Scroll_layers[n >= 2 ? 2 : n < 0 ? 0 : n]; }

void Layer_reset(SCROLL_LAYER* layer) {
  Pos_clear(&layer->pos);
  layer->rateX = layer->rateY = 256;
  layer->fracX = layer->fracY = 0;
  layer->header = nullptr;
  layer->map = CollisionMap{};
  layer->originX = layer->originY = 0;
  layer->word = -1;
  // Bit 0 is clear, so the layer stays undrawn until Layer_flags_on.
  layer->flags = 6;
}

void Layer_pos_init(SCROLL_LAYER* layer, const TASK_POS* parent, int32_t x, int32_t y) {
  Pos_init_fixed(&layer->pos, parent, x, y);
}

void Layer_map_set(SCROLL_LAYER* layer, const uint8_t* header, int32_t word, int16_t originX, int16_t originY) {
  layer->header = header;
  // Emptied first, so a null header leaves no cells of the previous map.
  layer->map = CollisionMap{};
  if (header) Collision_map(Le_u16(header + 2), &layer->map);
  layer->word = word;
  layer->originX = twelveBits(originX);
  layer->originY = twelveBits(originY);
}

void Layer_flags_on(SCROLL_LAYER* layer) { layer->flags |= 0x81; }
void Layer_flag_off(SCROLL_LAYER* layer) { layer->flags &= ~1u; }

void Layer_vel_x(SCROLL_LAYER* layer, int32_t motion) { layer->pos.vx = rated(layer->rateX, layer->fracX, motion); }
void Layer_vel_y(SCROLL_LAYER* layer, int32_t motion) { layer->pos.vy = rated(layer->rateY, layer->fracY, motion); }

void Layer_move(SCROLL_LAYER* layer) { Pos_move_pos(&layer->pos); }

void Layer_cells_clear(SCROLL_LAYER* layer) { std::memset(layer->cells, 0, sizeof layer->cells); }

uint16_t Layer_map_number(const SCROLL_LAYER* layer) { return headerField(layer, 1); }
uint16_t Layer_map_width(const SCROLL_LAYER* layer) { return headerField(layer, 2); }
uint16_t Layer_map_height(const SCROLL_LAYER* layer) { return headerField(layer, 3); }

// The mask folds 2 onto layer 0, whereas Layer_get clamps.
TASK_POS* Collision_layer_pos(int layer) { return &Scroll_layers[layer & 1].pos; }

uint8_t Collision_layer_has_map(int layer) { return Layer_map_number(&Scroll_layers[layer & 1]) ? 255 : 0; }
