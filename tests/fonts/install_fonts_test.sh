#!/usr/bin/env bash
# scripts/install-fonts: copies the faces into the user's font folder once,
# leaves installed families alone, copes with odd folder names and refuses
# wrong arguments. Runs in a scratch home of its own.
#   install_fonts_test.sh INSTALL-FONTS-SCRIPT FOLDER-OF-BUILT-FACES
set -euo pipefail
script=$1
faces=$2

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
export HOME="$scratch/home" XDG_CACHE_HOME="$scratch/cache"
export XDG_DATA_HOME="$scratch/data with 'quotes' \"and\" \$dollar"
mkdir -p -- "$HOME"
source_dir="$scratch/built faces -x * 'odd'"
mkdir -p -- "$source_dir"
cp -- "$faces"/Strivane*.ttf "$source_dir/"
target="$XDG_DATA_HOME/fonts/tavimo"

# Faces installed system-wide would make every run skip them.
if fc-list : family | grep -q '^Strivane'; then
  echo "SKIP: Strivane faces are installed system-wide already"
  exit 77
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
count() { find "$target" -name 'Strivane*.ttf' | wc -l; }

# First run: all 24 faces copied and known to fontconfig.
out=$("$script" "$source_dir")
[ "$(count)" -eq 24 ] || fail "expected 24 faces in $target, found $(count)"
grep -q "24 of 24 faces installed" <<<"$out" || fail "first run said: $out"
[ "$(fc-list : family | grep -c '^Strivane')" -eq 24 ] || fail "fontconfig does not list the 24 faces"
fc-list : family | grep -Fxq "StrivaneABhr d" || fail "StrivaneABhr d not listed"

# Second run: every family is installed already, nothing is copied.
out=$("$script" "$source_dir")
grep -q "0 of 24 faces installed" <<<"$out" || fail "second run said: $out"
[ "$(grep -c '^already installed: ' <<<"$out")" -eq 24 ] || fail "second run said: $out"

# A missing face is put back alone.
rm -- "$target/StrivaneC-a.ttf"
fc-cache -- "$target"
out=$("$script" "$source_dir")
grep -Fxq "installed: StrivaneC a" <<<"$out" || fail "third run said: $out"
grep -q "1 of 24 faces installed" <<<"$out" || fail "third run said: $out"

# Wrong arguments.
if "$script" >/dev/null 2>&1; then fail "no argument accepted"; fi
if "$script" "$scratch/no such folder" >/dev/null 2>&1; then fail "missing folder accepted"; fi
mkdir -- "$scratch/empty"
if "$script" "$scratch/empty" >/dev/null 2>&1; then fail "folder without faces accepted"; fi

echo "install-fonts: all checks passed"
