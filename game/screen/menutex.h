// The front-end texture list, its four sets, and the drawing of the
// screens' sprite lists and of the score rank's history graph.
#pragma once
#include <cstdint>

#include "game/common/menu_sprite.h"
#include "game/data/menu_tex_sets.h"

struct TextureList;

extern TextureList Menu_texture_list;

// Builds the list from the set's table and loads the set's file into it.
// A failed upload, or a file that does not hold every block the set names,
// halts with "MNlist Load Error".
void MenuTex_load_set(const MENU_TEX_SET* table, int set);
void MenuTex_release(const MENU_TEX_SET* table);
bool MenuTex_loaded();

void MenuSprite_draw_list(const MENU_SPRITE* list);
// The kit's 3D sprite coordinate of a whole-pixel value (axis 0 x, 1 y).
float Menu_point_to_kit(float value, int axis);

// The score rank's history graph: 50 points oldest first, and how far it is
// drawn (pixels).
struct GRAPH_POINT {
  float x, y, depth;
};
constexpr int kGraphPoints = 50;
extern GRAPH_POINT Score_graph_points[kGraphPoints];
extern float Score_graph_pen;
void Score_graph_draw();

// Back to the state at program start (tests).
void MenuTex_reset();
