#!/usr/bin/env bash
# Runs one window test program on an X display of its own, so that tests
# running side by side never share keyboard focus, the pointer or the
# clipboard. Xvfb picks a free display number itself (-displayfd).
set -u
exec {ready}<> <(:)
Xvfb -displayfd "$ready" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
display=""
read -r -t 20 display <&"$ready" || true
exec {ready}<&-
if [ -z "$display" ]; then
  echo "own_display.sh: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$display" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
