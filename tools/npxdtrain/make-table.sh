#!/usr/bin/env bash
# Remakes the upscaler's lookup table resources/upscale/zerevov-2x-base-v1.npxd
# and the held-out pictures its quality test measures (tests/data/upscale/).
# Run by hand from the repository's root; neither the build nor CI runs it.
# Takes a few minutes on one core. Needs the fonts of the Debian packages
# fonts-dejavu-core, fonts-dejavu-extra, fonts-liberation2, fonts-noto-core
# and fonts-inconsolata.
#
# Every picture is rendered here with Cairo (text, line drawings, gradients);
# the fonts are the only outside input. Their licences: DejaVu, the Bitstream
# Vera licence and public domain; Liberation, Noto and Inconsolata, the SIL
# Open Font License 1.1. Training and held-out pictures use different fonts
# and seeds.
set -euo pipefail

# A build folder of its own: it is configured without the window code, which
# the install's build-release needs.
build=${1:-build-npxdtrain}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLFERN_BUILD_UI=OFF
cmake --build "$build" --target npxdtrain

F=/usr/share/fonts/truetype
"$build"/tools/npxdtrain/npxdtrain table resources/upscale/zerevov-2x-base-v1.npxd 200 \
  $F/dejavu/DejaVuSans.ttf $F/dejavu/DejaVuSerif.ttf \
  $F/liberation2/LiberationSans-Regular.ttf $F/liberation2/LiberationSerif-Regular.ttf \
  $F/liberation2/LiberationMono-Regular.ttf $F/liberation2/LiberationSans-Bold.ttf \
  $F/dejavu/DejaVuSerif-Italic.ttf $F/noto/NotoSans-Regular.ttf
"$build"/tools/npxdtrain/npxdtrain heldout tests/data/upscale 6 \
  $F/dejavu/DejaVuSansMono.ttf $F/noto/NotoSerif-Regular.ttf \
  $F/inconsolata/Inconsolata.otf $F/liberation2/LiberationSerif-Italic.ttf
