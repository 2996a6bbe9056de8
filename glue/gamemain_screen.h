// The renderer as the platform layer's font cache, dialogs and movie player
// draw through it: the game main installs it once the renderer stands.
#pragma once

void installRendererScreen();
