#!/bin/bash
# A published DOCX as an editor's word processor sets it: LibreOffice converts
# it to PDF, the faces it chose are listed (the font table should make it
# stand in a serif for a missing book face) with the page count, and the first
# pages are kept as pictures in the artifacts folder.
#
#   bench/docx_in_libreoffice.sh [build folder] [DOCX file]
#
# The DOCX defaults to the sample book the formats tests publish
# (<build>/artifacts/published_sample.docx). LibreOffice is not part of the
# set-up; install it (apt-get install libreoffice-writer) to run this.
set -euo pipefail

build=${1:-build-test}
docx=${2:-$build/artifacts/published_sample.docx}
if ! command -v soffice >/dev/null; then
  echo "LibreOffice (soffice) is not installed; nothing converted." >&2
  exit 2
fi
if [ ! -f "$docx" ]; then
  echo "No DOCX at $docx: run formats_tests --gtest_filter='PublishedBookTest.*' first." >&2
  exit 2
fi

out=$build/artifacts/libreoffice
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
start=$(date +%s%N)
soffice "-env:UserInstallation=file://$profile" --headless --convert-to pdf --outdir "$out" "$docx" >/dev/null
end=$(date +%s%N)
pdf=$out/$(basename "${docx%.*}").pdf
echo "converted in $(( (end - start) / 1000000 )) ms: $pdf"
pdfinfo "$pdf" | grep '^Pages:'
pdffonts "$pdf"
pdftoppm -png -r 70 -f 1 -l 4 "$pdf" "$out/$(basename "${docx%.*}")-page"
ls "$out"
