// Tags the sentences that "train_tagger tokenize" wrote with wink-pos-tagger
// (MIT licence), keeping the tokens as they are: reads one sentence per line,
// tokens separated by tabs, and writes each token followed by its tag.
//
// Usage: node tag_corpus.js <sentences.tsv> <tagged.tsv>  (wink-pos-tagger on NODE_PATH)
'use strict';
const fs = require('fs');
const tagger = require('wink-pos-tagger')();

// Brackets reach the tagger as the characters they stand for.
const raw = { '-LRB-': '(', '-RRB-': ')', '-LSB-': '[', '-RSB-': ']', '-LCB-': '{', '-RCB-': '}' };

const [input, output] = process.argv.slice(2);
const lines = fs.readFileSync(input, 'utf8').split('\n').filter((line) => line.length > 0);
const out = [];
for (const line of lines) {
  const tokens = line.split('\t');
  const tagged = tagger.tagRawTokens(tokens.map((token) => raw[token] || token));
  if (tagged.length !== tokens.length) continue;
  out.push(tokens.map((token, i) => token + '\t' + tagged[i].pos).join('\t'));
}
fs.writeFileSync(output, out.join('\n') + '\n');
console.log('tag_corpus: ' + out.length + ' sentences tagged');
