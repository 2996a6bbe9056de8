// CMenu and its frame-by-frame process and render, the base of every front-end screen.
#include "frontend/qx_menu.h"

#include "engine/graphics/mini3d.h"
#include "engine/platform/debug.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/netgame.h"
#include "engine/sound/at3_music.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sound.h"
#include "frontend/profile.h"
#include "handheld/io/umd.h"
#include "handheld/kernel/kernel.h"

namespace {

// Menus form a chain through activeMenu and parent, and process walks that chain down to the
// innermost open submenu before anything is deleted. A menu that closes only clears its active
// flag and sets pendingDelete on its parent; the parent destroys it after the child's process call
// has returned. Button presses are read from the input records and cleared as they are taken, so
// the first menu or widget to ask gets the press. Sound and network calls go through two tables of
// function pointers that can be swapped as a whole.
constexpr const char* kSite = "qx_menu";
constexpr float kRepeatSeconds = 0.3f;
constexpr int kJapanese = 6;

// The lambdas capture nothing, so they convert to plain function pointers, and gSound is read only
// when one is called. That lets the table be built at compile time, before the sound engine
// exists.
constexpr MenuSound engineSound() {
  MenuSound s;
  s.startSfxByName = [](const char* sample) { return gSound->startSfxByName(sample); };
  s.setSfxUserData = [](int handle, int index, void* data) { gSound->setSfxUserData(handle, index, data); };
  s.stopSfxByUserData = [](void* data) { gSound->stopSfxByUserData(data); };
  s.stopSfx = [](int handle) { gSound->stopSfx(handle); };
  s.stopAllSfx = [] { gSound->stopAllSfx(); };
  s.setBackgroundMusic = setBackgroundMusic;
  s.stopSoundOutput = stopSoundOutput;
  s.startSoundOutput = startSoundOutput;
  s.updateSound = [] { gSound->update(); };
  return s;
}

constexpr MenuNetLink engineNetLink() {
  MenuNetLink l;
  l.setHost = [] { return gPSPNetGame.setHost(); };
  l.setClient = [] { return gPSPNetGame.setClient(); };
  l.start = [] { return gPSPNetGame.start(); };
  l.end = [](bool force) { return gPSPNetGame.end(force); };
  l.startMatching = [](int option) { return gPSPNetGame.startMatching(option); };
  l.endMatching = [] { return gPSPNetGame.endMatching(); };
  l.getMatchingState = [] { return gPSPNetGame.getMatchingState(); };
  l.checkNetworkError = [] { return gPSPNetGame.checkNetworkError(); };
  l.countListEntries = [] { return gPSPNetGame.countListEntries(); };
  l.getNameByAddress = [](int index, char* buffer, int size) {
    return gPSPNetGame.getNameByAddress(index, buffer, size);
  };
  l.requestHost = [](int index) { return gPSPNetGame.requestHost(index); };
  l.acceptChild = [](int index) { return gPSPNetGame.acceptChild(index); };
  l.isHost = [] { return gPSPNetGame.isHost != 0; };
  l.isConnected = [] { return gPSPNetGame.isConnected != 0; };
  return l;
}

// constinit has both tables filled before any constructor runs, so the order in which files are
// initialised does not matter to code that uses them.
constinit MenuSound gSoundHooks = engineSound();
constinit MenuNetLink gNetLink = engineNetLink();

// The "any record" value -1 fails this test, which is how wasPressed chooses between one record
// and all of them.
bool validDevice(int32_t device) { return device >= 0 && device < kInputDeviceCount; }
bool validButton(int button) { return button >= 0 && button < 32; }

// Takes and clears one record's press flag of the button.
bool takeDevicePress(SInputDevice& device, int button) {
  bool pressed = device.pressed[button] != 0;
  device.pressed[button] = 0;
  return pressed;
}

// A direction held past the repeat time is forced up in the record, so the
// next pad sample reports it as a fresh press.
void releaseHeldDirection(SInputDevice& device, int button) {
  if (device.down[button] && getButtonTime(&device, button) > kRepeatSeconds) setButtonState(&device, button, 0);
}

}  // namespace

bool screenOverlayFlag = false;

void setItemColors(bool focused) {
  gFontCache.textColor = focused ? kFocusedTextColor : kItemTextColor;
  gFontCache.shadowColor = focused ? kFocusedShadowColor : kItemShadowColor;
}

void setTitleColors() {
  gFontCache.textColor = kTitleTextColor;
  gFontCache.shadowColor = kTitleShadowColor;
}

void setHelpColors() {
  gFontCache.textColor = kHelpTextColor;
  gFontCache.shadowColor = kHelpShadowColor;
}

bool menuJapanese() { return systemLanguage() == kJapanese; }

void* allocSubmenu(size_t bytes) {
  // This is raw storage: newSubmenu constructs the object in it, and deleteSubmenu must run the
  // destructor before the block is freed. Plain delete does not fit such a block.
  void* block = heapAllocAligned(16, bytes);
  if (!block) FATAL_ERROR(kSite, "Out of memory");
  return block;
}

void freeSubmenu(void* block) { heapFree(block); }

// ---- hooks ----

void setMenuSound(const MenuSound& sound) { gSoundHooks = sound; }
const MenuSound& menuSound() { return gSoundHooks; }
void useEngineMenuSound() { gSoundHooks = engineSound(); }

int playUntaggedSound(const char* sample) {
  return gSoundHooks.startSfxByName ? gSoundHooks.startSfxByName(sample) : 0;
}

void setMenuNetLink(const MenuNetLink& link) { gNetLink = link; }
const MenuNetLink& menuNetLink() { return gNetLink; }
void useEngineMenuNetLink() { gNetLink = engineNetLink(); }

// The initialisers save the old values before the body overwrites them. Scopes can therefore nest:
// an inner one saves true and 1, puts those back, and the outer one restores the original state.
OverlayScope::OverlayScope() : savedOverlay_(screenOverlayFlag), savedBlend_(CMini3D::alphaBlend) {
  screenOverlayFlag = true;
  CMini3D::alphaBlend = 1;
}

OverlayScope::~OverlayScope() {
  screenOverlayFlag = savedOverlay_;
  CMini3D::alphaBlend = savedBlend_;
}

void menuDelayMicros(uint32_t micros) { sceKernelDelayThreadCB(micros); }

// ---- CMenu ----

CMenu::CMenu() : active(false), parent(nullptr), activeMenu(nullptr), inputDevice(-1), pendingDelete(false) {}

// During destruction the derived part is already gone, so only the base kill can run here. Owners
// call the virtual kill() first to let a derived override clean up; this second run then finds the
// links already null.
CMenu::~CMenu() { CMenu::kill(); }

void CMenu::init() {}

// Tears down from the innermost menu outwards and leaves the object in its unopened state, so
// calling it again is harmless.
void CMenu::kill() {
  if (activeMenu) {
    activeMenu->kill();
    debugPrintf("deleting menu from kill()\n");
    deleteSubmenu(activeMenu);
    activeMenu = nullptr;
  }
  if (parent) {
    // The parent still points at this menu, so it is told to delete it on its next process.
    parent->pendingDelete = true;
    parent = nullptr;
  }
  inputDevice = -1;
  active = false;
  // Must come after the submenu's kill, which sets this very flag through its parent pointer.
  pendingDelete = false;
  // Matches the tag given by playMenuSound. Untagged sounds play on.
  if (gSoundHooks.stopSfxByUserData) gSoundHooks.stopSfxByUserData(this);
}

int32_t CMenu::process(float frameTime) {
  // With no disc in the drive the whole chain stands still: no input is read and a pending
  // deletion waits. The answer is then 0, not kMenuNoAnswer.
  if (!(sceUmdGetDriveStat() & PSP_UMD_PRESENT)) return 0;
  // The answer is taken before the deletion below, so a submenu that closes itself in this call
  // still delivers its last result.
  int32_t result = activeMenu ? activeMenu->process(frameTime) : kMenuNoAnswer;
  if (pendingDelete) {
    if (activeMenu) {
      activeMenu->kill();
      debugPrintf("deleting menu from process() 0x%x\n",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(activeMenu)));
      deleteSubmenu(activeMenu);
      activeMenu = nullptr;
    }
    // Cleared last because the submenu's kill has just raised it again through its parent pointer.
    pendingDelete = false;
  }
  return result;
}

void CMenu::render() {}

void CMenu::setHelpText(const char* text) {
  // Passes the text up the chain until a menu overrides this; without a parent the text is
  // dropped.
  if (parent) parent->setHelpText(text);
}

void CMenu::setActive(bool on) {
  for (CMenu* m = this; m; m = m->activeMenu) m->active = on;
}

void CMenu::setActiveMenu(CMenu* submenu) {
  if (!submenu) debugPrintf("WTF? newActiveMenu is NULL\n");
  if (activeMenu) {
    debugPrintf("WTF? activeMenu is NON-NULL\n");
    // The one it replaces is still owned here: it must not be lost.
    if (activeMenu != submenu) {
      // Cutting the link first keeps the old submenu's kill from setting pendingDelete here, which
      // would make the next process delete the new submenu.
      activeMenu->parent = nullptr;
      activeMenu->kill();
      deleteSubmenu(activeMenu);
    }
  }
  activeMenu = submenu;
  debugPrintf("activeMenu is 0x%x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(submenu)));
  if (!submenu) return;
  // Copied once at opening: a later setInputDevice on this menu does not reach the submenu,
  // whereas setActive does.
  submenu->inputDevice = inputDevice;
  submenu->active = active;
  submenu->parent = this;
}

bool CMenu::wasPressed(int button) {
  if (!validButton(button)) return false;
  // Relies on the four directions having consecutive numbers, 4 to 7.
  const bool direction = button >= kMenuUp && button <= kMenuLeft;
  if (!validDevice(inputDevice)) {
    if (takeButtonPress(button)) return true;
    if (direction)
      for (SInputDevice& device : gInputDevices) releaseHeldDirection(device, button);
    // A forced release does not count as a press in this call; the repeat arrives once a later pad
    // sample has set the press flag.
    return false;
  }
  SInputDevice& device = gInputDevices[inputDevice];
  if (takeDevicePress(device, button)) return true;
  if (direction) releaseHeldDirection(device, button);
  return false;
}

int CMenu::playMenuSound(const char* sample, bool tag) {
  // A closed menu is silent, which is why closing sounds go through playUntaggedSound.
  if (!active || !gSoundHooks.startSfxByName) return 0;
  int handle = gSoundHooks.startSfxByName(sample);
  if (tag && gSoundHooks.setSfxUserData) gSoundHooks.setSfxUserData(handle, 0, this);
  return handle;
}

void CMenu::closeSelf() {
  setActive(false);
  // Only a mark, so the caller may go on using this object after the call. A menu without a parent
  // just becomes inactive.
  if (parent) parent->pendingDelete = true;
}

void CMenu::handleSettingsKeys(int32_t& selection, int32_t count, void (*undo)()) {
  if (wasPressed(kMenuDown)) {
    // Wraps at the end: with count 5, row 4 goes to (4 + 1) % 5 = 0. The count must not be 0.
    selection = (selection + 1) % count;
    playMenuSound("UI_nav_down.wav", true);
  } else if (wasPressed(kMenuUp)) {
    // Adding count first avoids a negative remainder: with count 5, row 0 goes to (0 + 4) % 5 = 4.
    selection = (selection + count - 1) % count;
    playMenuSound("UI_nav_up.wav", true);
  } else if (wasPressed(kMenuCircle)) {
    closeSelf();
    // Called without a null check, so each caller must supply a function.
    undo();
    playUntaggedSound("UI_back.wav");
  } else if (wasPressed(kMenuStart)) {
    // A negative result means the save failed; the menu then stays open and silent, so the player
    // can try again or back out.
    if (saveProfileToMemoryStick() >= 0) {
      closeSelf();
      playUntaggedSound("UI_back.wav");
    }
  }
}
