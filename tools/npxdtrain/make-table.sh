#!/usr/bin/env bash
# Remakes the upscaler's lookup table resources/upscale/zerevov-2x-base-v1.npxd
# and the rendered held-out pictures its quality test measures
# (tests/data/upscale/heldout-N.png). Run by hand from the repository's root;
# neither the build nor CI runs it. Takes about fifteen minutes; the fit runs
# on two threads and needs about 4.5 GB of memory.
#
# Needs the fonts of the Debian packages fonts-dejavu-core, fonts-dejavu-extra,
# fonts-liberation2, fonts-noto-core and fonts-inconsolata, ImageMagick's
# convert and identify, and apt-get access to Debian 12's archive: the
# photographs and artwork of the packages listed in PICTURES.md are fetched
# into a scratch folder ($NPXD_SCRATCH, by default a fresh temporary folder)
# and cut into tiles there; nothing of them enters the repository.
set -euo pipefail

# A build folder of its own: it is configured without the window code, which
# the install's build-release needs.
build=${1:-build-npxdtrain}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLFERN_BUILD_UI=OFF
cmake --build "$build" --target npxdtrain

scratch=${NPXD_SCRATCH:-$(mktemp -d)}
mkdir -p "$scratch/tiles"
(cd "$scratch" && apt-get download plasma-workspace-wallpapers=4:5.27.5-2 gnome-backgrounds=43.1-1 \
  ukui-wallpapers=20.04.3-1.1 lomiri-wallpapers-16.04=20.04.0-2 lomiri-wallpapers-20.04=20.04.0-2)
for deb in "$scratch"/*.deb; do dpkg-deb -x "$deb" "$scratch/x"; done

# From every picture (the light variant where a wallpaper has two): one
# 512 x 512 tile at full size and two each at half and quarter size, where
# the picture is large enough.
i=0
for f in $(find "$scratch/x/usr/share/wallpapers" \( -name '*.jpg' -o -name '*.png' \) | grep -v -i screenshot |
             grep -v _dark | sort) \
         $(find "$scratch/x/usr/share/backgrounds/gnome" -name '*.webp' | sort) \
         $(find "$scratch/x/usr/share/backgrounds" -maxdepth 1 \( -name '*.jpg' -o -name '*.png' \) | sort); do
  read -r W H < <(identify -format '%w %h\n' "$f[0]" 2>/dev/null | head -1) || continue
  for s in 100 50 25; do
    w=$((W * s / 100)) h=$((H * s / 100))
    [ $w -lt 512 ] || [ $h -lt 512 ] && continue
    n=1; [ $s -ne 100 ] && n=2
    for k in $(seq 1 $n); do
      x=$(((w - 512) * ((k * 37 + s + i * 13) % 97) / 97)) y=$(((h - 512) * ((k * 53 + s + i * 7) % 89) / 89))
      convert "$f[0]" -resize "${s}%" -crop 512x512+$x+$y +repage -alpha off -depth 8 \
        "PNG24:$scratch/tiles/t$i-$s-$k.png" 2>/dev/null
    done
  done
  i=$((i + 1))
done
mapfile -t photos < <(ls "$scratch"/tiles/*.png)

F=/usr/share/fonts/truetype
# The table is learnt from the photographs alone (0 rendered pictures): the
# rendered ones pull the codes they share with photographs towards sharp
# edges, which costs photographs 0.5 to 1 dB, while the rendered held-out
# pictures stay ahead of Lanczos without them. The fonts are still named for
# the held-out pictures' sake and for a rerun with rendered pictures.
"$build"/tools/npxdtrain/npxdtrain table resources/upscale/zerevov-2x-base-v1.npxd 0 \
  $F/dejavu/DejaVuSans.ttf $F/dejavu/DejaVuSerif.ttf \
  $F/liberation2/LiberationSans-Regular.ttf $F/liberation2/LiberationSerif-Regular.ttf \
  $F/liberation2/LiberationMono-Regular.ttf $F/liberation2/LiberationSans-Bold.ttf \
  $F/dejavu/DejaVuSerif-Italic.ttf $F/noto/NotoSans-Regular.ttf --photos "${photos[@]}"
"$build"/tools/npxdtrain/npxdtrain heldout tests/data/upscale 6 \
  $F/dejavu/DejaVuSansMono.ttf $F/noto/NotoSerif-Regular.ttf \
  $F/inconsolata/Inconsolata.otf $F/liberation2/LiberationSerif-Italic.ttf
