#!/bin/bash
# A published DOCX as an editor's word processor sets it: LibreOffice converts
# it to PDF, the faces it chose are listed (the fonts the file carries should
# be used; a face it names but does not carry should be stood in for by one
# of the same kind, as its font table asks) with the page count, and the
# first pages are kept as pictures in the artifacts folder.
#
#   bench/docx_in_libreoffice.sh [build folder] [DOCX file] [fonts]
#
# The DOCX defaults to the corpus book the document tests publish
# (<build>/artifacts/corpus_book.docx), else the sample book of the formats
# tests (<build>/artifacts/published_sample.docx). `fonts` says which fonts
# LibreOffice sees besides the system's, through a fontconfig file of its own:
#   installed  the program's shipped fonts (resources/fonts), as on a
#              computer that has the book's faces;
#   hidden     none of them, even where they are installed: a computer without
#              the book's faces, which must use the ones the file carries;
#   system     the fonts as this computer has them (the default).
# LibreOffice is not part of the set-up; install it (apt-get install
# libreoffice-writer) to run this.
set -euo pipefail

build=${1:-build-test}
docx=${2:-}
fonts=${3:-system}
if [ -z "$docx" ]; then
  docx=$build/artifacts/corpus_book.docx
  [ -f "$docx" ] || docx=$build/artifacts/published_sample.docx
fi
if ! command -v soffice >/dev/null; then
  echo "LibreOffice (soffice) is not installed; nothing converted." >&2
  exit 2
fi
if [ ! -f "$docx" ]; then
  echo "No DOCX at $docx: run document_tests --gtest_filter='PublishedCorpusFonts.*' first." >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)

out=$build/artifacts/libreoffice-$fonts
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
if [ "$fonts" != system ]; then
  {
    echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
    echo '<include ignore_missing="yes">/etc/fonts/fonts.conf</include>'
    case $fonts in
      installed) echo "<dir>$source_dir/resources/fonts</dir>" ;;
      hidden) echo "<selectfont><rejectfont><glob>$source_dir/resources/fonts/*</glob><glob>*/EBGaramond-*</glob></rejectfont></selectfont>" ;;
      *) echo "fonts must be installed, hidden or system" >&2; exit 2 ;;
    esac
    echo "<cachedir>$profile/fontcache</cachedir></fontconfig>"
  } > "$profile/fonts.conf"
  export FONTCONFIG_FILE=$profile/fonts.conf
fi
start=$(date +%s%N)
soffice "-env:UserInstallation=file://$profile/user" --headless --convert-to pdf --outdir "$out" "$docx" >/dev/null
end=$(date +%s%N)
pdf=$out/$(basename "${docx%.*}").pdf
echo "fonts $fonts: converted in $(( (end - start) / 1000000 )) ms: $pdf"
pdfinfo "$pdf" | grep '^Pages:'
pdffonts "$pdf"
pdftoppm -png -r 70 -f 1 -l 4 "$pdf" "$out/$(basename "${docx%.*}")-page"
