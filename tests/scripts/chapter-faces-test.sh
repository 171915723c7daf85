#!/usr/bin/env bash
# The committed chapter faces are what scripts/chapter-faces draws; a face goes stale when its
# chapter's palette changes (and only that chapter's), and a chapter short of colours is named.
set -u
here=$(cd "$(dirname "$0")" && pwd)
faces="$here/../../scripts/chapter-faces"
content="$here/../../content"
fail=0
if ! out=$("$faces" --check 2>&1); then
  echo "the committed faces are stale:"; echo "$out"; fail=1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/ui"
cp -r "$content/materials" "$tmp/materials"
cp -r "$content/ui/sprites" "$tmp/ui/sprites"
printf '{"color": "#123456"}\n' >"$tmp/materials/ch03-teal.json"
if out=$("$faces" --content "$tmp" --check 2>&1); then
  echo "a changed palette left every face up to date"; fail=1
else
  for name in chapter-03.svg chapter-03-closed.svg; do
    grep -qF "$name is out of date" <<<"$out" || { echo "not reported: $name"; fail=1; }
  done
  if [ "$(grep -c 'out of date' <<<"$out")" != 2 ]; then
    echo "more than chapter 3's faces reported:"; echo "$out"; fail=1
  fi
fi
# Written again, they are up to date, and the teal is in the open face.
"$faces" --content "$tmp" >/dev/null 2>&1
"$faces" --content "$tmp" --check >/dev/null 2>&1 || { echo "stale after writing"; fail=1; }
grep -qi '#123456' "$tmp/ui/sprites/chapter-03.svg" || { echo "the new teal is not drawn"; fail=1; }

rm "$tmp/materials/ch05-pine.json"
if out=$("$faces" --content "$tmp" 2>&1); then
  echo "a chapter of three colours was drawn"; fail=1
elif ! grep -qF "chapter 5: 3 colours in content/materials/ch05-*.json, expected 4" <<<"$out"; then
  echo "not reported: chapter 5's missing colour"; echo "$out"; fail=1
fi
[ $fail = 0 ] && echo "chapter-faces behaves"
exit $fail
