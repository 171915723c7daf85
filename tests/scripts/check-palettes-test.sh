#!/usr/bin/env bash
# The palette check passes the game's chapter palettes, and fails small palettes built to break
# it: a red and a green far apart to normal sight but one colour to a deuteranope, a blue and a
# grey-blue merged only by tritanopia, a chapter left without a palette and an unreadable colour,
# each named in its message.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check-palettes"
fail=0
if ! out=$("$check" 2>&1); then
  echo "the game's palettes were rejected:"; echo "$out"; fail=1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
palette() {  # palette DIR NAME COLOUR ...
  local dir=$1; shift
  mkdir -p "$dir/materials"
  while [ $# -gt 0 ]; do
    printf '{"color": "%s"}\n' "$2" >"$dir/materials/$1.json"; shift 2
  done
}
# Each case: a content folder, the chapters it must cover, and the message expected.
palette "$tmp/deutan" ch01-red '#c0392b' ch01-green '#6b8e23' ch01-light '#f5f0e0'
palette "$tmp/tritan" ch01-blue '#3f6fb0' ch01-teal '#2f7f86' ch01-light '#f5f0e0'
palette "$tmp/missing" ch01-dark '#202020' ch01-light '#f5f0e0'
palette "$tmp/bad" ch01-dark '#202020' ch01-light 'pale'
cases=(
  "deutan|1|ch01-green and ch01-red are"
  "deutan|1|(deutan)"
  "tritan|1|ch01-blue and ch01-teal are"
  "tritan|1|(tritan)"
  "missing|2|chapter 2: no palette"
  "bad|1|ch01-light.json: color: 'pale' is not"
)
for c in "${cases[@]}"; do
  IFS='|' read -r dir chapters expected <<<"$c"
  if out=$("$check" --content "$tmp/$dir" --chapters "$chapters" 2>&1); then
    echo "$dir: accepted"; fail=1
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "$dir: not reported: $expected"; echo "$out"; fail=1
  fi
done
# The same red and green with the lightness apart pass: lightness carries them for everyone.
palette "$tmp/apart" ch01-red '#7a1f16' ch01-green '#a9c96a'
if ! out=$("$check" --content "$tmp/apart" --chapters 1 2>&1); then
  echo "apart: rejected"; echo "$out"; fail=1
fi
[ $fail = 0 ] && echo "check-palettes behaves"
exit $fail
