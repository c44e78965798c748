#!/usr/bin/env bash
# Builds Quillfern with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test: engine tests headless, window tests on a virtual display.
# Extra arguments go to ctest (e.g. -L ui, -R SynonymPopup).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Let ccache share results between checkouts in other folders, and accept
# the precompiled wx header.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

build=build-test
# -O1 with line tables keeps sanitizer reports readable and the build quick.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFERN_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build"

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
jobs=$(nproc)

# The tests get a temporary folder of their own, so two runs (or two
# checkouts) on one machine never meet in it, and a run must leave it as it
# found it: empty. Cross-process lock files live beside it.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-test-run-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp" "$scratch/locks" "$scratch/home"
# The run gets a home of its own too: no test may read or write the
# person's settings, documents or keyring.
status=0
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CACHE_HOME="$scratch/home/.cache" XDG_STATE_HOME="$scratch/home/.local/state" \
  TMPDIR="$scratch/tmp" QUILLFERN_TEST_LOCK_DIR="$scratch/locks" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure --timeout 300 -j"$jobs" "$@" || status=$?
left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 2 | sed "s|^$scratch/tmp/||" | sort)
if [ -n "$left" ]; then
  echo "The tests left these in the temporary folder (each test must remove what it writes):"
  echo "$left" | head -n 100
  status=1
fi
exit $status
