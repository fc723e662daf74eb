#!/usr/bin/env bash
# Window placement under a real window manager (Xvfb and openbox): the main
# window's frame, title bar included, stands where the settings file says,
# comes back exactly where it was closed, keeps its title bar on the screen
# for a stored 0/0, every dialog stands at its offset from that frame, and a
# place off the screen is brought back onto it, dialogs included.
# Usage: placement_test.sh PROGRAM. Skipped (exit 77) only when Xvfb is absent.
set -euo pipefail
program=$(realpath "$1")

if ! command -v Xvfb >/dev/null; then
    echo "skipped: Xvfb is not installed"
    exit 77
fi
for tool in openbox xdotool xwininfo xprop wmctrl; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    echo "--- program output:"
    cat "$scratch/log" 2>/dev/null || true
    exit 1
}

# Waits up to 10 s for a command to succeed.
waitfor() {
    for _ in $(seq 100); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

# A display of our own: Xvfb picks a free number and writes it to fd 9.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$scratch/display" \
    >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
waitfor test -s "$scratch/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$scratch/display")"
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)
waitfor wmctrl -m || fail "openbox did not start"

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME" "$HOME/Documents/Tavimo"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
ini="$HOME/Documents/Tavimo/$(basename "$program")tips.ini"
month=$(date +%y%m)
tips=$'[TipoftheDay]\nPosition=0\nMaximum=0\nEnabled=0\n[Tips]\n0=A tip\n'

app=
start() {
    "$program" >>"$scratch/log" 2>&1 &
    app=$!
    pids+=("$app")
}

# The visible window of the program with this title.
window() {
    local id=
    for _ in $(seq 100); do
        id=$(xdotool search --all --onlyvisible --pid "$app" --name "^$1\$" 2>/dev/null | head -n1 || true)
        if [ -n "$id" ] && xprop -id "$id" _NET_FRAME_EXTENTS | grep -q =; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    fail "no window \"$1\""
}

# "x y" of the top-left corner of a window's frame.
frame() {
    local x y left top
    x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
    y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
    read -r left _ top _ < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$((x - left)) $((y - top))"
}

# Waits until the frame of window $1 stands at "$2 $3".
expect_frame() {
    local now=
    for _ in $(seq 50); do
        now=$(frame "$1")
        [ "$now" = "$2 $3" ] && return 0
        sleep 0.1
    done
    fail "$4: frame at $now, expected $2 $3"
}

# The frame once it has stopped moving.
settled_frame() {
    local before now
    before=$(frame "$1")
    for _ in $(seq 50); do
        sleep 0.2
        now=$(frame "$1")
        [ "$now" = "$before" ] && { echo "$now"; return 0; }
        before=$now
    done
    echo "$now"
}

setting() { sed -n "s/^$1=//p" "$ini" | head -n1 | tr -d '\r'; }

close_program() {
    wmctrl -i -c "$1"
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || { wait "$app" || true; return 0; }
        sleep 0.1
    done
    fail "the program did not end when its window was closed"
}

main_title="Zidi v ivo rada 128"

# 1. The stored place, a move, and two restarts that bring it back exactly.
printf '[Settings]\nCount=5\nInstDt=%s\nLeft=200\nTop=150\n%s' "$month" "$tips" >"$ini"
start
id=$(window "$main_title")
expect_frame "$id" 200 150 "restored window"
sleep 1 # as a user would: the start-up work has settled
xdotool windowmove "$id" 347 261
moved=$(settled_frame "$id")
[ "$moved" != "200 150" ] || fail "the window did not move"
close_program "$id"
[ "$(setting Left) $(setting Top)" = "$moved" ] ||
    fail "closed at $moved, stored $(setting Left) $(setting Top)"
for run in 1 2; do
    start
    id=$(window "$main_title")
    expect_frame "$id" ${moved} "restart $run"
    sleep 0.3
    close_program "$id"
    [ "$(setting Left) $(setting Top)" = "$moved" ] ||
        fail "restart $run stored $(setting Left) $(setting Top), expected $moved"
done

# 2. A stored 0/0 keeps the title bar on the screen and is stored again.
printf '[Settings]\nCount=0\nLeft=0\nTop=0\n%s' "$tips" >"$ini"
start
id=$(window "$main_title")
expect_frame "$id" 0 0 "stored 0/0"
sleep 0.3
close_program "$id"
[ "$(setting Left) $(setting Top)" = "0 0" ] || fail "0/0 stored as $(setting Left) $(setting Top)"

# 3. The dialogs, each at its offset from the main window's frame.
# $1 settings, then pairs of: action, dialog title, offset x, offset y.
main_x=300 main_y=200
dialog_at() {
    local title=$1 dx=$2 dy=$3 dialog w h left right top bottom x y now=
    dialog=$(window "$title")
    # At its offset from the main window's frame, kept wholly on the screen
    # (the size read again each time, until the window manager has framed it).
    for _ in $(seq 50); do
        w=$(xwininfo -id "$dialog" | awk '/^  Width:/ {print $2}')
        h=$(xwininfo -id "$dialog" | awk '/^  Height:/ {print $2}')
        read -r left right top bottom < <(xprop -id "$dialog" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
        x=$((main_x + dx)) y=$((main_y + dy))
        [ $((x + left + w + right)) -gt 1280 ] && x=$((1280 - left - w - right))
        [ $((y + top + h + bottom)) -gt 1024 ] && y=$((1024 - top - h - bottom))
        now=$(frame "$dialog")
        [ "$now" = "$x $y" ] && break
        sleep 0.1
    done
    [ "$now" = "$x $y" ] || fail "dialog \"$title\": frame at $now, expected $x $y"
    wmctrl -i -c "$dialog"
    waitfor bash -c "! xdotool search --all --onlyvisible --pid $app --name '^$title\$'" ||
        fail "dialog \"$title\" did not close"
}
click() { xdotool mousemove --window "$id" "$1" "$2" click 1; }

settings="[Settings]\nCount=5\nLeft=$main_x\nTop=$main_y\n"
# The tip of the day at start, then About, Labels, Export and Labels from Data.
printf "${settings}InstDt=%s\n[TipoftheDay]\nPosition=0\nMaximum=0\nEnabled=1\n[Tips]\n0=A tip\n" \
    "$month" >"$ini"
start
dialog_at "Tip of the Day" 131 100
id=$(window "$main_title")
click 414 73
dialog_at "About" 190 109
click 36 205
click 237 205
dialog_at "Label Printing" 135 25
click 441 206
dialog_at "Convert to bmp, gif, jpg, or png" 160 180
click 75 380
dialog_at "Labels from Data" 40 30
close_program "$id"
# The update reminder, 13 months after the stored month.
printf "${settings}InstDt=1001\n%s" "$tips" >"$ini"
start
dialog_at "Update" 135 114
close_program "$(window "$main_title")"
# A question box: the tips are missing, shall tavimo-setup put them back?
printf "${settings}InstDt=%s\n" "$month" >"$ini"
start
dialog_at "Confirm" 100 100
close_program "$(window "$main_title")"

# 4. A stored place partly or wholly off the screen, or far outside any: the frame comes back
# wholly onto the screen (title bar reachable), the tip of the day shown at
# start stands on it too, and the place stored at close is that one.
# "x y w h" of a window's frame.
frame_rect() {
    local x y w h left right top bottom
    read -r x y < <(frame "$1")
    w=$(xwininfo -id "$1" | awk '/^ *Width:/ {print $2}')
    h=$(xwininfo -id "$1" | awk '/^ *Height:/ {print $2}')
    read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    echo "$x $y $((w + left + right)) $((h + top + bottom))"
}
# Waits until window $1's frame lies wholly on the 1280x1024 screen.
expect_on_screen() {
    local x y w h
    for _ in $(seq 50); do
        read -r x y w h < <(frame_rect "$1")
        if [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 1024 ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "$2: frame at $x $y, $w x $h, not on the 1280x1024 screen"
}
# "900 300" and "300 700" stand mostly on the screen, their right or bottom
# edge (with the close box) past it.
for place in "900 300" "300 700" "1500 900" "100 -999999" "2147483647 2147483647" "-2147483648 300" "-5000 -5000"; do
    read -r left top <<<"$place"
    printf "[Settings]\nCount=5\nLeft=%s\nTop=%s\nInstDt=%s\n[TipoftheDay]\nPosition=0\nMaximum=0\nEnabled=1\n[Tips]\n0=A tip\n" \
        "$left" "$top" "$month" >"$ini"
    start
    tip=$(window "Tip of the Day")
    id=$(window "$main_title")
    expect_on_screen "$id" "main window stored at $place"
    expect_on_screen "$tip" "tip of the day with the main window stored at $place"
    wmctrl -i -c "$tip"
    sleep 0.3
    kept=$(settled_frame "$id")
    close_program "$id"
    [ "$(setting Left) $(setting Top)" = "$kept" ] ||
        fail "stored at $place, came back at $kept, saved $(setting Left) $(setting Top)"
done

echo "PASS"
