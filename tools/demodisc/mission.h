// The demo mission's event tables and attract demos: the ground's waves,
// prisoners, crates, tanks, walls, signs and exit ("eset_0101.bin"), the
// arena's waves and the drilling machine ("eset_0102.bin"), the later
// missions' first areas, each with its banner, its own waves of the enemies
// its area's bank list streams and its own boss's id at its end (2 on the
// ground, 3 in the arena, 5 in the last yard; mission 4's yard has a jet and
// an exit to the ground, its second area, whose exit leads to the miners'
// yard, its third, "eset_0403.bin", with the miners and its boss's id;
// mission 5's last yard an exit to its fifth area, the aliens'
// ("eset_0505.bin"), with its boss's id), the second demo's own waves
// ("eset_0302.bin"), and the two demos' input streams, written from pad
// scripts.
#pragma once
#include <string>

namespace demodisc {

// Where group 7's barricade stands on the ground (x on the map): the
// ground's table spawns it there and its pages draw it there.
inline constexpr int kGroundBarricadeX = 3000;

// The text of mission m's (1-5) area a's (from 1) event table, or "" for
// an area the mission leaves as the test stage had it.
std::string missionEventTable(int mission, int area);

// The program-data text with the character modes 'h' and 'k' (the stage
// result's name rows and award) drawing the font's characters of bank 0,
// which stand on an opaque ground, and black for the rest (the fixture
// base keeps the HUD font's clear ground).
std::string withOpaqueNameRows(const std::string& programData);

// The program-data text with its demo streams the mission's (the fixture
// base keeps the text as it stands).
std::string withMissionDemos(const std::string& programData);

}  // namespace demodisc
