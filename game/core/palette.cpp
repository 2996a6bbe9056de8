// Palette slots and fades: shared slots by palette number, blends and the kit's upload.
#include "game/core/palette.h"

#include <algorithm>
#include <cstring>

#include "game/common/le.h"
#include "game/core/boot.h"
#include "game/core/frame.h"
#include "game/core/shared.h"
#include "game/core/task.h"
#include "game/data/objdata.h"
#include "glue/kit_draw.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

// Shares 64 palette slots among tasks and keeps the image that is sent to the kit. Each node sits
// on the free list or in the bucket of its palette key; Pal_set finds or takes one and marks it
// for reload. Pal_step then moves the global fade on, rebuilds the images of marked slots and
// retires slots without references, and Pal_upload sends the images that changed. Pal_init has to
// run before the rest, because an empty list is a sentinel linked to itself, not one holding
// nulls.
int16_t Pal_fade_offset[3];

namespace {

// Must stay a power of two, since bucketOf masks with kBuckets - 1.
constexpr int kBuckets = 64;
constexpr int kRuntimeBanks = kPalBanks - kPalRuntimeBankFirst;

PAL_SLOT gNodes[kPalSlots];
PAL_SLOT gBuckets[kBuckets];  // sentinels
PAL_SLOT gFree;               // sentinel
// Bit 15 of a slot's colour 0 is the upload mark, not part of the colour; Pal_step sets it and
// Pal_upload clears it.
uint16_t gImage[kPalSlots][kPalSlotColors];
uint16_t gStamp;
uint16_t gRuntime[kRuntimeBanks][kPalBankPalettes * kPalSlotColors];
// One flag for each value of key >> 9: a 16-bit key gives 0 to 127.
bool gBadBankLogged[0x10000 >> 9];

// Components are in 1/256 of a colour unit, so -31 units is stored as -7936 and a slow fade still
// has a usable step.
struct FadeState {
  int16_t current[3];
  int16_t target[3];
  int16_t step[3];
  int16_t framesLeft;
};
FadeState gFade, gSaved;

// Wraps in 16 bits: 0x8000 becomes 0x8200, and 0xFE00 becomes 0. Nodes store and compare these
// keys, not the raw numbers.
uint16_t keyOf(uint16_t number) { return (number & 0x8000) ? static_cast<uint16_t>(number + 512) : number; }

void unlink(PAL_SLOT* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
}

void pushFront(PAL_SLOT* list, PAL_SLOT* n) {
  n->next = list->next;
  n->prev = list;
  list->next->prev = n;
  list->next = n;
}

void listInit(PAL_SLOT* sentinel) { sentinel->prev = sentinel->next = sentinel; }

PAL_SLOT* bucketOf(uint16_t key) { return &gBuckets[key & (kBuckets - 1)]; }

// Goes to the front of the free list, so the slot freed last is the next one handed out.
void freeNode(PAL_SLOT* n) {
  n->palette = n->target = kPalNone;
  n->flags = kPalFreeMark;
  unlink(n);
  pushFront(&gFree, n);
}

// The palette's 15 colours 1-15 (colour 0 is never taken).
void paletteColors(uint16_t key, uint16_t out[kPalSlotColors]) {
  std::memset(out, 0, sizeof(uint16_t) * kPalSlotColors);
  uint32_t bank = key >> 9;
  const uint32_t palette = key & 511;
  if (bank >= kPalBanks) {
    // Past the bank table: nothing to read, so the slot stays colour 0.
    if (!gBadBankLogged[bank]) {
      gBadBankLogged[bank] = true;
      logPrintf("Pal_set - palette %u lies in bank %u, past the %d banks\n", key, bank, kPalBanks);
    }
    return;
  }
  if (bank >= kPalRuntimeBankFirst) {
    std::memcpy(out, &gRuntime[bank - kPalRuntimeBankFirst][palette * kPalSlotColors], sizeof(uint16_t) * 16);
    return;
  }
  // Banks between the constant and the run-time ones read bank 0.
  if (bank >= kPalConstBanks) bank = 0;
  if (const uint8_t* colors = Palette_bank_colors(bank, palette))
    for (int i = 0; i < kPalSlotColors; ++i) out[i] = Le_u16(colors + 2 * i);
}

int component(uint16_t color, int shift) { return (color >> shift) & 31; }

// Mixes each component by step/31, truncating toward zero: from 10 to 31 at step 15 adds 315 / 31
// = 10 and gives 20. Steps 0 and 31 up copy the source colours. Entry 0 of the image is left
// alone, as it carries the upload mark.
void blend(uint16_t from, uint16_t to, uint8_t step, uint16_t* image) {
  uint16_t a[kPalSlotColors], b[kPalSlotColors];
  paletteColors(from, a);
  if (step == 0 || step >= 31) {
    std::memcpy(image + 1, a + 1, sizeof(uint16_t) * 15);
    return;
  }
  paletteColors(to, b);
  for (int i = 1; i < kPalSlotColors; ++i) {
    uint16_t color = 0x8000;
    for (int shift : {10, 5, 0}) {
      const int p = component(a[i], shift), q = component(b[i], shift);
      color |= static_cast<uint16_t>((p + (q - p) * step / 31) << shift);
    }
    image[i] = color;
  }
}

}  // namespace

void Pal_init() {
  listInit(&gFree);
  for (PAL_SLOT& b : gBuckets) listInit(&b);
  for (int i = 0; i < kPalSlots; ++i) {
    PAL_SLOT& n = gNodes[i];
    n.slot = static_cast<uint16_t>(i);
    n.references = 0;
    n.palette = n.target = kPalNone;
    n.step = 0;
    n.flags = kPalFreeMark;
    // In slot order: each goes behind the ones before it.
    n.prev = gFree.prev;
    n.next = &gFree;
    gFree.prev->next = &n;
    gFree.prev = &n;
    gImage[i][0] = 0;
  }
  gFade = FadeState{};
  gSaved = FadeState{};
  for (int16_t& o : Pal_fade_offset) o = 0;
  // One behind the counter, so the first Pal_step already counts as a new frame.
  gStamp = static_cast<uint16_t>(Frame_counter - 1);
}

uint8_t Pal_set(TASK* task, uint16_t number, uint8_t mode) {
  const uint16_t key = keyOf(number);
  if (task->slotsHeld >= 4) return 0;
  PAL_SLOT* node = nullptr;
  if (!(mode & kPalExclusive)) {
    PAL_SLOT* bucket = bucketOf(key);
    // A slot waiting for release is passed over even when its palette matches, so a new request
    // gets a fresh node rather than one about to be freed.
    for (PAL_SLOT* n = bucket->next; n != bucket; n = n->next)
      if (!(n->flags & (kPalReleasePending | kPalExclusive)) && n->palette == key) {
        node = n;
        break;
      }
  }
  if (!node) {
    if (gFree.next == &gFree) {
      if (Pal_warning_enable) logPrint("Warning: palette over (whatever that really means)\n");
      return 0;
    }
    node = gFree.next;
    unlink(node);
    pushFront(bucketOf(key), node);
  }
  // True just for a node fresh from the free list; a shared one keeps its blend target and step.
  // Assigning the flags also drops the free mark.
  if (node->palette == kPalNone) {
    node->palette = node->target = key;
    node->flags = static_cast<uint8_t>(mode | kPalReload);
  }
  if (node->references != kPalPermanent) ++node->references;
  node->flags &= static_cast<uint8_t>(~kPalReleasePending);
  task->palSlot = static_cast<uint8_t>(node->slot);
  task->slotList[task->slotsHeld++] = static_cast<uint8_t>(node->slot);
  return static_cast<uint8_t>(node->slot);
}

// Only lowers the counts. The slots stay loaded until Pal_step finds them without references.
void Pal_release(TASK* task) {
  for (int i = task->slotsHeld - 1; i >= 0; --i) {
    PAL_SLOT& n = gNodes[task->slotList[i] & (kPalSlots - 1)];
    if (n.references != 0 && n.references != kPalPermanent) --n.references;
  }
  task->slotsHeld = 0;
}

// Forgets the slots without lowering their counts, so they stay referenced.
void Pal_held_clear(TASK* task) { task->slotsHeld = 0; }

void Pal_slot_fade(uint8_t slot, uint16_t target, uint16_t step) {
  PAL_SLOT& n = gNodes[slot & (kPalSlots - 1)];
  if (n.references == 0) return;
  const uint16_t key = keyOf(target);
  // The low byte is taken before the cap: 300 becomes 44 and then 32, while 256 becomes 0.
  const uint8_t s = static_cast<uint8_t>(std::min(step & 255, 32));
  if (key != n.target) {
    n.target = key;
    n.step = s;
    n.flags |= kPalReload;
  } else if (s != n.step) {
    n.step = s;
    if (n.target != n.palette) n.flags |= kPalReload;
  }
}

void Pal_slot_change(uint8_t slot, uint16_t number) {
  PAL_SLOT& n = gNodes[slot & (kPalSlots - 1)];
  const uint16_t key = keyOf(number);
  if (n.references == 0 || (n.palette == key && n.target == key)) return;
  // The node has to move to the new key's bucket, or Pal_set would not find it there. Every task
  // sharing the slot sees the change.
  PAL_SLOT* bucket = bucketOf(key);
  if (bucket->next != &n) {
    unlink(&n);
    pushFront(bucket, &n);
  }
  n.palette = n.target = key;
  n.flags |= kPalReload;
}

// Retiring takes two frame steps: the first marks an unreferenced slot, the next frees it. A
// repeated call with the same Frame_counter does neither, but it still advances the fade and does
// the reloads.
void Pal_step() {
  const bool newFrame = Frame_counter != gStamp;
  if (gFade.framesLeft != 0) {
    --gFade.framesLeft;
    // The last frame takes the target itself, which absorbs the remainder lost when the step was
    // divided.
    for (int c = 0; c < 3; ++c)
      gFade.current[c] =
          gFade.framesLeft == 0 ? gFade.target[c] : static_cast<int16_t>(gFade.current[c] + gFade.step[c]);
  }
  // From 256 per colour unit to 8: -7936 >> 5 is -248.
  for (int c = 0; c < 3; ++c) Pal_fade_offset[c] = static_cast<int16_t>(gFade.current[c] >> 5);

  for (PAL_SLOT& n : gNodes) {
    if (n.flags & kPalReleasePending) {
      if (newFrame) freeNode(&n);
    } else if (n.flags & kPalReload) {
      uint16_t* image = gImage[n.slot];
      if (n.target == n.palette) {
        uint16_t colors[kPalSlotColors];
        paletteColors(n.palette, colors);
        std::memcpy(image + 1, colors + 1, sizeof(uint16_t) * 15);
      } else {
        blend(n.palette, n.target, n.step, image);
      }
      image[0] |= 0x8000;
    }
    n.flags &= static_cast<uint8_t>(~kPalReload);
    if (newFrame && n.palette != kPalNone && n.references == 0) n.flags |= kPalReleasePending;
  }
  gStamp = Frame_counter;
}

void Pal_upload() {
  for (int s = 0; s < kPalSlots; ++s) {
    if (!(gImage[s][0] & 0x8000)) continue;
    // The mark is cleared first, so the kit receives colour 0 without bit 15.
    gImage[s][0] &= 0x7FFF;
    njSetPaletteData(s * kPalSlotColors, kPalSlotColors, gImage[s]);
  }
}

const PAL_SLOT& Pal_node(uint8_t slot) { return gNodes[slot & (kPalSlots - 1)]; }
const uint16_t* Pal_slot_image(uint8_t slot) { return gImage[slot & (kPalSlots - 1)]; }
uint16_t* Pal_ram() { return &gImage[0][0]; }

// Pal_set overwrites palSlot, so the task's normal slot is put back afterwards. The flash slot
// counts toward the four a task can hold and is released with them.
uint8_t Pal_flash(TASK* task, uint16_t number) {
  const uint8_t current = task->palSlot;
  const uint8_t slot = Pal_set(task, number, 0);
  task->flashSlot = slot;
  task->palSlot = current;
  task->flashCount = 0;
  return slot;
}

uint8_t Pal_flash2(TASK* task, uint16_t number) { return Pal_flash(task, number); }

void Pal_flash_reset(TASK* task) {
  task->flashSlot = task->palSlot;
  task->flashCount = 0;
}

// Follows the parent's counter, one ahead of it: a parent at 1 stores 2 here and returns 255, a
// parent at 2 stores 3 and returns 0. A negative count is copied unchanged.
uint8_t Pal_flash_step(TASK* task) {
  const int8_t c = task->parent ? task->parent->flashCount : 0;
  if (c == 0) return 0;
  const int8_t stored = c < 0 ? c : static_cast<int8_t>(c + 1);
  task->flashCount = stored;
  return (stored & 1) == 0 ? 255 : 0;
}

// A fade from 0 to -31 over 10 frames steps by -7936 / 10 = -793. The clamp to at least 1 frame
// also keeps the division from zero. Asking for the colour already shown stops a running fade.
void Pal_fade(int16_t r, int16_t g, int16_t b, int16_t frames) {
  const int16_t v[3] = {r, g, b};
  frames = std::clamp<int16_t>(frames, 1, 255);
  bool same = true;
  for (int c = 0; c < 3; ++c) {
    gFade.target[c] = static_cast<int16_t>(std::clamp<int16_t>(v[c], -31, 31) * 256);
    same = same && gFade.target[c] == gFade.current[c];
  }
  gFade.framesLeft = same ? 0 : frames;
  if (same) return;
  for (int c = 0; c < 3; ++c) gFade.step[c] = static_cast<int16_t>((gFade.target[c] - gFade.current[c]) / frames);
}

uint8_t Pal_fade_busy() { return gFade.framesLeft != 0 ? 255 : 0; }

void Pal_fade_save() { gSaved = gFade; }

void Pal_fade_restore() {
  const FadeState before = gFade;
  gFade = gSaved;
  // A state saved at rest is reached through a one-frame fade: the present colour stays until the
  // next Pal_step takes the saved target.
  if (gFade.framesLeft == 0) {
    gFade.framesLeft = 1;
    for (int c = 0; c < 3; ++c) gFade.current[c] = before.current[c];
  }
}

void Screen_white_set(uint8_t value) { Screen_white = value; }
uint8_t Screen_white_get() { return Screen_white; }

uint16_t* Pal_runtime_bank(int bank) {
  if (bank < kPalRuntimeBankFirst || bank >= kPalBanks) return nullptr;
  return gRuntime[bank - kPalRuntimeBankFirst];
}

void Pal_debug_draw() {
  for (int s = 0; s < kPalSlots; ++s)
    for (int c = 0; c < kPalSlotColors; ++c) {
      const uint16_t v = gImage[s][c];
      // Widens each 5-bit component to 8 bits, 31 becoming 248.
      const uint32_t rgb = (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3;
      const float x = 240.0f + 4 * c, y = 16.0f + s;
      const float points[4] = {x, y, x + 4, y};
      njSetLineColor(0xFF000000u | rgb, 1.0f);
      njDrawLineSegment(points, 2);
      njEndLineDrawing();
    }
}
