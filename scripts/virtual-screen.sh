# Sourced by the scripts that run the program on a virtual screen (Xvfb), so that no
# display or window manager of the user's is touched. Defines:
#
#   quill_virtual_screen WORK GEOMETRY [XVFB_OPTION...]
#     starts Xvfb with one screen of GEOMETRY (such as 1280x800x24) on a free display
#     number, which it writes to WORK/display; sets quill_screen_pid to its process and
#     quill_display to the display (":N"). The server never resets (-noreset): one that
#     resets whenever its last client leaves drops a client that connects in that
#     moment, such as a program starting while a window closer's poll ends. Status 1
#     when it does not come up within a minute (it takes well under a second).
#
#   quill_clean_up_on_exit WORK
#     when the script exits, for whatever reason, ends the program whose process the
#     script keeps in quill_program (when set), the window manager and the virtual
#     screen (when started), and removes the folder WORK.
#
#   quill_window_manager WORK
#     starts openbox on $DISPLAY (its output in WORK/openbox.log), which frames and
#     maximises windows as a desktop does; sets quill_manager_pid. Status 1 when it does
#     not manage the screen within a minute. quill_stop_window_manager ends it.
#
#   quill_wait_for CONDITION
#     evaluates the shell CONDITION every 0.1 s until it holds; status 1 when it has
#     not held within a minute.
#
#   quill_window_named PATTERN
#     prints the id of the first visible window whose name matches PATTERN (nothing
#     when there is none).
quill_clean_up_on_exit() {
  quill_work="$1"
  quill_program=""
  quill_manager_pid=""
  quill_screen_pid=""
  trap quill_clean_up EXIT
}
quill_clean_up() {
  [ -n "${quill_program:-}" ] && kill "$quill_program" 2>/dev/null || true
  [ -n "${quill_manager_pid:-}" ] && kill "$quill_manager_pid" 2>/dev/null || true
  [ -n "${quill_screen_pid:-}" ] && kill "$quill_screen_pid" 2>/dev/null || true
  rm -rf "$quill_work"
}

quill_wait_for() {
  local deadline=$((SECONDS + 60))
  until eval "$1"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

quill_window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }

quill_window_manager() {
  openbox --sm-disable >"$1/openbox.log" 2>&1 &
  quill_manager_pid=$!
  quill_wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'
}
quill_stop_window_manager() {
  [ -n "${quill_manager_pid:-}" ] || return 0
  kill "$quill_manager_pid"
  wait "$quill_manager_pid" 2>/dev/null || true
  quill_manager_pid=""
}

quill_virtual_screen() {
  local work="$1" geometry="$2"
  shift 2
  # Xvfb picks the number and writes it to fd 3.
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset "$@" >/dev/null 2>&1 &
  quill_screen_pid=$!
  exec 3>&-
  local deadline=$((SECONDS + 60))
  while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$quill_screen_pid" 2>/dev/null; do
    sleep 0.1
  done
  [ -s "$work/display" ] || return 1
  quill_display=":$(head -n1 "$work/display")"
}
