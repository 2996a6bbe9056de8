// Whether a screenshot shows a picture: at least 16 colours and no colour on
// over 70 % of its pixels. A screen drawn from blank or missing textures
// fails it (a few flat colours, or one over most of the screen).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kz6test {

::testing::AssertionResult looksLikeAPicture(const std::vector<uint32_t>& pixels);

}  // namespace kz6test
