// Test hooks of the module manager's stand-ins.
#pragma once

namespace hh::kernel {

// Makes every later sceKernelLoadModule of exactly this path fail with the
// code (negative), until called again with 0. Kept across sessions.
void injectModuleFailure(const char* path, int code);

}  // namespace hh::kernel
