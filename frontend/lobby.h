// The "Game Lobby": starts the ad-hoc network, lists the peers that the
// matching finds, and asks (join) or accepts (host) the chosen one until the
// pair is established. It runs as the game-mode menu's submenu and answers 1
// once the pair stands (the connection stays up); in every other outcome it
// ends the network before it closes.
#pragma once
#include <cstdint>

#include "engine/psp/textlabel.h"
#include "frontend/qx_menu.h"
#include "frontend/widget.h"

class CMatchingMenu : public CMenu {
 public:
  static constexpr int32_t kPeerButtons = 8;
  static constexpr int32_t kNameSize = 64;

  CMatchingMenu();

  // Starts the network (and the matching); see `started`.
  void init() override;
  void kill() override;
  int32_t process(float frameTime) override;
  void render() override;

  CButtonWidget buttons[kPeerButtons];
  CTextLabel status;
  CTextLabel title;
  int32_t selection;
  int32_t matchingOption;
  bool requestPending;
  char askedName[kNameSize];
  bool started;  // the network started in init

 private:
  void cacheTexts();
  void releaseTexts();
  void setStatusIdle();
  // Name of listed peer `index` into a buffer of kNameSize.
  void peerName(int32_t index, char* name);
};
