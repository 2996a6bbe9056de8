// The handheld's display calls: which frame buffer is shown, the vertical blank
// waits and hold mode. Every accepted sceDisplaySetFrameBuf is one "flip"; the
// capture (handheld/display/capture.h) and the host back end see each flip.
#pragma once
#include <cstdint>

#include "handheld/types.h"

constexpr int PSP_DISPLAY_MODE_LCD = 0;

constexpr int PSP_DISPLAY_PIXEL_FORMAT_565 = 0;
constexpr int PSP_DISPLAY_PIXEL_FORMAT_5551 = 1;
constexpr int PSP_DISPLAY_PIXEL_FORMAT_4444 = 2;
constexpr int PSP_DISPLAY_PIXEL_FORMAT_8888 = 3;

constexpr int PSP_DISPLAY_SETBUF_IMMEDIATE = 0;
constexpr int PSP_DISPLAY_SETBUF_NEXTFRAME = 1;

// Only the LCD mode at 480x272 is accepted.
int sceDisplaySetMode(int mode, int width, int height);

// topAddress points into the arena (hh::mem); null blanks the display (black).
// bufferWidth is the stride in pixels, 480 to 4096; the 272 rows must lie
// wholly inside the arena. pixelFormat is one of the formats above. sync is
// PSP_DISPLAY_SETBUF_IMMEDIATE or PSP_DISPLAY_SETBUF_NEXTFRAME; both count as
// shown at once (the picture is captured at the call). Under hold mode the
// call is accepted and counted but the shown picture stays frozen.
int sceDisplaySetFrameBuf(void* topAddress, int bufferWidth, int pixelFormat, int sync);
// The frame buffer last selected (held or not). Any output pointer may be null.
int sceDisplayGetFrameBuf(void** topAddress, int* bufferWidth, int* pixelFormat, int sync);

// All four wait for the start of the next vertical blank, even when called
// inside a blank period; the CB forms run the thread's callbacks meanwhile.
int sceDisplayWaitVblank();
int sceDisplayWaitVblankCB();
int sceDisplayWaitVblankStart();
int sceDisplayWaitVblankStartCB();
// Vertical blanks since the session began.
int sceDisplayGetVcount();

// hold != 0 freezes the shown picture: later frame buffer changes are taken
// note of but not shown until hold mode is left, which shows the latest.
int sceDisplaySetHoldMode(int hold);

namespace hh::display {

constexpr int kErrorPointer = static_cast<int>(0x80000103u);  // frame buffer not inside the arena
constexpr int kErrorSize = static_cast<int>(0x80000104u);     // mode size or stride
constexpr int kErrorMode = static_cast<int>(0x80000107u);     // display mode or sync
constexpr int kErrorFormat = static_cast<int>(0x80000108u);   // pixel format

// A frame buffer as the display calls selected it.
struct FrameBuf {
  uint32_t address = 0;  // arena address of the top-left pixel; 0: blank
  int bufferWidth = 0;
  int pixelFormat = 0;
};

// The frame buffer shown now (the frozen one under hold mode).
FrameBuf shown();
bool holdMode();

// The picture of a frame buffer as 480x272 0x00BBGGRR values (each channel
// widened by repeating its top bits); black for a blank one or one that no
// longer fits the arena. out holds 480*272 values.
void convertTo0BGR(const FrameBuf& fb, uint32_t* out);
// The same picture as 5650 values, each channel of the 0BGR picture truncated.
void convertTo5650(const FrameBuf& fb, uint16_t* out);
// Rows y0 .. y1 - 1 of a picture being made.
using PictureRows = void (*)(void* context, int y0, int y1);
// Runs rows over the 272 rows in parts, maybe on other threads, and returns
// once all are made.
using RowSplitter = void (*)(PictureRows rows, void* context);
// Vector conversions go through splitter from now on (the GE's bands, when it
// draws in bands); null: on the calling thread alone.
void setRowSplitter(RowSplitter splitter);
// Converts pixel by pixel, as the vector rows' reference, from now on (the
// GE's reference path, tests, benchmarks); the same pictures either way.
void useReferenceConversion(bool on);

// Forgets the selected frame buffer, hold mode and the flip count (a new
// session, tests). The capture configuration stays.
void reset();

}  // namespace hh::display
