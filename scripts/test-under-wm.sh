#!/usr/bin/env bash
# Builds the test build and runs the window tests (ctest -L ui) with a window
# manager (openbox) on each test's display, as on a desktop: frames are
# mapped late, placed and activated by the manager. CI runs them on a bare X
# server (scripts/test.sh); this is the check to run before a stop.
# Extra arguments go to ctest (e.g. -R SynonymPopup). JOBS sets the number
# of tests run side by side (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFERN_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
# tests/support/own_display.sh starts it on every test's own display.
export QUILLFERN_TEST_WINDOW_MANAGER=openbox

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-test-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/locks"
status=0
TMPDIR="$scratch/tmp" QUILLFERN_TEST_LOCK_DIR="$scratch/locks" \
  ctest --test-dir "$build" -L ui --output-on-failure --timeout 300 -j"${JOBS:-$(nproc)}" "$@" || status=$?
left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 2 | sed "s|^$scratch/tmp/||" | sort)
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder (each test must remove what it writes):"
  echo "$left" | head -n 100
  status=1
fi
exit $status
