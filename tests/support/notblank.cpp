// Whether a screenshot shows a picture.
#include "tests/support/notblank.h"

#include "tools/disccheck/lib/disccheck.h"

namespace kz6test {

::testing::AssertionResult looksLikeAPicture(const std::vector<uint32_t>& pixels) {
  std::vector<uint32_t> colours(pixels.size());
  // Pixels that differ only in the top byte must count as one colour.
  for (size_t i = 0; i < pixels.size(); ++i) colours[i] = pixels[i] & 0xFFFFFFu;
  const disccheck::ColourStats s = disccheck::colourStats(colours);
  // Both limits pass: exactly 16 colours with a share of exactly 0.7 is a picture.
  if (s.colours >= 16 && s.topShare <= 0.7) return ::testing::AssertionSuccess();
  // The cast truncates, so a failing share of 0.705 prints as 70 %.
  return ::testing::AssertionFailure() << "a blank-looking picture: " << s.colours << " colours, the most frequent on "
                                       << static_cast<int>(s.topShare * 100) << " % of the pixels";
}

}  // namespace kz6test
