// Where the handheld's devices live on the host.
#pragma once
#include <string>

namespace hh::io {
// disc0: (read-only; the folder that holds PSP_GAME).
void setDiscRoot(const std::string& folder);
const std::string& discRoot();
// fatms0: and ms0: (created on first write).
void setMemoryStickRoot(const std::string& folder);
const std::string& memoryStickRoot();
// The disc's type as sceUmdGetDiscInfo reports it (tests: video, audio, other).
void setDiscType(int type);
int discType();
}  // namespace hh::io
