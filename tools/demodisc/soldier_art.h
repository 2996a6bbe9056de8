// The mission's soldier and prisoner banks: bank 25 (the common soldiers and
// the later ones that share it) and bank 69 (the prisoners and the ally),
// each animation at the length and with the routine calls, variables and
// damage-box sets the soldiers' and prisoners' states expect, drawn as the
// figure of figure.h in poses of their own.
#pragma once
#include <map>
#include <string>

#include "tools/demodisc/figure.h"
#include "tools/demodisc/items.h"

namespace demodisc {

constexpr int kSoldierBank = 25, kPrisonerBank = 69, kRifleBank = 91, kShieldBank = 77;

// Banks 25, 69, 91 (the rifle soldier) and 77 (the shield soldier) by number.
std::map<int, DrawnBank> makeSoldierBanks();

// An animation script whose frames are drawn anew: every "cell 4 N 0 0" that
// is not one of a pick's rows shows frame N of the poses given, and each wait
// after it is cut into runs of `step` units that show the next frames in
// turn, so the calls, variables, damage-box sets and lengths stay where the
// script has them. Cells of a pick take frames 0, 1, ... in order.
std::string withFrames(const std::string& script, const std::vector<int>& cells, int step);

// The soldiers' poses, which the other figures of the mission take too: a
// stance (with a rifle or empty-handed), the k-th of `of` steps of a walk,
// crouching, kneeling, the arms raised, lying.
Pose base(bool rifle);
Pose walking(Pose p, int k, int of, double stride, double lean);
Pose crouched(Pose p);
Pose kneeling(Pose p);
Pose armsUp(Pose p, double a);
Pose lying(Pose p, double roll, double crumple);

}  // namespace demodisc
