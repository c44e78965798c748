// Liang's hyphenation: the pattern trie, the built-in pattern set and the
// word finder that applies it to a text run.
#include "typeset/compose/Hyphenation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>

#include "typeset/detail/HyphenationTable.h"

namespace typeset {
namespace {

// Patterns added after TeX's own, for words its set breaks badly.
constexpr const char* kFurtherPatterns =
    ".con5gr .de5riva .dri5v4 .eth1y6l1 .eu4ler .ev2 .ever5si5b .ga4s1om1 .ge4ome .ge5ot1 .he3mo1 .he3p6a "
    ".he3roe .in5u2t .kil2n3i .ko6r1te1 .le6ices .me4ga1l .met4ala .mim5i2c1 .mi1s4ers .ne6o3f .noe1th "
    ".non1e2m .poly1s .post1am .pre1am .rav5en1o .semi5 .sem4ic .semid6 .semip4 .semir4 .sem6is4 .semiv4 "
    ".sph6in1 .spin1o .ta5pes1tr .te3legr .to6pog .to2q .un3at5t .un5err5 .vi2c3ar .we2b1l .re1e4c "
    "a5bolic a2cabl af6fish am1en3ta5b anal6ys ano5a2c ans5gr ans3v anti1d an3ti1n2 anti1re a4pe5able "
    "ar3che5t ar2range as5ymptot ath3er1o1s at6tes. augh4tl au5li5f av3iou back2er. ba6r1onie ba1thy "
    "bbi4t be2vie bi5d2if bil2lab bio5m bi1orb bio1rh b1i3tive blan2d1 blin2d1 blon2d2 bor1no5 bo2t1u1l "
    "brus4q bus6i2er bus6i2es buss4ing but2ed. but4ted cad5e1m cat1a1s2 4chs. chs3hu chie5vo cig3a3r "
    "cin2q cle4ar co6ph1o3n cous2ti cri3tie croc1o1d cro5e2co c2tro3me6c 1cu2r1ance 2d3alone data1b "
    "dd5a5b d2d5ib de4als. de5clar1 de2c5lina de3fin3iti de2mos des3ic de2tic dic1aid dif5fra 3di1methy "
    "di2ren di2rer 2d1lead 2d1li2e 3do5word dren1a5l drif2t1a d1ri3pleg5 drom3e5d d3tab du2al. du1op1o1l "
    "ea4n3ies e3chas edg1l ed1uling eli2t1is e1loa en1dix eo3grap 1e6p3i3neph1 e2r3i4an. e3spac6i "
    "eth1y6l1ene 5eu2clid1 feb1rua fermi1o 3fich fit5ted. fla1g6el flow2er. 3fluor gen2cy. ge3o1d ght1we "
    "g1lead get2ic. 4g1lish 5glo5bin 1g2nac gnet1ism gno5mo g2n1or. g2noresp 2g1o4n3i1za graph5er. griev1 "
    "g1utan hair1s ha2p3ar5r hatch1 hex2a3 hite3sid h3i5pel1a4 hnau3z ho6r1ic. h2t1eou hypo1tha id4ios "
    "ifac1et ign4it ignit1er i4jk im3ped3a infra1s2 i5nitely. irre6v3oc i1tesima ith5i2l itin5er5ar "
    "janu3a japan1e2s je1re1m 1ke6ling 1ki5netic 1kovian k3sha la4c3i5e lai6n3ess lar5ce1n l3chai "
    "l3chil6d1 lead6er. lea4s1a 1lec3ta6b le3g6en2dre 1le1noid lith1o5g ll1fl l2l3ish l5mo3nell lo1bot1o1 "
    "lo2ges. load4ed. load6er. l3tea lth5i2ly lue1p 1lunk3er 1lum5bia. 3lyg1a1mi ly5styr ma1la1p m2an. "
    "man3u1sc mar1gin1 medi2c med3i3cin medio6c1 me3gran3 m2en. 3mi3da5b 3milita mil2l1ag mil5li5li "
    "mi6n3is. mi1n2ut1er mi1n2ut1est m3ma1b 5maph1ro1 5moc1ra1t mo5e2las mol1e5c mon4ey1l mono3ch "
    "mo4no1en moro6n5is mono1s6 moth4et2 m1ou3sin m5shack2 mu2dro mul2ti5u n3ar4chs. n3ch2es1t ne3back "
    "2ne1ski n1dieck nd3thr nfi6n3ites 4n5i4an. nge5nes ng1ho ng1spr nk3rup n5less 5noc3er1os nom1a6l "
    "nom5e1no n1o1mist non1eq non1i4so 5nop1oly. no1vemb ns5ceiv ns4moo ntre1p obli2g1 o3chas odel3li "
    "odit1ic oerst2 oke1st o3les3ter oli3gop1o1 o1lo3n4om o3mecha6 onom1ic o3norma o3no2t1o3n o3nou "
    "op1ism. or4tho3ni4t orth1ri or5tively o4s3pher o5test1er o5tes3tor oth3e1o1s ou3ba3do o6v3i4an. "
    "oxi6d1ic pal6mat parag6ra4 par4a1le param4 para3me pee2v1 phi2l3ant phi5lat1e3l pi2c1a3d pli2c1ab "
    "pli5nar poin3ca 1pole. poly1e po3lyph1ono 1prema3c pre1neu pres2pli pro2cess proc3i3ty. pro2g1e "
    "3pseu2d pseu3d6o3d2 pseu3d6o3f2 pto3mat4 p5trol3 pu5bes5c quain2t1e qu6a3si3 quasir6 quasis6 "
    "quin5tes5s qui3v4ar r1abolic 3rab1o1loi ra3chu r3a3dig radi1o6g r2amen 3ra4m5e1triz ra3mou ra5n2has "
    "ra1or r3bin1ge re2c3i1pr rec5t6ang re4t1ribu r3ial. riv1o1l 6rk. rk1ho r1krau 6rks. r5le5qu ro1bot1 "
    "ro5e2las ro5epide1 ro3mesh ro1tron r3pau5li rse1rad1i r1thou r1treu r1veil rz1sc sales3c sales5w "
    "5sa3par5il sca6p1er sca2t1ol s4chitz schro1ding1 1sci2utt scrap4er. scy4th1 sem1a1ph se3mes1t "
    "se1mi6t5ic sep3temb shoe1st sid2ed. side5st side5sw si5resid sky1sc 3slova1kia 3s2og1a1my so2lute "
    "3s2pace 1s2pacin spe3cio spher1o spi2c1il spokes5w sports3c sports3w s3qui3to s2s1a3chu1 ss3hat "
    "s2s3i4an. s5sign5a3b 1s2tamp s2t1ant5shi star3tli sta1ti st5b 1stor1ab strat1a1g strib5ut st5scr "
    "stu1pi4d1 styl1is su2per1e6 1sync 1syth3i2 swimm6 5tab1o1lism ta3gon. talk1a5 t1a1min t6ap6ath "
    "5tar2rh tch1c tch3i1er t1cr teach4er. tele2g tele1r6o 3ter1gei ter2ic. t3ess2es tha4l1am tho3don "
    "th1o5gen1i tho1k2er thy4l1an thy3sc 2t3i4an. ti2n3o1m t1li2er tolo2gy tot3ic trai3tor1 tra1vers "
    "travers3a3b treach1e tr4ial. 3tro1le1um trof4ic. tro3fit tro1p2is 3trop1o5les 3trop1o5lis "
    "t1ro1pol3it tsch3ie ttrib1ut1 turn3ar t1wh ty2p5al ua3drati uad1ratu u5do3ny uea1m u2r1al. uri4al. "
    "us2er. v1ativ v1oir5du1 va6guer vaude3v 1verely. v1er1eig ves1tite vi1vip3a3r voice1p waste3w6a2 "
    "wave1g4 w3c week1n wide5sp wo4k1en wrap3aro writ6er. x1q xquis3 y5che3d ym5e5try y1stro yes5ter1y "
    "z3ian. z3o1phr z2z3w "    ;

// TeX's exception words, with their hyphens.
constexpr const char* kExceptions[] = {
    "as-so-ciate", "as-so-ciates", "dec-li-na-tion", "oblig-a-tory", "phil-an-thropic",
    "present",     "presents",     "project",        "projects",     "reci-procity",
    "re-cog-ni-zance", "ref-or-ma-tion", "ret-ri-bu-tion", "ta-ble"};

bool IsAsciiLetter(char16_t c) { return unsigned((c | 0x20) - u'a') < 26; }

// Letters that make up words: ASCII letters and units from U+00C0 on, except
// the multiplication and division signs and U+2000 to U+2BFF (punctuation,
// symbols, arrows).
bool IsWordLetter(char16_t c) {
  if (IsAsciiLetter(c)) return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7 && !(c >= 0x2000 && c <= 0x2BFF);
}

// A run holding the non-letter at `i` is not hyphenated at all: a soft
// hyphen, a digit, '/', '@', '\', '_' or a full stop between letters.
bool LeavesRunWhole(std::u16string_view text, size_t i) {
  const char16_t c = text[i];
  if (c == 0xAD || c == u'/' || c == u'@' || c == u'\\' || c == u'_' || (c >= u'0' && c <= u'9')) return true;
  return c == u'.' && i > 0 && i + 1 < text.size() && IsWordLetter(text[i - 1]) && IsWordLetter(text[i + 1]);
}

HyphenationTrie BuildHyphenationPatterns() {
  HyphenationTrie trie;
  for (size_t i = 0; i < detail::kLiangPatternCount; ++i) trie.AddPattern(detail::kLiangPatterns[i]);
  const std::string_view further = kFurtherPatterns;
  for (size_t at = 0; at < further.size();) {
    const size_t end = std::min(further.find(' ', at), further.size());
    if (end > at) trie.AddPattern(further.substr(at, end - at));
    at = end + 1;
  }
  for (const char* word : kExceptions) trie.AddException(word);
  return trie;
}

}  // namespace

HyphenationTrie::HyphenationTrie() : nodes_(1) {}

int HyphenationTrie::EdgeOf(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  return c == '.' ? 26 : -1;
}

void HyphenationTrie::AddPattern(std::string_view pattern) {
  std::vector<uint8_t> values;
  values.reserve(pattern.size() + 1);
  values.push_back(0);
  size_t node = 0;
  for (const char c : pattern) {
    if (c >= '0' && c <= '9') {
      values.back() = uint8_t(c - '0');
      continue;
    }
    const int edge = EdgeOf(c);
    if (edge < 0) return;  // abandoned; the nodes made so far stay
    if (nodes_[node].children[edge] == 0) {
      if (nodes_.size() > UINT16_MAX) return;  // abandoned too
      nodes_[node].children[edge] = uint16_t(nodes_.size());
      nodes_.emplace_back();
    }
    node = size_t(nodes_[node].children[edge]);
    values.push_back(0);
  }
  // Only the values above 0 can raise a gap's value.
  nodes_[node].valuesBegin = uint32_t(gapValues_.size());
  for (size_t g = 0; g < values.size(); ++g) {
    if (values[g] != 0) gapValues_.push_back({uint16_t(g), values[g]});
  }
  nodes_[node].valuesEnd = uint32_t(gapValues_.size());
  ++patternCount_;
}

void HyphenationTrie::AddException(std::string_view word) {
  std::string key;
  std::vector<uint8_t> after;
  for (const char c : word) {
    if (c == '-') {
      if (!key.empty()) after[key.size() - 1] = 1;
      continue;
    }
    key.push_back(c);
    after.push_back(0);
  }
  exceptions_[key] = std::move(after);
}

void HyphenationTrie::WordBreaks(std::string_view word, std::span<uint8_t> after) const {
  const size_t n = word.size();
  std::fill(after.begin(), after.end(), uint8_t(0));
  if (n < 5) return;
  if (auto it = exceptions_.find(std::string(word)); it != exceptions_.end()) {
    std::copy(it->second.begin(), it->second.end(), after.begin());
    return;
  }

  // The word's edges between boundary marks, -1 for a character outside the
  // trie; values[g] is the gap before edge g.
  int8_t shortEdges[66];
  uint8_t shortValues[67] = {};
  std::vector<int8_t> longEdges;
  std::vector<uint8_t> longValues;
  int8_t* edges = shortEdges;
  uint8_t* values = shortValues;
  if (n + 3 > sizeof shortValues) {
    longEdges.resize(n + 2);
    longValues.assign(n + 3, 0);
    edges = longEdges.data();
    values = longValues.data();
  }
  edges[0] = edges[n + 1] = int8_t(EdgeOf('.'));
  for (size_t i = 0; i < n; ++i) edges[i + 1] = int8_t(EdgeOf(word[i]));
  for (size_t j = 0; j < n + 2; ++j) {
    size_t node = 0;
    for (size_t i = j; i < n + 2 && edges[i] >= 0; ++i) {
      const int32_t child = nodes_[node].children[edges[i]];
      if (child == 0) break;
      node = size_t(child);
      for (uint32_t v = nodes_[node].valuesBegin; v < nodes_[node].valuesEnd; ++v) {
        uint8_t& gap = values[j + gapValues_[v].gap];
        gap = std::max(gap, gapValues_[v].value);
      }
    }
  }
  for (size_t i = 1; i + 4 <= n; ++i) after[i] = values[i + 2] % 2;
}

const HyphenationTrie& HyphenationPatterns() {
  static const HyphenationTrie trie = BuildHyphenationPatterns();
  return trie;
}

namespace {

// A book repeats its words, so the breaks of the words looked up are kept in
// one table the threads share. A slot is filled once and never changed: its
// tail and breaks are written before its head, which is stored with release
// order, so a reader that sees the head sees them. A word of more than 12
// letters, or whose neighbourhood in the table is full, is walked each time.
constexpr size_t kRememberedLetters = 12;
constexpr int kRememberedSlotBits = 14;
constexpr size_t kRememberedSlots = size_t(1) << kRememberedSlotBits;
constexpr size_t kRememberedProbes = 16;
constexpr uint64_t kEmptySlot = 0, kSlotBeingFilled = 1;  // no word's head: its first byte is a letter

// A word's letters padded with zero bytes: 0 to 7 in the head, 8 to 11 in the tail.
struct WordKey {
  uint64_t head = 0;
  uint32_t tail = 0;
};

struct alignas(16) RememberedWord {
  std::atomic<uint64_t> head{kEmptySlot};
  uint32_t tail = 0;
  uint32_t breaks = 0;  // bit i: a hyphen may follow letter i
};
constinit RememberedWord gRemembered[kRememberedSlots];

uint32_t WalkBreaks(std::string_view word) {
  uint8_t after[kRememberedLetters];
  HyphenationPatterns().WordBreaks(word, std::span(after, word.size()));
  uint32_t breaks = 0;
  for (size_t i = 0; i < word.size(); ++i) breaks |= uint32_t(after[i]) << i;
  return breaks;
}

uint32_t BreaksOf(std::string_view word, const WordKey& key) {
  const uint64_t hash = (key.head + key.tail) * 0x9E3779B97F4A7C15u;  // the top bits mix all the letters
  size_t slot = size_t(hash >> (64 - kRememberedSlotBits));
  for (size_t probe = 0; probe < kRememberedProbes; ++probe, slot = (slot + 1) % kRememberedSlots) {
    RememberedWord& remembered = gRemembered[slot];
    uint64_t seen = remembered.head.load(std::memory_order_acquire);
    if (seen == key.head && remembered.tail == key.tail) return remembered.breaks;
    if (seen == kEmptySlot) {
      const uint32_t breaks = WalkBreaks(word);
      if (remembered.head.compare_exchange_strong(seen, kSlotBeingFilled, std::memory_order_relaxed)) {
        remembered.tail = key.tail;
        remembered.breaks = breaks;
        remembered.head.store(key.head, std::memory_order_release);
      }
      return breaks;
    }
  }
  return WalkBreaks(word);
}

// Marks where a hyphen may follow the letters of a word of ASCII letters.
void MarkWordBreaks(std::u16string_view letters, std::span<uint8_t> after) {
  const size_t n = letters.size();
  if (n > kRememberedLetters) {
    std::string word(n, '\0');
    for (size_t i = 0; i < n; ++i) word[i] = char(letters[i] | 0x20);  // ASCII letters to lower case
    HyphenationPatterns().WordBreaks(word, after);
    return;
  }
  char word[kRememberedLetters] = {};
  for (size_t i = 0; i < n; ++i) word[i] = char(letters[i] | 0x20);
  WordKey key;
  std::memcpy(&key.head, word, 8);
  std::memcpy(&key.tail, word + 8, 4);
  for (uint32_t breaks = BreaksOf(std::string_view(word, n), key); breaks != 0; breaks &= breaks - 1) {
    after[size_t(std::countr_zero(breaks))] = 1;
  }
}

}  // namespace

void HyphenateWord(std::u16string_view text, std::span<uint8_t> after) {
  // Each word is marked when found; a run found to be left whole then drops
  // the marks made before.
  for (size_t start = 0; start < text.size();) {
    if (!IsWordLetter(text[start])) {
      if (LeavesRunWhole(text, start)) {
        std::fill(after.begin(), after.end(), uint8_t(0));
        return;
      }
      ++start;
      continue;
    }
    size_t end = start;
    while (end < text.size() && IsAsciiLetter(text[end])) ++end;
    const bool ascii = end == text.size() || !IsWordLetter(text[end]);
    while (end < text.size() && IsWordLetter(text[end])) ++end;
    const std::u16string_view letters = text.substr(start, end - start);
    const auto lowerCase = [](char16_t c) { return c >= u'a'; };
    if (ascii && letters.size() >= 5 && std::any_of(letters.begin(), letters.end(), lowerCase)) {
      MarkWordBreaks(letters, after.subspan(start, letters.size()));
    }
    start = end;
  }
}

}  // namespace typeset
