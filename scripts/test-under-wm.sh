#!/usr/bin/env bash
# Runs the window tests (ctest -L ui) with a window manager (openbox) on each
# test's display, as on a desktop: frames are mapped late, placed and
# activated by the manager. CI runs them on a bare X server (scripts/test.sh);
# this is the check to run before a release. Extra arguments go to ctest.
set -euo pipefail
# tests/support/own_display.sh starts it on every test's own display.
QUILLFERN_TEST_WINDOW_MANAGER=openbox exec bash "$(dirname "$0")/test.sh" -L ui "$@"
