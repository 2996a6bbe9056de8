// The menu tests' fixture: its disc, log, sounds, network stand-in and renderer session.
#include "tests/frontend/menus/menu_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>

#include "engine/base/archive/newmsg.h"
#include "engine/base/stream/instream.h"
#include "engine/graphics/fontcache_screen.h"
#include "engine/graphics/mini3d.h"
#include "engine/graphics/texture.h"
#include "engine/platform/debug.h"
#include "engine/platform/filelookup.h"
#include "engine/platform/runtime.h"
#include "engine/psp/controls.h"
#include "engine/psp/fontcache.h"
#include "engine/psp/gebackend.h"
#include "engine/startup/psprun.h"
#include "frontend/background.h"
#include "frontend/gamemodeblock.h"
#include "frontend/modemenu.h"
#include "frontend/profile.h"
#include "frontend/qx_control.h"
#include "handheld/display/capture.h"
#include "handheld/display/display.h"
#include "handheld/font/font.h"
#include "handheld/io/faults.h"
#include "handheld/io/roots.h"
#include "handheld/kernel/session.h"
#include "handheld/memory/memory.h"
#include "handheld/utility/sysparam.h"
#include "tests/support/files.h"
#include "tests/support/golden.h"
#include "tools/mkdisc/lib/msglist.h"
#include "tools/mkdisc/lib/tex.h"

namespace menutest {

// Gives each menu test a fresh disc folder, recorded sound, a scripted network and a kernel
// session to draw in. SetUp resets the global state and installs the hooks, tests may then add
// files to the disc, and run() writes the disc before it starts the session and calls the test
// body. Inside the body, step() alternates the menu's process with drawFrame, whose flips move the
// pad script forward. The hooks write into gSounds and gNet and the debug tap into the log, where
// tests look afterwards.
SoundLog gSounds;
FakeNet gNet;

namespace {

// Filled by the debug tap and emptied by SetUp, so a search finds lines of the current test only.
std::vector<std::string> gLog;
void captureLine(const char* line) { gLog.emplace_back(line); }

// The platform layer's drawing (the font cache's bitmaps) on the renderer.
class RendererScreen final : public CPlatformScreen {
 public:
  uint32_t frameNumber() override { return static_cast<uint32_t>(CMini3D::getFrameCount()); }
  void toggle() override { CMini3D::toggle(); }
  void beginScene() override { CMini3D::beginScene(); }
  void endScene() override { CMini3D::endScene(); }
  int alphaBlend() override { return CMini3D::alphaBlend; }
  void setAlphaBlend(int on) override { CMini3D::alphaBlend = on; }
  uint32_t colour() override { return CMini3D::getColor(); }
  void setColour(uint32_t colour) override { CMini3D::setColor(colour); }
  // Callers pass a size but the renderer takes the right and bottom edges: x 10 with width 100
  // becomes the edges 10 and 110.
  void setViewport(int x, int y, int w, int h) override {
    CMini3D::setViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                         static_cast<float>(y + h));
  }
  void clearColourBuffer(uint32_t colour) override {
    // The clear takes its colour from the renderer's current colour, so that is borrowed and put
    // back; otherwise later drawing would be tinted with the clear colour.
    uint32_t saved = CMini3D::getColor();
    CMini3D::setColor(colour);
    CMini3D::clear(kClearColor | kClearToColor);
    CMini3D::setColor(saved);
  }
  void setLighting(int on) override { CMini3D::setLighting(on); }
  void setSourceBlend(int factor) override { CMini3D::setSrcBlend(factor); }
  void setAlphaReference(int reference) override { CMini3D::setAlphaRef(reference); }
  // The leading :: on the call below reaches the renderer's free function; without it the name
  // would find this member, which hides it.
  void selectStringTexture(const void* bitmap, int width, int height, uint32_t colour) override {
    SStringBitmap b{width, height, bitmap};
    ::selectStringTexture(&b, colour);
    forgetTextureStages();
  }
  void cacheBuiltinTextures() override { cacheDefaultTextures(); }
  void selectWhiteTexture() override { ::selectWhiteTexture(0); }
  void selectRenderTexture(int index) override { CMini3D::selectRenderTexture(index, 0); }
  void selectRawTexture(const void* pixels, int width, int height, int) override {
    CMini3D::selectRawTexture(3, pixels, width, height);
  }
  void beginRenderToTexture(void*) override { CMini3D::beginRenderToTexture(0, 0); }
  void endRenderToTexture() override { CMini3D::endRenderToTexture(); }
  void drawSprite(int sx, int sy, int sw, int sh, int x, int y, int w, int h, int flags) override {
    SSpriteRect source{sx, sy, sw, sh}, destination{x, y, w, h};
    CMini3D::drawSprite(&source, &destination, flags);
  }
  // Draws nothing, so debug text cannot get into the golden pictures.
  void debugPrint(int, int, uint32_t, const char*) override {}
};

RendererScreen gScreen;

// ---- recorded sound ----

MenuSound recordingSound() {
  MenuSound s;
  s.startSfxByName = [](const char* sample) {
    // Handles count up from 64: the first sound gets 64, the second 65. They stay distinct because
    // entries are only added to the list, even when a sound is stopped.
    int handle = 64 + static_cast<int>(gSounds.started.size());
    gSounds.started.push_back({sample, handle, nullptr});
    return handle;
  };
  // The tag usually arrives after the start, so it is written into the entry found by its handle.
  // Data for an index other than 0 is not recorded.
  s.setSfxUserData = [](int handle, int index, void* data) {
    for (Sound& sound : gSounds.started)
      if (sound.handle == handle && index == 0) sound.tag = data;
  };
  s.stopSfxByUserData = [](void* data) { gSounds.stoppedByTag.push_back(data); };
  s.stopSfx = [](int handle) { gSounds.stopped.push_back(handle); };
  s.stopAllSfx = [] { ++gSounds.stopAll; };
  // A null name means no music and is logged as an empty string, since a std::string cannot be
  // built from null.
  s.setBackgroundMusic = [](const char* name) { gSounds.music.emplace_back(name ? name : ""); };
  s.stopSoundOutput = [](bool) { ++gSounds.outputStops; };
  s.startSoundOutput = [](bool) { ++gSounds.outputStarts; };
  s.updateSound = [] {};
  return s;
}

// ---- the scripted network game ----

MenuNetLink fakeNetLink() {
  MenuNetLink l;
  l.setHost = [] {
    gNet.calls.push_back("setHost");
    gNet.host = true;
    return 0;
  };
  l.setClient = [] {
    gNet.calls.push_back("setClient");
    gNet.host = false;
    return 0;
  };
  // The link counts as connected only when the scripted result is 0, so a test makes a connection
  // fail by setting startResult first.
  l.start = [] {
    gNet.calls.push_back("start");
    gNet.connected = gNet.startResult == 0;
    return gNet.startResult;
  };
  l.end = [](bool force) {
    gNet.calls.push_back(force ? "end(1)" : "end(0)");
    // Virtual time of the session, which lets a test check when the link was ended relative to
    // other events.
    gNet.endedAt = hh::kernel::now();
    gNet.connected = false;
    return 0;
  };
  l.startMatching = [](int option) {
    gNet.calls.push_back("startMatching(" + std::to_string(option) + ")");
    return 0;
  };
  l.endMatching = [] {
    gNet.calls.push_back("endMatching");
    return 0;
  };
  // Read anew at each call, so a test can change the state while a menu is running.
  l.getMatchingState = [] { return gNet.matchingState; };
  // The comma first counts the check and then returns the scripted error, so polling shows even
  // when there is no error.
  l.checkNetworkError = [] { return ++gNet.errorChecks, gNet.networkError; };
  l.countListEntries = [] { return static_cast<int>(gNet.peers.size()); };
  l.getNameByAddress = [](int index, char* buffer, int size) {
    // An index outside the list gives an empty name and -2. The buffer needs room for at least one
    // character.
    if (index < 0 || index >= static_cast<int>(gNet.peers.size())) {
      buffer[0] = '\0';
      return -2;
    }
    // Cuts a long name to fit: with a size of 6, "Bartholomew" becomes "Barth" and its terminator.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", gNet.peers[static_cast<size_t>(index)].c_str());
    return 0;
  };
  // Only records the request; peers and connection change when the test changes them.
  l.requestHost = [](int index) {
    gNet.calls.push_back("requestHost(" + std::to_string(index) + ")");
    return 0;
  };
  l.acceptChild = [](int index) {
    gNet.calls.push_back("acceptChild(" + std::to_string(index) + ")");
    return 0;
  };
  l.isHost = [] { return gNet.host; };
  l.isConnected = [] { return gNet.connected; };
  return l;
}

// ---- our own menu art ----

// A 512 x 512 picture (0xAABBGGRR) painted from rectangles.
class Art {
 public:
  explicit Art(uint32_t fill = 0) : pixels(512 * 512, fill) {}
  // Clipped to the picture, so a rectangle may reach over the edge: x 500 with width 20 paints
  // columns 500 to 511.
  void rect(int x, int y, int w, int h, uint32_t abgr) {
    for (int j = std::max(y, 0); j < std::min(y + h, 512); ++j)
      for (int i = std::max(x, 0); i < std::min(x + w, 512); ++i) pixels[static_cast<size_t>(j) * 512 + i] = abgr;
  }
  // A frame of width t around a translucent inside.
  void panel(int x, int y, int w, int h, int t, uint32_t border, uint32_t inside) {
    rect(x, y, w, h, border);
    // Overwrites the middle without blending, so the inside keeps exactly the alpha it is given.
    rect(x + t, y + t, w - 2 * t, h - 2 * t, inside);
  }
  // Mixes each channel by row, from top in the first row to bottom in the last. It divides by h -
  // 1, so h must be at least 2. With h 3 and a channel going from 0 to 255, the rows get 0, 127
  // and 255. Alpha is always full, whatever the two colours say.
  void gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
    for (int j = 0; j < h; ++j) {
      uint32_t c = 0xFF000000;
      for (int k = 0; k < 24; k += 8) {
        uint32_t a = (top >> k) & 0xFF, b = (bottom >> k) & 0xFF;
        c |= ((a * static_cast<uint32_t>(h - 1 - j) + b * static_cast<uint32_t>(j)) / static_cast<uint32_t>(h - 1))
             << k;
      }
      rect(x, y + j, w, 1, c);
    }
  }
  std::vector<uint32_t> pixels;
};

// A vehicle or figure of a cell: a body, a lighter top and a mark that moves
// with the animation step, on a transparent ground; the front is on the right.
void figure(Art& a, int x, int y, int w, int h, int step, uint32_t body) {
  // All parts are fractions of the cell, so one drawing serves every cell size. In a 64 x 48 cell
  // the body starts at 8, 16 and measures 48 x 24.
  a.rect(x + w / 8, y + h / 3, w * 3 / 4, h / 2, body);
  a.rect(x + w / 4, y + h / 8, w / 3, h / 4, body | 0x00404040);
  a.rect(x + w * 3 / 4, y + h / 3, w / 4 - 1, h / 6, 0xFF20E0FF);
  // The mark moves a quarter of the width per step and starts over after three: in a 64-wide cell
  // it is shifted by 0, 16 and 32 pixels.
  a.rect(x + w / 8 + (step % 3) * (w / 4), y + h * 5 / 6, w / 5, h / 8, 0xFF202020);
}

std::vector<uint32_t> art(int index) {
  if (index == 1) {
    // The background, its 12-frame strip and the runners' cells.
    Art a;
    a.gradient(0, 0, 480, 150, 0xFFE0A040, 0xFFF0D8A0);
    a.gradient(0, 150, 480, 122, 0xFF305878, 0xFF183048);
    // Two rows of six cells, each 76 wide at a pitch of 77. The varying colour value ends at 0x30
    // + 11 * 16 = 0xE0, so it stays within its byte.
    for (int k = 0; k < 12; ++k)
      a.rect((k % 6) * 77, k < 6 ? 273 : 302, 76, 18,
             0xFF000000 | static_cast<uint32_t>(0x30 + k * 16) << 8 | 0x2020C0);
    for (int g = 0; g < 3; ++g) figure(a, 1 + 64 * g, 332, 64, 48, g, 0xFF307040);
    for (int g = 0; g < 3; ++g) figure(a, 129 + 94 * g, 381, 94, 61, g, 0xFF606060);
    for (int f = 0; f < 7; ++f) {
      // Seven cells in rows of two, two and three: f 0 to 3 alternate between x 411 and 454, while
      // 4, 5 and 6 stand at 368, 411 and 454 in the third row.
      int x = f > 3 ? 43 * f + 196 : 411 + 43 * (f % 2);
      figure(a, x, 381 + 39 * std::min(f / 2, 2), 42, 36, f, 0xFF3050A0);
    }
    return a.pixels;
  }
  if (index == 2) {
    Art a;
    a.panel(139, 104, 196, 124, 3, 0xFFC0E0F0, 0x60402010);
    a.gradient(135, 256, 275, 44, 0xFF507050, 0xFF203020);
    a.gradient(260, 0, 203, 51, 0xFF406080, 0xFF102030);
    figure(a, 15, 320, 175, 80, 0, 0xC0404040);
    a.rect(7, 71, 23, 116, 0xFF2080C0);
    a.panel(351, 71, 160, 182, 6, 0xFF204060, 0xC0306080);
    a.panel(32, 66, 100, 231, 4, 0xFF3060A0, 0xFF80A0C0);
    a.panel(156, 0, 52, 64, 2, 0xFF000000, 0xFF90B0E0);
    return a.pixels;
  }
  // The option backgrounds.
  Art a(0xFF000000);
  // The index sets the red at the top, so the backgrounds can be told apart; the largest index
  // used, 8, gives 192 and still fits the byte.
  a.gradient(0, 0, 512, 512, 0xFF000000 | static_cast<uint32_t>(index * 24), 0xFF404040);
  return a.pixels;
}

}  // namespace

// ---- records ----

std::vector<std::string> SoundLog::names() const {
  std::vector<std::string> out;
  for (const Sound& s : started) out.push_back(s.sample);
  return out;
}

int SoundLog::count(const std::string& sample) const {
  return static_cast<int>(
      std::count_if(started.begin(), started.end(), [&](const Sound& s) { return s.sample == sample; }));
}

// Searches from the end, so the latest start of a sample counts. Null means either that this start
// was untagged or that the sample was never started.
void* SoundLog::tagOf(const std::string& sample) const {
  for (auto it = started.rbegin(); it != started.rend(); ++it)
    if (it->sample == sample) return it->tag;
  return nullptr;
}

// Matches the whole recorded text, arguments included, so "end(0)" and "end(1)" are counted apart.
int FakeNet::calledCount(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

std::vector<Pad> tap(uint64_t frame, uint32_t buttons) { return {{frame, buttons}, {frame + 1, 0}}; }

// Keeps the order of the taps, which matters to script() when two entries share a frame.
std::vector<Pad> operator+(std::vector<Pad> a, const std::vector<Pad>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- the fixture ----

void MenuFixture::SetUp() {
  // The session needs a system font, so without one the test is skipped before any folder is made
  // or hook installed.
  bool font = false;
  for (const std::string& f : hh::font::fontFiles()) font = font || std::filesystem::is_regular_file(f);
  if (!font) GTEST_SKIP() << "no system font file is installed (" << hh::font::fontFiles().front() << ")";

  base = kz6test::freshTestDir("menus");
  std::tie(disc, stick) = kz6test::useDiscAndStick(base);
  std::filesystem::create_directories(stick);
  resetFileLookup();
  // Makes a fatal error an exception that a test can expect.
  setFatalHandler(throwingFatalHandler);
  gLog.clear();
  resetDebugOutput();
  setDebugTap(captureLine);

  // The renderer's default textures are disc files as well.
  disc_.addFile("art/white.tex",
                mkdisc::writeTex(mkdisc::texFromColors(29, 64, 64, std::vector<uint32_t>(64 * 64, 0xFFFFFFFF))));
  disc_.addFile("art/_swatch_gray_000.tex",
                mkdisc::writeTex(mkdisc::texFromColors(29, 64, 64, std::vector<uint32_t>(64 * 64, 0xFF808080))));

  // These are globals that outlive a test, so each test begins with empty records and freshly
  // installed hooks.
  gSounds = SoundLog{};
  gNet = FakeNet{};
  setMenuSound(recordingSound());
  setMenuNetLink(fakeNetLink());
  setNetGameLink(NetGameLink{});
  setProfileStorage(ProfileStorage{});
  hh::ctrl::clearScript();
  resetMenuBackgroundForTests();
  resetMenuMusicForTests();
  screenOverlayFlag = false;
  gPlayerProfile.reset();
  gPlayer1Input.init(true);
  gFrameTime = 1.0f / 30;
  hh::utility::setSystemLanguage(hh::utility::kLanguageEnglish);
  resetPlatformRunState();
}

void MenuFixture::TearDown() {
  setDebugTap(nullptr);
  hh::ctrl::clearScript();
  hh::io::resetIoState();
  // The path is still empty when SetUp skipped the test, and then there is no folder to remove.
  if (!base.empty()) std::filesystem::remove_all(base);
}

void MenuFixture::addMenuTextures() {
  // Only adds the files 01 to 08 to the disc in memory; run() writes it out, so this must be
  // called before run().
  for (int i = 1; i <= 8; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "art/Mule_UI_%02d.tex", i);
    disc_.addFile(name, mkdisc::writeTex(mkdisc::texFromColors(29, 512, 512, art(i))));
  }
}

void MenuFixture::addMessages(const std::vector<std::pair<std::string, std::string>>& pairs) {
  mkdisc::MessageList list;
  list.pairs = pairs;
  disc_.addMessageList("msglist_EN.txt", list);
  // Tells run() to load the list; without this call the session starts with no message file.
  haveMessages_ = true;
}

void MenuFixture::run(const std::function<void()>& body) {
  // Files added to the disc after this point would not be seen by the session.
  disc_.write(disc.string());
  hh::kernel::Config config;
  // Bounds of 600 virtual seconds and four million switches, so that a menu that never finishes
  // cannot block the test run.
  config.maxVirtualMicros = 600'000'000;
  config.maxSwitches = 4'000'000;
  int status = hh::kernel::run(config, [&] {
    initStreams();
    initTexture(kDefaultTextureTableSize);
    installEngineLayers();
    CMini3D::init();
    ASSERT_EQ(CMini3D::initRenderer(), 1);
    setPlatformScreen(&gScreen);
    initControls();
    if (haveMessages_) loadMessageFile("msglist_EN.txt");
    gFontCache.open();
    cacheDefaultTextures();
    // drawFrame expects an open scene: it draws, ends that scene and opens the next, so the first
    // one has to be opened here.
    CMini3D::beginScene();
    body();
    setPlatformScreen(nullptr);
    // Ends the whole session once the body has returned, with the status 0 that is checked below.
    hh::kernel::exitProcess(0);
  });
  EXPECT_EQ(status, 0);
}

bool MenuFixture::logged(const std::string& text) { return countLogged(text) > 0; }

// Counts lines that contain the text anywhere; a line that holds it twice counts once.
int MenuFixture::countLogged(const std::string& text) {
  return static_cast<int>(
      std::count_if(gLog.begin(), gLog.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// ---- driving ----

void script(const std::vector<Pad>& pad) {
  // The script uses absolute flip numbers, so frames are shifted by the flips so far: after 40
  // flips, a tap at 1 presses at 41 and releases at 42.
  const uint64_t now = hh::display::flipCount();
  // The map sorts the events and leaves one per frame, the later entry winning. For tap(1, a) +
  // tap(2, b), the release at 2 is replaced by the press of b.
  std::map<uint64_t, uint32_t> at;
  for (const Pad& p : pad) at[now + p.frame] = p.buttons;
  std::vector<hh::ctrl::ScriptEvent> events;
  for (const auto& [frame, buttons] : at) {
    hh::ctrl::ScriptEvent e;
    e.frame = frame;
    e.buttons = buttons;
    events.push_back(e);
  }
  hh::ctrl::setScript(std::move(events));
}

void drawFrame(const std::function<void()>& body) {
  CMini3D::setViewport(0, 0, 480, 272);
  // The clear uses the current colour, so black is set for it and white afterwards; otherwise the
  // body would start drawing in black.
  CMini3D::setColor(0xFF000000);
  CMini3D::clear(kClearColor | kClearDepth | kClearToColor);
  CMini3D::setColor(0xFFFFFFFF);
  body();
  // Closes the scene, flips and opens the next one, so that a scene is open again when the
  // function returns.
  CMini3D::endScene();
  CMini3D::toggle();
  CMini3D::beginScene();
}

std::vector<int32_t> step(CMenu& menu, const std::vector<Pad>& pad, int frames) {
  script(pad);
  std::vector<int32_t> answers;
  for (int i = 0; i < frames; ++i) {
    gFrameTime = 1.0f / 30;
    answers.push_back(menu.process(1.0f / 30));
    // A menu that closed itself is not rendered again, so the last picture is from the frame
    // before and the last answer is the one it closed with.
    if (!menu.isActive()) break;
    drawFrame([&] { menu.render(); });
  }
  return answers;
}

std::vector<int32_t> drive(CMenu& menu, const std::vector<Pad>& pad, int maxFrames) {
  menu.init();
  menu.setActive(true);
  std::vector<int32_t> answers = step(menu, pad, maxFrames);
  // Also kills a menu that is still open after maxFrames, so afterwards only the answers show
  // whether it had closed by itself.
  menu.kill();
  return answers;
}

// Frames alternate between two buffers, and the parity of the last finished one picks the buffer:
// a counter of 6 means frame 5, which is odd and lies at 0x44000.
std::vector<uint32_t> lastFrame() { return kz6test::screenPicture(((geFrameCounter() - 1) & 1) ? 0x44000 : 0); }

void expectGolden(const std::string& name, const std::vector<uint32_t>& pic) {
  kz6test::expectGoldenPicture("tests/frontend/menus", name, pic);
}

}  // namespace menutest
