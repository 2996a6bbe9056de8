// The sprite display list and the sprite renderer's per-task state and view.
// Filled by the sprites issue; until then the calls do nothing.
#pragma once

struct KitVertex;

// Flushes and sorts the sprites the tasks emitted since the last frame.
void Sprite_list_close();
// Empties the list for the next frame.
void Sprite_list_reset();
void Sprite_list_draw();
// The renderer's per-task state, reset before every task runs.
void Shadow_on();
void Shadow_off();
void Layer_depth_on();
void Shadow_source_clear();
// The draw layer's per-frame word.
void Draw_layer_frame_clear();
// The view state back to zoom 1.0, rotation 0 (every draw reset).
void View_reset();
// Scales and rotates four screen corners as the view does the sprites;
// nothing while the view is neither zoomed nor rotated.
void View_transform_corners(KitVertex corners[4]);
