// Golden pictures: a test's picture against a PNG kept in the source tree.
// KZ6_UPDATE_GOLDEN=1 writes the files instead of comparing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kz6test {

// True when the run is to rewrite the golden files.
bool updateGolden();

// Compares the colour (the low 24 bits) of a width x height 0x00BBGGRR
// picture with <source tree>/<folder>/golden/<name>.png, naming the first
// differing pixel; with KZ6_UPDATE_GOLDEN=1 writes the PNG instead.
void expectGoldenPicture(const std::string& folder, const std::string& name, const std::vector<uint32_t>& picture,
                         int width = 480, int height = 272);

// Compares text with <source tree>/<folder>/golden/<name> (the name with its
// extension); with KZ6_UPDATE_GOLDEN=1 writes the file instead.
void expectGoldenText(const std::string& folder, const std::string& name, const std::string& text);

// The 480x272 screen of a 5650 frame buffer, stride 512, at a VRAM offset,
// as 0x00BBGGRR.
std::vector<uint32_t> screenPicture(uint32_t vramOffset);

}  // namespace kz6test
