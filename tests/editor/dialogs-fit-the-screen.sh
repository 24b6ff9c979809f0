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
fail() {
  echo "dialogs-fit-the-screen: $*" >&2
  exit 1
}
readonly width=800 height=500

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
quill_window_manager "$work" || fail "openbox did not start"

LANG=en_US.UTF-8 "$program" "$photo" 2>"$work/program.err" &
quill_program=$!
# A first start offers the demo list; Esc closes it.
quill_wait_for '[ -n "$(quill_window_named "^Demos$")" ]' || fail "no demo list: $(cat "$work/program.err")"
xdotool windowactivate --sync "$(quill_window_named '^Demos$')" key Escape
quill_wait_for '[ -z "$(quill_window_named "^Demos$")" ]' || fail "the demo list did not close"
main="$(quill_window_named '^Quillmere - ')"
[ -n "$main" ] || fail "no window on the photo"

for dialog in "Open:ctrl+o" "Save As:ctrl+s"; do
  name="${dialog%%:*}"
  xdotool windowactivate --sync "$main" key "${dialog#*:}"
  quill_wait_for '[ -n "$(quill_window_named "^$name\$")" ]' || fail "no $name dialog"
  id="$(quill_window_named "^$name\$")"
  quill_wait_for 'inside "$id"' ||
    fail "the $name dialog reaches past the ${width} x ${height} screen:" \
      "$(xwininfo -id "$id" | grep -E 'Absolute|Width|Height' | tr -s ' ' | tr '\n' ';')" \
      "$(xprop -id "$id" _NET_FRAME_EXTENTS)"
  xdotool windowactivate --sync "$id" key Escape
  quill_wait_for '[ -z "$(quill_window_named "^$name\$")" ]' || fail "the $name dialog did not close"
done
echo "the Open and Save As dialogs fit a ${width} x ${height} screen"
