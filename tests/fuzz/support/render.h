// The renderer for the harnesses whose readers feed it: the texture cache and
// CMini3D on the GE back end, brought up as the game main brings them up and
// taken down at the end of the session.
#pragma once
#include <functional>

namespace kz6fuzz {

// With async, the I/O thread runs too (queued texture loads). Taken down at
// the session's end.
void useRenderer(bool async = false);

// One frame: the scene begun, body draws, the scene ended and flipped (the GE
// runs the list, so every texel a draw names is read).
void drawFrame(const std::function<void()>& body);
// A white sprite of the selected texture's texels (0, 0, w, h), drawn at its
// own size at the screen's top left.
void drawTexels(int w, int h);

}  // namespace kz6fuzz
