// The tables through which the engine's services reach what sits above them (the
// sound system, the renderer, the engine's own dialogs) and the system's
// network utilities. The game main installs them before anything can need
// them.
#pragma once

void installEngineServices();
