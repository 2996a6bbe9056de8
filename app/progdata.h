// The program data as the start-up reads it, before the engine starts:
// "progdata.bin" from the disc's "KZ6DATA.POD", straight from the host's
// files, checked whole by the game's loader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class ProgDataRead {
  kLoaded,
  kAbsent,  // the volume holds no progdata.bin: error is the line to show
  kBad,     // the file is there and refused: error is the loader's fault
};

// A member of a POD volume on the host, by name without regard to case.
// False with the reason when the volume cannot be read or holds no such
// member (absent is then true).
bool readPodMember(const std::string& volume, const std::string& member, std::vector<uint8_t>& bytes, bool& absent,
                   std::string& error);

// Reads and installs the program data from the disc folder's
// PSP_GAME/USRDIR/KZ6DATA.POD.
ProgDataRead loadProgramData(const std::string& disc, std::string& error);
