// The GE's lists run into video memory, and the raster configuration.
#include "handheld/ge/ge.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

#include "handheld/display/display.h"
#include "handheld/ge/record.h"
#include "handheld/host/host.h"
#include "handheld/memory/memory.h"

namespace hh::ge {
namespace {

std::mutex gLock;

Interpreter& instance() {
  static std::unique_ptr<Interpreter> ge = std::make_unique<Interpreter>();
  // Gone before the GE: a picture made at exit is made on its own thread.
  static struct Unhook {
    ~Unhook() { display::setRowSplitter(nullptr); }
  } unhook;
  return *ge;
}

// The display's pictures made on the bands. A list being run elsewhere
// keeps the bands: the picture is then made here alone.
void splitOverBands(display::PictureRows rows, void* context) {
  std::unique_lock lock(gLock, std::try_to_lock);
  if (!lock.owns_lock()) {
    rows(context, 0, host::kScreenHeight);
    return;
  }
  instance().splitRows(rows, context, host::kScreenHeight);
}

}  // namespace

RunResult run(uint32_t address) {
  std::lock_guard lock(gLock);
  Interpreter& ge = instance();
  record::beginRun(address, ge.state());
  RunResult result = ge.run(address);
  record::endRun();
  return result;
}

RunResult run(const void* list) {
  uint32_t address = mem::addr(list);
  if (address == 0 && list != mem::base()) {
    std::fprintf(stderr, "ge: list outside memory\n");
    return RunResult{ListEnd::kAddress, 0};
  }
  return run(address);
}

void reset() {
  std::lock_guard lock(gLock);
  instance().reset();
}

void configureRaster(const RasterConfig& config) {
  RasterConfig c = config;
  c.threads = std::clamp(c.threads, 1, kMaxRasterThreads);
  std::lock_guard lock(gLock);
  instance().configure(c);
  display::setRowSplitter(c.threads > 1 && !c.reference ? splitOverBands : nullptr);
}

RasterConfig rasterConfig() {
  std::lock_guard lock(gLock);
  return instance().config();
}

Stats stats() {
  std::lock_guard lock(gLock);
  return instance().stats();
}

const GeState& state() { return instance().state(); }

void setState(const GeState& s) {
  std::lock_guard lock(gLock);
  instance().setState(s);
}

}  // namespace hh::ge

void* sceGeEdramGetAddr() { return hh::mem::ptr(hh::mem::kVramBase, hh::mem::kVramSize); }

unsigned int sceGeEdramGetSize() { return hh::mem::kVramDisplaySize; }
