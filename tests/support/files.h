// Host folders and files for tests that give the handheld a disc and a
// memory stick.
#pragma once
#include <filesystem>
#include <string>
#include <utility>

namespace kz6test {

// "kz6-<tag>-<pid>-<test name>" in the host's temporary folder, emptied but
// not made: every test case, a process of its own, gets a folder to itself.
std::filesystem::path freshTestDir(const std::string& tag);

// Folders below a base: "disc" (its PSP_GAME/USRDIR made) as disc0:, and
// "ms0" as the memory stick (made on first write); the I/O state reset.
// Returns (disc, stick).
std::pair<std::filesystem::path, std::filesystem::path> useDiscAndStick(const std::filesystem::path& base);

// Writes bytes to a file, making its folders.
void writeFile(const std::filesystem::path& file, const std::string& bytes);
// A file's bytes ("" when it cannot be read).
std::string readFile(const std::filesystem::path& file);

}  // namespace kz6test
