// The tables through which the platform layer reaches what sits above it (the
// sound system, the renderer, the engine's own dialogs) and the system's
// network utilities. The game main installs them before anything can need
// them.
#pragma once

void installEngineServices();
