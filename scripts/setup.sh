#!/usr/bin/env bash
# Installs what building, running and testing Quillfern needs on Debian 12,
# and any further Debian packages named as arguments.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libwxgtk3.2-dev libcairo2-dev libpango1.0-dev librsvg2-dev libglib2.0-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev
  libcurl4-openssl-dev libpng-dev libjpeg62-turbo-dev libgif-dev libtiff-dev libisal-dev liblcms2-dev
  zlib1g-dev libdeflate-dev libminizip-dev libtinyxml2-dev nlohmann-json3-dev libmd4c-dev
  libhunspell-dev libutf8proc-dev libsecret-1-dev
  hunspell-en-us hunspell-en-gb mythes-en-us wordnet-base
  xvfb xauth locales libgtk-3-dev openbox
  desktop-file-utils libxml2-utils shared-mime-info xdotool x11-utils
  qpdf poppler-utils unzip epubcheck python3-docx
  fonts-liberation2 fonts-dejavu-core fonts-inconsolata fonts-noto-core python3-fonttools
  clang-14
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so tests can show that numbers written to files
# never follow the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  echo "setup: generating de_DE.UTF-8"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

bash "$(dirname "${BASH_SOURCE[0]}")/setup-fonts.sh"
bash "$(dirname "${BASH_SOURCE[0]}")/setup-hyphenation.sh"
