#!/usr/bin/env bash
# The check to run before a release: the tests on a machine that is busy
# with other work, where a test that passes only on an idle machine (a wait
# too short, a race between threads or processes) fails. stress-ng keeps
# every processor busy while the window tests run several times and then
# the whole test command once; at the end it says how many runs failed and
# how often each failing test failed.
#
#   scripts/test-under-load.sh [runs of the window tests, default 3] [ctest arguments...]
#
# The ctest arguments (e.g. -R SynonymPopup) go to every run.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=3
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi

bash scripts/setup.sh stress-ng || exit 1

logs=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-load-XXXXXX")
stress-ng --cpu "$(nproc)" --quiet &
stress=$!
stop() {
  kill "$stress" 2>/dev/null
  wait "$stress" 2>/dev/null
  rm -rf "$logs"
}
trap stop EXIT
trap 'exit 130' INT TERM

failed_runs=()
# run <name> <test.sh arguments...>: one run, its output shown and kept.
run() {
  local name=$1
  shift
  echo "== $name (under load)"
  if ! bash scripts/test.sh "$@" 2>&1 | tee "$logs/$name.log"; then
    failed_runs+=("$name")
  fi
}
for ((i = 1; i <= runs; ++i)); do run "window-tests-$i" -L ui "$@"; done
run "all-tests" "$@"

echo
echo "== Under load: ${#failed_runs[@]} of $((runs + 1)) runs failed${failed_runs[*]:+ (${failed_runs[*]})}"
# ctest lists each failed test as "<number> - <name> (<why>)" after this line.
failures=$(for log in "$logs"/*.log; do
  sed -n '/^The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
    sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (.*)$/\1/p' | sort -u
done | sort | uniq -c | sort -rn)
if [ -n "$failures" ]; then
  echo "Runs in which each failing test failed:"
  echo "$failures"
fi
((${#failed_runs[@]} == 0))
