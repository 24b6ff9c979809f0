#!/usr/bin/env bash
# The Open and Save As dialogs of the program as a user meets them on a small screen
# under a window manager, which adds a window's frame only once the window is on the
# screen: on a virtual screen of 800 x 500 pixels with openbox, each dialog lies inside
# the screen, frame and all.
#
#   dialogs-fit-the-screen.sh PROGRAM PHOTO
#
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -euo pipefail
program="$1"
photo="$2"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../../scripts/virtual-screen.sh"
work="$(mktemp -d)"
quill_clean_up_on_exit "$work"
manager=""
trap '[ -n "$manager" ] && kill "$manager" 2>/dev/null; quill_clean_up' EXIT
fail() {
  echo "dialogs-fit-the-screen: $*" >&2
  exit 1
}
readonly width=800 height=500

# Waits until the shell condition holds, at most a minute.
wait_for() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
# Whether window $1 and its frame lie inside the screen.
inside() {
  local x y w h
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
  [ -n "$extents" ] || return 1
  set -- $extents  # left, right, top, bottom
  [ $((x - $1)) -ge 0 ] && [ $((y - $3)) -ge 0 ] && [ $((x + w + $2)) -le "$width" ] && [ $((y + h + $4)) -le "$height" ]
}

quill_virtual_screen "$work" "${width}x${height}x24" -noreset || fail "Xvfb did not start"
export DISPLAY="$quill_display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
export LSAN_OPTIONS="suppressions=$here/../install/system-leaks.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
manager=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "openbox did not start"

LANG=en_US.UTF-8 "$program" "$photo" 2>"$work/program.err" &
quill_program=$!
# A first start offers the demo list; Esc closes it.
wait_for '[ -n "$(window_named "^Demos$")" ]' || fail "no demo list: $(cat "$work/program.err")"
xdotool windowactivate --sync "$(window_named '^Demos$')" key Escape
wait_for '[ -z "$(window_named "^Demos$")" ]' || fail "the demo list did not close"
main="$(window_named '^Quillmere - ')"
[ -n "$main" ] || fail "no window on the photo"

for dialog in "Open:ctrl+o" "Save As:ctrl+s"; do
  name="${dialog%%:*}"
  xdotool windowactivate --sync "$main" key "${dialog#*:}"
  wait_for '[ -n "$(window_named "^$name\$")" ]' || fail "no $name dialog"
  id="$(window_named "^$name\$")"
  wait_for 'inside "$id"' ||
    fail "the $name dialog reaches past the ${width} x ${height} screen:" \
      "$(xwininfo -id "$id" | grep -E 'Absolute|Width|Height' | tr -s ' ' | tr '\n' ';')" \
      "$(xprop -id "$id" _NET_FRAME_EXTENTS)"
  xdotool windowactivate --sync "$id" key Escape
  wait_for '[ -z "$(window_named "^$name\$")" ]' || fail "the $name dialog did not close"
done
echo "the Open and Save As dialogs fit a ${width} x ${height} screen"
