// The SDL window back end: the window, audio, keyboard and game controller.
#include "handheld/host/sdl/sdl.h"

#include <SDL.h>
#if KZ6_HAVE_X11
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "handheld/host/sdl/keymap.h"

namespace hh::host {
namespace {

constexpr int kRate = 44100;
constexpr uint32_t kFrameBytes = 4;
// More than this much queued sound means the handheld runs ahead of the
// device; dropping keeps the latency bounded.
constexpr uint32_t kMaxQueuedBytes = kRate * kFrameBytes / 5;

constexpr uint32_t kSelect = 0x1, kStart = 0x8, kUp = 0x10, kRight = 0x20, kDown = 0x40, kLeft = 0x80;
constexpr uint32_t kLTrigger = 0x100, kRTrigger = 0x200;
constexpr uint32_t kTriangle = 0x1000, kCircle = 0x2000, kCross = 0x4000, kSquare = 0x8000;

struct ControllerBinding {
  SDL_GameControllerButton button;
  uint32_t bit;
};
constexpr ControllerBinding kControllerButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, kCross},
    {SDL_CONTROLLER_BUTTON_B, kCircle},
    {SDL_CONTROLLER_BUTTON_X, kSquare},
    {SDL_CONTROLLER_BUTTON_Y, kTriangle},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kLTrigger},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kRTrigger},
    {SDL_CONTROLLER_BUTTON_START, kStart},
    {SDL_CONTROLLER_BUTTON_BACK, kSelect},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft},
};
constexpr int16_t kTriggerThreshold = 8192;

uint8_t stickByte(int16_t axis) { return static_cast<uint8_t>((static_cast<int>(axis) + 32768) >> 8); }

bool visibleDriverOrAsked(const char* driver) {
  if (!driver) return false;
  if (SDL_strcasecmp(driver, "offscreen") != 0 && SDL_strcasecmp(driver, "dummy") != 0) return true;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked && SDL_strcasecmp(asked, driver) == 0;
}

// The largest scale up to the one asked for whose window fits the desktop,
// so that no part of the picture lies off the screen.
int fittingScale(int scale) {
  SDL_Rect desktop{};
  if (SDL_GetDisplayUsableBounds(0, &desktop) != 0 || desktop.w <= 0 || desktop.h <= 0) return scale;
  int fits = std::min(desktop.w / kScreenWidth, desktop.h / kScreenHeight);
  if (fits < 1) fits = 1;
  if (scale <= fits) return scale;
  std::fprintf(stderr, "window: scale %d does not fit the desktop of %dx%d; using scale %d\n", scale, desktop.w,
               desktop.h, fits);
  return fits;
}

// How long the window's thread waits for a picture before it looks at the
// window's events again: the pad's latency at most.
constexpr auto kEventPoll = std::chrono::milliseconds(4);

// The display went away under the window: the X server ended, or the window
// was destroyed from outside. Set once, from the window's thread.
std::atomic<bool> gDisplayLost{false};

void displayGone() {
  if (!gDisplayLost.exchange(true)) std::fputs("kz6: the display went away\n", stderr);
}

#if KZ6_HAVE_X11
// Xlib's own handlers end the process from the window's thread while the
// handheld's threads run on; ours tell the run to end instead. After a
// lost connection Xlib's calls come back at once, so the window's thread
// leaves its loop; nothing else talks to the display.
int onConnectionLost(Display*) {
  displayGone();
  return 0;
}
void keepRunning(Display*, void*) {}

// Any error that reaches here is one SDL does not expect (a window
// destroyed from outside): every one ended the process before.
int onRequestError(Display*, XErrorEvent*) {
  displayGone();
  return 0;
}
#endif

// Every SDL call but the audio queue runs on one thread of its own, which owns
// the window, the renderer and the event queue; the handheld's threads only
// hand it pictures and read what it found, and never touch the display.
class SdlBackend final : public Backend {
 public:
  SdlBackend() : frame_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) {}

  ~SdlBackend() override {
    {
      std::lock_guard lock(frameLock_);
      stop_ = true;
    }
    frameCv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  bool start(int scale, bool fullscreen) {
    thread_ = std::thread([this, scale, fullscreen] { run(scale, fullscreen); });
    std::unique_lock lock(startLock_);
    startCv_.wait(lock, [this] { return startState_ != 0; });
    if (startState_ > 0) return true;
    thread_.join();
    return false;
  }

  void present(const uint32_t* pixels, int width, int height) override {
    if (!pixels || width != kScreenWidth || height != kScreenHeight) return;
    {
      std::lock_guard lock(frameLock_);
      std::memcpy(frame_.data(), pixels, frame_.size() * sizeof(uint32_t));
      frameDirty_ = true;
    }
    frameCv_.notify_all();
  }

  void queueAudio(const int16_t* frames, size_t count) override {
    SDL_AudioDeviceID dev = audio_.load();
    if (!dev || !frames || count == 0 || count > static_cast<size_t>(kRate)) return;
    if (SDL_GetQueuedAudioSize(dev) > kMaxQueuedBytes) return;
    SDL_QueueAudio(dev, frames, static_cast<Uint32>(count * kFrameBytes));
  }

  PadState readPad() override {
    std::lock_guard lock(padLock_);
    return pad_;
  }

  bool pumpEvents() override { return !quit_.load() && !gDisplayLost.load(); }
  bool displayLost() const override { return gDisplayLost.load(); }
  bool realtime() const override { return true; }

 private:
  // Where the window is an X window, its errors and its end come to us.
  void watchTheDisplay() {
#if KZ6_HAVE_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    xWindow_ = info.info.x11.window;
    XSetIOErrorHandler(onConnectionLost);
    XSetIOErrorExitHandler(info.info.x11.display, keepRunning, nullptr);
    XSetErrorHandler(onRequestError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
  }

  void reportStart(int state) {
    std::lock_guard lock(startLock_);
    startState_ = state;
    startCv_.notify_all();
  }

  bool openWindow(int scale, bool fullscreen) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the kernel owns SIGINT/SIGTERM
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "cannot start the window: %s\n", SDL_GetError());
      return false;
    }
    // Without a display SDL falls back to drivers that show nothing: a run
    // nobody can see is no window (unless it is what was asked for).
    if (!visibleDriverOrAsked(SDL_GetCurrentVideoDriver())) {
      SDL_Quit();
      return false;
    }
    int width = kScreenWidth, height = kScreenHeight;
    SDL_DisplayMode desktop{};
    if (fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
      // Without a window manager to make it full screen the window keeps the
      // size it is made with: the desktop's, so the picture is never cut.
      width = desktop.w;
      height = desktop.h;
    } else {
      scale = fittingScale(scale);
      width *= scale;
      height *= scale;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("KZ6", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_) {
      // The logical size keeps the aspect: bars fill the rest of the window.
      SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kScreenHeight);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                   kScreenHeight);
    }
    if (!texture_) {
      std::fprintf(stderr, "cannot start the window: %s\n", SDL_GetError());
      closeAll();
      return false;
    }
    watchTheDisplay();
    return true;
  }

  void openAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
      return;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!dev) {
      std::fprintf(stderr, "no sound: %s\n", SDL_GetError());
      return;
    }
    SDL_PauseAudioDevice(dev, 0);
    audio_ = dev;
  }

  void openFirstController() {
    if (controller_) return;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      controller_ = SDL_GameControllerOpen(i);
      if (controller_) return;
    }
  }

  void closeAll() {
    if (SDL_AudioDeviceID dev = audio_.exchange(0)) SDL_CloseAudioDevice(dev);
    if (controller_) SDL_GameControllerClose(controller_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    controller_ = nullptr;
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
  }

  void handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys_.reset();
        redraw_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
          keys_[e.key.keysym.scancode] = e.type == SDL_KEYDOWN;
        break;
      case SDL_CONTROLLERDEVICEADDED: openFirstController(); break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (controller_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
          SDL_GameControllerClose(controller_);
          controller_ = nullptr;
          openFirstController();
        }
        break;
#if KZ6_HAVE_X11
      case SDL_SYSWMEVENT:
        // Without a window manager nothing else tells of the window's end.
        if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
          const XEvent& x = e.syswm.msg->msg.x11.event;
          if (x.type == DestroyNotify && x.xdestroywindow.window == xWindow_) displayGone();
        }
        break;
#endif
      default: break;
    }
  }

  void updatePad() {
    PadState pad;
    pad.buttons = sdlKeyButtons([this](int scancode) { return keys_[static_cast<size_t>(scancode)]; });
    if (controller_) {
      for (const auto& b : kControllerButtons)
        if (SDL_GameControllerGetButton(controller_, b.button)) pad.buttons |= b.bit;
      if (SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > kTriggerThreshold)
        pad.buttons |= kLTrigger;
      if (SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > kTriggerThreshold)
        pad.buttons |= kRTrigger;
      pad.stickX = stickByte(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX));
      pad.stickY = stickByte(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY));
    }
    std::lock_guard lock(padLock_);
    pad_ = pad;
  }

  void draw() {
    {
      std::lock_guard lock(frameLock_);
      if (frameDirty_) shownFrame_ = frame_;
      frameDirty_ = false;
    }
    if (shownFrame_.empty()) shownFrame_.assign(frame_.size(), 0);
    SDL_UpdateTexture(texture_, nullptr, shownFrame_.data(), kScreenWidth * static_cast<int>(sizeof(uint32_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void run(int scale, bool fullscreen) {
    if (!openWindow(scale, fullscreen)) {
      reportStart(-1);
      return;
    }
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) openFirstController();
    openAudio();
    redraw_ = true;
    reportStart(1);
    while (!stop_ && !gDisplayLost) {
      SDL_Event e;
      while (!gDisplayLost && SDL_PollEvent(&e)) handle(e);
      if (gDisplayLost) break;
      updatePad();
      bool dirty;
      {
        std::lock_guard lock(frameLock_);
        dirty = frameDirty_;
      }
      if (dirty || redraw_) draw();
      redraw_ = false;
      std::unique_lock lock(frameLock_);
      frameCv_.wait_for(lock, kEventPoll, [this] { return frameDirty_ || stop_; });
    }
    // A lost display takes no more calls: closing would only meet its errors.
    if (!gDisplayLost) closeAll();
  }

  std::thread thread_;
  std::mutex startLock_;
  std::condition_variable startCv_;
  int startState_ = 0;  // 0 starting, 1 running, -1 failed

  std::atomic<bool> quit_{false};
  std::atomic<SDL_AudioDeviceID> audio_{0};

  std::mutex frameLock_;
  std::condition_variable frameCv_;
  std::vector<uint32_t> frame_;
  bool frameDirty_ = false;
  std::atomic<bool> stop_{false};  // set under frameLock_, for frameCv_

  std::mutex padLock_;
  PadState pad_;

  // Owned by the SDL thread.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_GameController* controller_ = nullptr;
  std::bitset<SDL_NUM_SCANCODES> keys_;
  std::vector<uint32_t> shownFrame_;
  bool redraw_ = false;
#if KZ6_HAVE_X11
  Window xWindow_ = 0;
#endif
};

}  // namespace

std::unique_ptr<Backend> makeSdlBackend(int scale, bool fullscreen) {
  if (scale < 1) scale = 1;
  if (scale > 16) scale = 16;
  auto backend = std::make_unique<SdlBackend>();
  if (!backend->start(scale, fullscreen)) return nullptr;
  return backend;
}

}  // namespace hh::host
