// The mission's player banks (27-32, one a character), the pilots' (39-44)
// and the motion tables that reach their animations: the legs, the upper
// body and the whole-body poses of a figure drawn by figure.h, with the
// shot, throw, knife and blow calls on the frames the players' states expect
// them.
#pragma once
#include <string>

#include "tools/demodisc/figure.h"
#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kFirstPlayerBank = 27, kFirstPilotBank = 39, kPlayerCharacters = 6;

// Bank 27 + character.
DrawnBank makePlayerBank(int character);
// Bank 39 + character: the jet's pilot, seated, by the jet's state (2
// boarding, 3 boarding with a weapon in hand, 4 landed, 5 flying, 6
// hovering); an ejected pilot shows the first.
DrawnBank makePilotBank(int character);
// The program-data rows of Motion_Row_Table and Player_Motion_Map (the
// bodies, without their headings).
std::string playerMotionRows();
std::string playerMotionMaps();
// The palette rows the players are drawn for: 886, 887 (characters 0 and 1)
// and the constant palettes 4 and 5 (characters 2-5 in their first colours).
std::string playerPaletteRow(int number);
FigureColours playerColours(int number);

}  // namespace demodisc
