// The GE back end's spine: bringing the GE up, the two scene lists, the flip
// with its pacing and statistics, and freezing the display for the hand-back.
#include "engine/psp/gebackend.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/psp/controls.h"
#include "engine/psp/gebackendlist.h"
#include "handheld/display/display.h"
#include "handheld/ge/ge.h"
#include "handheld/ge/gu.h"
#include "handheld/kernel/kernel.h"
#include "handheld/kernel/rtc.h"

using namespace rendpsp;

namespace {

// Runs the frame cycle around two scene lists, so the CPU can fill one while the GE reads the
// other. APIDLLinit allocates the list memory, sets up the GE through a direct list and opens
// scene list 0. Drawing entries then append words through gList until APIDLLtoggle closes the
// list, waits for the GE to finish the previous one, swaps buffers, starts a short direct list
// that calls the finished scene list, and opens the other one. Init must have succeeded first:
// without an open list the flip returns 0.
uint8_t* gSceneLists = nullptr;  // two lists, one after the other
uint8_t* gDirectList = nullptr;
int gListIndex = 0;
uint32_t gCapacity = kSceneListBytes;

uint32_t gFrameCounter = 0;
// Written from the vblank interrupt and read by the flip, hence atomic. Pacing uses only
// differences, and unsigned subtraction keeps them right when the count wraps.
std::atomic<uint32_t> gVblanks{0};
uint32_t gVblanksAtFlip = 0;

float gMatrices[18 * 16];

// Frame statistics.
int32_t gFlipsSinceReport = 0;
// In units of 1/65536 second, as the frame rate formula in report() shows: 2,185 ticks per flip
// come out at about 30 frames a second.
int32_t gFrameTimeSum = 0;
uint32_t gPreviousFlipEnd = 0;
uint32_t gFlipStart = 0;
int32_t gLargestList = 0;
int32_t gSmoothedFrameTime = 30;

// Keeps the low 32 bits of the microsecond tick, which wrap after about 71 minutes. Subtracting
// two readings still gives the right interval across one wrap.
uint32_t timerMicros() {
  uint64_t tick = 0;
  sceRtcGetCurrentTick(&tick);
  return static_cast<uint32_t>(tick);
}

uint8_t* sceneList(int index) { return gSceneLists + static_cast<size_t>(index) * kSceneListBytes; }

void openSceneList(int index) {
  gList.start = gList.pos = sceneList(index);
  gList.capacity = static_cast<int32_t>(gCapacity);
}

// Text on the screen with the library's debug font, while debug switch bit 1
// is set.
void screenPrint(int x, int y, const char* text) {
  if (sceKernelGetGPI() & 2) guDebugPrint(x, y, 0xFFFFFFFF, text);
}

// Bisects between 0 and 128 MB with real allocations, each freed at once. The first probe is 64
// MB: success puts the lower bound 4 bytes above it, failure the upper bound 4 bytes below. The
// result is a close estimate, or 0 when no probe succeeds.
int32_t largestHeapBlock() {
  int32_t low = 0, high = 134217728, best = 0;
  while (low < high) {
    int32_t middle = (low + high) / 2;
    if (void* p = heapAlloc(static_cast<size_t>(middle))) {
      heapFree(p);
      best = middle;
      low = middle + 4;
    } else {
      high = middle - 4;
    }
  }
  return best;
}

void report(int32_t listBytes) {
  int32_t best = largestHeapBlock();
  debugPrintf("CPU usage %3.2fms.  Largest free block : %dKB, %dMB\n",
              static_cast<double>(static_cast<int32_t>(gFlipStart - gPreviousFlipEnd)) * 0.001, best / 1024,
              best / 1048576);
  if (gFrameTimeSum != 0) {
    SRenderStats stats = gFrontEnd.frameStats ? gFrontEnd.frameStats() : SRenderStats{};
    // Sizes are cut to whole KB and raised by one, so 5,000 bytes print as 5KB.
    debugPrintf("FPS = %.3f,PC = %d,VC = %d,MC = %d,curDMA = %dKB,maxDMA = %dKB\n",
                gFlipsSinceReport * 65536.0 / gFrameTimeSum, stats.polygons, stats.vertices, stats.drawCalls,
                listBytes / 1024 + 1, gLargestList / 1024 + 1);
  }
}

void setVblankHandler() {
  sceKernelReleaseSubIntrHandler(PSP_VBLANK_INT, 0);
  sceKernelRegisterSubIntrHandler(PSP_VBLANK_INT, 0, vblankCounter, nullptr);
  sceKernelEnableSubIntr(PSP_VBLANK_INT, 0);
}

int returnsZero(const SApiArgs*) { return 0; }
int returnsOne(const SApiArgs*) { return 1; }

}  // namespace

namespace rendpsp {
// Even counts give buffer 0 and odd ones buffer 1. The flip raises the counter only after binding
// the buffer, so code recording the next scene list already gets the buffer that the next flip
// will bind for it.
uint32_t currentFrameBuffer() { return (gFrameCounter & 1) ? kFrameBuffer1 : kFrameBuffer0; }
}  // namespace rendpsp

// Runs in interrupt context, so it only counts. Relaxed order is enough because no other data is
// handed over through the counter.
void vblankCounter(int, void*) { gVblanks.fetch_add(1, std::memory_order_relaxed); }

void onGraphicsInit() {}

// Builds one direct list with the starting GE state, waits for it, and only then turns the display
// on. Returns 1, or 0 when list memory runs out; a buffer that was allocated stays in its global
// and is reused by a later call.
int APIDLLinit(void*) {
  debugPrintf("RENDPSP: Initialising graphics hardware...\n");
  static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (int i = 0; i < 18; ++i) std::memcpy(gMatrices + 16 * i, kIdentity, sizeof kIdentity);
  geResetTextures();
  // The GE reads its lists from the handheld's memory.
  if (!gSceneLists) gSceneLists = static_cast<uint8_t*>(heapAllocAligned(64, 2 * kSceneListBytes));
  if (!gDirectList) gDirectList = static_cast<uint8_t*>(heapAllocAligned(64, kDirectListBytes));
  if (!gSceneLists || !gDirectList) {
    debugPrintf("RENDPSP: Out of memory for the display lists\n");
    return 0;
  }

  guInitialize();
  guBeginList(gu::kDirect, gDirectList, kDirectListBytes);
  guSetDrawBuffer(hh::ge::psm::k5650, kFrameBuffer0, kStride);
  guSetDisplayBuffer(480, 272, kFrameBuffer1, kStride);
  guSetDepthBuffer(kDepthBufferOffset, kStride);
  // Depth runs backwards, 65535 near and 0 far. The greater-or-equal test and the clear value 0
  // below depend on this, so the three must change together.
  guSetDepthRange(65535, 0);
  debugPrintf("RENDPSP: Set Buffers...\n");
  // Puts the 480 by 272 screen in the middle of the GE's 4096-unit drawing space; the results,
  // 1808 and 1912, are written out in APIDLLtoggle.
  guSetScreenOffset(2048 - 240, 2048 - 136);
  guSetViewport(2048, 2048, 480, 272);
  guSetScissor(0, 0, 480, 272);
  guEnableState(gu::kScissorTest);
  guEnableState(gu::kClipPlanes);
  guSetBlendFunction(hh::ge::blend::kAdd, hh::ge::blend::kDoubleSrcAlpha, hh::ge::blend::kDoubleOneMinusSrcAlpha, 0, 0);
  guEnableState(gu::kBlend);
  guEnableState(gu::kTexture);
  guSetTextureFilter(hh::ge::tfx::kLinear, hh::ge::tfx::kLinear);
  guSetTextureFunction(hh::ge::tfx::kModulate, 1);
  guSetTextureLevelMode(hh::ge::tfx::kLevelConst, 0.0f);
  guSetShadeModel(gu::kSmooth);
  guDisableState(gu::kLighting);
  guSetDepthFunction(hh::ge::test::kGreaterEqual);
  guEnableState(gu::kDepthTest);
  guSetFrontFace(0);
  guDisableState(gu::kCullFace);
  guDisableState(gu::kLineSmooth);
  static constexpr int kDither[16] = {-4, 0, -3, 1, 2, -2, 3, -1, -3, 1, -4, 0, 3, -1, 2, -2};
  guSetDitherMatrix(kDither);
  guEnableState(gu::kDither);
  guSetClearColor(static_cast<uint32_t>(gDraw.words[5]));
  guSetClearDepth(0);
  guSetClearStencil(0);
  guMatrixStackSetup(gMatrices, 4, 4, 8, 2);
  guMatrixMode(gu::kProjection);
  guLoadIdentity();
  guPerspective(0.7853982f, 1.7647059f, 10.0f, 1000000.0f);
  guMatrixMode(gu::kModel);
  guEndList();
  debugPrintf("RENDPSP: Sending backDisplayList\n");
  guWaitList();
  guDisplayEnable(true);
  sceDisplayWaitVblankStartCB();

  setVblankHandler();

  debugPrintf("RENDPSP: Starting first frame display list\n");
  // The reset has to come before openSceneList, since it would wipe the start, position and
  // capacity set there.
  gList = GeListState{};
  gListIndex = 0;
  openSceneList(0);
  gList.viewportWidth = 480;
  gList.viewportHeight = 272;
  gList.formatSelector = 1;
  gList.clearDepth = 65535;
  gList.depthFar = 1;
  onGraphicsInit();
  debugPrintf("RENDPSP: Initialized graphics hardware OK\n");
  return 1;
}

int APIDLLkill() { FATAL_ERROR(kSite, "APIDLLkill - Shouldn't get here"); }

int geCreateDevice(int, const SRenderSettings*, void*) { return 1; }

int APIDLLfinishDMA(int) {
  debugPrintf("APIDLLfinishDMA - writeMe\n");
  if (guWaitList() < 0) FATAL_ERROR(kSite, "Error waiting for sync\n");
  return 1;
}

int APIDLLtoggle(const char*, int) {
  if (!gList.start) return 0;
  // The writer always keeps room for this word.
  uint32_t ret = hh::ge::word(hh::ge::cmd::kReturn, 0);
  std::memcpy(gList.pos, &ret, 4);
  gList.pos += 4;
  // The GE does not see the CPU's data cache, so the list, return word included, must be written
  // back to memory before the GE is sent to it.
  sceKernelDcacheWritebackAll();

  auto listBytes = static_cast<int32_t>(gList.pos - gList.start);
  gFlipStart = timerMicros();
  if (listBytes > gLargestList) gLargestList = listBytes;
  gFrameTimeSum += gFrameTimeTicks;
  ++gFlipsSinceReport;
  if (gFlipsSinceReport >= 101) {
    report(listBytes);
    gFlipsSinceReport = 0;
    gFrameTimeSum = 0;
  }

  if ((sceKernelGetGPI() & 0x40) && gFrameTimeTicks != 0) {
    // A running average that gives the new frame a weight of 1/16: from 30, a frame of 2,184 ticks
    // gives (450 + 2184) / 16 = 164. The text also needs debug switch bit 1, which screenPrint
    // checks.
    gSmoothedFrameTime = (gSmoothedFrameTime * 15 + gFrameTimeTicks) / 16;
    char text[32];
    std::snprintf(text, sizeof text, "fr: %0.2f", 65536.0 / gSmoothedFrameTime);
    screenPrint(400, 0, text);
  }

  // The GE may still be reading the scene list called by the last flip. That list and the direct
  // list are both rewritten from here on, so nothing may go on until it is done.
  if (guWaitList() < 0) FATAL_ERROR(kSite, "Error waiting for sync\n");

  // A frame lasts at least two vertical blanks unless it is late.
  if (gVblanks.load() - gVblanksAtFlip < 2) {
    // If the last flip was at count 100, a count of 100 now waits twice, 101 once, and 102 or more
    // not at all.
    sceDisplayWaitVblankStartCB();
    if (gVblanks.load() - gVblanksAtFlip < 2) sceDisplayWaitVblankStartCB();
  }
  // Takes the count as it is instead of adding 2, so a late frame does not shorten the frames
  // after it.
  gVblanksAtFlip = gVblanks.load();

  guSwapDisplayBuffers();

  guBeginList(gu::kDirect, gDirectList, kDirectListBytes);
  guSetDrawBuffer(hh::ge::psm::k5650, currentFrameBuffer(), kStride);
  guSetDepthBuffer(kDepthBufferOffset, kStride);
  guSetScreenOffset(1808, 1912);
  guSetViewport(2048, 2048, 480, 272);
  guSetDepthRange(65535, 0);
  guEnableState(gu::kScissorTest);
  guSetScissor(0, 0, 480, 272);
  guSetClearColor(0);
  guSetClearDepth(0);
  guSetClearStencil(0);
  guClearBuffers(gu::kClearColor | gu::kClearStencil | gu::kClearDepth | gu::kClearFast);
  guDisableState(gu::kDither);
  // The closing return word brings the GE back here, where the direct list then ends.
  guCallList(sceneList(gListIndex));
  guEndList();

  gListIndex ^= 1;
  sceKernelCheckCallback();
  openSceneList(gListIndex);
  newFrame();

  gPreviousFlipEnd = timerMicros();
  ++gFrameCounter;
  return 1;
}

void freezeDisplay() {
  auto* vram = static_cast<uint8_t*>(sceGeEdramGetAddr());
  sceDisplayWaitVblankStart();
  sceDisplaySetFrameBuf(vram, kStride, PSP_DISPLAY_PIXEL_FORMAT_565, PSP_DISPLAY_SETBUF_NEXTFRAME);
  const uint8_t* target = vram + kRenderTargetBase;
  uint8_t* frame = vram + kFrameBuffer0;
  for (int y = 0; y < 272; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const uint8_t* p = target + (static_cast<size_t>(y) * kStride + x) * 4;
      // Keeps the top 5, 6 and 5 bits of the first three bytes, the first one lowest: 255, 128, 8
      // becomes 31 | 32 << 5 | 1 << 11 = 3103. The fourth byte is dropped.
      auto v = static_cast<uint16_t>(p[0] >> 3 | (p[1] >> 2) << 5 | (p[2] >> 3) << 11);
      std::memcpy(frame + (static_cast<size_t>(y) * kStride + x) * 2, &v, 2);
    }
  }
  // 0x44000 is 512 * 272 * 2, the whole frame; the display reads memory, not the CPU cache.
  sceKernelDcacheWritebackRange(frame, 0x44000);
  sceDisplayWaitVblank();
  sceDisplaySetHoldMode(1);
}

void fillGeRenderApi(SRenderApi* api) {
  api->init = APIDLLinit;
  api->kill = APIDLLkill;
  api->createDevice = geCreateDevice;
  api->toggle = APIDLLtoggle;
  api->finishDMA = APIDLLfinishDMA;
  api->deviceStatus = returnsOne;
  api->beginScene = [](int) { return 1; };
  api->endScene = [](int) { return 1; };
  api->lockFrame = [](void**, int*) { return 0; };
  api->unlockFrame = [](int) { return 0; };
  api->allocateTexture = APIDLLallocateTexture;
  api->setTextureMemory = APIDLLsetTextureMemory;
  api->clearTextureMemory = APIDLLclearTextureMemory;
  api->uploadTexture = APIDLLuploadTexture;
  api->selectTexture = APIDLLselectTexture;
  api->freeTexture = APIDLLfreeTexture;
  api->clear = APIDLLclear;
  api->setViewport = APIDLLsetViewport;
  api->setProjection = APIDLLsetProjection;
  api->setAlpha = APIDLLsetAlpha;
  api->setColor = APIDLLsetColor;
  api->setAmbient = APIDLLsetAmbient;
  api->setLightColor = APIDLLsetLightColor;
  api->setTransforms = APIDLLsetTransforms;
  api->setTextureMatrix = APIDLLsetTextureMatrix;
  api->polyListLit = [](const litVertex*, int, const uint16_t*, int, uint32_t) { return 0; };
  api->setBoneMatrices = APIDLLsetBoneMatrices;
  api->polyList3D = APIDLLpolyList3D;
  api->polyListScreen = APIDLLpolyListScreen;
  api->slot35 = returnsZero;
  api->slot37 = returnsZero;
  api->freeAllTextures = APIDLLfreeAllTextures;
  api->setCullMode = APIDLLsetCullMode;
  api->setClipMask = APIDLLsetClipMask;
  api->setTextureClamp = APIDLLsetTextureClamp;
  api->setFog = [](int, int, int, float, float, float, float, float, float) { return 1; };
  api->setRenderMode = [](int, int) { return 0; };
  api->setLighting = APIDLLsetLighting;
  api->setExtraLight = [](int, float, float, float, float) { return 1; };
  api->slot50 = returnsZero;
  api->setTexture = APIDLLsetTexture;
  api->beginRenderToCubeMap = returnsZero;
  api->endRenderToCubeMap = returnsZero;
  api->selectRenderCubeMap = [](int, int) { return 0; };
  api->beginTargetModeB = returnsZero;
  api->endTargetModeB = returnsZero;
  api->slot57 = returnsZero;
  api->beginRenderToTexture = APIDLLbeginRenderToTexture;
  api->endRenderToTexture = APIDLLendRenderToTexture;
  api->selectRenderTexture = APIDLLselectRenderTexture;
  api->setAlphaRef = APIDLLsetAlphaRef;
  api->slot81 = returnsZero;
  api->slot82 = returnsZero;
  api->slot83 = returnsZero;
  api->setSrcBlend = APIDLLsetSrcBlend;
  api->setDestBlend = APIDLLsetDestBlend;
  api->setDepthFunc = APIDLLsetDepthFunc;
  api->slot88 = returnsOne;
  api->drawSprite = drawSprite;
  api->setClut = setClut;
  api->selectRawTexture = APIDLLselectRawTexture;
}

void installGeBackEnd() {
  SRenderBackEnd backEnd;
  backEnd.setFrontEnd = setGeFrontEnd;
  backEnd.fillRenderApi = fillGeRenderApi;
  backEnd.createDevice = geCreateDevice;
  backEnd.fillRect = fillRect;
  backEnd.selectStringTexture = selectStringTexture;
  backEnd.textureRecord = geTextureRecord;
  backEnd.readTextureData = readTextureData;
  setRenderBackEnd(backEnd);
}

// ---- for tests ----

const uint32_t* geSceneList() { return reinterpret_cast<const uint32_t*>(gList.start); }
uint32_t geSceneListBytes() { return gList.start ? static_cast<uint32_t>(gList.pos - gList.start) : 0; }
uint32_t geSceneListCapacity() { return static_cast<uint32_t>(gList.capacity); }

void geSetSceneListCapacityForTests(uint32_t bytes) {
  // Zero or too large a value means the full size; others are rounded down to whole words, so 1003
  // becomes 1000.
  gCapacity = bytes == 0 || bytes > kSceneListBytes ? kSceneListBytes : bytes & ~3u;
  if (!gList.start) return;
  // The open list cannot shrink below what it holds plus the return word: with 1,500 bytes
  // written, a request for 1,000 gives 1,504.
  uint32_t used = geSceneListBytes() + kReservedBytes;
  gList.capacity = static_cast<int32_t>(gCapacity < used ? used : gCapacity);
}

uint32_t geFrameCounter() { return gFrameCounter; }
uint32_t geVblankCount() { return gVblanks.load(); }

void geResetForTests() {
  geResetTextures();
  if (gSceneLists) heapFree(gSceneLists);
  if (gDirectList) heapFree(gDirectList);
  gSceneLists = gDirectList = nullptr;
  gListIndex = 0;
  gCapacity = kSceneListBytes;
  gFrameCounter = 0;
  gVblanks = 0;
  gVblanksAtFlip = 0;
  gFlipsSinceReport = gFrameTimeSum = 0;
  gPreviousFlipEnd = gFlipStart = 0;
  gLargestList = 0;
  gSmoothedFrameTime = 30;
  gList = GeListState{};
  gDraw = GeDrawState{};
  gFrontEnd = GeFrontEnd{};
  newFrame();
}
