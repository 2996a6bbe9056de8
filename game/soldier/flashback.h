// The flashback inside a running stage: the background layers moved to a
// fixed picture and the whole palette toned down, then both put back.
#pragma once

namespace soldier {

void Bg_layer_reset();
void Bg_layer_demo_set();
void Palette_Backup();
void Palette_Grey();
void Palette_Restore();

}  // namespace soldier
