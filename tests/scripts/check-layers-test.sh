#!/usr/bin/env bash
# The layering check passes a tree that keeps the layers (and uses the one allowed exception)
# and names every upward include in a tree that breaks them, the engine's own order included.
set -u
here=$(cd "$(dirname "$0")" && pwd)
check="$here/../../scripts/check-layers"
fail=0
if ! out=$("$check" "$here/layers/good"); then
  echo "the good tree was rejected:"; echo "$out"; fail=1
fi
if out=$("$check" "$here/layers/bad"); then
  echo "the bad tree was accepted"; fail=1
fi
for expected in \
  'platform/core/Engine.h includes "puzzle/Block.h"' \
  'level/GameValue.h includes "level/StateManager.h"' \
  'puzzle/Block.h includes "level/GameController.h"' \
  'puzzle/Block.h includes "menus/SaveData.h"' \
  'platform/core/Engine.h includes "platform/render/Renderer.h"' \
  'platform/assets/Asset.h includes "platform/store/Store.h"' \
  'platform/gadgets/Widget.h is in src/platform/gadgets, which has no place' \
  'levels/Solver.h includes "puzzle/Block.h": the solver includes only platform/math'; do
  if ! grep -qF "$expected" <<<"$out"; then echo "not reported: $expected"; fail=1; fi
done
if grep -qF 'menus/SaveData.h includes' <<<"$out"; then
  echo "a downward include was reported"; fail=1
fi
[ $fail = 0 ] && echo "check-layers behaves"
exit $fail
