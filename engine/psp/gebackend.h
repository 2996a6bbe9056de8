// The GE back end of the renderer: its entries fill the SRenderApi slots
// (engine/graphics/renderapi.h). Every drawing and state entry appends GE
// command words (handheld/ge/commands.h) to the current scene list; the flip
// hands the finished list to the GE and shows the previous frame.
//
// Fatal errors name the unit "engine/psp/rendpsp".
#pragma once
#include <cstdint>

#include "engine/graphics/renderapi.h"

void setGeFrontEnd(const GeFrontEnd& frontEnd);

// Fills the slots this back end provides (the others stay as they are).
void fillGeRenderApi(SRenderApi* api);
// Hands the renderer this back end's entries (setRenderBackEnd); the engine's
// start-up runs it.
void installGeBackEnd();

// ---- initialisation, lists and the flip ----
int APIDLLinit(void* capabilities);
int APIDLLkill();
int geCreateDevice(int adapter, const SRenderSettings* settings, void* capabilities);  // slot 2
int APIDLLtoggle(const char* text, int device);
int APIDLLfinishDMA(int device);
// Shows render target 0 in frame buffer 0 and holds the display (the
// hand-back to the launcher).
void freezeDisplay();
void vblankCounter(int subIntr, void* arg);
// Called once the GE is up; empty.
void onGraphicsInit();

// ---- render state, clears, transforms, lights ----
int APIDLLclear(int flags, uint32_t color);
int APIDLLsetViewport(int x, int y, int width, int height);
int APIDLLsetProjection(int orthographic, float a, float b, float nearClip, float farClip);
int APIDLLsetAlpha(int device, float alpha);
int APIDLLsetColor(float alpha, float red, float green, float blue);
int APIDLLsetAmbient(int device, float red, float green, float blue);
int APIDLLsetLightColor(int light, float red, float green, float blue);
int APIDLLsetTransforms(const matrixStackEntry* top);
int APIDLLsetTextureMatrix(const SMatrix44* matrix, int stage);
int APIDLLsetBoneMatrices(const SMatrix44* matrices, int count);
int APIDLLsetCullMode(int mode, int device);
int APIDLLsetClipMask(int mask, int device);
int APIDLLsetTextureClamp(int bits, int stage, int device);
int APIDLLsetLighting(int on, int old);
int APIDLLsetTexture(const void* texture, int zero, const void* old);
int APIDLLsetAlphaRef(int ref, int old);
int APIDLLsetSrcBlend(int mode);
int APIDLLsetDestBlend(int mode);
int APIDLLsetDepthFunc(int mode);
// Run by every primitive before its vertices: lights, blending, alpha test,
// depth, texture binding and texture mapping by the recorded state.
void applyDrawState(uint32_t flags, uint8_t lit);
// The enable writer; state numbers are those of guEnableState.
void geSetState(int state, int on);
// Clears the whole drawing area (16 sprites of 64 pixels) or one rectangle.
void geClear(int formatSelector, uint32_t color, int stencil, int depth, int colorOn, int stencilOn, int depthOn);
void geClearRect(int formatSelector, uint32_t color, int stencil, int depth, int colorOn, int stencilOn, int depthOn,
                 int x, int y, int width, int height);

// ---- textures and palettes ----
constexpr int kGeTextureCount = 3000;
int APIDLLallocateTexture(const STextureDesc* desc, uint8_t noMemory);
int APIDLLsetTextureMemory(int handle, void* memory);
int APIDLLclearTextureMemory(int handle);
int APIDLLuploadTexture(int handle, const STextureEntry* entry);
int APIDLLselectTexture(int handle, int stage);
int APIDLLfreeTexture(int handle);
int APIDLLfreeAllTextures();
int setClut(int entryCount, int format, const void* table);
int APIDLLselectRawTexture(int geFormat, const void* address, int width, int height);
void reallySelectTexture(int handle);
class CInStream;
// Reads a texture's palette and pixels from a stream into its memory; the
// byte count of the last read (negative on a failed read).
int readTextureData(int handle, CInStream* stream);
void selectStringTexture(const SStringBitmap* bitmap, uint32_t argb);
// The texture the next primitive binds (-1 after a raw bind), and the one whose
// commands were last written.
int geCurrentTexture();
int geBoundTexture();
void geSetTextureHandles(int current, int bound);

const BackEndTexture* geTextureRecord(int handle);

// ---- primitives ----
int APIDLLpolyList3D(const colorVertex* v, int vertexCount, const uint16_t* indices, int triangles, uint32_t flags);
int APIDLLpolyListScreen(const screenVertex* v, int vertexCount, const uint16_t* indices, int triangles,
                         uint32_t flags);
int drawSprite(const SSpriteRect* source, const SSpriteRect* destination, int flags);
void fillRect(int x0, int y0, int x1, int y1);
void setSpriteBatch(const void* word);

// ---- render targets ----
constexpr uint32_t kRenderTargetBase = 0x14c000;
constexpr uint32_t kRenderTargetStep = 0x100000;
int APIDLLbeginRenderToTexture(int index, intptr_t second, const float* saved);
int APIDLLendRenderToTexture();
int APIDLLselectRenderTexture(int index, int stage);
void grabFrameToTexture(int index);

// ---- for tests ----
// The scene list being written: its first byte and the bytes written so far.
const uint32_t* geSceneList();
uint32_t geSceneListBytes();
uint32_t geSceneListCapacity();
// Sets the capacity of the lists the next flips open (0: the normal 655,360);
// the buffers stay as they are.
void geSetSceneListCapacityForTests(uint32_t bytes);
// Flips done, and vertical blanks counted by vblankCounter.
uint32_t geFrameCounter();
uint32_t geVblankCount();
// Back to the state at program start (frees what the back end allocated).
void geResetForTests();
