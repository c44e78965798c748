#!/usr/bin/env bash
# Remakes dictionaries/tagger.model, the committed part-of-speech model:
#   bash tools/make_tagger_model.sh [build folder]      (default: build)
# The corpus (the corpus book and the example sentences of WordNet's glosses,
# Debian's wordnet-base) is tokenised by the tagger's own tokeniser, tagged by
# wink-pos-tagger (MIT, from npm, installed into a temporary folder), and the
# model is trained by tools/train_tagger (five iterations, every tenth
# sentence held out; the agreement on those is printed).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target train_tagger
(cd "$work" && npm init -y >/dev/null && npm install --no-audit --no-fund wink-pos-tagger@2.2.2 >/dev/null)
"$build/tools/train_tagger" tokenize "$root/tests/data/pride-and-prejudice.txt" "$work/book.tsv"
"$build/tools/train_tagger" examples /usr/share/wordnet "$work/examples.tsv"
# Interleaved, so that every tenth sentence held out comes from both.
paste -d '\n' "$work/book.tsv" "$work/examples.tsv" | grep -v '^$' > "$work/sentences.tsv"
NODE_PATH="$work/node_modules" node "$root/tools/tag_corpus.js" "$work/sentences.tsv" "$work/tagged.tsv"
"$build/tools/train_tagger" train "$work/tagged.tsv" "$root/dictionaries/tagger.model" 5
