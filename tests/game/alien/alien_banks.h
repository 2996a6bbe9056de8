// The aliens' banks as their tests hold them: the disc's animation scripts
// with cell 0 for every frame, and their damage-box sets.
#pragma once

#include "tools/demodisc/alien_scripts.h"

namespace alien_test {

using namespace demodisc::alien_scripts;

}  // namespace alien_test
