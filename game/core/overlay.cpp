// Frame overlays, error screens and the debug views' queued drawing.
#include "game/core/overlay.h"

#include <cstdlib>

#include "game/core/grouplists.h"
#include "game/core/input.h"
#include "game/core/loader.h"
#include "game/core/palette.h"
#include "game/core/render.h"
#include "game/core/shared.h"
#include "game/core/sprite.h"
#include "game/core/textlayer.h"
#include "glue/frameshell.h"
#include "glue/kit_draw.h"
#include "glue/kit_input.h"
#include "glue/kit_misc.h"
#include "glue/kit_textures.h"

// Queues debug lines, boxes and colour quads in fixed arrays during a frame, draws them and the
// fade, panel and bars, and runs the error screens in frame loops of their own. Queueing applies
// the view at once, so the arrays hold finished screen points and the draw passes use them as they
// stand. Drawing does not empty a queue: until Debug_queues_clear runs, a second draw repeats the
// same shapes, and a full queue drops what is added.
void (*Error_screen_frame_hook)() = nullptr;
bool Error_halted = false;

namespace {

struct Line {
  float x0, y0, x1, y1;
  uint32_t color;
};
struct Box {
  float corners[4][2];
  uint32_t color;
};
struct ColorQuad {
  KitPolygonVertex v[4];
};

Line gLines[kDebugLines];
Box gBoxes[kDebugBoxes];
ColorQuad gQuads[kColorQuads];
int gLineCount = 0, gBoxCount = 0, gQuadCount = 0;

constexpr const char* kPrompt = "PRESS 1P START BUTTON TO CONTINUE";
constexpr uint32_t kStartBit = 0x8000;

// The colour stays 0 here because callers use only the transformed x and y; the queued or drawn
// shape carries its own colour.
KitVertex at(float x, float y) { return KitVertex{x, y, 1.0f, 0, 0, 0}; }

// An untextured quad through the global view.
void flatQuad(float x0, float y0, float x1, float y1, uint32_t color) {
  // Strip order: the first two corners share the left side, the last two the right.
  KitVertex v[4] = {at(x0, y0), at(x0, y1), at(x1, y0), at(x1, y1)};
  View_transform_corners(v);
  KitPolygonVertex p[4];
  for (int i = 0; i < 4; ++i) p[i] = KitPolygonVertex{v[i].x, v[i].y, 0, color};
  ++Frame_draw_calls;
  njDrawPolygon(p);
}

void textureQuad(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1, uint32_t color) {
  KitVertex v[4] = {{x0, y0, 1.0f, u0, v0, color},
                    {x0, y1, 1.0f, u0, v1, color},
                    {x1, y0, 1.0f, u1, v0, color},
                    {x1, y1, 1.0f, u1, v1, color}};
  View_transform_corners(v);
  ++Frame_draw_calls;
  njDrawTextureEx(v, 4, 255);
}

void logLines(const char* line1, const char* line2) {
  logPrintf("%s\n", line1 ? line1 : "");
  if (line2) logPrintf("%s\n", line2);
}

void screenFrameDone() {
  if (Error_screen_frame_hook) Error_screen_frame_hook();
}

}  // namespace

void Debug_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color) {
  if (gLineCount >= kDebugLines) return;
  // Doubles the game's pixels and turns y over: (320, 240) becomes (640, 0), and y 0 becomes 480.
  // The two zero points only fill up the four corners handed to the view; their results are not
  // used.
  KitVertex v[4] = {at(2.0f * x0, (240.0f - y0) * 2), at(2.0f * x1, (240.0f - y1) * 2), at(0, 0), at(0, 0)};
  View_debug_apply(v);
  gLines[gLineCount++] = Line{v[0].x, v[0].y, v[1].x, v[1].y, color};
}

void Debug_box(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t color) {
  if (gBoxCount >= kDebugBoxes) return;
  // y is the lower edge and the height grows up the screen: y 40 with h 20 gives y0 = 400 and y1 =
  // 360.
  const float x0 = 2.0f * x, x1 = 2.0f * (x + w), y0 = (240.0f - y) * 2, y1 = y0 - 2.0f * h;
  // The corners go round the outline, as the line frame joins them in turn; the strip order of the
  // filled quads would cross over.
  KitVertex v[4] = {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)};
  View_debug_apply(v);
  Box& b = gBoxes[gBoxCount++];
  for (int i = 0; i < 4; ++i) b.corners[i][0] = v[i].x, b.corners[i][1] = v[i].y;
  b.color = color;
}

void Draw_color_quad(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3) {
  if (gQuadCount >= kColorQuads) return;
  const float x0 = 2.0f * x, x1 = 2.0f * (x + w), y0 = (240.0f - y) * 2, y1 = y0 - 2.0f * h;
  KitVertex v[4] = {at(x0, y0), at(x0, y1), at(x1, y0), at(x1, y1)};
  View_transform_corners(v);
  // Colours follow the corners: c0 bottom left, c1 top left, c2 bottom right, c3 top right.
  const uint32_t colors[4] = {c0, c1, c2, c3};
  ColorQuad& q = gQuads[gQuadCount++];
  for (int i = 0; i < 4; ++i) q.v[i] = KitPolygonVertex{v[i].x, v[i].y, 0, colors[i]};
}

bool Debug_line_queued(int i, float points[4], uint32_t* color) {
  // The count is the limit, not the array size, as entries from earlier frames stay in the array
  // after a clear.
  if (i < 0 || i >= gLineCount) return false;
  const Line& l = gLines[i];
  points[0] = l.x0, points[1] = l.y0, points[2] = l.x1, points[3] = l.y1;
  *color = l.color;
  return true;
}

bool Debug_box_queued(int i, float corners[8], uint32_t* color) {
  if (i < 0 || i >= gBoxCount) return false;
  for (int k = 0; k < 4; ++k) corners[2 * k] = gBoxes[i].corners[k][0], corners[2 * k + 1] = gBoxes[i].corners[k][1];
  *color = gBoxes[i].color;
  return true;
}

void Debug_lines_draw() {
  for (int i = 0; i < gLineCount; ++i) {
    const Line& l = gLines[i];
    const float points[4] = {l.x0, l.y0, l.x1, l.y1};
    njSetLineColor(l.color, 0.5f);
    njDrawLineSegment(points, 2);
    njEndLineDrawing();
  }
}

void Debug_boxes_draw() {
  for (int i = 0; i < gBoxCount; ++i) {
    njSetLineColor(gBoxes[i].color, 0.5f);
    njDrawLineFrame(&gBoxes[i].corners[0][0], 4);
    njEndLineDrawing();
  }
}

void Color_quads_draw() {
  if (gQuadCount == 0) return;
  njBeginPolygons(255);
  for (int i = 0; i < gQuadCount; ++i) {
    ++Frame_draw_calls;
    njDrawPolygon(gQuads[i].v);
  }
  njEndPolygons();
}

void Fade_overlay_draw() {
  constexpr int kShift[3] = {16, 8, 0};
  // One full-screen quad for each channel, because each offset's sign picks its own blend: red can
  // rise while blue falls. An offset of -32 in the first channel draws 0x200000 and takes it away.
  // Only the low eight bits of the magnitude reach the colour.
  for (int c = 0; c < 3; ++c) {
    const int16_t offset = Pal_fade_offset[c];
    if (offset == 0) continue;
    // Lighter adds the colour, darker takes it away.
    njSetBlendFactor(0, offset > 0 ? 6 : 8);
    njSetBlendFactor(1, 5);
    flatQuad(0, 0, 640, 480, static_cast<uint32_t>(std::abs(offset) & 0xFF) << kShift[c]);
  }
  // Runs even when no channel was faded, so whatever draws next finds the same blend factors
  // either way.
  njSetBlendFactor(0, 8);
  njSetBlendFactor(1, 6);
}

void Stage_panel_draw() {
  if (!Stage_panel_flag) return;
  TextureList* list = Text_layer_list();
  if (!list) return;
  njSelectTextureList(list);
  njSetTextureNum(0);
  // 255/256 and 159/256: the 256 x 160 panel takes its picture from the texture's top left part,
  // ending one 256th short of the next.
  constexpr float kU = 0.99609375f, kV = 0.62109375f;
  // Order matters, back to front: a pair set 4 units right and down, then the panel itself over
  // it. The first of each pair lies another half unit off.
  textureQuad(214.5f, 470.5f, 20.5f, 180.5f, 0, kU, 0, kV, 0x10000000u);
  textureQuad(214, 470, 20, 180, 0, kU, 0, kV, 0x00000002u);
  textureQuad(210.5f, 466.5f, 16.5f, 176.5f, 0, kU, 0, kV, 0x60000000u);
  textureQuad(210, 466, 16, 176, 0, kU, 0, kV, Base_draw_color);
  textureQuad(425, 441, 153, 169, 0, 0.05859375f, 0.625f, 0.68359375f, Base_draw_color);
}

void Screen_bars_draw() {
  // With the flag the bars grow from 16 to 216 units, reaching 200 past the top and bottom of the
  // 480-unit picture.
  const bool rotated = Debug_flags & 0x400000;
  flatQuad(0, 464, 640, rotated ? 680 : 480, 0xFF000000u);
  flatQuad(0, rotated ? -200 : 0, 640, 16, 0xFF000000u);
}

void Overlay_first_pass() { Fade_overlay_draw(); }

void Overlay_final_passes() {
  Stage_panel_draw();
  Screen_bars_draw();
}

void Debug_queues_clear() { gLineCount = gBoxCount = gQuadCount = 0; }
int Debug_lines_queued() { return gLineCount; }
int Debug_boxes_queued() { return gBoxCount; }
int Color_quads_queued() { return gQuadCount; }

void Error_halt(int column, int row, const char* line1, const char* line2, const char* reason) {
  logLines(line1, line2);
  // The screen says it to the player; the console says it to whoever runs the program.
  Error_halted = true;
  if (reason)
    consolePrintf("kz6: the game halted: %s\n", reason);
  else
    consolePrintf("kz6: the game halted: %s%s%s\n", line1 ? line1 : "", line2 ? " " : "", line2 ? line2 : "");
  // The board's text print shows nothing here; the text layer shows the lines.
  Fix_error_text(column, row, line1, line2, nullptr);
  // No input is read, so no button leads out of this loop.
  for (;;) {
    njBeginFrame();
    njSetBackgroundColor(0, 0, 0);
    Fix_draw();
    endFrame();
    njAfterFrame();
    screenFrameDone();
  }
}

void Error_wait(int column, int row, const char* line1, const char* line2) {
  logLines(line1, line2);
  logPrintf("%s\n", kPrompt);
  // The game's text comes back when the screen returns.
  static uint16_t saved[kFixCells];
  // Must come before Fix_error_text, which writes over the text layer. The buffer is static, so a
  // second Error_wait begun within this one would replace the saved cells.
  Fix_cells_save(saved);
  Fix_error_text(column, row, line1, line2, kPrompt);
  for (;;) {
    njBeginFrame();
    Fix_draw();
    endFrame();
    njAfterFrame();
    // The caller is held up here, so the loop reads the pads itself; otherwise START would not be
    // seen.
    sxaInputFrameUpdate();
    Pad_read();
    screenFrameDone();
    // Tests held, not pressed: a START already down on entry ends the wait after one frame.
    if (Port_input[0].held & kStartBit) break;
  }
  Fix_cells_restore(saved);
  // The loop ended its last frame, so a new one is opened for the caller to go on drawing in.
  njBeginFrame();
}
