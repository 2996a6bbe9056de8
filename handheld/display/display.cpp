// The display calls: the shown frame buffer, vertical blank waits and the presented picture.
#include "handheld/display/display.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "handheld/display/capture.h"
#include "handheld/display/convert.h"
#include "handheld/display/internal.h"
#include "handheld/host/host.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"

namespace hh::display {
namespace {

// Keeps the selected and the shown frame buffer and turns the shown one into a picture for the
// back end and the capture. An accepted set call updates the state under gStateLock, then presents
// and records with gPresentLock still held. Rows go through the vector converter when there is
// one, perhaps split into parts, else through the pixel loop here. Where both locks are needed,
// gPresentLock is taken first; the getters and reset take gStateLock alone.
constexpr int kWidth = hh::host::kScreenWidth;
constexpr int kHeight = hh::host::kScreenHeight;
constexpr int kMaxStride = 4096;

// While hold is false, shown equals selected; only under hold can the two differ.
struct State {
  FrameBuf selected;
  FrameBuf shown;
  bool hold = false;
  uint64_t flips = 0;
};

std::mutex gStateLock;
State gState;
std::atomic<RowSplitter> gSplitter{nullptr};
// Serialises the tail of a flip: the picture scratch, the back end, the capture.
std::mutex gPresentLock;

int bytesPerPixel(int format) { return format == PSP_DISPLAY_PIXEL_FORMAT_8888 ? 4 : 2; }

// The last row counts only its visible pixels, so a buffer may end right after them: stride 512 in
// 8888 needs (512 * 271 + 480) * 4 = 556928 bytes. At stride 4096 the result is still far below 32
// bits.
uint32_t spanBytes(int bufferWidth, int format) {
  return (static_cast<uint32_t>(bufferWidth) * (kHeight - 1) + kWidth) * static_cast<uint32_t>(bytesPerPixel(format));
}

// Repeating the top bits maps full scale to full scale: 31 gives 248 | 7 = 255, and 16 gives 128 |
// 4 = 132.
uint32_t widen5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t widen6(uint32_t v) { return (v << 2) | (v >> 4); }
uint32_t widen4(uint32_t v) { return v * 17; }

uint32_t bgr(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// The reference conversion. Pixels are read byte by byte: the handheld's
// buffers need not be aligned for the host, and they are little-endian
// whatever the host is.
void convertRow(const uint8_t* src, int format, uint32_t* out) {
  for (int x = 0; x < kWidth; ++x) {
    if (format == PSP_DISPLAY_PIXEL_FORMAT_8888) {
      const uint8_t* p = src + 4 * x;
      out[x] = bgr(p[0], p[1], p[2]);
      continue;
    }
    // Red sits in the low bits: bytes 1F F8 in 5650 make 0xF81F, so red 31, green 0, blue 31, and
    // the result is 0x00FF00FF.
    uint32_t v = static_cast<uint32_t>(src[2 * x]) | (static_cast<uint32_t>(src[2 * x + 1]) << 8);
    switch (format) {
      case PSP_DISPLAY_PIXEL_FORMAT_565:
        out[x] = bgr(widen5(v & 0x1f), widen6((v >> 5) & 0x3f), widen5((v >> 11) & 0x1f));
        break;
      case PSP_DISPLAY_PIXEL_FORMAT_5551:
        out[x] = bgr(widen5(v & 0x1f), widen5((v >> 5) & 0x1f), widen5((v >> 10) & 0x1f));
        break;
      default:  // 4444
        out[x] = bgr(widen4(v & 0xf), widen4((v >> 4) & 0xf), widen4((v >> 8) & 0xf));
        break;
    }
  }
}

// One buffer reused by every present, so a returned picture holds only until the next one;
// gPresentLock must be held as long as it is read.
std::vector<uint32_t>& scratch() {
  static std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
  return picture;
}

// Caller holds gPresentLock. The picture, when the back end shows it.
const uint32_t* presentLocked(const FrameBuf& fb, bool needed) {
  hh::host::Backend& backend = hh::host::backend();
  // Without a viewer or a due screenshot the conversion is skipped, and the null result tells
  // recordFlip that no picture was made.
  if (!needed && !backend.showsPictures()) return nullptr;
  auto& picture = scratch();
  convertTo0BGR(fb, picture.data());
  backend.present(picture.data(), kWidth, kHeight);
  return picture.data();
}

const uint8_t* topOf(const FrameBuf& fb) {
  bool formatOk = fb.pixelFormat >= PSP_DISPLAY_PIXEL_FORMAT_565 && fb.pixelFormat <= PSP_DISPLAY_PIXEL_FORMAT_8888;
  // The stride and format are checked before spanBytes, which would turn a negative stride into a
  // huge size.
  if (!fb.address || !formatOk || fb.bufferWidth < kWidth || fb.bufferWidth > kMaxStride) return nullptr;
  return static_cast<const uint8_t*>(hh::mem::ptr(fb.address, spanBytes(fb.bufferWidth, fb.pixelFormat)));
}

}  // namespace

const uint8_t* detail::rows5650(const FrameBuf& fb, size_t& rowBytes) {
  // Also null while the reference conversion is on or the host has no vector rows. rowBytes is
  // then left unset, so the pointer must be tested first.
  if (fb.pixelFormat != PSP_DISPLAY_PIXEL_FORMAT_565 || !rowConverter()) return nullptr;
  rowBytes = static_cast<size_t>(fb.bufferWidth) * 2;
  return topOf(fb);
}

void convertTo0BGR(const FrameBuf& fb, uint32_t* out) {
  const uint8_t* top = topOf(fb);
  if (!top) {
    for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) out[i] = 0;
    return;
  }
  // Lives on this stack frame and is passed by address, which works because a splitter returns
  // only once all rows are made.
  struct Rows {
    const uint8_t* top;
    size_t rowBytes;
    int format;
    RowConverter fast;
    uint32_t* out;
  } rows{top, static_cast<size_t>(fb.bufferWidth) * bytesPerPixel(fb.pixelFormat), fb.pixelFormat, rowConverter(), out};
  // Captures nothing, so that it converts to the plain PictureRows pointer. Each row writes only
  // its own 480 values of out, so parts may run at the same time.
  auto convert = [](void* context, int y0, int y1) {
    const Rows& r = *static_cast<const Rows*>(context);
    for (int y = y0; y < y1; ++y) {
      uint32_t* to = r.out + static_cast<size_t>(y) * kWidth;
      if (r.fast) {
        r.fast(r.top + y * r.rowBytes, r.format, kWidth, to);
      } else {
        convertRow(r.top + y * r.rowBytes, r.format, to);
      }
    }
  };
  RowSplitter split = gSplitter.load(std::memory_order_acquire);
  // The reference loop stays on the calling thread even when a splitter is set.
  if (split && rows.fast) {
    split(convert, &rows);
  } else {
    convert(&rows, 0, kHeight);
  }
}

void setRowSplitter(RowSplitter splitter) { gSplitter.store(splitter, std::memory_order_release); }

// Uses its own buffer instead of scratch(), so it needs no gPresentLock. Truncating undoes the
// widening, so a 5650 buffer comes back with its exact values.
void convertTo5650(const FrameBuf& fb, uint16_t* out) {
  std::vector<uint32_t> picture(static_cast<size_t>(kWidth) * kHeight);
  convertTo0BGR(fb, picture.data());
  for (size_t i = 0; i < picture.size(); ++i) out[i] = detail::to5650(picture[i]);
}

FrameBuf shown() {
  std::lock_guard lock(gStateLock);
  return gState.shown;
}

bool holdMode() {
  std::lock_guard lock(gStateLock);
  return gState.hold;
}

uint64_t flipCount() {
  std::lock_guard lock(gStateLock);
  return gState.flips;
}

void reset() {
  std::lock_guard lock(gStateLock);
  // The row splitter is not part of State and survives.
  gState = State{};
}

}  // namespace hh::display

using hh::display::FrameBuf;
using hh::display::gPresentLock;
using hh::display::gState;
using hh::display::gStateLock;

int sceDisplaySetMode(int mode, int width, int height) {
  if (mode != PSP_DISPLAY_MODE_LCD) return hh::display::kErrorMode;
  if (width != hh::host::kScreenWidth || height != hh::host::kScreenHeight) return hh::display::kErrorSize;
  return 0;
}

int sceDisplaySetFrameBuf(void* topAddress, int bufferWidth, int pixelFormat, int sync) {
  if (sync != PSP_DISPLAY_SETBUF_IMMEDIATE && sync != PSP_DISPLAY_SETBUF_NEXTFRAME) return hh::display::kErrorMode;
  // Checked before the address, so a blanking call with null needs a valid format too, though its
  // stride is ignored.
  if (pixelFormat < PSP_DISPLAY_PIXEL_FORMAT_565 || pixelFormat > PSP_DISPLAY_PIXEL_FORMAT_8888)
    return hh::display::kErrorFormat;
  FrameBuf fb;
  if (topAddress) {
    if (bufferWidth < hh::host::kScreenWidth || bufferWidth > hh::display::kMaxStride) return hh::display::kErrorSize;
    uint32_t address = hh::mem::addr(topAddress);
    // Address 0 is refused here because FrameBuf uses it to mean blank.
    if (address == 0 || !hh::mem::contains(address, hh::display::spanBytes(bufferWidth, pixelFormat)))
      return hh::display::kErrorPointer;
    fb = FrameBuf{address, bufferWidth, pixelFormat};
  }

  bool limitReached;
  {
    // Taken before the flip number is drawn and kept until it is recorded; otherwise two threads
    // could record flip 6 before flip 5.
    std::lock_guard present(gPresentLock);
    FrameBuf show;
    uint64_t n;
    {
      std::lock_guard lock(gStateLock);
      gState.selected = fb;
      if (!gState.hold) gState.shown = fb;
      show = gState.shown;
      n = ++gState.flips;
    }
    // Under hold this is the frozen buffer, presented and recorded again, so held flips are
    // counted and captured too.
    const uint32_t* picture = hh::display::presentLocked(show, hh::display::detail::flipNeedsPicture(n));
    limitReached = hh::display::detail::recordFlip(n, show, picture);
  }
  // Acted on after gPresentLock is released, so the ending code does not run under it.
  if (limitReached) {
    // Outside a session nothing else would write the last screenshot.
    if (!hh::kernel::inSession()) hh::display::finishCapture();
    hh::kernel::exitProcess(0);
  }
  return 0;
}

int sceDisplayGetFrameBuf(void** topAddress, int* bufferWidth, int* pixelFormat, int sync) {
  if (sync != PSP_DISPLAY_SETBUF_IMMEDIATE && sync != PSP_DISPLAY_SETBUF_NEXTFRAME) return hh::display::kErrorMode;
  FrameBuf fb;
  {
    std::lock_guard lock(gStateLock);
    fb = gState.selected;
  }
  if (topAddress) *topAddress = fb.address ? hh::mem::ptr(fb.address) : nullptr;
  if (bufferWidth) *bufferWidth = fb.bufferWidth;
  if (pixelFormat) *pixelFormat = fb.pixelFormat;
  return 0;
}

// The blank period is not modelled apart from its start: every wait ends at
// the next blank start, which is what the callers pace themselves by.
int sceDisplayWaitVblank() { return hh::kernel::waitVblankStart(false); }
int sceDisplayWaitVblankCB() { return hh::kernel::waitVblankStart(true); }
int sceDisplayWaitVblankStart() { return hh::kernel::waitVblankStart(false); }
int sceDisplayWaitVblankStartCB() { return hh::kernel::waitVblankStart(true); }

// Wraps modulo 2^32, so the result turns negative after 2147483647 blanks.
int sceDisplayGetVcount() { return static_cast<int>(static_cast<uint32_t>(hh::kernel::vblankCount())); }

int sceDisplaySetHoldMode(int hold) {
  std::lock_guard present(gPresentLock);
  FrameBuf show;
  bool changed;
  {
    std::lock_guard lock(gStateLock);
    bool wasHeld = gState.hold;
    gState.hold = hold != 0;
    // Only going from held to not held presents again; repeating either setting shows nothing new.
    changed = wasHeld && !gState.hold;
    if (changed) gState.shown = gState.selected;
    show = gState.shown;
  }
  // Leaving hold mode shows the latest buffer at once; it is not a flip.
  if (changed) hh::display::presentLocked(show, false);
  return 0;
}
