// PNG files of 0x00BBGGRR pictures: screenshots, and golden pictures in tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hh::display {

// Writes an 8-bit RGB PNG (the top byte of each pixel is ignored). False, with
// a line on stderr, when the file cannot be written.
bool writePng(const std::string& path, const uint32_t* pixels0BGR, int width, int height);

// Reads any PNG as 0x00BBGGRR pixels, row by row (alpha is dropped). False
// when the file is missing, not a PNG, or larger than 16384 x 16384.
bool readPng(const std::string& path, std::vector<uint32_t>& pixels0BGR, int& width, int& height);

}  // namespace hh::display
