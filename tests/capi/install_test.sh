#!/usr/bin/env bash
# Installs the library and the Python module (cmake --install, component
# tavimo128) into a temporary home's ~/.local and into another prefix, then
# uses them with only what the README says to set: Debian's python3 imports
# the module and its compiled part from the prefix (PYTHONPATH only for the
# other prefix), and a C program built
# with pkg-config (PKG_CONFIG_PATH) starts without LD_LIBRARY_PATH.
#
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home"
mkdir -p "$HOME"
version=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')

cat > "$scratch/use.c" <<'C'
#include <stdio.h>
#include <string.h>
#include <tavimo128.h>
int main(void) {
    char font[64];
    tavimo128_result r;
    if (tavimo128_encode("Bar Code", 8, TAVIMO128_MODE_B, 0, font, sizeof font, NULL, 0, &r) !=
            TAVIMO128_OK ||
        strcmp(tavimo128_version(), TAVIMO128_VERSION) != 0)
        return 1;
    puts(font);
    return 0;
}
C

failures=0
fail() { echo "FAIL ($1): $2" >&2; failures=$((failures + 1)); }

# prefix | PYTHONPATH the README tells to set ("" for none)
cases=(
  "$HOME/.local|"
  "$scratch/opt/tavimo|$scratch/opt/tavimo/lib/python$version/site-packages"
)
for case in "${cases[@]}"; do
  prefix=${case%%|*}
  pythonpath=${case#*|}
  if ! cmake --install "$build" --prefix "$prefix" --component tavimo128 > "$scratch/install.log"; then
    cat "$scratch/install.log" >&2
    fail "$prefix" "cmake --install failed"
    continue
  fi
  # Python: a clean environment but for HOME and what the README names.
  env=(env -i "HOME=$HOME" "PATH=/usr/bin:/bin")
  [ -n "$pythonpath" ] && env+=("PYTHONPATH=$pythonpath")
  if ! out=$("${env[@]}" /usr/bin/python3 -c '
import os, sys, tavimo128
print(tavimo128.font_string("Bar Code", "B"))
print(os.path.realpath(tavimo128.__file__))
print(os.path.realpath(tavimo128._core.__file__))' 2>&1); then
    fail "$prefix" "import tavimo128: $out"
  else
    mapfile -t lines <<< "$out"
    [ "${lines[0]}" = "|BaräCode<~" ] || fail "$prefix" "font string ${lines[0]}"
    real_prefix=$(realpath "$prefix")
    case "${lines[1]}" in "$real_prefix"/*) ;; *) fail "$prefix" "module from ${lines[1]}" ;; esac
    case "${lines[2]}" in "$real_prefix"/*) ;; *) fail "$prefix" "compiled module from ${lines[2]}" ;; esac
  fi
  # C: built with pkg-config, started without LD_LIBRARY_PATH.
  pcdir=$(dirname "$(find "$prefix" -name tavimo128.pc | head -n1)")
  if ! flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs tavimo128); then
    fail "$prefix" "pkg-config"
    continue
  fi
  # shellcheck disable=SC2086
  cc -o "$scratch/use" "$scratch/use.c" $flags || { fail "$prefix" "cc $flags"; continue; }
  if ! out=$(env -i "$scratch/use" 2>&1) || [ "$out" != "|BaräCode<~" ]; then
    fail "$prefix" "the C program: $out"
  fi
done
[ "$failures" -eq 0 ] && echo "installed and used from ${#cases[@]} prefixes"
exit $((failures > 0))
