// The GE back end's scene-list writer and its enable writer.
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/psp/gebackendlist.h"
#include "handheld/memory/memory.h"

namespace rendpsp {

// Writes GE command words into the open scene list and holds the state that the back end's units
// share. cmd() and address() end in put(), which drops a word rather than cross the limit; writers
// of several words ask room() first, so that a group goes in whole or not at all. block() places
// data inside the list and makes the GE jump over it. Until init opens a list, gList has no
// position and writes are refused.
GeListState gList;
GeDrawState gDraw;
GeFrontEnd gFrontEnd;

namespace {
bool gOverflowLogged = false;

uint8_t* limit() { return gList.start ? gList.start + gList.capacity - kReservedBytes : nullptr; }
}  // namespace

bool room(uint32_t bytes) {
  // Comparing the position with the limit first keeps a negative difference from turning into a
  // huge unsigned one.
  if (gList.pos && gList.pos <= limit() && bytes <= static_cast<uint32_t>(limit() - gList.pos)) return true;
  if (!gOverflowLogged) {
    if (gList.start)
      debugPrintf("RENDPSP: Scene list full (%d bytes), dropping what does not fit this frame\n", gList.capacity);
    else
      debugPrintf("RENDPSP: No scene list open, dropping draws\n");
    gOverflowLogged = true;
  }
  return false;
}

void put(uint32_t w) {
  if (!gList.pos || limit() - gList.pos < 4) {
    room(4);
    return;
  }
  std::memcpy(gList.pos, &w, 4);
  gList.pos += 4;
}

// An address is split over two commands: 0x08ABCDEF sends 0x080000 with the base word and 0xABCDEF
// with the command itself.
void address(uint8_t command, uint32_t a) {
  cmd(hh::ge::cmd::kBase, (a >> 24) << 16);
  cmd(command, a & 0xFFFFFF);
}

// Alignment, a power of two, is worked out on the arena address. With the jump at 0x08800004, 20
// bytes and align 16, the data starts at 0x08800010 and the jump leads to 0x08800024. Returns
// null, with nothing written, when there is no room.
uint8_t* block(uint32_t bytes, uint32_t* arena, uint32_t align) {
  if (!room(blockBytes(bytes, align))) return nullptr;
  uint8_t* jump = gList.pos;
  uint32_t jumpAddress = arenaAddress(jump);
  uint32_t data = (jumpAddress + 8 + align - 1) & ~(align - 1);
  uint32_t end = data + ((bytes + 3) & ~3u);
  address(hh::ge::cmd::kJump, end);
  gList.pos = jump + (end - jumpAddress);
  *arena = data;
  return jump + (data - jumpAddress);
}

uint32_t arenaAddress(const void* p) { return hh::mem::addr(p); }

void newFrame() { gOverflowLogged = false; }

}  // namespace rendpsp

using namespace rendpsp;

void setGeFrontEnd(const GeFrontEnd& frontEnd) { gFrontEnd = frontEnd; }

void geSetState(int state, int on) {
  using namespace hh::ge::cmd;
  static constexpr uint8_t kCommands[21] = {kAlphaTestEnable,   kDepthTestEnable,  0,
                                            kStencilTestEnable, kBlendEnable,      kCullEnable,
                                            kDitherEnable,      kFogEnable,        kClipEnable,
                                            kTextureEnable,     kLightingEnable,   kLightEnable0,
                                            kLightEnable0 + 1,  kLightEnable0 + 2, kLightEnable0 + 3,
                                            kLineSmoothEnable,  kPatchCullEnable,  kColorTestEnable,
                                            kLogicOpEnable,     kReverseNormals,   kPatchFacing};
  uint32_t bit = on ? 1 : 0;
  if (state == 2) {
    if (!room(16)) return;
    if (on) {
      cmd(kScissorStart, static_cast<uint32_t>(gList.scissorX0 | gList.scissorY0 << 10));
      uint32_t end = static_cast<uint32_t>(gList.scissorX1 | gList.scissorY1 << 10);
      cmd(kScissorEnd, end);
      cmd(kRegionStart, 0);
      cmd(kRegionEnd, end);
    } else {
      uint32_t end = static_cast<uint32_t>((gList.viewportWidth - 1) | (gList.viewportHeight - 1) << 10);
      cmd(kScissorStart, 0);
      cmd(kScissorEnd, end);
      cmd(kRegionEnd, end);
      cmd(kRegionStart, 0);
    }
    // Recorded only once the words are in, so a refused change leaves the record as it was.
    gList.scissorEnabled = on ? 1 : 0;
    return;
  }
  if (state == 21) {
    if (!room(4)) return;
    gList.textureDoubling = static_cast<int32_t>(bit);
    // One word holds all three texture function fields, so the other two are sent again from the
    // record.
    cmd(kTextureFunction,
        static_cast<uint32_t>(gList.textureFunction | gList.textureComponent << 8 | gList.textureDoubling << 16));
    return;
  }
  if (state < 0 || state > 21) return;
  if (room(4)) cmd(kCommands[state], bit);
}
