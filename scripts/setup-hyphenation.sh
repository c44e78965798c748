#!/usr/bin/env bash
# Fetches TeX's US-English hyphenation patterns (hyphen.tex) from Debian's
# texlive-base package into .setup/hyphenation/, without installing TeX: the
# package is downloaded and unpacked in a temporary folder and only the one
# file is kept. The build turns it into the typesetter's pattern table
# (tools/make_hyphenation_table.py). Idempotent: returns at once when the
# file is present.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="$root/.setup/hyphenation/hyphen.tex"
[[ -s "$target" ]] && exit 0

echo "setup: fetching hyphen.tex from texlive-base"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
if ! apt-get download -qq texlive-base >/dev/null 2>&1; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  apt-get download -qq texlive-base >/dev/null 2>&1 || apt-get download texlive-base
fi
dpkg -x texlive-base_*.deb unpacked
source="$(find unpacked -path '*/tex/generic/hyphen/hyphen.tex' -print -quit)"
if [[ -z "$source" ]]; then
  echo "setup: texlive-base holds no tex/generic/hyphen/hyphen.tex" >&2
  exit 1
fi
mkdir -p "$(dirname "$target")"
cp "$source" "$target.tmp"
mv "$target.tmp" "$target"
