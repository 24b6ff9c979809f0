#!/usr/bin/env bash
# The program starting on an X server in the moment the server resets: an X server
# whose last client leaves resets and drops a connection it accepts meanwhile. Here
# that moment is made to happen every time, whatever the machine's speed: the server
# (Xvfb, started without -noreset for this test alone) is stopped while its one
# client leaves and the program connects, and goes on once the program's connection
# waits at its socket. The program must come up all the same, its window shown, not
# end with "no display server answers".
#
#   start-at-reset.sh PROGRAM PHOTO
set -euo pipefail
program="$1"
photo="$2"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
server=""
holder=""
started=""
clean_up() {
  [ -n "$started" ] && kill "$started" 2>/dev/null || true
  [ -n "$holder" ] && kill "$holder" 2>/dev/null || true
  [ -n "$server" ] && kill -CONT "$server" 2>/dev/null && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap clean_up EXIT
fail() {
  echo "start-at-reset: $*" >&2
  exit 1
}
# Waits until the command Condition succeeds; fails with Message after a minute.
wait_until() {
  local condition="$1" message="$2" deadline=$((SECONDS + 60))
  until eval "$condition"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$message"
    sleep 0.05
  done
}

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
exec 3>&-
wait_until '[ -s "$work/display" ]' "Xvfb did not start"
number="$(head -n1 "$work/display")"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"
unset WAYLAND_DISPLAY
# In the sanitizer build, as in the installation's test: the desktop's libraries'
# leaks and the keyboard library's read past a string's end are not the program's.
export LSAN_OPTIONS="suppressions=$here/../../install/system-leaks.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"

# The server's one client: connected, it leaves when its input ends.
mkfifo "$work/leave"
/usr/bin/python3 -c '
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
print("connected" if x11.XOpenDisplay(None) else "none", flush=True)
sys.stdin.read()' <"$work/leave" >"$work/holder" &
holder=$!
exec 4>"$work/leave"
wait_until '[ -s "$work/holder" ]' "the client did not connect"
[ "$(cat "$work/holder")" = connected ] || fail "the client did not connect"

# Stopped, the server sees the client leave and the program connect only once it goes on.
kill -STOP "$server"
exec 4>&-
wait "$holder" || true
holder=""
"$program" "$photo" >/dev/null 2>"$work/program.err" &
started=$!
# The connection waits at the server's socket (abstract or in /tmp/.X11-unix).
queued() {
  [ "$(ss -xlH 2>/dev/null | awk -v s="/tmp/.X11-unix/X$number" '$5 == s || $5 == "@" s { n += $3 } END { print n + 0 }')" -gt 0 ]
}
wait_until queued "the program did not connect"
kill -CONT "$server"

# The program's window shows, or the program ends.
shown() {
  xdotool search --name '^Quillmere' >/dev/null 2>&1 || ! kill -0 "$started" 2>/dev/null
}
wait_until shown "the program's window did not show"
if ! kill -0 "$started" 2>/dev/null; then
  status=0
  wait "$started" || status=$?
  started=""
  fail "the program ended with $status: $(cat "$work/program.err")"
fi
echo "the program came up on a server that reset as it connected"
