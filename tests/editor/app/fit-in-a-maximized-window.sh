#!/usr/bin/env bash
# A large photo on the command line, in a window that opens maximized, as a user meets
# it on a virtual screen of 1600 x 1000 pixels: with openbox, which maximizes the
# window only after it shows (after the photo was opened and fitted), in plug-in mode
# (an exchange file) and in a normal start whose stored placement is maximized; and in
# plug-in mode on the bare screen, where nothing maximizes the window. Each time the
# demo list offered at the first start is centred on the main window as it finally
# stands, and once the list is closed the photo shows whole at the best fit of the
# view: as large as the view allows and centred in it.
#
#   fit-in-a-maximized-window.sh PROGRAM
#
# Exits 77 (skipped) when Xvfb, openbox, xdotool, xprop or xwininfo is missing.
set -euo pipefail
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in Xvfb openbox xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$here/../../../scripts/virtual-screen.sh"
work="$(mktemp -d)"
quill_clean_up_on_exit "$work"
fail() {
  echo "fit-in-a-maximized-window ($scenario): $*" >&2
  exit 1
}
readonly width=1600 height=1000
scenario="setting up"

# The client area of window $1 (without the frame) as "left top width height".
client_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                           /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
# Whether window $1 is centred on window $2, client area on client area, to a pixel.
centred_on() {
  local a b
  read -r -a a <<<"$(client_of "$1")"
  read -r -a b <<<"$(client_of "$2")"
  local dx=$((2 * a[0] + a[2] - 2 * b[0] - b[2])) dy=$((2 * a[1] + a[3] - 2 * b[1] - b[3]))
  [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ]
}
maximized() {
  xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED_HORZ && [ "$(client_of "$1" | cut -d' ' -f3)" -eq "$width" ]
}
# Whether the photo shows at the best fit of the view (see fit-check below); its
# findings go to $work/fit.
fitted() { /usr/bin/python3 "$work/fit-check.py" "$DISPLAY" >"$work/fit" 2>&1; }

# The photo: 4000 x 3000 pixels of a smooth gradient inside a magenta frame, which
# marks its edges on the screen; as a PNG file and as the plug-in's exchange file.
/usr/bin/python3 - "$work" <<'EOF'
import struct, sys
import numpy as np
from PIL import Image
width, height = 4000, 3000
y, x = np.mgrid[0:height, 0:width]
pixels = np.empty((height, width, 3), np.uint8)
pixels[..., 0] = x * 255 // width
pixels[..., 1] = y * 255 // height
pixels[..., 2] = 180
for edge in (np.s_[:20, :], np.s_[-20:, :], np.s_[:, :20], np.s_[:, -20:]):
    pixels[edge] = (255, 0, 255)
Image.fromarray(pixels).save(sys.argv[1] + "/photo.png")
with open(sys.argv[1] + "/PSPphoto.tmp", "wb") as f:
    f.write(b"PSPF" + struct.pack("<8i", 32, 3, 0, 0, width, height, width * 3, 3) + pixels.tobytes())
EOF

# The check: the view is the rectangle of the workspace grey (0x404040) around the
# photo's frame; the photo must be as large as the best fit of 4000 x 3000 in it (to a
# pixel) and centred (to a pixel).
cat >"$work/fit-check.py" <<'EOF'
import sys
import numpy as np
from PIL import ImageGrab
screen = np.asarray(ImageGrab.grab(xdisplay=sys.argv[1]).convert("RGB")).astype(int)
magenta = (screen[..., 0] > 240) & (screen[..., 1] < 20) & (screen[..., 2] > 240)
rows, cols = np.nonzero(magenta)
if rows.size == 0:
    sys.exit("no photo on the screen")
top, bottom, left, right = rows.min(), rows.max() + 1, cols.min(), cols.max() + 1
view = (np.abs(screen - 0x40).sum(axis=2) == 0) | magenta
def clear(r0, r1, c0, c1):
    return r0 >= 0 and c0 >= 0 and r1 <= view.shape[0] and c1 <= view.shape[1] and view[r0:r1, c0:c1].all()
vl, vr, vt, vb = left, right, top, bottom
while clear(top, bottom, vl - 1, vl): vl -= 1
while clear(top, bottom, vr, vr + 1): vr += 1
while clear(vt - 1, vt, vl, vr): vt -= 1
while clear(vb, vb + 1, vl, vr): vb += 1
vw, vh = vr - vl, vb - vt
w, h = right - left, bottom - top
scale = min(vw / 4000, vh / 3000)
print(f"view {vw} x {vh} at ({vl}, {vt}); photo {w} x {h} at ({left}, {top}); best fit {4000 * scale:.1f} x {3000 * scale:.1f}")
sizes = abs(w - 4000 * scale) <= 1.5 and abs(h - 3000 * scale) <= 1.5
centred = abs((left - vl) - (vr - right)) <= 1 and abs((top - vt) - (vb - bottom)) <= 1
sys.exit(0 if sizes and centred else 1)
EOF

# The stored settings of a window maximized over its normal place (100, 80)-(1100, 780).
/usr/bin/python3 - "$work/maximized.cfg" <<'EOF'
import struct, sys, uuid
guid = uuid.UUID("7AF6D7FF-618B-41D9-882E-419D500DF28B").bytes_le
placement = struct.pack("<3i16x4i", 44, 0, 3, 100, 80, 1100, 780)
with open(sys.argv[1], "wb") as f:
    f.write(bytes([0xD5, 1, 13, 16]) + guid)
    f.write(bytes([0x55, 2, 14, 44]) + placement)
    f.write(bytes([0x55, 1, 5, 4]) + struct.pack("<i", 1033))
    f.write(b"\0")
EOF

quill_virtual_screen "$work" "${width}x${height}x24" -noreset || fail "Xvfb did not start"
export DISPLAY="$quill_display"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export LSAN_OPTIONS="suppressions=$here/../../install/system-leaks.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"

# run SCENARIO MANAGER FILE [SETTINGS]: one start of the program on FILE, with openbox
# or none as MANAGER, from the settings file SETTINGS or none (a first start).
run() {
  scenario="$1"
  local wm="$2" file="$3" settings="${4:-}"
  XDG_CONFIG_HOME="$(mktemp -d "$work/config.XXXXXX")"
  export XDG_CONFIG_HOME
  mkdir -p "$XDG_CONFIG_HOME/Quillmere"
  [ -z "$settings" ] || cp "$settings" "$XDG_CONFIG_HOME/Quillmere/Quillmere.cfg"
  if [ "$wm" = openbox ]; then
    quill_window_manager "$work" || fail "openbox did not start"
  fi
  LANG=en_US.UTF-8 "$program" "$file" 2>"$work/program.err" &
  quill_program=$!
  quill_wait_for '[ -n "$(quill_window_named "^Demos$")" ]' || fail "no demo list: $(cat "$work/program.err")"
  local demos main
  demos="$(quill_window_named '^Demos$')"
  main="$(quill_window_named '^Quillmere')"
  if [ "$wm" = openbox ]; then
    quill_wait_for 'maximized "$main"' || fail "the window was not maximized: $(client_of "$main")"
  fi
  quill_wait_for 'centred_on "$demos" "$main"' ||
    fail "the demo list ($(client_of "$demos")) is not centred on the window ($(client_of "$main"))"
  if [ "$wm" = openbox ]; then
    xdotool windowactivate --sync "$demos" key Escape
  else
    xdotool windowfocus --sync "$demos" key Escape
  fi
  quill_wait_for '[ -z "$(quill_window_named "^Demos$")" ]' || fail "the demo list did not close"
  quill_wait_for fitted || fail "the photo is not at the best fit of the view: $(cat "$work/fit")"
  echo "$scenario: $(cat "$work/fit")"
  kill "$quill_program"
  wait "$quill_program" 2>/dev/null || true
  quill_program=""
  quill_stop_window_manager
}

run "plug-in mode with openbox" openbox "$work/PSPphoto.tmp"
run "a maximized placement with openbox" openbox "$work/photo.png" "$work/maximized.cfg"
run "plug-in mode without a window manager" none "$work/PSPphoto.tmp"
echo "the photo fits the maximized window and the demo list is centred on it"
