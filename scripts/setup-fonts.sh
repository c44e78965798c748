#!/usr/bin/env bash
# Gathers the shipped font files into resources/fonts/ (and the metric-compatible
# stand-ins for fonts Linux lacks into resources/fonts/aliases/) from the
# TrueType files of npm's @expo-google-fonts packages, renamed to the names the
# program looks for. Idempotent: a package is fetched only when one of its files
# is missing, so a complete folder costs one directory scan. A package that
# cannot be fetched leaves its families missing, which the program tolerates.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fonts="$root/resources/fonts"
aliases="$fonts/aliases"
mkdir -p "$fonts" "$aliases"

# package | file inside the package | target path relative to resources/fonts.
# Libre Caslon Text has no bold italic cut in any package; the program falls
# back to the family's bold for it. Inconsolata stands in for "Consolas" as
# TrueType: Debian's fonts-inconsolata has CFF outlines, which the PDF writer
# cannot embed.
table="
eb-garamond|EBGaramond_400Regular.ttf|EBGaramond-Regular.ttf
eb-garamond|EBGaramond_700Bold.ttf|EBGaramond-Bold.ttf
eb-garamond|EBGaramond_400Regular_Italic.ttf|EBGaramond-Italic.ttf
eb-garamond|EBGaramond_700Bold_Italic.ttf|EBGaramond-BoldItalic.ttf
crimson-pro|CrimsonPro_400Regular.ttf|CrimsonPro-Regular.ttf
crimson-pro|CrimsonPro_700Bold.ttf|CrimsonPro-Bold.ttf
crimson-pro|CrimsonPro_400Regular_Italic.ttf|CrimsonPro-Italic.ttf
crimson-pro|CrimsonPro_700Bold_Italic.ttf|CrimsonPro-BoldItalic.ttf
lora|Lora_400Regular.ttf|Lora-Regular.ttf
lora|Lora_700Bold.ttf|Lora-Bold.ttf
lora|Lora_400Regular_Italic.ttf|Lora-Italic.ttf
lora|Lora_700Bold_Italic.ttf|Lora-BoldItalic.ttf
libre-caslon-text|LibreCaslonText_400Regular.ttf|LibreCaslonText-Regular.ttf
libre-caslon-text|LibreCaslonText_700Bold.ttf|LibreCaslonText-Bold.ttf
libre-caslon-text|LibreCaslonText_400Regular_Italic.ttf|LibreCaslonText-Italic.ttf
libre-baskerville|LibreBaskerville_400Regular.ttf|LibreBaskerville-Regular.ttf
libre-baskerville|LibreBaskerville_700Bold.ttf|LibreBaskerville-Bold.ttf
libre-baskerville|LibreBaskerville_400Regular_Italic.ttf|LibreBaskerville-Italic.ttf
libre-baskerville|LibreBaskerville_700Bold_Italic.ttf|LibreBaskerville-BoldItalic.ttf
spectral|Spectral_400Regular.ttf|Spectral-Regular.ttf
spectral|Spectral_700Bold.ttf|Spectral-Bold.ttf
spectral|Spectral_400Regular_Italic.ttf|Spectral-Italic.ttf
spectral|Spectral_700Bold_Italic.ttf|Spectral-BoldItalic.ttf
cardo|Cardo_400Regular.ttf|Cardo-Regular.ttf
cardo|Cardo_700Bold.ttf|Cardo-Bold.ttf
cardo|Cardo_400Regular_Italic.ttf|Cardo-Italic.ttf
source-sans-3|SourceSans3_400Regular.ttf|SourceSans3-Regular.ttf
source-sans-3|SourceSans3_700Bold.ttf|SourceSans3-Bold.ttf
source-sans-3|SourceSans3_400Regular_Italic.ttf|SourceSans3-It.ttf
source-sans-3|SourceSans3_700Bold_Italic.ttf|SourceSans3-BoldIt.ttf
source-sans-3|SourceSans3_300Light.ttf|SourceSans3-Light.ttf
source-sans-3|SourceSans3_600SemiBold.ttf|SourceSans3-Semibold.ttf
pt-sans|PTSans_400Regular.ttf|PT_Sans-Web-Regular.ttf
pt-sans|PTSans_700Bold.ttf|PT_Sans-Web-Bold.ttf
pt-sans|PTSans_400Regular_Italic.ttf|PT_Sans-Web-Italic.ttf
pt-sans|PTSans_700Bold_Italic.ttf|PT_Sans-Web-BoldItalic.ttf
rosario|Rosario_400Regular.ttf|Rosario-Regular.ttf
rosario|Rosario_700Bold.ttf|Rosario-Bold.ttf
rosario|Rosario_400Regular_Italic.ttf|Rosario-Italic.ttf
rosario|Rosario_700Bold_Italic.ttf|Rosario-BoldItalic.ttf
cinzel|Cinzel_400Regular.ttf|Cinzel-Regular.ttf
cinzel|Cinzel_700Bold.ttf|Cinzel-Bold.ttf
marcellus|Marcellus_400Regular.ttf|Marcellus-Regular.ttf
cormorant-garamond|CormorantGaramond_500Medium.ttf|CormorantGaramond-Medium.ttf
cormorant-garamond|CormorantGaramond_700Bold.ttf|CormorantGaramond-Bold.ttf
cormorant-garamond|CormorantGaramond_500Medium_Italic.ttf|CormorantGaramond-MediumItalic.ttf
pinyon-script|PinyonScript_400Regular.ttf|PinyonScript-Regular.ttf
cinzel-decorative|CinzelDecorative_700Bold.ttf|CinzelDecorative-Bold.ttf
gelasio|Gelasio_400Regular.ttf|aliases/Gelasio-Regular.ttf
gelasio|Gelasio_700Bold.ttf|aliases/Gelasio-Bold.ttf
gelasio|Gelasio_400Regular_Italic.ttf|aliases/Gelasio-Italic.ttf
gelasio|Gelasio_700Bold_Italic.ttf|aliases/Gelasio-BoldItalic.ttf
inconsolata|Inconsolata_400Regular.ttf|aliases/Inconsolata-Regular.ttf
"

# Packages with at least one missing target, each once.
wanted=()
while IFS='|' read -r package source target; do
  [[ -z "$package" || -f "$fonts/$target" ]] && continue
  [[ " ${wanted[*]-} " == *" $package "* ]] || wanted+=("$package")
done <<< "$table"
((${#wanted[@]})) || exit 0

# npm often comes with a nodejs package of its own; Debian's is the fallback.
if ! command -v npm >/dev/null; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
if ! command -v npm >/dev/null; then
  echo "setup-fonts: npm is missing; shipped fonts stay missing" >&2
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for package in "${wanted[@]}"; do
  echo "setup-fonts: fetching @expo-google-fonts/$package"
  if ! (cd "$work" && npm pack --silent "@expo-google-fonts/$package" >/dev/null 2>"$work/npm.log"); then
    echo "setup-fonts: @expo-google-fonts/$package could not be fetched; its fonts stay missing" >&2
    continue
  fi
  mkdir -p "$work/$package"
  tar -xzf "$work"/expo-google-fonts-"$package"-*.tgz -C "$work/$package" --wildcards '*.ttf'
  rm -f "$work"/expo-google-fonts-"$package"-*.tgz
done

while IFS='|' read -r package source target; do
  [[ -z "$package" || -f "$fonts/$target" ]] && continue
  found="$(find "$work/$package" -name "$source" -print -quit 2>/dev/null)"
  if [[ -n "$found" ]]; then
    cp "$found" "$fonts/$target.tmp" && mv "$fonts/$target.tmp" "$fonts/$target"
  else
    echo "setup-fonts: @expo-google-fonts/$package has no $source; $target stays missing" >&2
  fi
done <<< "$table"
exit 0
