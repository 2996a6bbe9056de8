#include "game/core/sprite.h"

// Filled by the sprites issue.
void Sprite_list_close() {}
void Sprite_list_reset() {}
void Sprite_list_draw() {}
void Shadow_on() {}
void Shadow_off() {}
void Layer_depth_on() {}
void Shadow_source_clear() {}
void Draw_layer_frame_clear() {}
void View_reset() {}
void View_transform_corners(KitVertex*) {}
