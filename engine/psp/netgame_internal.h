// Shared by the network game's source files.
#pragma once
#include "engine/psp/netgame.h"

namespace netgame {

const SNetGameServices& services();
void showMessageDialog(const char* text);
void showErrorDialog(int code, const char* text);

// The handheld this side selected as matching target (requestHost,
// acceptChild): only it may accept us or complete the match.
void setTarget(const SceNetEtherAddr& mac);
void clearTarget();
void clearTargetIf(const SceNetEtherAddr& mac);
bool isTarget(const SceNetEtherAddr& mac);

bool sameAddress(const SceNetEtherAddr& a, const SceNetEtherAddr& b);
// "xx:xx:xx:xx:xx:xx" into an 18-byte buffer.
void addressText(const SceNetEtherAddr& mac, char* text);

}  // namespace netgame
