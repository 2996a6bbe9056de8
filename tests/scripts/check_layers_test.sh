#!/usr/bin/env bash
# scripts/check_layers.sh passes on this tree and fails, naming the place, on
# copies of it with one breach planted each.
#   tests/scripts/check_layers_test.sh SOURCE_DIR
set -uo pipefail
src=${1:-"$(dirname "$0")/../.."}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree"
for f in app game glue frontend engine handheld tools cmake scripts CMakeLists.txt; do
  [ -e "$src/$f" ] && cp -R "$src/$f" "$work/tree/"
done

failures=0
# check NAME STATUS PATTERN: the check on the copy ends with STATUS and, when
# PATTERN is not empty, prints a line matching it.
check() {
  local name=$1 want=$2 pattern=$3 got=0
  "$work/case/scripts/check_layers.sh" "$work/case" >"$work/out" 2>&1 || got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$pattern" ] && ! grep -qE -- "$pattern" "$work/out"; }; then
    echo "FAIL: $name (status $got, expected $want; wanted a line like: $pattern)"
    sed 's/^/  | /' "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}
fresh() { rm -rf "$work/case" && cp -R "$work/tree" "$work/case"; }

fresh
check "the tree as it stands" 0 "all pointing down"

# Each planted breach: what to do to the copy, and the line the check must print.
fresh
printf '#include "engine/psp/gebackend.h"\n' >>"$work/case/engine/base/stream/scan.cpp"
line=$(wc -l <"$work/case/engine/base/stream/scan.cpp")
check "an upward include" 1 "^engine/base/stream/scan.cpp:$line: engine/base/stream may not include engine/psp/gebackend.h"

fresh
sed -i '1i #include "engine/startup/psprun.h"' "$work/case/engine/platform/paths.h"
check "an include of the start-up from the platform" 1 "^engine/platform/paths.h:1: engine/platform may not include"

fresh
printf '#include "glue/gamemain.h"\n' >>"$work/case/engine/sound/sound.h"
check "the engine including the port layer" 1 "^engine/sound/sound.h:[0-9]+: engine/sound may not include glue/gamemain.h"

fresh
printf '#include "tests/support/files.h"\n' >>"$work/case/frontend/profile.cpp"
check "program code including a test helper" 1 "^frontend/profile.cpp:[0-9]+: includes tests/support/files.h"

fresh
mkdir -p "$work/case/engine/extra"
printf '#include "engine/platform/debug.h"\n' >"$work/case/engine/extra/extra.cpp"
check "a folder with no line in the table" 1 "^engine/extra/extra.cpp:1: the folder engine/extra has no line"

fresh
mkdir -p "$work/case/game/core" "$work/case/game/player"
printf '#include "game/player/player.h"\n#include "glue/kit_draw.h"\n' >"$work/case/game/core/task.cpp"
printf '#include "game/core/task.h"\n' >"$work/case/game/player/player.cpp"
check "the game's areas using each other and the kit" 0 "all pointing down"
printf '#include "frontend/profile.h"\n' >>"$work/case/game/player/player.cpp"
check "the game reaching past the kit" 1 "^game/player/player.cpp:2: game/\* may not include frontend/profile.h"

fresh
sed -i 's/^kz6_link(engine_core PUBLIC engine_platform)$/kz6_link(engine_core PUBLIC engine_platform engine_archive)/' \
  "$work/case/CMakeLists.txt"
check "an upward library link" 1 "^CMakeLists.txt: engine_core \(engine/base/core\) may not link engine_archive"
check "the circle it makes" 1 "^the libraries link in a circle:.*engine_core -> engine_archive"

fresh
sed -i 's#^engine/platform .*#& engine/base/core#' "$work/case/scripts/layers.txt"
check "a circle in the table" 1 "layers.txt: the layers form a circle:.*engine/base/core -> engine/platform -> engine/base/core"

fresh
sed -i 's#^engine/startup .*#& engine/nowhere#' "$work/case/scripts/layers.txt"
check "a table naming a folder with no line" 1 "layers.txt:[0-9]+: engine/startup uses engine/nowhere, which has no line"

# The newcomer's copy of the table in docs/architecture.md is the table.
table=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$src/scripts/layers.txt")
shown=$(awk '/^```/ { inside = !inside; next } inside' "$src/docs/architecture.md")
if [ "$table" = "$shown" ]; then
  echo "ok: docs/architecture.md shows the table"
else
  echo "FAIL: docs/architecture.md shows another table than scripts/layers.txt:"
  diff <(echo "$table") <(echo "$shown") | sed 's/^/  | /'
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
