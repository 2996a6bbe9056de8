// Module loading with retries, the font modules and the engine's own full-screen dialogs.
#include "engine/psp/dialogs.h"

#include <cstdio>
#include <cstring>

#include "engine/base/archive/newmsg.h"
#include "engine/graphics/fontcache_screen.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/textlabel.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"
#include "handheld/utility/savedata_dialog.h"
#include "handheld/utility/sysparam.h"

namespace {

constexpr int kJapanese = 6;  // systemLanguage()
// Compared with widths at whatever scale the font cache holds at that moment: layoutDialog
// measures at its caller's scale, drawDialogMessage at 0.8.
constexpr float kWrapWidth = 420.0f;
constexpr int kMessageDialogTurns = 30;
constexpr SceUInt kRetryMicros = 3'000'000;

// Errors after which another try cannot help.
constexpr unsigned kFinalLoadErrors[] = {0x80010002, 0x80020064, 0x8002012D, 0x8002012F,
                                         0x80020130, 0x80020143, 0x80020190};

// A negative id means there is nothing to unload. After a failed load it holds the error code
// rather than -1.
struct FontModule {
  const char* name;
  SceUID id;
};
// Table order is load order; unloading walks it backwards.
FontModule gFontModules[2] = {{"libfont.prx", -1}, {"libccc.prx", -1}};

// Starts with null entries, so a dialog can run before the game main has installed its services.
SPlatformServices gServices;
// Carries the renderer's blend setting from beginDialogFrame to whichever function ends the turn.
// There is one value, so dialog frames must not nest.
int gSavedAlphaBlend = 0;

bool isFinalLoadError(int code) {
  // The kernel returns these codes as negative ints. The cast makes the bit patterns comparable
  // with the unsigned table.
  for (unsigned c : kFinalLoadErrors)
    if (static_cast<unsigned>(code) == c) return true;
  return false;
}

// ---- one dialog turn ----

void beginDialogFrame() {
  CPlatformScreen& s = platformScreen();
  s.setViewport(0, 0, 480, 272);
  s.clearColourBuffer(0xFF000000);
  s.beginScene();
  s.setLighting(0);
  s.clearColourBuffer(s.colour());
  s.setColour(0xFFFFFFFF);
  // Must be read before the dialog switches blending on. Each turn has to end in endDialogFrame or
  // endAnsweredFrame, or the next turn would save the dialog's own setting as the one to restore.
  gSavedAlphaBlend = s.alphaBlend();
  s.setAlphaBlend(1);
  s.setSourceBlend(0);
  s.setAlphaReference(1);
}

void drawDialogBox() {
  struct Box {
    int x, y, w, h;
    uint32_t rgb;
  };
  // A black screen framed by a bevelled border.
  static constexpr Box kBoxes[] = {{0, 0, 480, 272, 0x000000},
                                   {1, 1, 478, 270, 0x808080},
                                   {2, 2, 476, 268, 0xFFFFFF},
                                   {3, 3, 474, 266, 0x808080},
                                   {4, 4, 472, 264, 0x000000}};
  CPlatformScreen& s = platformScreen();
  s.selectWhiteTexture();
  // Table order matters: each box is one pixel smaller on every side and paints over the middle of
  // the one before, leaving a one-pixel ring. Four rings remain around the inner 472 by 264 area.
  for (const Box& b : kBoxes) {
    // Replaces red, green and blue but keeps the alpha byte of the current colour.
    s.setColour((s.colour() & 0xFF000000) | b.rgb);
    s.drawSprite(0, 0, 1, 1, b.x, b.y, b.w, b.h, 0);
  }
}

void setDialogTextColours() {
  // A non-zero shadow colour also turns on the shadow pass in PSPFontCache::drawString. The
  // drawing helpers restore only the scale, so both colours stay set afterwards.
  gFontCache.shadowColor = 0xFF808080;
  gFontCache.textColor = 0xFFFFFFFF;
}

void drawDialogMessage(CTextLabel& message) {
  if (message.slot < 0) return;
  // The scale belongs to the one shared font cache, so it is put back after drawing for later text
  // and measurements.
  const float saved = gFontCache.scale;
  gFontCache.scale = 0.8f;
  // Japanese text is not wrapped: a long one is drawn large enough that the
  // label's own halving lands it at 0.6.
  if (systemLanguage() == kJapanese && gFontCache.measureWidth(message.text, true) > kWrapWidth)
    gFontCache.scale = 1.2f;
  setDialogTextColours();
  message.drawCentered(240.0f, 60.0f);
  gFontCache.scale = saved;
}

void drawDialogHelp(CTextLabel& help) {
  if (help.slot < 0) return;
  const float saved = gFontCache.scale;
  gFontCache.scale = 0.8f;
  setDialogTextColours();
  help.draw(15.0f, 250.0f);
  gFontCache.scale = saved;
}

void pollDialogInput(bool withSound) {
  // The sound system has no other update while a dialog blocks the game loop, hence the call once
  // per turn where the dialog asks for it.
  if (withSound && gServices.updateSound) gServices.updateSound();
  pollControls();
}

// A pressed edge in the engine's first input record (the pad).
bool pressed(int button) { return gInputDevices[0].pressed[button] != 0; }

// Ends an unanswered turn: presents the frame, restores blending, then sleeps 1,000 microseconds.
// The CB form of the delay lets the thread's pending kernel callbacks run while the dialog blocks.
void endDialogFrame() {
  CPlatformScreen& s = platformScreen();
  s.endScene();
  s.toggle();
  s.setAlphaBlend(gSavedAlphaBlend);
  sceKernelDelayThreadCB(1000);
}

// The answering turn presents nothing, but leaves the renderer as it found it.
void endAnsweredFrame() {
  CPlatformScreen& s = platformScreen();
  s.endScene();
  s.setAlphaBlend(gSavedAlphaBlend);
}

// Widest line of text[0, end) at the font cache's current scale.
float measurePrefix(char* text, size_t end) {
  // Cuts the text short in place for the measurement and then restores the byte, so the text must
  // be writable. An end equal to the length is fine, as it swaps the terminator with itself.
  const char kept = text[end];
  text[end] = '\0';
  const float w = gFontCache.measureWidth(text, true);
  text[end] = kept;
  return w;
}

}  // namespace

// A line with no space to break at is broken at its first space after the
// limit, or left long when it has none.
void wrapDialogText(char* text) {
  const size_t length = std::strlen(text);
  // The cursor is a byte index that grows until the prefix before it is too wide. Breaks only
  // overwrite spaces, so the length stays valid throughout.
  size_t cursor = length < 20 ? length : 20;
  while (cursor <= length && gFontCache.measureWidth(text, true) > kWrapWidth) {
    if (measurePrefix(text, cursor) <= kWrapWidth) {
      ++cursor;
      continue;
    }
    // The search for a space must stop at the current line's start, or a space in an already
    // finished line would be broken again.
    size_t lineStart = cursor;
    while (lineStart > 0 && text[lineStart - 1] != '\n') --lineStart;
    size_t space = cursor;
    while (space > lineStart && text[space - 1] != ' ') --space;
    if (space > lineStart) {
      // Example: if the prefix of 55 bytes is the first too wide and the last space is at index
      // 50, that byte becomes the newline and the cursor returns to 50. Each pass here uses up a
      // space, so the loop cannot repeat forever.
      text[space - 1] = '\n';
      cursor = space - 1;
      continue;
    }
    size_t next = cursor;
    while (next < length && text[next] != ' ' && text[next] != '\n') ++next;
    if (next < length && text[next] == ' ') text[next] = '\n';
    // Steps past the break. With no break found, next can reach the length, and the cursor then
    // exceeds it and ends the loop.
    cursor = next + 1;
  }
}

namespace {

// Prepares both labels once, before the first frame; closeDialog is the counterpart that releases
// them. The text may be rewritten by wrapping, which is why callers pass their own buffer, and
// wrapping has to precede message.setText.
void layoutDialog(char* text, CTextLabel& help, CTextLabel& message, bool yesNo) {
  platformScreen().cacheBuiltinTextures();
  char line[64];
  if (yesNo)
    std::snprintf(line, sizeof line, "%s%s%s%s%s%s%s", "\xE2\x95\xB3", "  ", lookupMessage("YES"), "  ", "\xE2\x97\x8B",
                  "  ", lookupMessage("NO"));
  else
    std::snprintf(line, sizeof line, "%s%s%s", "\xE2\x95\xB3", "  ", lookupMessage("OK"));
  help.setText(line);
  help.cache();
  if (systemLanguage() != kJapanese && gFontCache.measureWidth(text, true) > kWrapWidth) wrapDialogText(text);
  message.setText(text);
  message.cache();
}

void closeDialog(CTextLabel& help, CTextLabel& message) {
  // Drops the press that answered the dialog, so the game does not react to it as well.
  clearButtonPresses();
  help.uncache();
  message.uncache();
  CPlatformScreen& s = platformScreen();
  // Repeated clears and toggles replace the dialog's picture in the buffers being swapped, so it
  // does not reappear when the game resumes.
  for (int i = 0; i < 4; ++i) {
    s.clearColourBuffer(0xFF000000);
    s.toggle();
  }
}

void copyMessage(char (&buffer)[512], const char* text) {
  // A null text becomes an empty one. Longer texts are cut to 511 bytes, and strncpy writes no
  // terminator in that case, so the next line sets it.
  std::strncpy(buffer, text ? text : "", sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
}

}  // namespace

int loadModule(const char* path, SModuleLoadOption* loadOption, void* startOption) {
  char mapped[kPlatformPathSize];
  // When no mapping is found, the path is used as given, cut to the buffer size.
  if (!mapPlatformPath(mapped, path, 0)) {
    std::strncpy(mapped, path, sizeof mapped - 1);
    mapped[sizeof mapped - 1] = '\0';
  }
  debugPrintf("Loading relocatable module %s...\n", mapped);
  SceUID id;
  for (;;) {
    // The wait is repeated before every try, since the drive may have become unready during the
    // delay. A failed wait ends the call without a retry.
    const int ready = sceUmdWaitDriveStatCB(PSP_UMD_READY, 0);
    if (ready < 0) return ready;
    id = sceKernelLoadModule(mapped, 0, loadOption);
    if (id >= 0) break;
    if (isFinalLoadError(id)) {
      debugPrintf("sceKernelLoadModule failed on %s: 0x%x\n", path, static_cast<unsigned>(id));
      return id;
    }
    debugPrintf("loadModule retrying %s: 0x%x\n", path, static_cast<unsigned>(id));
    sceKernelDelayThreadCB(kRetryMicros);
  }
  int status = 0;
  const int rc = sceKernelStartModule(id, 0, nullptr, &status, startOption);
  if (rc >= 0)
    debugPrintf("module %s started successfully.\n", path);
  else
    debugPrintf("fatal error : cannot start %s 0x%08x\n", path, static_cast<unsigned>(rc));
  // The id is returned even when the start failed, so a non-negative result means loaded, not
  // necessarily running.
  return id;
}

int stopModule(SceUID module) {
  int status = 0;
  // A module has to be stopped before it can be unloaded. If stopping fails, the unload is not
  // tried and the id stays valid.
  int rc = sceKernelStopModule(module, 0, nullptr, &status, nullptr);
  if (rc < 0) {
    debugPrintf("stopModule failed: 0x%x\n", static_cast<unsigned>(rc));
    return rc;
  }
  rc = sceKernelUnloadModule(module);
  if (rc < 0) {
    debugPrintf("unloadModule failed: 0x%x\n", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

int loadFontModules() {
  for (FontModule& m : gFontModules) {
    m.id = loadModule(m.name, nullptr, nullptr);
    if (m.id < 0) {
      debugPrintf("Could not load module %s!\n", m.name);
      // The failed entry holds a negative id and is skipped, so this unloads just the modules that
      // did load.
      unloadFontModules();
      return -1;
    }
  }
  return 0;
}

int unloadFontModules() {
  for (int i = 1; i >= 0; --i) {
    FontModule& m = gFontModules[i];
    if (m.id < 0) continue;
    if (stopModule(m.id) < 0) {
      debugPrintf("Could not unload module %s!\n", m.name);
      // Keeps the id, so a later call can try this module again; modules earlier in the table stay
      // loaded too.
      return -1;
    }
    m.id = -1;  // unloaded: a second unload has nothing to do
  }
  return 0;
}

SceUID fontModuleId(int index) { return index >= 0 && index < 2 ? gFontModules[index].id : -1; }

int setDialogLanguage(SceUtilityDialogCommon* header) {
  return sceUtilityGetSystemParamInt(hh::utility::kParamLanguage, &header->language);
}

void setPlatformServices(const SPlatformServices& services) { gServices = services; }
// Returns a reference to the stored copy, so a holder sees services installed later.
const SPlatformServices& platformServices() { return gServices; }

void runMessageDialog(const char* text) {
  debugPrintf("Running message dialog %s\n", text ? text : "");
  char buffer[512];
  copyMessage(buffer, text);
  CTextLabel help, message;
  layoutDialog(buffer, help, message, false);
  // Needs no answer: after 30 turns the loop ends by itself. Either way out has restored blending,
  // through endDialogFrame or endAnsweredFrame.
  for (int turn = 0; turn < kMessageDialogTurns; ++turn) {
    beginDialogFrame();
    drawDialogBox();
    drawDialogMessage(message);
    pollDialogInput(true);
    if (pressed(kButtonCross)) {
      endAnsweredFrame();
      break;
    }
    endDialogFrame();
  }
  closeDialog(help, message);
  debugPrintf("Done running error dialog\n");
}

void runErrorDialog(int code, const char* text) {
  char buffer[512];
  if (text)
    copyMessage(buffer, text);
  else
    std::snprintf(buffer, sizeof buffer, lookupMessage("An error has occurred (%x)"), static_cast<unsigned>(code));
  debugPrintf("Running error dialog %s\n", buffer);
  CTextLabel help, message;
  layoutDialog(buffer, help, message, false);
  for (;;) {
    beginDialogFrame();
    drawDialogBox();
    drawDialogMessage(message);
    drawDialogHelp(help);
    pollDialogInput(true);
    if (pressed(kButtonCross)) {
      endAnsweredFrame();
      break;
    }
    endDialogFrame();
  }
  closeDialog(help, message);
  debugPrintf("Done running error dialog\n");
}

bool runYesNoDialog(const char* text) {
  debugPrintf("Running yesno dialog %s\n", text ? text : "");
  char buffer[512];
  copyMessage(buffer, text);
  CTextLabel help, message;
  layoutDialog(buffer, help, message, true);
  bool answer;
  for (;;) {
    beginDialogFrame();
    drawDialogBox();
    drawDialogMessage(message);
    drawDialogHelp(help);
    pollDialogInput(false);
    // Cross is tested first, so it wins when both buttons are pressed in the same turn. Both exits
    // skip endDialogFrame and share the endAnsweredFrame after the loop.
    if (pressed(kButtonCross)) {
      answer = true;
      break;
    }
    if (pressed(kButtonCircle)) {
      answer = false;
      break;
    }
    endDialogFrame();
  }
  endAnsweredFrame();
  closeDialog(help, message);
  debugPrintf("Done running error dialog\n");
  return answer;
}

void setDebugLights(const char* text) {
  if (!text) return;
  uint32_t bits = 0;
  // Character i controls bit i, so "101" gives 5. Characters other than '1' leave their light off,
  // and those after the eighth are ignored.
  for (int i = 0; i < 8 && text[i]; ++i)
    if (text[i] == '1') bits |= 1u << i;
  sceKernelSetGPO(bits);
}

void setDebugLightBits(int bits) { sceKernelSetGPO(static_cast<uint32_t>(bits) & 0xFF); }

void debugScreenPrint(int x, int y, const char* text) {
  if (sceKernelGetGPI() & 0x2) platformScreen().debugPrint(x, y, 0xFFFFFFFF, text);
}

void resetDialogsForTests() {
  // Forgets the ids without unloading anything.
  gFontModules[0].id = gFontModules[1].id = -1;
  gServices = SPlatformServices{};
  gSavedAlphaBlend = 0;
}
