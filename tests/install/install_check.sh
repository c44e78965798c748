#!/usr/bin/env bash
# usage: install_check.sh SOURCE-TREE BUILD-TREE
#
# Installs the build into a scratch prefix and checks what a desktop user
# gets: the program with its icons, fonts, dictionaries, drop-cap decorations,
# picture editor pictures and one copy of the upscaler's table; a desktop
# entry and a document type that the freedesktop tools accept; and the
# installed program starting on an X server of its own, with the source and
# build trees hidden, and opening the document named on its command line.
set -euo pipefail
source_tree=$(realpath "$1")
build_tree=$(realpath "$2")

work=$(mktemp -d)
xvfb=""
display=""
program=""
cleanup() {
  if [[ -n $program ]]; then kill -9 "$program" 2>/dev/null || true; fi
  if [[ -n $xvfb ]]; then kill "$xvfb" 2>/dev/null || true; fi
  wait || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "install check: $*" >&2
  if [[ -n $xvfb ]]; then
    echo "install check: the X server (display ${display:-not yet named}) wrote:" >&2
    if (($(wc -l <"$work/xvfb.log") > 100)); then
      head -n 40 "$work/xvfb.log" >&2
      echo "[...]" >&2
      tail -n 60 "$work/xvfb.log" >&2
    else
      cat "$work/xvfb.log" >&2
    fi
  fi
  exit 1
}

prefix=$work/prefix
cmake --install "$build_tree" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
home=$prefix/lib/quillfern

[[ -x $prefix/bin/quillfern && -x $home/quillfern ]] || fail "no quillfern program in bin/ and lib/quillfern/"
[[ -x $home/quillfern-svg-draw ]] || fail "no SVG drawing program beside the program in lib/quillfern/"
for file in \
  icons/quillfern-48.png icons/quillfern-256.png icons/new.png \
  resources/fonts/EBGaramond-Regular.ttf resources/fonts/aliases \
  resources/dropcap1.png resources/dropcap2.png resources/dropcap3.png resources/dropcap4.png \
  dictionaries/en_US.dic dictionaries/en_US.aff dictionaries/tagger.model \
  factory/documents/welcome.qfk upscale/zerevov-2x-base-v1.npxd; do
  [[ -e $home/$file ]] || fail "lib/quillfern/$file is not installed"
done
for size in 48 128 256; do
  [[ -f $prefix/share/icons/hicolor/${size}x${size}/apps/quillfern.png ]] || fail "no ${size}px menu icon"
done
# The picture editor's pictures: every one the build draws beside the program.
pictures=0
for picture in "$build_tree"/resources/img_*.png; do
  [[ -e $picture ]] || continue
  pictures=$((pictures + 1))
  name=$(basename "$picture")
  [[ -f $home/resources/$name ]] || fail "lib/quillfern/resources/$name is not installed"
done
((pictures > 0)) || fail "the build drew no picture editor pictures into $build_tree/resources"
tables=$(find "$prefix" -name '*.npxd' | wc -l)
((tables == 1)) || fail "the upscaler's table is installed $tables times"
[[ ! -e $home/resources/upscale ]] || fail "lib/quillfern/resources/upscale is installed"

desktop=$prefix/share/applications/quillfern.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects quillfern.desktop"
mime=$prefix/share/mime/packages/quillfern.xml
xmllint --noout "$mime" || fail "quillfern.xml is not well-formed"
update-mime-database "$prefix/share/mime" 2>"$work/mime.log" || { cat "$work/mime.log"; fail "update-mime-database failed"; }
grep -q 'application/x-quillfern' "$work/mime.log" && { cat "$work/mime.log"; fail "update-mime-database complains about the type"; }
grep -qx 'application/x-quillfern:\*\.qfk' "$prefix/share/mime/globs" || fail "the .qfk glob is not registered"
update-desktop-database "$prefix/share/applications"
grep -q '^application/x-quillfern=quillfern.desktop' "$prefix/share/applications/mimeinfo.cache" ||
  fail "update-desktop-database does not tie the type to quillfern.desktop"

# An X server of its own, which names its display once it takes clients.
# By default an X server resets when its last client leaves and drops a
# client still connecting then: the program, connecting while one of the
# xdotool searches below leaves, would find no display. So it never resets.
# Its log records the clients coming and going, for a failed check.
Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp -noreset -audit 2 9>"$work/display" >/dev/null 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 600); do
  if read -r number <"$work/display"; then
    display=":$number"
    break
  fi
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb ended while starting"
  sleep 0.1
done
[[ -n $display ]] || fail "Xvfb did not name its display within a minute"
export DISPLAY=$display

# The program from the prefix with a scratch home and a document of its own;
# in a mount namespace where empty folders cover the build tree and then the
# source tree (which may hold the build tree).
mkdir -p "$work/home" "$work/books"
cp "$home/factory/documents/welcome.qfk" "$work/books/install-check.qfk"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
  unshare --map-root-user --mount sh -c \
  'mount -t tmpfs none "$1" && mount -t tmpfs none "$2" && exec "$3" "$4"' \
  sh "$build_tree" "$source_tree" "$prefix/bin/quillfern" "$work/books/install-check.qfk" \
  >"$work/program.log" 2>&1 &
program=$!

window=""
for _ in $(seq 600); do
  kill -0 "$program" 2>/dev/null || { cat "$work/program.log"; fail "the installed program ended while starting"; }
  window=$(xdotool search --name '^install-check.* - Quillfern$' 2>/dev/null | head -n1 || true)
  [[ -n $window ]] && break
  sleep 0.1
done
[[ -n $window ]] || { cat "$work/program.log"; fail "no window shows install-check.qfk within a minute"; }
# The frame sets its icons once it has painted.
for _ in $(seq 300); do
  xprop -id "$window" _NET_WM_ICON >"$work/icon.txt" 2>&1 || true
  grep -q 'Icon (48 x 48)' "$work/icon.txt" && break
  sleep 0.1
done
grep -q 'Icon (48 x 48)' "$work/icon.txt" || fail "the installed program's window has no icon"
echo "install check: passed"
