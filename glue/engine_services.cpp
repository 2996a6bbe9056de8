// installEngineServices: the tables through which the engine reaches the layers above it.
#include "glue/engine_services.h"

#include <cstring>

#include "engine/graphics/mini3d.h"
#include "engine/psp/dialogs.h"
#include "engine/psp/netgame.h"
#include "engine/sound/psp_sound_device.h"
#include "engine/sound/sound.h"
#include "handheld/utility/netconf.h"

namespace {

// The system dialog's own block, filled from the engine's; it lives while the
// dialog runs, and the dialog's result is copied back on every status read.
SceUtilityNetconfParam gNetconf;
// The connection half lives in its own block because gNetconf only points at it. It has to be
// static, since the dialog goes on reading it after netconfInitStart has returned.
SceUtilityNetconfAdhoc gNetconfAdhoc;
// Set from a successful start until the status reads NONE. netconfGetStatus writes through it, so
// the caller's block has to stay alive for that long.
SNetconfParams* gNetconfCaller = nullptr;

// Clearing both blocks first keeps values from an earlier dialog out of fields that are not filled
// here.
int netconfInitStart(SNetconfParams* params) {
  gNetconf = SceUtilityNetconfParam{};
  gNetconfAdhoc = SceUtilityNetconfAdhoc{};
  gNetconf.base.size = sizeof gNetconf;
  gNetconf.base.language = params->language;
  gNetconf.base.confirmButton = params->confirmButton;
  gNetconf.base.graphicsThread = params->graphicsPriority;
  gNetconf.base.accessThread = params->accessPriority;
  gNetconf.base.fontThread = params->fontPriority;
  gNetconf.base.soundThread = params->soundPriority;
  gNetconf.action = params->action;
  // The copy takes the whole field and adds no terminator, so both name fields have to keep the
  // same size.
  static_assert(sizeof gNetconfAdhoc.name == sizeof params->groupName);
  std::memcpy(gNetconfAdhoc.name, params->groupName, sizeof gNetconfAdhoc.name);
  gNetconfAdhoc.timeout = params->timeoutSeconds;
  gNetconf.adhocParam = &gNetconfAdhoc;
  const int result = sceUtilityNetconfInitStart(&gNetconf);
  // After a failed start no dialog runs, so later status reads leave the caller's result alone.
  gNetconfCaller = result < 0 ? nullptr : params;
  return result;
}

int netconfGetStatus() {
  const int status = sceUtilityNetconfGetStatus();
  if (gNetconfCaller) {
    gNetconfCaller->result = gNetconf.base.result;
    // The result is copied before the pointer is dropped, so the caller still gets the final one.
    // Reads after that no longer touch its block.
    if (status == SCE_UTILITY_STATUS_NONE) gNetconfCaller = nullptr;
  }
  return status;
}

void clearFrame() { CMini3D::clear(kClearColor); }

// Expects an open scene and leaves a new one open for the next drawing.
void presentFrame() {
  CMini3D::endScene();
  CMini3D::toggle();
  CMini3D::beginScene();
}

void updateSound() { gSound->update(); }

}  // namespace

void installEngineServices() {
  SNetGameServices net;
  net.loadNetModule = sceUtilityLoadNetModule;
  net.unloadNetModule = sceUtilityUnloadNetModule;
  net.netconfInitStart = netconfInitStart;
  net.netconfGetStatus = netconfGetStatus;
  net.netconfUpdate = sceUtilityNetconfUpdate;
  net.netconfShutdownStart = sceUtilityNetconfShutdownStart;
  net.clearFrame = clearFrame;
  net.presentFrame = presentFrame;
  net.runMessageDialog = runMessageDialog;
  net.runErrorDialog = runErrorDialog;
  setNetGameServices(net);

  SPlatformServices platform;
  platform.updateSound = updateSound;
  platform.stopSoundOutput = stopSoundOutput;
  platform.startSoundOutput = startSoundOutput;
  setPlatformServices(platform);
}
