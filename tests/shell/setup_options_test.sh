#!/usr/bin/env bash
# tavimo-setup's options: --help prints the usage and sets nothing up; an
# unknown argument is refused and sets nothing up either.
# Usage: setup_options_test.sh PROGRAM
set -euo pipefail
program=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DOCUMENTS_DIR="$scratch/home/Documents"
export XDG_DATA_HOME="$HOME/.local/share" XDG_CONFIG_HOME="$HOME/.config"
mkdir -p "$HOME"

# arguments | exit status | stream holding the usage
rows=(
    "--help|0|out"
    "-h|0|out"
    "--help --bogus|0|out"
    "--bogus|2|err"
    "now|2|err"
)
for row in "${rows[@]}"; do
    IFS='|' read -r args status stream <<<"$row"
    rc=0
    # shellcheck disable=SC2086
    "$program" $args >"$scratch/out" 2>"$scratch/err" || rc=$?
    [ "$rc" = "$status" ] || { echo "FAIL: $args: exit $rc, expected $status"; exit 1; }
    grep -q '^Usage: tavimo-setup' "$scratch/$stream" ||
        { echo "FAIL: $args: no usage on std$stream"; cat "$scratch/out" "$scratch/err"; exit 1; }
    if [ -n "$(ls -A "$HOME")" ]; then
        echo "FAIL: $args set something up:"; find "$HOME"; exit 1
    fi
done
echo PASS
