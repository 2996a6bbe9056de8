// The text layer's framed menus: the window stack, cursors and the open and close rolls.
#include "game/core/textmenu.h"

#include "game/core/input.h"

// Both markers are recognised by address, not by content, so a menu table must refer to these very
// arrays.
const char kMenuSeparator[] = "";
const char kMenuEnd[] = "";

namespace {

enum State : uint8_t { kIdle = 0, kOpening = 1, kClosing = 2 };

// Frame tiles (bank 11), the separator and the arrow cursor.
enum : uint16_t {
  kTopEdge = 0xBF0,
  kBottomEdge = 0xBF1,
  kLeftEdge = 0xBF2,
  kRightEdge = 0xBF3,
  kTopLeft = 0xBF4,
  kTopRight = 0xBF5,
  kBottomLeft = 0xBF6,
  kBottomRight = 0xBF7,
  kInterior = 0xB60,
  kSeparatorLeft = 0xBF8,
  kSeparatorMiddle = 0xBF9,
  kSeparatorRight = 0xBFA,
  kArrowLeft = 787,
  kArrowRight = 788,
};

// A stack: the last of the gCount entries is the top window, the one that receives input.
MENU_WINDOW gWindows[kMenuWindows];
int gCount = 0;
// The window on which the Menu_ functions without a window argument act; it is set around
// callbacks and hooks.
MENU_WINDOW* gProcessed = nullptr;
uint8_t gState = kIdle;
FixWriter gWriter = Fix_put;
bool gUp = false;
// Set once the window writer met a covered cell: the rest of the text stays out.
bool gTextStopped = false;
// The window being drawn, for the covering test.
const MENU_WINDOW* gDrawing = nullptr;

MENU_WINDOW* top() { return gCount ? &gWindows[gCount - 1] : nullptr; }
bool isTop(const MENU_WINDOW* w) { return w == top(); }
// openHeight counts 1/256 rows, so 0x0280 shows two rows.
int rowsShown(const MENU_WINDOW& w) { return w.openHeight >> 8; }
const MENU_ITEM& item(const MENU_WINDOW& w, int i) { return w.menu->items[i]; }
bool arrowCursor(const MENU_WINDOW& w) { return ((w.menu->header->style >> 1) & 7) == 0; }
bool colourCursor(const MENU_WINDOW& w) { return ((w.menu->header->style >> 1) & 7) == 2; }
bool selectable(const MENU_WINDOW& w, int i) { return item(w, i).callback && item(w, i).text != kMenuSeparator; }
// Opening grows a window in four steps whatever its height; closing shrinks
// it by a quarter of its item count in rows (a window without items by a
// quarter row, so that it closes too).
uint16_t growStep(const MENU_WINDOW& w) { return static_cast<uint16_t>(w.height * 64); }
// Eight items give 512, or two rows a frame, so a ten-row window closes in five steps.
uint16_t shrinkStep(const MENU_WINDOW& w) { return static_cast<uint16_t>((w.itemCount ? w.itemCount : 1) * 64); }

// While the window right under the top one is drawn, the top window's shown
// rows keep their cells.
bool covered(int index) {
  // Outside a drawing pass gDrawing is null and no cell counts as covered.
  if (gCount < 2 || gDrawing != &gWindows[gCount - 2]) return false;
  const MENU_WINDOW& t = gWindows[gCount - 1];
  if (t.flags & kMenuHidden) return false;
  const int c = index / kFixRows, r = index % kFixRows;
  return c >= t.column && c < t.column + t.width && r >= t.row && r < t.row + rowsShown(t);
}

// The stop lasts until the flag is reset before the next string. Testing cells alone would let the
// text resume on the far side of the covering window.
uint16_t windowWriter(const char** cursor, uint16_t index, uint16_t attribute, uint8_t c) {
  if (gTextStopped || covered(index)) {
    gTextStopped = true;
    return index;
  }
  return gWriter(cursor, index, attribute, c);
}

// Restores the previous window afterwards, so that nested callbacks do not change which one the
// caller is working on. The index test also covers windows without items.
void callback(MENU_WINDOW* w, int i, int code) {
  if (i >= w->itemCount || !item(*w, i).callback) return;
  MENU_WINDOW* previous = gProcessed;
  gProcessed = w;
  item(*w, i).callback(code, item(*w, i).value, w);
  gProcessed = previous;
}

void deliver(MENU_WINDOW* w) {
  const uint8_t code = w->pendingCode;
  // Cleared before the call, so a code that the callback itself posts is kept for the next
  // delivery.
  w->pendingCode = 255;
  if (code != 255) callback(w, w->current, code);
}

// The cells of a row from column c on; false once a covered cell ends the row.
bool cell(int c, int r, uint16_t value) {
  const int index = Fix_index(c, r);
  if (covered(index)) return false;
  Fix_cell_set(index, value);
  return true;
}

void clearRows(const MENU_WINDOW& w, int first, int last) {
  for (int r = first; r < last; ++r)
    for (int c = 0; c < w.width && cell(w.column + c, w.row + r, kFixEmpty); ++c) {
    }
}

void drawFrame(MENU_WINDOW& w) {
  gDrawing = &w;
  const int rows = rowsShown(w);
  if (w.menu->header->style & kMenuNoFrame) {
    clearRows(w, 0, rows);
    gDrawing = nullptr;
    return;
  }
  // Windows below the top take palette 6, which matches their text attribute 0x603.
  const uint16_t palette = isTop(&w) ? 0 : 0x6000;
  for (int r = 0; r < rows; ++r) {
    uint16_t left = kLeftEdge, middle = kInterior, right = kRightEdge;
    if (r == 0) {
      left = kTopLeft, middle = kTopEdge, right = kTopRight;
    } else if (r == rows - 1) {
      // The last shown row takes the bottom edge even when the window is partly rolled, so the
      // frame looks complete at every height above one row.
      left = kBottomLeft, middle = kBottomEdge, right = kBottomRight;
    }
    const int y = w.row + r;
    if (!cell(w.column, y, static_cast<uint16_t>(left | palette))) continue;
    int c = 1;
    while (c < w.width - 1 && cell(w.column + c, y, static_cast<uint16_t>(middle | palette))) ++c;
    // The right edge is drawn only if the row was not cut short by a covered cell.
    if (c == w.width - 1) cell(w.column + c, y, static_cast<uint16_t>(right | palette));
  }
  if (rows > 0 && w.menu->header->title) {
    const char* title = w.menu->header->title;
    // Centres the title: six characters in a width of 20 start 7 columns in.
    const int x = w.column + static_cast<int8_t>((w.width - Fix_text_len(title)) / 2);
    gTextStopped = false;
    Fix_print_fn(title, windowWriter, Fix_index(x, w.row), isTop(&w) ? 0x103 : 0x603);
  }
  gDrawing = nullptr;
}

void drawItem(MENU_WINDOW& w, int i) {
  // Item i lies on row i + 1 because of the top edge; an item not yet reached by the roll is
  // skipped, its callback included.
  if (i + 1 >= rowsShown(w)) return;
  gDrawing = &w;
  const MENU_ITEM& it = item(w, i);
  int x = w.column + 1;
  const int y = w.row + 1 + i;
  if (it.text == kMenuSeparator) {
    const int n = w.width - 2;
    for (int c = 0; c < n; ++c) {
      const uint16_t v = c == 0 ? kSeparatorLeft : c == n - 1 ? kSeparatorRight : kSeparatorMiddle;
      if (!cell(x + c, y, v)) break;
    }
    gDrawing = nullptr;
    return;
  }
  if (arrowCursor(w)) {
    const bool here = w.cursor == i;
    // Blanks replace the arrow on other items, so redrawing the old item erases it there.
    if (cell(x, y, here ? uint16_t{kArrowLeft} : kFixEmpty)) cell(x + 1, y, here ? uint16_t{kArrowRight} : kFixEmpty);
    x += 2;
  }
  const uint8_t current = w.current;
  // Menu_item_attr_get, Menu_item_pos_get and the item's callback read current, so it names the
  // item being drawn until it is restored below.
  w.current = static_cast<uint8_t>(i);
  if (it.text) {
    MENU_WINDOW* previous = gProcessed;
    gProcessed = &w;
    const uint16_t attribute = Menu_item_attr_get();
    gProcessed = previous;
    gTextStopped = false;
    Fix_print_fn(it.text, windowWriter, Fix_index(x, y), attribute);
  }
  gDrawing = nullptr;
  // Code 5 follows the item's text, letting the callback add to it. The covering test is already
  // off, so the callback's writes are not clipped.
  callback(&w, i, 5);
  w.current = current;
}

void drawItems(MENU_WINDOW& w) {
  for (int i = 0; i < w.itemCount; ++i) drawItem(w, i);
}

void drawWindow(MENU_WINDOW& w) {
  drawFrame(w);
  drawItems(w);
}

// Goes from the bottom of the stack upwards, so that higher windows overwrite lower ones. The
// count is tested on each turn because callbacks may change it.
void redrawRange(int first, int last) {
  for (int i = first; i <= last && i < gCount; ++i) drawWindow(gWindows[i]);
}

void grow(MENU_WINDOW& w) {
  const int full = w.height * 256;
  const int h = w.openHeight + growStep(w);
  w.openHeight = static_cast<uint16_t>(h > full ? full : h);
  drawFrame(w);
}

int shrink(MENU_WINDOW& w) {
  const int h = w.openHeight - shrinkStep(w);
  w.openHeight = static_cast<uint16_t>(h < 0 ? 0 : h);
  return rowsShown(w);
}

void finishOpening(MENU_WINDOW& w) {
  // Set before the callbacks run, so a close requested by one of them is not overwritten.
  gState = kIdle;
  int c = w.cursor;
  while (c < w.itemCount && !selectable(w, c)) ++c;
  // The search only goes forward from the preset cursor; if nothing selectable follows, item 0 is
  // taken.
  w.cursor = w.current = static_cast<uint8_t>(c < w.itemCount ? c : 0);
  drawWindow(w);
  if (w.itemCount) {
    callback(&w, w.cursor, 6);
    callback(&w, w.cursor, 0);
  }
}

int finishClosing() {
  MENU_WINDOW& w = gWindows[gCount - 1];
  clearRows(w, 0, rowsShown(w));
  // The window leaves the stack before the one below is told, so that one already counts as top.
  --gCount;
  if (gCount == 0) return -1;
  gState = kIdle;
  MENU_WINDOW* t = top();
  t->current = t->cursor;
  callback(t, t->current, 7);
  // Code 0 follows code 7 only if that callback left its window on top.
  if (isTop(t)) callback(t, t->current, 0);
  redrawRange(0, gCount - 1);
  return 0;
}

// One code per frame: when several buttons are down, the first test wins, so 4 and 0x20 together
// give 1.
uint8_t pressedCode(uint32_t repeat) {
  if (repeat & 4) return 1;
  if (repeat & 8) return 2;
  if (repeat & 0x20) return 4;
  if (repeat & 0x10) return 3;
  return 255;
}

}  // namespace

void Menu_system_init(int column, int row, const MENU_DEF* menu) {
  gCount = 0;
  gState = kIdle;
  gWriter = Fix_put;
  gProcessed = nullptr;
  Fix_window_open(column, row, menu);
}

void Menu_writer_set(FixWriter writer) { gWriter = writer ? writer : Fix_put; }

uint16_t Fix_window_open(int column, int row, const MENU_DEF* menu) {
  if (gCount >= kMenuWindows) return 0;
  MENU_WINDOW& w = gWindows[gCount++];
  w = MENU_WINDOW{menu, 0, 0, 0, 0, 255, 255, 0, 0, 3, 255, 0};
  // Drawn after the count has grown, so the former top window appears in the colours of a lower
  // one.
  if (gCount > 1) drawWindow(gWindows[gCount - 2]);
  w.column = static_cast<uint8_t>(column);
  w.row = static_cast<uint8_t>(row);
  const MENU_HEADER& h = *menu->header;
  w.width = h.minWidth;
  w.height = h.minHeight;
  uint16_t longest = h.title ? Fix_text_len(h.title) : 0;
  int count = 0;
  // Stops at 255 items, the most that itemCount can hold.
  for (const MENU_ITEM* it = menu->items; it->text != kMenuEnd && count < 255; ++it, ++count)
    if (it->text && it->text != kMenuSeparator && Fix_text_len(it->text) > longest) longest = Fix_text_len(it->text);
  w.itemCount = static_cast<uint8_t>(count);
  // Two columns for the frame and two more for the arrow: a longest text of 10 makes the window 14
  // wide, or 12 without the arrow.
  const int width = longest + 2 + (arrowCursor(w) ? 2 : 0);
  if (width > w.width) w.width = static_cast<uint8_t>(width > 255 ? 255 : width);
  if (count + 2 > w.height) w.height = static_cast<uint8_t>(count + 2 > 255 ? 255 : count + 2);
  // The new window is not drawn here; the next calls of Menu_frame roll it open.
  gState = kOpening;
  return longest;
}

void Fix_window_open_at(int column, int row, const MENU_DEF* menu, int cursor) {
  const int before = gCount;
  Fix_window_open(column, row, menu);
  // With the stack full nothing was opened, and top() would be some other window whose cursor must
  // stay.
  if (gCount == before) return;
  MENU_WINDOW* w = top();
  const int last = w->itemCount ? w->itemCount - 1 : 0;
  // Clamped to the item range; finishOpening may still move it on to a selectable item.
  w->cursor = w->current = static_cast<uint8_t>(cursor < last ? (cursor < 0 ? 0 : cursor) : last);
}

// Advances the menus by one frame and returns -1 once no window is open. Opening, closing and
// regrowing each take up the frame, so input is read only when the top window is fully open.
int Menu_frame() {
  for (int i = 0; i < gCount; ++i) {
    MENU_WINDOW& w = gWindows[i];
    // A hidden window below the top shrinks a step per frame; when its last row goes, the range
    // above it is redrawn.
    if ((w.flags & kMenuHidden) && !isTop(&w) && rowsShown(w) > 0 && shrink(w) == 0) redrawRange(i, gCount - 1);
    if (w.menu->header->draw) {
      gProcessed = &w;
      w.menu->header->draw(0, 0, &w);
    }
  }
  if (gCount == 0) return -1;
  MENU_WINDOW& t = *top();
  gProcessed = &t;
  if (gState == kOpening) {
    if (rowsShown(t) < t.height)
      grow(t);
    else
      finishOpening(t);
    return 0;
  }
  if (gState == kClosing) {
    const int before = rowsShown(t);
    if (before < 1) return finishClosing();
    const int after = shrink(t);
    drawFrame(t);
    // Blanks the rows just given up: shrinking from six rows to four clears rows 4 and 5.
    clearRows(t, after, before);
    return 0;
  }
  // A window that shrank while hidden and is top again regrows before it takes input.
  if (rowsShown(t) < t.height) {
    grow(t);
    return 0;
  }
  if (t.flags & kMenuHidden) {
    t.flags &= static_cast<uint8_t>(~kMenuHidden);
    // grow draws only the frame, so the items are drawn once the full height is reached.
    drawItems(t);
  }
  if (t.menu->header->update) t.menu->header->update(0, 0, &t);
  // The update may have closed or opened a window.
  if (top() != &t || gState != kIdle) return 0;
  gProcessed = &t;
  t.current = t.cursor;
  // Delivers a code left from an earlier frame first, so that the input read below cannot replace
  // it.
  deliver(&t);
  uint32_t repeat = 0;
  for (int port = 0; port < 2; ++port)
    if (t.inputPorts & (1u << port)) repeat |= Port_input[port].repeat;
  // Cursor movement takes precedence over the buttons, and up over down when both are set.
  if (repeat & 3) {
    gUp = (repeat & 1) != 0;
    Menu_cursor_move();
  } else {
    const uint8_t code = pressedCode(repeat);
    if (code != 255) t.pendingCode = code;
  }
  deliver(&t);
  return 0;
}

// Only changes the state; the following calls of Menu_frame do the rolling up.
int Menu_close_request() {
  gState = kClosing;
  return 2;
}

void Menu_item_close(int code, int32_t, MENU_WINDOW*) {
  if (code == 4) Menu_close_request();
}

void Menu_cursor_move() {
  MENU_WINDOW* w = gProcessed;
  if (!w || w->itemCount == 0) return;
  const int n = w->itemCount, old = w->cursor;
  int c = old;
  // At most n steps, so a menu with nothing selectable ends back on the item it started from.
  for (int k = 0; k < n; ++k) {
    c = gUp ? (c == 0 ? n - 1 : c - 1) : (c + 1 == n ? 0 : c + 1);
    if (selectable(*w, c)) break;
  }
  if (gUp)
    w->flags |= kMenuMovedUp;
  else
    w->flags &= static_cast<uint8_t>(~kMenuMovedUp);
  w->cursor = w->current = static_cast<uint8_t>(c);
  // Both items are redrawn after the cursor has moved, so the old one loses its highlight and the
  // new one gains it.
  drawItem(*w, old);
  drawItem(*w, c);
  // Code 0 reaches the newly chosen item at the next delivery, in Menu_frame at the end of the
  // same frame.
  w->pendingCode = 0;
}

// Moves only the cursor and redraws nothing; Menu_frame copies it to current before the next
// delivery.
void Menu_cursor_set(int n) {
  MENU_WINDOW* w = gProcessed;
  if (!w || w->itemCount == 0) return;
  int c = n < w->itemCount - 1 ? (n < 0 ? 0 : n) : w->itemCount - 1;
  while (c < w->itemCount && !selectable(*w, c)) ++c;
  w->cursor = static_cast<uint8_t>(c < w->itemCount ? c : 0);
}

void Menu_direction_set(uint8_t v) { gUp = (v & 0x80) != 0; }

void Menu_pos_get(int* column, int* row) {
  *column = gProcessed ? gProcessed->column : 0;
  *row = gProcessed ? gProcessed->row : 0;
}

// Gives the column where drawItem starts the text, past the frame and any arrow. Unlike
// Menu_pos_get it needs a processed window.
void Menu_item_pos_get(int* column, int* row, int* itemNumber) {
  const MENU_WINDOW& w = *gProcessed;
  *column = w.column + 1 + (arrowCursor(w) ? 2 : 0);
  *row = w.row + w.current + 1;
  *itemNumber = w.current;
}

// The item under the cursor keeps the plain attribute even in a lower window; there the other
// items take palette 6.
uint16_t Menu_item_attr_get() {
  const MENU_WINDOW& w = *gProcessed;
  if (w.current == w.cursor) return 3;
  if (!isTop(&w)) return 0x603;
  return colourCursor(w) ? 0xB03 : 3;
}

void Menu_input_set(uint8_t ports) {
  if (gProcessed) gProcessed->inputPorts = ports;
}

void Menu_top_input_set(uint8_t ports) {
  if (gCount) top()->inputPorts = ports;
}

uint8_t Menu_input_get() { return gProcessed ? gProcessed->inputPorts : 0; }

// Redraws from the bottom up to and including this window, which must point into the stack since
// its index comes from the pointer difference.
void Menu_redraw_from(MENU_WINDOW* window) { redrawRange(0, static_cast<int>(window - gWindows)); }

MENU_WINDOW* Menu_processed() { return gProcessed; }
MENU_WINDOW* Menu_top() { return top(); }
int Menu_windows_open() { return gCount; }
