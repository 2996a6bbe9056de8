// The engine's generic start-up sequence. The game main brings the engine up
// in its own order instead; this one is kept for programs that take the
// engine as it comes.
#include "engine/base/archive/newmsg.h"
#include "engine/base/archive/pod.h"
#include "engine/base/core/scratch.h"
#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/startup/psprun.h"

namespace {

constexpr int32_t kTextureSlots = 1024;

void init2d() {}

// One start-up step between its two log lines.
template <typename Step>
void bracketed(const char* name, Step step) {
  debugPrintf("%s {\n", name);
  step();
  debugPrintf("} %s\n", name);
}

}  // namespace

void initEngine() {
  bracketed("initInt", initInt);
  bracketed("initDosio", initDosio);
  bracketed("initScratchMemory", initScratchMemory);
  bracketed("initStreams", initStreams);
  bracketed("gPod->init()", [] { CPod::init(gPod); });
  bracketed("initMessage", [] { loadMessageFile(".\\msglist.txt"); });
  bracketed("initTexture", [] { initTexture(kTextureSlots); });
  bracketed("init2d", init2d);
  bracketed("init3d", [] { CMini3D::init(); });
  bracketed("initControls", initControls);
}
