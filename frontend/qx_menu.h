// The front end's menus. Every screen before and around play is a CMenu that
// its caller drives frame by frame: one process (the frame time in seconds)
// and one render, until the menu clears its active flag. A menu may open one
// submenu at a time; it owns it and deletes it once the submenu asks to close.
//
// Input comes from the engine's four input records (engine/psp/controls.h):
// cross accepts, circle goes back, START saves, a held direction repeats every
// 0.3 seconds. Texts are system-font labels (engine/psp/textlabel.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

// process's answer when no submenu answered.
constexpr int32_t kMenuNoAnswer = -10000;

// Button numbers of the input records used by the menus.
enum : int {
  kMenuStart = 3,
  kMenuUp = 4,
  kMenuRight = 5,
  kMenuDown = 6,
  kMenuLeft = 7,
  kMenuCircle = 13,
  kMenuCross = 14,
};

// Font colours of the menus (0xAARRGGBB; a shadow of 0 draws none).
constexpr uint32_t kFocusedTextColor = 0xFFFFFFFF;
constexpr uint32_t kFocusedShadowColor = 0xAA000000;
constexpr uint32_t kItemTextColor = 0xFFAAAAAA;
constexpr uint32_t kItemShadowColor = 0x88000000;
constexpr uint32_t kTitleTextColor = 0xFFFFAAAA;
constexpr uint32_t kTitleShadowColor = 0xAA000000;
constexpr uint32_t kHelpTextColor = 0xFFFFFFFF;
constexpr uint32_t kHelpShadowColor = 0;

// Set the system font's text and shadow colours.
void setItemColors(bool focused);
void setTitleColors();
void setHelpColors();

// The system language is Japanese (the help lines differ there).
bool menuJapanese();

class CMenu {
 public:
  CMenu();
  virtual ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  virtual void init();
  virtual void kill();
  virtual int32_t process(float frameTime);
  virtual void render();
  virtual void setHelpText(const char* text);

  bool isActive() const { return active; }
  // On this menu and down its chain of open submenus.
  void setActive(bool on);
  int32_t getInputDevice() const { return inputDevice; }
  void setInputDevice(int32_t device) { inputDevice = device; }
  // Opens a submenu made on the engine heap; this menu owns it from now on.
  void setActiveMenu(CMenu* submenu);
  // A fresh press of the button (consumed); a held direction answers again
  // each time it has been held for more than 0.3 seconds.
  bool wasPressed(int button);
  // Starts the sample while the menu is active; tagged effects stop when the
  // menu is killed. The effect's handle, 0 when nothing started.
  int playMenuSound(const char* sample, bool tag);

  // Shared by the menus: inactive, and the parent told to delete this one.
  void closeSelf();
  // The keys of a settings list: up and down move the selection; circle
  // closes the menu after `undo`; START closes it once the profile is saved.
  void handleSettingsKeys(int32_t& selection, int32_t count, void (*undo)());

  bool active;
  CMenu* parent;
  CMenu* activeMenu;
  int32_t inputDevice;  // -1: any of the four input records
  bool pendingDelete;
};

// Engine-heap blocks for submenus: fatal "Out of memory" when none is left.
void* allocSubmenu(size_t bytes);
void freeSubmenu(void* block);
// Makes a submenu on the engine heap.
template <typename T>
T* newSubmenu() {
  return new (allocSubmenu(sizeof(T))) T();
}
// Destroys a submenu made by newSubmenu (through its virtual destructor).
inline void deleteSubmenu(CMenu* menu) {
  if (!menu) return;
  menu->~CMenu();
  freeSubmenu(menu);
}

// ---- services the menus reach through hooks ----

// The sound engine's effects and music as the menus use them: the engine's
// unless replaced (tests record them here). A missing entry does nothing (a
// start answers 0).
struct MenuSound {
  int (*startSfxByName)(const char* sample) = nullptr;  // the effect's handle
  void (*setSfxUserData)(int handle, int index, void* data) = nullptr;
  void (*stopSfxByUserData)(void* data) = nullptr;
  void (*stopSfx)(int handle) = nullptr;
  void (*stopAllSfx)() = nullptr;
  void (*setBackgroundMusic)(const char* name) = nullptr;  // null stops the music
  void (*stopSoundOutput)(bool stop) = nullptr;
  void (*startSoundOutput)(bool start) = nullptr;
  void (*updateSound)() = nullptr;  // CSound::update
};
void setMenuSound(const MenuSound& sound);
const MenuSound& menuSound();
// The default entries again.
void useEngineMenuSound();

// Plays a sample untagged, whatever the state of any menu (sounds that must
// outlive the menu that starts them).
int playUntaggedSound(const char* sample);

// The network game as the menus use it: gPSPNetGame unless replaced (tests put
// a scripted lobby here).
struct MenuNetLink {
  int (*setHost)() = nullptr;
  int (*setClient)() = nullptr;
  int (*start)() = nullptr;
  int (*end)(bool force) = nullptr;
  int (*startMatching)(int option) = nullptr;
  int (*endMatching)() = nullptr;
  int (*getMatchingState)() = nullptr;
  int (*checkNetworkError)() = nullptr;
  int (*countListEntries)() = nullptr;
  int (*getNameByAddress)(int index, char* buffer, int size) = nullptr;
  int (*requestHost)(int index) = nullptr;
  int (*acceptChild)(int index) = nullptr;
  bool (*isHost)() = nullptr;
  bool (*isConnected)() = nullptr;
};
void setMenuNetLink(const MenuNetLink& link);
const MenuNetLink& menuNetLink();
void useEngineMenuNetLink();

// The renderer's screen-overlay flag: set while the menus draw full-screen 2D
// overlays and restored afterwards. The renderer keeps no such state of its
// own yet, so it is stored here for whoever reads it.
extern bool screenOverlayFlag;

// Saves the overlay flag and the renderer's alpha blend, sets both (the
// system-font shadows need blending), and restores them when it ends.
class OverlayScope {
 public:
  OverlayScope();
  ~OverlayScope();
  OverlayScope(const OverlayScope&) = delete;
  OverlayScope& operator=(const OverlayScope&) = delete;

 private:
  bool savedOverlay_;
  int savedBlend_;
};

// Waits that let system callbacks run.
void menuDelayMicros(uint32_t micros);
