// The stage content's files: each is on the disc, or the check fails.
#include "tools/disccheck/lib/disccheck.h"

namespace disccheck {

const RequiredFile kStageFiles[] = {
    {"KZ6DATA.POD", "KZ6_0101.afs"},
    {"KZ6DATA.POD", "KZ6_MAPANM.afs"},
};
const size_t kStageFileCount = sizeof kStageFiles / sizeof kStageFiles[0];

}  // namespace disccheck
