#!/usr/bin/env bash
# Long fuzz runs: builds the libFuzzer targets with clang (the libraries they
# reach instrumented too) and runs each for a while from its seeds, keeping a
# growing corpus per target under build-fuzz/corpus. Crashes are left in the
# target's corpus folder as crash-* files.
#
#   scripts/fuzz.sh [seconds per target, default 300] [target name filter]
#
# On a fresh Debian 12 machine it first installs what it needs through
# setup.sh, clang included; FUZZ_BUILD_JOBS caps the build's parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
filter=${2:-}
build=build-fuzz

# What the build needs, and Debian's clang with its sanitizer and libFuzzer
# runtimes.
bash scripts/setup.sh clang libclang-rt-14-dev

export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFERN_FUZZ=ON \
    -DQUILLFERN_BUILD_UI=OFF -DQUILLFERN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz_targets -j "${FUZZ_BUILD_JOBS:-$(nproc)}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
failed=0
for seeds in "$build"/tests/fuzz/*_fuzz_seeds; do
  target=${seeds%_seeds}
  name=$(basename "$target")
  [[ -n "$filter" && "$name" != *"$filter"* ]] && continue
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  # The seeds the test build's regression run starts from: those built in
  # code and the files and folders its CMakeLists.txt lists.
  mapfile -t seed_paths < <(grep -v '^$' "$target.seed-paths" 2>/dev/null || true)
  "$seeds" --write-seeds "$corpus" "${seed_paths[@]}" >/dev/null
  exe=$(realpath "$target")
  echo "== $name ($seconds s)"
  # libFuzzer writes crash files into the folder it runs in.
  if ! (cd "$corpus" && "$exe" -max_total_time="$seconds" -max_len=131072 -rss_limit_mb=2048 -timeout=10 \
          -print_final_stats=1 . 2>&1 | tail -n 12); then
    failed=1
  fi
done
exit $failed
