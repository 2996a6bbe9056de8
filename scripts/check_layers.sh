#!/usr/bin/env bash
# Checks that kz6's code uses only the layers below it (scripts/layers.txt):
# every `#include "..."` of the program's folders, and every link between the
# libraries that CMakeLists.txt and cmake/*.cmake declare, which must also
# form no circle. Prints each breach as FILE:LINE and fails when there is one.
#   scripts/check_layers.sh [ROOT]    (ROOT: the tree to check; default this one)
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"
table=scripts/layers.txt
[ -f "$table" ] || { echo "check_layers: no $table in $root" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The include lines of the program's code: FILE:LINE:TEXT.
folders=()
for f in app game glue frontend engine handheld tools; do [ -d "$f" ] && folders+=("$f"); done
: >"$work/includes"
if [ ${#folders[@]} -gt 0 ]; then
  find "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp' -o -name '*.inc' \) \
    -print0 | sort -z | xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' >"$work/includes" || true
fi

# The CMake commands that make and link libraries, one per line, comments gone.
: >"$work/cmake"
for f in CMakeLists.txt cmake/*.cmake; do
  [ -f "$f" ] || continue
  sed -e 's/#.*$//' "$f" | tr '\n' ' ' |
    grep -oE '(kz6_library|kz6_link|add_library|add_executable|target_link_libraries)[[:space:]]*\([^)]*\)' |
    sed "s|^|$f |" >>"$work/cmake" || true
done

awk -v TABLE="$table" '
function dirof(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "" }
function isgroup(k) { return k ~ /\/\*$/ }
function base(k) { return isgroup(k) ? substr(k, 1, length(k) - 2) : k }
# The table line a folder belongs to: its own, else the closest group above it.
function keyof(dir,    best, k, b) {
  if ((dir in keys) && !isgroup(dir)) return dir
  best = ""
  for (k in keys) {
    if (!isgroup(k)) continue
    b = base(k)
    if ((dir == b || index(dir, b "/") == 1) && length(k) > length(best)) best = k
  }
  return best
}
# Every table line below k, found once (depth first; circles reported).
function visit(k, path,    n, i, d, j) {
  if (state[k] == 2) return
  if (state[k] == 1) { fail(path " " k); return }
  state[k] = 1
  n = split(uses[k], d, " ")
  for (i = 1; i <= n; ++i) {
    visit(d[i], path " " k " ->")
    below[k, d[i]] = 1
    if (!(k in strict)) for (j in keys) if ((d[i], j) in below) below[k, j] = 1
  }
  state[k] = 2
}
# Each name below a folder must have a line; then the closure.
function checkTable(    k, n, i, d) {
  tableDone = 1
  for (k in keys) {
    n = split(uses[k], d, " ")
    for (i = 1; i <= n; ++i)
      if (!(d[i] in keys)) fail(TABLE ":" line[k] ": " k " uses " d[i] ", which has no line of its own")
  }
  for (k in keys) visit(k, TABLE ": the layers form a circle:")
}
function allowed(from, to) { return from == to || ((from, to) in below) }
function fail(message) { print message; ++failures }

FILENAME == TABLE {
  sub(/#.*/, "")
  if (NF == 0) next
  if ($1 in keys) fail(TABLE ":" FNR ": " $1 " has a second line")
  keys[$1] = 1
  line[$1] = FNR
  first = 2
  if ($2 == "only") { strict[$1] = 1; first = 3 }
  for (i = first; i <= NF; ++i) uses[$1] = uses[$1] " " $i
  next
}
!tableDone { checkTable() }
FILENAME ~ /\/cmake$/ {
  file = $1
  command = $2
  sub(/\(.*/, "", command)
  text = $0
  sub(/^[^(]*\(/, "", text)
  sub(/\)[[:space:]]*$/, "", text)
  n = split(text, a, " ")
  if (n == 0) next
  name = a[1]
  if (command == "kz6_library") { libdir[name] = a[2]; libfile[name] = file; next }
  if (command == "add_library" && a[2] == "INTERFACE") { iface[name] = 1; next }
  if (command == "add_library" || command == "add_executable") {
    for (i = 2; i <= n; ++i) if (a[i] ~ /\.(cpp|c)$/) {
      src = a[i]
      sub(/^\$\{CMAKE_SOURCE_DIR\}\//, "", src)
      libdir[name] = dirof(src)
      libfile[name] = file
      break
    }
    next
  }
  for (i = 2; i <= n; ++i) {
    if (a[i] ~ /^(PUBLIC|PRIVATE|INTERFACE)$/ || a[i] ~ /::|\$/) continue
    links[name] = links[name] " " a[i]
    linkfile[name] = file
  }
  next
}
{
  # FILE:LINE:#include "PATH"
  file = $0
  sub(/:.*/, "", file)
  rest = substr($0, length(file) + 2)
  at = rest
  sub(/:.*/, "", at)
  inc = rest
  sub(/^[^"]*"/, "", inc)
  sub(/".*/, "", inc)
  if (inc !~ /\//) next  # beside the including file
  top = inc
  sub(/\/.*/, "", top)
  if (top !~ /^(app|game|glue|frontend|engine|handheld|tools|tests|bench)$/) next
  from = keyof(dirof(file))
  to = keyof(dirof(inc))
  if (from == "") { fail(file ":" at ": the folder " dirof(file) " has no line in " TABLE); next }
  if (to == "") { fail(file ":" at ": includes " inc ", whose folder " dirof(inc) " is no layer of " TABLE); next }
  ++includes
  if (!allowed(from, to)) fail(file ":" at ": " from " may not include " inc " (" to " is not below it)")
}
# A library links others: each must be below it, and the links form no circle.
function members(name, out,    n, i, d) {
  if (!(name in iface)) { out[name] = 1; return }
  n = split(links[name], d, " ")
  for (i = 1; i <= n; ++i) members(d[i], out)
}
function walk(name, path,    n, i, d) {
  if (lstate[name] == 2) return
  if (lstate[name] == 1) { fail(path " " name); return }
  lstate[name] = 1
  n = split(resolved[name], d, " ")
  for (i = 1; i <= n; ++i) walk(d[i], path " " name " ->")
  lstate[name] = 2
}
END {
  if (!tableDone) checkTable()
  for (name in libdir) {
    n = split(links[name], d, " ")
    for (i = 1; i <= n; ++i) {
      split("", got)
      members(d[i], got)
      for (m in got) {
        if (!(m in libdir)) continue
        resolved[name] = resolved[name] " " m
        ++linked
        from = keyof(libdir[name])
        to = keyof(libdir[m])
        if (from == "" || to == "") {
          fail(linkfile[name] ": " name " or " m " lies in a folder with no line in " TABLE)
        } else if (!allowed(from, to)) {
          fail(linkfile[name] ": " name " (" libdir[name] ") may not link " m " (" libdir[m] " is not below it)")
        }
      }
    }
  }
  for (name in libdir) walk(name, "the libraries link in a circle:")
  if (failures) { print failures " layering breach(es)"; exit 1 }
  print "layers: " includes + 0 " includes and " linked + 0 " library links checked, all pointing down"
}
' "$table" "$work/cmake" "$work/includes"
