// The GE tests' display lists in arena memory, read-back screens and golden pictures.
#include "ge_fixture.h"

#include "tests/support/golden.h"

namespace getest {

std::vector<uint32_t> picture(uint32_t frame) { return kz6test::screenPicture(frame); }

void expectGolden(const std::string& name, const std::vector<uint32_t>& pic) {
  kz6test::expectGoldenPicture("tests/handheld/ge", name, pic);
}

}  // namespace getest
