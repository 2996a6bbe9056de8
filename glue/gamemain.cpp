// The game main, the hand-back to the launcher and the save prompt.
#include "glue/gamemain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/base/archive/newmsg.h"
#include "engine/base/archive/pod.h"
#include "engine/base/core/random.h"
#include "engine/base/stream/instream.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/asyncio.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/platform.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/gebackend.h"
#include "engine/psp/netgame.h"
#include "engine/sound/at3_music.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sample_table.h"
#include "engine/sound/sound.h"
#include "engine/startup/psprun.h"
#include "frontend/background.h"
#include "frontend/dialogmenu.h"
#include "frontend/gamemodeblock.h"
#include "frontend/menuscreen.h"
#include "frontend/modemenu.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "frontend/qx_menu.h"
#include "frontend/unlockable.h"
#include "glue/arcade_main.h"
#include "glue/engine_services.h"
#include "glue/frameshell.h"
#include "glue/kit_sound.h"
#include "glue/kit_textures.h"
#include "glue/shell_state.h"
#include "handheld/io/umd.h"
#include "handheld/power/power.h"

// Brings the engine up, runs the mode menu, enters the arcade game and finally replaces the
// program with the launcher, passing it the profile as text. The path runs one way: gameMain ends
// in returnToLauncher, which never returns and is also where the pause menu leads. The menu loops
// here draw into a render texture, copy it to the screen and flip, and they take their step from
// the frame time that updateFrameTime stores. System calls go through wrappers that prefer a
// replacement in gServices.
int32_t gFrameTimeTicks = 0;
float gFrameTime = 0.0f;
int32_t tokensAtStart = 0;

namespace {

constexpr const char* kSite = "gamemain";
constexpr const char* kLauncher = "disc0:/PSP_GAME/SYSDIR/BOOT.BIN";
constexpr const char* kLoadScreen = "eng_tvlo_mule_main_load_screen.tga";
constexpr int kRenderTexture = 0;

// Zero after a reset, so the next updateFrameTime measures from timer reading 0 and not from the
// moment of the reset.
uint32_t gPreviousReading = 0;
ShellServices gServices;
// Holds the text as the message prints it: a file name already carries its quotes, the plain word
// does not.
std::string gProfileSource = "argument";
bool gModeMenuSkipped = false;

int systemMount(const char* name, char* error) { return gPod->mount(name, error, false); }

// Like the wrappers below, this looks at gServices on each call, so a replacement set later still
// takes effect.
int loadExec(const char* file, SceKernelLoadExecParam* param) {
  return gServices.loadExec ? gServices.loadExec(file, param) : sceKernelLoadExec(file, param);
}
int mountOnce(const char* name, char* error) {
  return gServices.mountVolume ? gServices.mountVolume(name, error) : systemMount(name, error);
}
bool discPresent() {
  const int state = gServices.driveState ? gServices.driveState() : sceUmdGetDriveStat();
  // The drive state is a set of bits, so only the disc-present bit is tested and the others may
  // have any value.
  return (state & PSP_UMD_PRESENT) != 0;
}

// The CB form lets pending kernel callbacks run during the wait, which a plain delay would not do.
void delayOneMillisecond() { sceKernelDelayThreadCB(1000); }
bool quitScreen(const char* text) {
  return gServices.quitScreen ? gServices.quitScreen(text) : qxRenderQuitScreen(text);
}
int endNetwork(bool force) { return gServices.endNetwork ? gServices.endNetwork(force) : gPSPNetGame.end(force); }

// The volume is not (yet) there to open, as opposed to there but unreadable.
bool notOpenableYet(const char* error) {
  // The failure arrives only as text, so it is compared with the messages as lookupMessage gives
  // them.
  if (std::strcmp(error, lookupMessage("File not found")) == 0) return true;
  const char* unable = lookupMessage("Unable to open file '%s'");
  // The file name varies, so only the part before the placeholder counts: "Unable to open file
  // 'KZ6DATA.POD'" matches on its first 21 characters.
  const char* conversion = std::strstr(unable, "%s");
  const size_t prefix = conversion ? static_cast<size_t>(conversion - unable) : std::strlen(unable);
  // A message that began with the placeholder would leave an empty prefix, and that would match
  // any error, so it counts as no match.
  return prefix > 0 && std::strncmp(error, unable, prefix) == 0;
}

void updateSound() { gSound->update(); }

// Needs an open scene and leaves a new one open, so calls can follow each other directly.
void flip() {
  CMini3D::endScene();
  CMini3D::toggle();
  CMini3D::beginScene();
}

void drawRenderTextureOverScreen() {
  CMini3D::selectRenderTexture(kRenderTexture, 0);
  SSpriteRect all{0, 0, CMini3D::screenWidth, CMini3D::screenHeight};
  CMini3D::drawSprite(&all, &all, 0);
}

// The menus reach the music through their hooks; the music thread is ours.
void installMusic() {
  // Menu hooks that are already set are kept and only empty ones are filled, while the kit's table
  // is built afresh.
  MenuSound sound = menuSound();
  if (!sound.setBackgroundMusic) sound.setBackgroundMusic = setBackgroundMusic;
  if (!sound.updateSound) sound.updateSound = updateSound;
  setMenuSound(sound);
  KitSound kit;
  kit.setBackgroundMusic = setBackgroundMusic;
  setKitSound(kit);
}

// The player learns that the profile was not taken, since the hand-back
// will write the defaults over it; the log alone is off by default.
void tellProfileProblem(int32_t result) {
  const char* problem = profileLoadProblem();
  // A negative result means the profile was not taken. A result of zero or more can still come
  // with a problem text, which gets the milder message below.
  if (result >= 0 && !problem[0]) return;
  char line[512];
  if (result < 0) {
    std::snprintf(line, sizeof line, "kz6: the profile %s cannot be read (%s); playing with the default profile\n",
                  gProfileSource.c_str(), problem[0] ? problem : "unreadable");
  } else {
    std::snprintf(line, sizeof line, "kz6: the profile %s has %s; read as it stands\n", gProfileSource.c_str(),
                  problem);
  }
  platformConsolePrint(line);
}

// The first argument is the profile text itself, not a path. In each early return the profile
// stays as it was.
void loadProfileFromArgument(int argCount, char** argCopies) {
  if (argCount < 1 || !argCopies || !argCopies[0]) {
    debugPrintf("argc was 0 (or less)\n");
    return;
  }
  const int32_t size = CPlayerProfile::getBufferSize();
  char* buffer = static_cast<char*>(heapAlloc(static_cast<size_t>(size)));
  if (!buffer) {
    // Without room for the text the launcher's profile cannot be read.
    debugPrintf("failed loading profile: %d\n", -1);
    return;
  }
  // Copies at most the buffer's size and fills the rest with zeros, so the stream can be given the
  // full size whatever the text's length.
  std::strncpy(buffer, argCopies[0], static_cast<size_t>(size));
  {
    // The inner block ends the stream before the buffer it reads from is freed.
    CInStreamMemory stream(buffer, size);
    const int32_t result = gPlayerProfile.load(&stream, true);
    if (result < 0) debugPrintf("failed loading profile: %d\n", result);
    tellProfileProblem(result);
    stream.close();
  }
  heapFree(buffer);
}

// The "Game Mode" menu until a mode stands: the menu's last answer.
int32_t runModeMenu() {
  // Each pass builds a new menu, so a failed network start brings the player back to a fresh one.
  for (;;) {
    CNetworkMenu* menu = heapNew<CNetworkMenu>();
    if (!menu) FATAL_ERROR(kSite, "Out of memory!");
    menu->init();
    loadMenuTextures();
    menu->setActive(true);
    int32_t last = 0;
    for (;;) {
      updateFrameTime();
      last = menu->process(static_cast<float>(gFrameTimeTicks) * 0.00001f);
      // A closed menu is not drawn again, and last keeps the answer that closed it.
      if (!menu->isActive()) break;
      CMini3D::beginRenderToTexture(kRenderTexture, 0);
      CMini3D::clear(kClearColor);
      menu->render();
      CMini3D::endRenderToTexture();
      drawRenderTextureOverScreen();
      drawBrightnessOverlay();
      updateSound();
      flip();
    }
    heapDelete(menu);

    // Single play leaves this at 0 and so passes the test below; only a negative network start
    // repeats the menu.
    int result = 0;
    if (isNetworkPlay()) {
      result = startGameModeSync();
    } else {
      clearGameModeSync();
    }
    if (result >= 0) return last;
    reportFailedNetworkStart(result);
  }
}

}  // namespace

void setShellServices(const ShellServices& services) { gServices = services; }

void reportFailedNetworkStart(int result) {
  // Whatever the code, the network game is ended afterwards; -2 only leaves out the message.
  if (result != -2) {
    char text[512];
    std::snprintf(text, sizeof text, "%s\n%s\n%s", lookupMessage("A network error has occurred."),
                  lookupMessage("Unable to connect to opponent."),
                  lookupMessage("Press the START button to\nreturn to the Main Menu."));
    while (!quitScreen(text)) delayOneMillisecond();
  }
  endNetwork(false);
}

void setModeMenuSkipped(bool skipped) { gModeMenuSkipped = skipped; }

void setProfileSource(const std::string& name) { gProfileSource = name.empty() ? "argument" : "'" + name + "'"; }

void releaseShellStatics() {
  gUnlockableTable.clear();
  forgetNetGame();
  // The kit's white texture, which the game's drawing makes.
  resetKitTextures();
}
const ShellServices& shellServices() { return gServices; }

void resetFrameTime() {
  gFrameTimeTicks = 0;
  gFrameTime = 0.0f;
  gPreviousReading = 0;
}

void updateFrameTime() {
  uint32_t reading = readTimer();
  // The timer wraps at 2^32 ticks (about 42 days); the difference does not care.
  int32_t difference = static_cast<int32_t>(reading - gPreviousReading);
  // With a difference of 30,000 this gives 1,666 units and a frame time of 0.01666 seconds; the
  // remainder is dropped. Across a wrap, a previous reading of 0xFFFFFFF0 and a new one of 0x20
  // differ by 48, which gives 2.
  gFrameTimeTicks = difference / 18;
  gFrameTime = static_cast<float>(gFrameTimeTicks) * 0.00001f;
  gPreviousReading = reading;
}

void mountVolumeOrFail(const char* name) {
  char error[kPodErrorSize];
  uint32_t presentMs = 0;  // the disc in and the volume still not openable
  uint32_t ejectedMs = 0;
  for (;;) {
    // Cleared before each try, so the tests below never judge the text of an earlier failure.
    error[0] = 0;
    if (mountOnce(name, error)) return;
    // The text is compared and printed as a string below, so its end is forced even if the message
    // filled the buffer.
    error[kPodErrorSize - 1] = 0;
    // Without the disc no failure says anything about the volume itself.
    if (!discPresent()) {
      // Logs on the first pass and then every thousandth, roughly once a second.
      if (ejectedMs % 1000 == 0) debugPrintf("gameMain - waiting for volume %s\n", name);
      ++ejectedMs;
      // Taking the disc out restarts the patience, so a disc put back gets the full wait again.
      presentMs = 0;
    } else {
      // A volume that is there but unreadable will not mend by waiting.
      if (!notOpenableYet(error)) FATAL_ERROR(kSite, "gameMain - cannot mount %s: %s", name, error);
      ejectedMs = 0;
      // Both counters count passes with a one-millisecond sleep each, not clock time, so slow
      // mount attempts stretch the limit. The 10,001st failure in a row with the disc present is
      // fatal.
      if (++presentMs > kVolumeOpenPatienceMs) FATAL_ERROR(kSite, "gameMain - cannot open volume %s: %s", name, error);
    }
    delayOneMillisecond();
  }
}

// With a size of 100, a text of 99 characters answers 100, and one of 100 answers 0. The
// terminator counted here is the zero already in the buffer, so the caller has to clear it first.
int32_t writeHandbackText(char* buffer, int32_t size) {
  const int32_t length = writeProfileToBuffer(buffer, size);
  // A text that leaves no room for its terminator is not passed at all.
  if (length < 0 || length >= size) return 0;
  return length + 1;
}

void installGameMain() {
  setGameMain(gameMain);
  setDiscStateHandler(setNetDiscEjected);
}

// The order matters: the renderer is up before anything draws, the first volumes are mounted
// before the tables and messages are loaded, and sound and services are in place before the mode
// menu runs.
void gameMain(int argCount, char** argCopies) {
  initInt();
  initStreams();
  initTexture(kDefaultTextureTableSize);
  CMini3D::init();
  CMini3D::initRenderer();
  // Opens the first scene, which flip and the menu loops take for granted.
  CMini3D::beginScene();

  mountVolumeOrFail("KZ6AT3.POD");
  mountVolumeOrFail("KZ6PSPSND.POD");
  mountVolumeOrFail("PSPART.POD");

  addGetFileInfoHook(podFileInfoHook);
  initControls();
  addGetFileInfoHook(getDiscFileInfo);

  initAsyncIO();

  gSound->init();
  gSound->start(false);
  gSound->enableChannel(0, true);
  gSound->enableChannel(1, true);
  gSound->setChannelMixVolume(0, 0.35f);
  gSound->setChannelMixVolume(1, 0.7f);
  gSound->setChannelVolume(0, 0.7f);
  gSound->setChannelVolume(1, 0.7f);
  installMusic();
  installEngineServices();

  gUnlockableTable.load();
  gSound->getSampleTable().load("samplelist.txt");

  // A fixed seed, so the generator starts from the same state at every launch.
  gRandomState = 201527;
  gFontCache.open();

  char messages[64];
  std::snprintf(messages, sizeof messages, "msglist_%s.txt", getLanguageCode(systemLanguage()));
  debugPrintf("Trying to load message list from %s\n", messages);
  loadMessageFile(messages);

  loadProfileFromArgument(argCount, argCopies);
  // Taken before anything can be earned, so askSaveOnExit can tell whether this session added
  // tokens.
  tokensAtStart = gPlayerProfile.getTokens();

  // Skipping the menu keeps this 1, which enters the game. A menu answer of 0 goes straight to the
  // hand-back.
  int32_t modeChosen = 1;
  if (gModeMenuSkipped)
    clearGameModeSync();
  else
    modeChosen = runModeMenu();

  setBackgroundMusic(nullptr);
  for (int i = 0; i < 3; ++i) {
    CMini3D::clear(kClearColor);
    flip();
  }
  showPackageLoadScreen();

  gPlayer1Input.extraPressCount = 2;
  gPlayer1Input.extraPressArmed = 0;

  // The menus are finished with their textures here. Drawing that still needs the default white
  // one has to cache it again, as the frame shell does.
  CMini3D::resetTextureCache();
  // The record number may lie outside the device table, so it is checked before it is used as an
  // index.
  if (gPlayer1Input.inputRecord >= 0 && gPlayer1Input.inputRecord < kInputDeviceCount)
    gInputDevices[gPlayer1Input.inputRecord].idleTime = 0;

  mountVolumeOrFail("KZ6DATA.POD");

  if (modeChosen != 0) {
    inputSyncBypass = 1;
    // Comes back only if the game cannot boot, and then the launcher takes over below.
    arcadeMain();
  }
  returnToLauncher();
}

void returnToLauncher() {
  // The peer hears that this side left before the launcher takes over; the
  // network object's static destructor comes too late for any system call.
  gPSPNetGame.end(false);

  STextureRef screen{};
  setTextureName(screen, kLoadScreen);
  cacheTextureOrFail(screen);
  STextureInfo info{};
  getTextureInfo(screen, &info);
  // A picture that reports no size is read as if it were as large as the screen, so the source
  // rectangle is never empty.
  SSpriteRect source{0, 0, info.width > 0 ? info.width : CMini3D::screenWidth,
                     info.height > 0 ? info.height : CMini3D::screenHeight};
  SSpriteRect all{0, 0, CMini3D::screenWidth, CMini3D::screenHeight};

  selectTexture(screen, 0);
  CMini3D::beginRenderToTexture(kRenderTexture, 0);
  CMini3D::clear(kClearColor);
  CMini3D::drawSprite(&source, &all, 0);
  CMini3D::endRenderToTexture();
  // The same picture goes into four flips in a row, so it is what stays up once the display is
  // frozen.
  for (int i = 0; i < 4; ++i) {
    CMini3D::clear(kClearColor);
    drawRenderTextureOverScreen();
    flip();
  }

  const int32_t size = CPlayerProfile::getBufferSize();
  char* buffer = static_cast<char*>(heapAlloc(static_cast<size_t>(size)));
  int32_t length = 0;
  // Without memory the length stays 0 and the buffer null, so the launcher still starts, only
  // without a profile.
  if (buffer) {
    std::memset(buffer, 0, static_cast<size_t>(size));
    length = writeHandbackText(buffer, size);
  }
  // The first field is the structure's own size, four 32-bit fields. The buffer is not freed,
  // because the load-execute call still reads it.
  SceKernelLoadExecParam param{16, static_cast<SceSize>(length), buffer, nullptr};

  freezeDisplay();
  debugPrintf("passing %d params\n", length);
  stopSoundOutput(false);
  void* volatileMemory = nullptr;
  SceSize volatileSize = 0;
  // The lock waits until no one else holds the volatile memory and is given back at once; the
  // address and size are not used.
  if (sceKernelVolatileMemLock(0, &volatileMemory, &volatileSize) == 0) sceKernelVolatileMemUnlock(0);
  // Keeps the console from suspending while one program replaces the other.
  scePowerLock(0);
  // Returns only on failure, so the lines after it are the error path.
  const int result = loadExec(kLauncher, &param);
  debugPrintf("Error with loadexec 0x%x\n", static_cast<unsigned>(result));
  for (;;) delayOneMillisecond();
}

// Leaves on a No or after a successful save. If the save fails, the question is asked again, so
// the player can retry or decline.
void askSaveOnExit() {
  for (;;) {
    char help[128];
    std::snprintf(help, sizeof help, "%s %s", "\xE2\x95\xB3", lookupMessage("Enter"));
    CDialogMenu* dialog = heapNew<CDialogMenu>();
    if (!dialog) FATAL_ERROR(kSite, "Out of memory!");
    const bool earned = gPlayerProfile.getTokens() > tokensAtStart;
    dialog->setMessage(
        lookupMessage(earned ? "Do you wish to save tokens \nand preferences?" : "Do you wish to save preferences?"));
    dialog->addOption(lookupMessage("Yes"));
    dialog->addOption(lookupMessage("No"));
    dialog->setHelpText(help);
    dialog->init();
    dialog->setActive(true);
    // The first step uses a fixed time, since the clock has not been read for this dialog yet.
    int32_t result = dialog->process(0.1f);
    while (result < 0) {
      updateFrameTime();
      float delta = static_cast<float>(gFrameTimeTicks) * 0.00001f;
      // A long gap since the last clock reading, such as a save attempt, would make the dialog
      // jump. A gap of 0.5 seconds is cut to one thirtieth.
      if (delta > 0.033333335f) delta = 0.033333335f;
      result = dialog->process(delta);
      dialog->setHelpText(help);
      // A scene is always open here: flip ends it and begins the next.
      CMini3D::clear(kClearColor);
      dialog->render();
      updateSound();
      flip();
    }
    dialog->kill();
    heapDelete(dialog);
    // Answers follow the order in which the options were added: 0 is Yes, and any other answer
    // leaves without saving.
    if (result != 0) return;
    if (saveProfileToMemoryStick() == 0) return;
  }
}
