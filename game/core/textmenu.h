// Menus on the text layer: a stack of up to 16 framed windows, each a menu of
// text items with a cursor, opened and closed with a short roll and driven by
// the key-repeat bits of the ports the window listens to (bit 0 up, bit 1
// down; bits 2, 3, 4 and 5 give the item the codes 1, 2, 3 and 4). Each item
// has a callback told when the cursor arrives (0), of a button (1-4), after
// it is drawn (5), when its window has opened (6) and when the window above
// has closed (7).
#pragma once
#include <cstdint>

#include "game/core/textlayer.h"

struct MENU_WINDOW;
// (code, the item's value or 0, window)
using MenuFn = void (*)(int code, int32_t value, MENU_WINDOW* window);

// An item's text may also be none (an empty line) or one of these markers.
extern const char kMenuSeparator[];
extern const char kMenuEnd[];

struct MENU_ITEM {
  const char* text;
  MenuFn callback;  // null: never selected
  int32_t value;
};

enum : uint16_t {
  kMenuNoFrame = 1,      // the window only clears its area
  kMenuColourCursor = 4  // cursor kind 2 (bits 1-3): the cursor's item coloured, no arrow
};

struct MENU_HEADER {
  const char* title;  // may be null
  uint8_t minWidth, minHeight;
  MenuFn update;  // every frame, the top window
  MenuFn draw;    // every frame, every window
  uint16_t style;
};

struct MENU_DEF {
  const MENU_HEADER* header;
  const MENU_ITEM* items;  // ended by kMenuEnd
};

struct MENU_WINDOW {
  const MENU_DEF* menu;
  uint16_t openHeight;  // 8.8: the high byte is the rows shown
  uint8_t itemCount;    // before the end marker, empty lines and separators included
  uint8_t cursor;
  uint8_t current;  // the item drawing and callbacks refer to
  uint8_t column, row;
  uint8_t width, height;
  uint8_t inputPorts;   // bit 0 port 1, bit 1 port 2
  uint8_t pendingCode;  // 255 none
  uint8_t flags;        // bit 0 hidden, bit 1 the last move went up
};

constexpr int kMenuWindows = 16;
enum : uint8_t { kMenuHidden = 1, kMenuMovedUp = 2 };

void Menu_system_init(int column, int row, const MENU_DEF* menu);
void Menu_writer_set(FixWriter writer);
// The longest text's length, or 0 (nothing opened) when 16 windows are open.
uint16_t Fix_window_open(int column, int row, const MENU_DEF* menu);
void Fix_window_open_at(int column, int row, const MENU_DEF* menu, int cursor);
// One frame; -1 once no window is open.
int Menu_frame();
int Menu_close_request();
void Menu_item_close(int code, int32_t value, MENU_WINDOW* window);
void Menu_cursor_move();
void Menu_cursor_set(int n);
void Menu_direction_set(uint8_t v);
void Menu_pos_get(int* column, int* row);
void Menu_item_pos_get(int* column, int* row, int* item);
uint16_t Menu_item_attr_get();
void Menu_input_set(uint8_t ports);
void Menu_top_input_set(uint8_t ports);
uint8_t Menu_input_get();
void Menu_redraw_from(MENU_WINDOW* window);

// The window being processed, the top window, and how many are open.
MENU_WINDOW* Menu_processed();
MENU_WINDOW* Menu_top();
int Menu_windows_open();
