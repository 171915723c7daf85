#!/usr/bin/env bash
# The portable engine library and the game call nothing of the desktop's native libraries (SDL,
# SQLite, EGL): the web build has none of them. Arguments: the two static libraries.
set -u
fail=0
for lib in "$@"; do
  found=$(nm -u "$lib" 2>/dev/null | grep -E ' U (SDL_|sqlite3_|egl[A-Z])' | sort -u)
  if [ -n "$found" ]; then
    echo "$(basename "$lib") calls native libraries:"
    echo "$found"
    fail=1
  fi
done
[ $fail = 0 ] && echo "the portable libraries call nothing native"
exit $fail
