#!/usr/bin/env bash
# Runs one window test program on an X display of its own, so that tests
# running side by side never share keyboard focus, the pointer or the
# clipboard. Xvfb picks a free display number itself (-displayfd).
#
# QUILLFERN_TEST_SCREEN sets the screen's size (default 1280x1024x24).
# QUILLFERN_TEST_WINDOW_MANAGER names a window manager (e.g. openbox) to run
# on the display before the program starts, as on a desktop: windows then
# get frames, are placed and mapped by it, and take focus when it grants it.
set -u
screen="${QUILLFERN_TEST_SCREEN:-1280x1024x24}"
exec {ready}<> <(:)
# -noreset: by default the server resets when its last client leaves and
# drops a client still connecting then, as the window manager may be while
# the xprop below that looks for it leaves.
Xvfb -displayfd "$ready" -screen 0 "$screen" -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
display=""
read -r -t 20 display <&"$ready" || true
exec {ready}<&-
if [ -z "$display" ]; then
  echo "own_display.sh: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
manager=""
if [ -n "${QUILLFERN_TEST_WINDOW_MANAGER:-}" ]; then
  if ! command -v "$QUILLFERN_TEST_WINDOW_MANAGER" >/dev/null; then
    echo "own_display.sh: $QUILLFERN_TEST_WINDOW_MANAGER is not installed" >&2
    kill "$server" 2>/dev/null
    exit 1
  fi
  DISPLAY=":$display" "$QUILLFERN_TEST_WINDOW_MANAGER" >/dev/null 2>&1 &
  manager=$!
  # The program must find the manager running: a window mapped before it
  # starts is never framed. It owns the screen's selection once it manages.
  for _ in $(seq 100); do
    if DISPLAY=":$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then break; fi
    sleep 0.05
  done
fi
DISPLAY=":$display" "$@"
status=$?
[ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
