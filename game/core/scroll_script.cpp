// The scroll and layer script interpreters and the events they fire.
#include "game/core/scroll_script.h"

#include "game/common/le.h"
#include "game/common/wrap.h"
#include "game/core/background.h"
#include "game/core/game_work.h"
#include "game/core/geo_helpers.h"
#include "game/core/hooks.h"
#include "game/core/overlay.h"
#include "game/core/render.h"
#include "game/core/route.h"
#include "game/core/route_point.h"
#include "game/core/scroll_layer.h"
#include "game/core/shared.h"
#include "game/core/stage.h"
#include "game/core/task.h"
#include "game/data/script_data.h"

namespace {

// Interprets two kinds of script, both made of records that start with a halfword opcode, and
// shares its state through Scroll_state. The scroll script advances as far as the stage progress
// allows, setting up the route, camera, stops and layers on the way. Its opcode 9 hands a layer
// its own script, which Layer_scroll_step runs after moving the layers. Opcode 11 sets a scroll
// lock, which Scroll_wait_step tests and releases. Script pointers are kept between frames, so the
// script bytes must stay in memory.
SCROLL_STATE& S = Scroll_state;

// Negative when read as signed, which is how Scroll_script_run recognises a retry.
constexpr uint16_t kRetry = 0xFFFF;
constexpr uint16_t kLayerStartFlags = 0x1000;
constexpr uint16_t kPlaced = 0x10;

uint16_t half(const uint8_t* at, int i) { return Le_u16(at + 2 * i); }
int16_t shalf(const uint8_t* at, int i) { return Le_s16(at + 2 * i); }

// The background layer whose offsets scroll layer n's drift moves.
BG_LAYER& bgLayerOf(int n) { return Bg_layers[2 - (n >= 2 ? 2 : n)]; }

float hundredths(uint16_t v) { return static_cast<float>(v) / 100.0f; }

// One axis of opcode 24: towards the target by a step, exactly onto it at
// the last one; true once there.
bool zoomToward(float& zoom, float target, float step) {
  // The exact comparison works because the last step assigns the target itself. From 1.0 to 1.5 by
  // 0.2 the zoom goes 1.2, 1.4, 1.5.
  if (zoom == target) return true;
  const float left = target - zoom;
  if ((left < 0 ? -left : left) <= step)
    zoom = target;
  else
    zoom += left < 0 ? -step : step;
  return zoom == target;
}

// Runs the opcode at `at`; returns where the script goes on (its own
// position to retry next frame).
const uint8_t* runOpcode(const uint8_t* at) {
  const uint16_t op = half(at, 0);
  const uint8_t* o = at + 2;
  const uint8_t* next = at + Scroll_record_bytes(at, 0xFFFF);
  auto retry = [&] {
    S.nextEvent = kRetry;
    return at;
  };
  switch (op) {
    case 0:
      // The route is set first, so that the stops below come from the new route's end.
      Route_set(half(o, 2), shalf(o, 0), shalf(o, 1));
      S.scriptStop = S.backLimit = Route_end_get();
      break;
    case 4: Route_points_set(half(o, 0)); break;
    case 5: {
      SCROLL_LAYER* layer = Layer_get(half(o, 0));
      Layer_pos_init(layer, nullptr, Wrap32(int64_t{Map_frame.absX} + int64_t{shalf(o, 1)} * 65536),
                     Wrap32(int64_t{Map_frame.absY} + int64_t{shalf(o, 2)} * 65536));
      break;
    }
    case 6:
      Layer_get(half(o, 0))->rateX = shalf(o, 1);
      Layer_get(half(o, 0))->rateY = shalf(o, 2);
      break;
    case 7:
      if (half(o, 1))
        Layer_flags_on(Layer_get(half(o, 0)));
      else
        Layer_flag_off(Layer_get(half(o, 0)));
      break;
    // The operand's high byte is the mask of locks to keep, its low byte the locks to add. Locks
    // 0x05 with operand 0xFE02 become 0x04 | 0x02 = 0x06. Layer_scroll_step reads bit 2n as layer
    // n's x lock and bit 2n + 1 as its y lock.
    case 8: S.layerLocks = static_cast<uint8_t>((S.layerLocks & (half(o, 0) >> 8)) | (half(o, 0) & 0xFF)); break;
    case 9: {
      LAYER_STATE* state = Layer_state_get(half(o, 0));
      const Script script = Layer_script(half(o, 1));
      state->resume = state->script = script.bytes;
      break;
    }
    case 10: S.nextEvent = half(o, 0); break;
    case 11: {
      // Operands 800 and 320 put the forward stop at 800 and the back limit at 480. The script
      // itself also waits for progress 800, but then runs on even if the lock still holds. A
      // negative stop becomes kNoStop.
      const int16_t stop = shalf(o, 0) < 0 ? kNoStop : shalf(o, 0);
      S.nextEvent = static_cast<uint16_t>(stop);
      S.scriptStop = stop;
      S.backLimit = Wrap16(stop - shalf(o, 1));
      S.waitRecord = o + 6;
      break;
    }
    case 12:
      S.scriptCentreX = shalf(o, 0);
      S.scriptCentreY = shalf(o, 1);
      S.scriptDeadZoneX = shalf(o, 2);
      S.scriptDeadZoneY = shalf(o, 3);
      break;
    // Bit 15 of the operand becomes bit 0 (x) and bit 0 becomes bit 1 (y): 0x8000 gives 1, 0x0001
    // gives 2.
    case 13: S.follow = static_cast<uint8_t>((half(o, 0) >> 15 & 1) | (half(o, 0) & 1) << 1); break;
    case 14:
      S.fixedVelocityX = Le_s32(o);
      S.fixedVelocityY = Le_s32(o + 4);
      break;
    case 15: S.pitOffset = shalf(o, 0); break;
    case 17:
      S.waterSplash = half(o, 0);
      S.waterColumn = half(o, 1);
      break;
    case 18: S.scrollFlags = half(o, 0); break;
    case 20: Bg_anim_set(half(o, 0)); break;
    case 21: {
      const BG_LAYER& layer = bgLayerOf(half(o, 0));
      if (!(layer.offsetX >= shalf(o, 1) && layer.offsetY >= shalf(o, 2))) return retry();
      // Zero is reached at any progress, so the following opcodes run in the same call.
      S.nextEvent = 0;
      break;
    }
    case 22:
      if (!(Camera_x >= int64_t{shalf(o, 0)} * 65536 && Camera_y >= int64_t{shalf(o, 1)} * 65536)) return retry();
      S.nextEvent = 0;
      break;
    case 23: hook::Spawn_record_run(o); break;
    case 24: {
      const float targetX = hundredths(half(o, 0)), targetY = hundredths(half(o, 1));
      // A zero fourth operand sets the zoom at once and ignores the step.
      if (!half(o, 3)) {
        View.requestedZoomX = targetX;
        View.requestedZoomY = targetY;
        View_zoom_apply();
        break;
      }
      const float step = hundredths(half(o, 2));
      // Both results are stored before they are combined, so that one axis still short of its
      // target does not hold up the other.
      const bool x = zoomToward(View.requestedZoomX, targetX, step);
      const bool y = zoomToward(View.requestedZoomY, targetY, step);
      View_zoom_apply();
      if (!(x && y)) return retry();
      break;
    }
    case 25:
      if (Game_Work.stageProgress < int64_t{shalf(o, 0)} * 65536) return retry();
      S.nextEvent = 0;
      break;
    case 26: Bgm_change(half(o, 0), half(o, 1), half(o, 2)); break;
    case 27: Bgm_fade_out(half(o, 0)); break;
    case 28: View.shadowSquash = static_cast<float>(shalf(o, 0)) / 256.0f; break;
    default: break;  // 1-3, 16, 19: nothing
  }
  return next;
}

// Whether a player passes a lock's box: absent, or on the ground inside it.
bool inBox(const TASK* player, const uint8_t* box) {
  // An absent player passes so that the other can release the lock alone. With both absent every
  // box would pass, hence the Players_in_play tests in lockSatisfied.
  if (!Task_alive(player)) return true;
  if (!(player->drawFlags & 0x80)) return false;
  const int32_t x = Int16of(player->posLink->absX) - Int16of(Map_frame.absX);
  const int32_t y = Int16of(player->posLink->absY) - Int16of(Map_frame.absY);
  const int16_t bx = shalf(box, 0), by = shalf(box, 1), bw = shalf(box, 2), bh = shalf(box, 3);
  if (Debug_flags & 0x200) Debug_box(bx - Camera_ix(), by - Camera_iy(), bw, bh, 0xFFFF00FF);
  // The box is given by its low corner and size, relative to the map frame, and both edges count:
  // x 100 with width 32 accepts 100 to 132.
  return x >= bx && x <= bx + bw && y >= by && y <= by + bh;
}

bool bothIn(const uint8_t* box) {
  const bool first = inBox(&Player_Tasks[0], box);
  const bool second = inBox(&Player_Tasks[1], box);
  return first && second;
}

bool lockSatisfied() {
  const uint8_t* w = S.waitRecord;
  switch (half(w, 0)) {
    // The wait speed applies while the lock holds; Scroll_wait_clear sets it back to 0.
    case 0: S.waitSpeed = shalf(w, 1); return Stage_progress() >= S.scriptStop;
    case 1: return Players_in_play() != 0 && bothIn(w + 2);
    case 2: {
      if (Players_in_play() == 0) return false;
      // Each box takes four halfwords, so the second starts at byte 10. All present players must
      // stand in the same box; one in each does not release the lock. The first result is stored
      // so that both boxes are tested, and drawn in the debug view.
      const bool a = bothIn(w + 2);
      return bothIn(w + 10) || a;
    }
    default: return true;
  }
}

// The layer script's branch tests (opcodes 2-5) on the layer's motion.
bool branchTaken(uint16_t op, const SCROLL_LAYER* layer, int16_t n) {
  const TASK_POS& p = layer->pos;
  const int32_t x = Int16of(p.absX), y = Int16of(p.absY);
  switch (op) {
    // The layer must have moved this frame in the tested direction; at rest no branch is taken.
    // With originX -40 and n 0 the sum is x - 640 + 96, so a layer moving right branches from x =
    // 544.
    case 2: return p.absX > p.prevX && Wrap16(x + (n + layer->originX) * 16 + 96) >= 0;
    case 3: return p.absX < p.prevX && Wrap16(x + (layer->originX + Layer_map_width(layer) + n) * 16 - 417) < 0;
    case 4: return p.absY < p.prevY && Wrap16(y + (layer->originY + n) * 16 - 624) < 0;
    default: return p.absY > p.prevY && Wrap16(y + (layer->originY + Layer_map_height(layer) + n) * 16 - 113) >= 0;
  }
}

// The map opcode: chains the new map beside, above or below the previous one
// as flags 1, 2, 4 and 8 ask, then places it.
void mapOpcode(SCROLL_LAYER* layer, LAYER_STATE* state, const uint8_t* header) {
  const bool hadMap = layer->header != nullptr;
  uint16_t used = 0;
  // Flags 2 and 8 need the previous map's size, so they are handled before Layer_map_set replaces
  // the header. Without a previous map they stay pending. Flags 1 and 4 use the new map's size: x
  // = 10 with a new width of 16 gives -6.
  if ((state->flags & 2) && hadMap) {
    state->x = Wrap16(state->x + Layer_map_width(layer));
    used |= 2;
  }
  if ((state->flags & 8) && hadMap) {
    state->y = Wrap16(state->y - Layer_map_height(layer));
    used |= 8;
  }
  if (state->flags & 1) {
    state->x = Wrap16(state->x - half(header, 2));
    used |= 1;
  }
  if (state->flags & 4) {
    state->y = Wrap16(state->y + half(header, 3));
    used |= 4;
  }
  state->flags &= static_cast<uint16_t>(~used);
  state->x = Wrap16(state->x + state->dx);
  state->y = Wrap16(state->y + state->dy);
  // Bits 3 and 4 hold for one map: they are cleared here and set again only if 0x20 or 0x40 was
  // raised for this one.
  layer->flags &= static_cast<uint8_t>(~0x18u);
  if (state->flags & 0x20) layer->flags |= 0x08;
  if (state->flags & 0x40) layer->flags |= 0x10;
  state->flags &= static_cast<uint16_t>(~(0x20u | 0x40u | kPlaced));
  Layer_map_set(layer, header, 0, state->x, state->y);
}

}  // namespace

void Scroll_script_set(const uint8_t* script) {
  S.script = script;
  S.nextEvent = 0;
}

const uint8_t* Scroll_script_run() {
  if (!S.script) return nullptr;
  // One call runs every opcode that is due, so a jump in progress skips no event.
  while (static_cast<uint16_t>(Stage_progress()) >= S.nextEvent) {
    if (half(S.script, 0) & kScriptEnd) {
      S.nextEvent = 0xFFFF;
      break;
    }
    S.script = runOpcode(S.script);
    // A negative next event: the opcode retries next frame.
    if (static_cast<int16_t>(S.nextEvent) < 0) {
      // The next call then starts at S.script at once. After a retry that is the same opcode;
      // after an opcode 10 operand of 0x8000 or more it is the following one, which makes such an
      // operand a pause until the next call.
      S.nextEvent = 0;
      break;
    }
  }
  return S.script;
}

uint8_t Scroll_wait_step() {
  if (!S.waitRecord) return 255;
  if (!lockSatisfied()) return 0;
  Scroll_wait_clear();
  return 255;
}

// Drops the lock whatever its condition and moves both stops to the route's end.
void Scroll_wait_clear() {
  S.waitRecord = nullptr;
  S.scriptStop = S.backLimit = Route_end_get();
  S.waitSpeed = 0;
}

LAYER_STATE* Layer_state_get(int n) { return &S.layers[n >= 2 ? 2 : n < 0 ? 0 : n]; }

void Layer_scroll_reset_all() {
  for (int n = 0; n < kScrollLayers; ++n) {
    LAYER_STATE* state = Layer_state_get(n);
    *state = LAYER_STATE{};
    // The cleared state has a null resume point, so the layer runs no script until opcode 9 gives
    // it one.
    state->flags = kLayerStartFlags;
    SCROLL_LAYER* layer = Layer_get(n);
    Layer_reset(layer);
    Layer_pos_init(layer, nullptr, Map_frame.absX, Map_frame.absY);
  }
}

// Walks from the resume point to the end mark on each call. Only a map opcode or a taken branch
// moves the resume point, so the records after the last map, usually branch tests, are run again
// every frame. An opcode 7 among them would add its offset each time.
void Layer_script_run(SCROLL_LAYER* layer, LAYER_STATE* state) {
  const uint8_t* at = state->resume;
  if (!at) return;
  for (;;) {
    const uint16_t op = half(at, 0);
    if (op & kScriptEnd) return;
    const uint8_t* o = at + 2;
    const uint8_t* next = at + Layer_record_bytes(at, 0xFFFF);
    switch (op) {
      case 0:
        state->x = shalf(o, 0);
        state->y = shalf(o, 1);
        state->dx = state->dy = 0;
        // Replaces all flags, so chaining still pending is dropped and the next map lands exactly
        // at this origin.
        state->flags = kPlaced;
        break;
      case 1:
        mapOpcode(layer, state, o);
        state->resume = next;
        break;
      case 2:
      case 3:
      case 4:
      case 5:
        if (branchTaken(op, layer, shalf(o, 0))) {
          state->flags |= half(o, 1);
          state->dx = shalf(o, 2);
          state->dy = shalf(o, 3);
          const uint16_t resume = half(o, 4);
          // The offset counts from the script's start, and 0 stops the script. The branch does not
          // jump now: this call goes on with the next record, and the new point counts from the
          // next call unless a later record replaces it.
          state->resume = resume ? state->script + resume : nullptr;
        }
        break;
      case 6:
        state->flags |= half(o, 0);
        state->dx = shalf(o, 1);
        state->dy = shalf(o, 2);
        break;
      case 7:
        state->x = Wrap16(state->x + shalf(o, 0));
        state->y = Wrap16(state->y + shalf(o, 1));
        break;
      default: return;
    }
    at = next;
  }
}

void Layer_scroll_step() {
  for (int n = 0; n < kScrollLayers; ++n) {
    SCROLL_LAYER* layer = Layer_get(n);
    // On a locked axis the camera's velocity drifts the background offset, and the layer's own
    // velocity is left as it was.
    if (S.layerLocks & (1u << (2 * n)))
      bgLayerOf(n).offsetX += static_cast<float>(S.velocityX) / 65536.0f;
    else
      Layer_vel_x(layer, Map_frame.vx);
    if (S.layerLocks & (2u << (2 * n)))
      bgLayerOf(n).offsetY += static_cast<float>(S.velocityY) / 65536.0f;
    else
      Layer_vel_y(layer, Map_frame.vy);
    Layer_move(layer);
  }
  Geo_debug_view();
  // Scripts run only after all layers have moved, so their branch tests see this frame's
  // positions.
  for (int n = 0; n < kScrollLayers; ++n) Layer_script_run(Layer_get(n), Layer_state_get(n));
}
