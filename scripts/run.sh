#!/usr/bin/env bash
# Builds Quillfern and starts it; arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLFERN_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target quillfern
exec "$build/app/program/ui/quillfern" "$@"
