#!/usr/bin/env python3
"""Quillfern's book typesetter against pdflatex on the same books.

Makes a 150,000-word novel and a 1,500,000-word book from the corpus novel
(tests/data/pride-and-prejudice.txt, repeated), writes each once in the book
format of quillfern_typeset_book and once as a LaTeX document with the same
text and page (6 x 9 in trim, 11 pt EB Garamond on 14.85 pt, the same
margins, running heads, a three-line drop cap at every chapter opening),
runs both programs in turn RUNS times each, and prints the wall time, CPU
time and peak memory of each, the ratio of the medians, and three quality
figures read from both PDFs with pdftotext: lines whose spaces are at least
1.5 times the natural word space, line ends broken at a hyphen, and pages
ending one or two lines short of the full text block. A busy host raises the
CPU time of the typesetter's several threads more than that of pdflatex's
one; pdflatex's own CPU time and, in a virtual machine, the share of
processor time that other guests of the host took during the runs (printed
too) show how busy it was.

It installs pdflatex and the EB Garamond fonts from Debian when they are
missing (texlive-latex-base, texlive-latex-recommended, lmodern,
fonts-ebgaramond-extra, poppler-utils, time), which needs root. The CI does not
run it.

Usage: bench/peers/run_peers.py [--tool PATH] [--runs N] [--sizes 150000,1500000]
                                [--work DIR] [--keep]
The tool defaults to build-release/tools/typeset_book/quillfern_typeset_book of
this checkout, a Release build.
"""
import argparse
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import time
from collections import Counter

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CORPUS = os.path.join(ROOT, "tests", "data", "pride-and-prejudice.txt")
DEBIAN_PACKAGES = ["texlive-latex-base", "texlive-latex-recommended", "lmodern", "fonts-ebgaramond-extra",
                   "poppler-utils", "time"]
GARAMOND = "/usr/share/fonts/truetype/ebgaramond"
FACES = {"ebgr": "EBGaramond12-Regular.ttf", "ebgi": "EBGaramond12-Italic.ttf", "ebgb": "EBGaramond12-Bold.ttf"}

# The page, in points: what quillfern_typeset_book uses by default.
TRIM_W, TRIM_H = 432, 648
INSIDE, OUTSIDE, TOP, BOTTOM = 54, 36, 54, 54
BODY, LEADING = 11.0, 11.0 * 1.35


def install_peers():
    have = shutil.which("pdflatex") and shutil.which("ttf2tfm") and shutil.which("pdftotext") and \
        os.path.isdir(GARAMOND) and os.access("/usr/bin/time", os.X_OK)
    if have:
        return
    print("installing " + " ".join(DEBIAN_PACKAGES), flush=True)
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(["apt-get", "install", "-y", "--no-install-recommends"] + DEBIAN_PACKAGES, check=True, env=env,
                   stdout=subprocess.DEVNULL)


# ---- the text

def corpus_chapters():
    """The corpus novel as a list of chapters, each a list of paragraphs."""
    with open(CORPUS, encoding="utf-8-sig") as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.startswith("*** START OF"))
    end = next(i for i, l in enumerate(lines) if l.startswith("*** END OF"))
    chapters, paragraph = [], []

    def flush():
        if paragraph and chapters:
            chapters[-1].append(" ".join(paragraph))
        paragraph.clear()

    for line in lines[start + 1:end]:
        line = line.strip()
        if re.fullmatch(r"Chapter \d+", line):
            flush()
            chapters.append([])
        elif not line:
            flush()
        else:
            paragraph.append(line)
    flush()
    return [c for c in chapters if c]


def make_book(words):
    """Chapters of paragraphs, the corpus repeated until `words` words."""
    source = corpus_chapters()
    book, count = [], 0
    while count < words:
        for chapter in source:
            book.append(chapter)
            count += sum(len(p.split()) for p in chapter)
            if count >= words:
                break
    return book


def emphasis(text, open_mark, close_mark):
    return re.sub(r"_([^_]+)_", lambda m: open_mark + m.group(1) + close_mark, text).replace("_", "")


def write_quillfern_book(book, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write("@title The Long Book\n@author A. Writer\n@body-font EB Garamond\n@drop-cap 1\n")
        f.write("=== title-page\n# The Long Book\n\n")
        for number, chapter in enumerate(book, 1):
            f.write("=== chapter\nChapter %d\n\n" % number)
            for paragraph in chapter:
                f.write("=== body\n" + emphasis(paragraph, "*", "*") + "\n\n")


TEX_SPECIALS = {"\\": r"\textbackslash{}", "&": r"\&", "%": r"\%", "$": r"\$", "#": r"\#", "{": r"\{", "}": r"\}",
                "~": r"\textasciitilde{}", "^": r"\textasciicircum{}"}


def tex_text(text):
    text = "".join(TEX_SPECIALS.get(c, c) for c in text)
    return emphasis(text, r"\emph{", "}")


def drop_cap(paragraph):
    match = re.match(r"(\W*)(\w)(.*)", paragraph, re.S)
    if not match:
        return tex_text(paragraph)
    lead, letter, rest = match.groups()
    return r"\dropcap{" + tex_text(lead + letter) + "}" + tex_text(rest)


def write_latex_book(book, path, space_em):
    text_w = TRIM_W - INSIDE - OUTSIDE
    text_h = TRIM_H - TOP - BOTTOM
    with open(path, "w", encoding="utf-8") as f:
        f.write(r"""\documentclass[11pt,twoside,openany]{book}
\usepackage[T1]{fontenc}
\usepackage[utf8]{inputenc}
\usepackage[paperwidth=%(w)dbp,paperheight=%(h)dbp,inner=%(inside)dbp,outer=%(outside)dbp,top=%(top)dbp,
  bottom=%(bottom)dbp,headsep=12bp,headheight=12bp,footskip=24bp,includehead=false]{geometry}
%% ttf2tfm gives every face a word space of 0.2 em stretching by 0.3 em; the
%% face's own space glyph, stretching by a half and shrinking by a third (as
%% Computer Modern does), is what the typesetter uses.
\DeclareFontFamily{T1}{ebg}{\fontdimen2\font=%(space).4f\fontdimen6\font
  \fontdimen3\font=%(stretch).4f\fontdimen6\font \fontdimen4\font=%(shrink).4f\fontdimen6\font}
\DeclareFontShape{T1}{ebg}{m}{n}{<-> ebgr}{}
\DeclareFontShape{T1}{ebg}{m}{it}{<-> ebgi}{}
\DeclareFontShape{T1}{ebg}{b}{n}{<-> ebgb}{}
\DeclareFontShape{T1}{ebg}{bx}{n}{<->ssub * ebg/b/n}{}
\pdfmapfile{=ebgaramond.map}
\renewcommand\rmdefault{ebg}
\renewcommand\normalsize{\fontsize{11}{%(leading).2f}\selectfont}
\newcommand\dropcap[1]{\noindent\setbox0\hbox{\fontsize{%(cap).1f}{%(cap).1f}\selectfont #1}%%
  \hangindent=\dimexpr\wd0+3pt\relax\hangafter=-3
  \leavevmode\llap{\smash{\lower\dimexpr2\baselineskip\relax\hbox{\box0\kern3pt}}}}
\begin{document}
\normalsize
\begin{titlepage}\centering\vspace*{4cm}{\Huge The Long Book\par}\vspace{1cm}{\Large A. Writer\par}\end{titlepage}
""" % {"w": TRIM_W, "h": TRIM_H, "inside": INSIDE, "outside": OUTSIDE, "top": TOP, "bottom": BOTTOM,
       "leading": LEADING, "cap": 3.2 * BODY, "space": space_em, "stretch": space_em / 2,
       "shrink": space_em / 3})
        for number, chapter in enumerate(book, 1):
            f.write("\\chapter*{Chapter %d}\\markboth{Chapter %d}{Chapter %d}\n\n" % (number, number, number))
            f.write(drop_cap(chapter[0]) + "\n\n")
            for paragraph in chapter[1:]:
                f.write(tex_text(paragraph) + "\n\n")
        f.write("\\end{document}\n")


def make_tex_fonts(folder):
    """TeX font metrics and a map for the EB Garamond TrueType faces."""
    encoding = subprocess.run(["kpsewhich", "ec.enc"], capture_output=True, text=True).stdout.strip()
    if not encoding:
        sys.exit("ec.enc not found in the TeX installation")
    shutil.copy(encoding, os.path.join(folder, "ec.enc"))
    with open(os.path.join(folder, "ebgaramond.map"), "w") as m:
        for name, file in FACES.items():
            with open(os.path.join(GARAMOND, file), "rb") as source:
                data = bytearray(source.read())
            # pdfTeX reads OS/2 tables up to version 3; version 4 only gives
            # meaning to bits it does not read.
            for i in range(struct.unpack(">H", data[4:6])[0]):
                tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
                if tag == b"OS/2" and struct.unpack(">H", data[offset:offset + 2])[0] > 3:
                    data[offset:offset + 2] = struct.pack(">H", 3)
            with open(os.path.join(folder, file), "wb") as copy:
                copy.write(data)
            subprocess.run(["ttf2tfm", file, "-q", "-T", "ec.enc", name + ".tfm"], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            m.write("%s <ec.enc <%s\n" % (name, file))


# ---- running

def processor_time_stolen():
    """(stolen, total) processor time of this machine so far, in clock ticks, from
    /proc/stat; None where that is not there."""
    try:
        with open("/proc/stat") as f:
            fields = [int(v) for v in f.readline().split()[1:9]]
    except (OSError, ValueError):
        return None
    return fields[7], sum(fields)


def run(command, cwd):
    """Wall seconds, CPU seconds and peak resident MiB of one run.

    GNU time starts the program and reports its peak: a child forked from
    this process would inherit this process's own peak (the books' text)
    as its starting high-water mark."""
    report = os.path.join(cwd, "time.txt")
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-o", report, "-f", "%U %S %M"] + command, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: " + " ".join(command))
    with open(report) as f:
        user, system, peak = f.read().split()[-3:]
    return wall, float(user) + float(system), int(peak) / 1024.0


# ---- quality, read from a PDF

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')


def pdf_lines(pdf):
    """Per page, the lines as lists of (xMin, xMax, yMax, text) words."""
    xml = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True, text=True).stdout
    pages = []
    for page in xml.split("<page ")[1:]:
        lines = []
        for line in page.split("<line ")[1:]:
            words = [(float(a), float(c), float(d), e) for a, b, c, d, e in WORD.findall(line)]
            if words:
                lines.append(words)
        pages.append(lines)
    return pages


def natural_space():
    """The word space of EB Garamond at the body size, in points."""
    # The space glyph's advance from the font's cmap and hmtx.
    data = open(os.path.join(GARAMOND, FACES["ebgr"]), "rb").read()
    tables = {}
    count = struct.unpack(">H", data[4:6])[0]
    for i in range(count):
        tag, _, offset, length = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        tables[tag] = offset
    upm = struct.unpack(">H", data[tables[b"head"] + 18:tables[b"head"] + 20])[0]
    metrics = struct.unpack(">H", data[tables[b"hhea"] + 34:tables[b"hhea"] + 36])[0]
    cmap = tables[b"cmap"]
    glyph = None
    for i in range(struct.unpack(">H", data[cmap + 2:cmap + 4])[0]):
        platform, encoding, offset = struct.unpack(">HHI", data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
        sub = cmap + offset
        if struct.unpack(">H", data[sub:sub + 2])[0] == 4:
            segs = struct.unpack(">H", data[sub + 6:sub + 8])[0] // 2
            ends = struct.unpack(">%dH" % segs, data[sub + 14:sub + 14 + 2 * segs])
            base = sub + 16 + 2 * segs
            starts = struct.unpack(">%dH" % segs, data[base:base + 2 * segs])
            deltas = struct.unpack(">%dh" % segs, data[base + 2 * segs:base + 4 * segs])
            ranges_at = base + 4 * segs
            ranges = struct.unpack(">%dH" % segs, data[ranges_at:ranges_at + 2 * segs])
            for s in range(segs):
                if starts[s] <= 32 <= ends[s]:
                    if ranges[s] == 0:
                        glyph = (32 + deltas[s]) & 0xFFFF
                    else:
                        at = ranges_at + 2 * s + ranges[s] + 2 * (32 - starts[s])
                        glyph = (struct.unpack(">H", data[at:at + 2])[0] + deltas[s]) & 0xFFFF
            break
    hmtx = tables[b"hmtx"]
    index = min(glyph, metrics - 1)
    advance = struct.unpack(">H", data[hmtx + 4 * index:hmtx + 4 * index + 2])[0]
    return advance / upm * BODY


def quality(pdf, space):
    """Loose lines, hyphenated line ends and short pages of a PDF's body text."""
    pages = pdf_lines(pdf)
    body_lines = loose = hyphens = 0
    bottoms = []
    for lines in pages:
        bottom = None
        for words in lines:
            height = max(w[2] for w in words)
            if len(words) == 1 and re.fullmatch(r"[\divxlc]+", words[0][3]):
                continue  # a folio
            if bottom is None or height > bottom:
                bottom = height
            if len(words) < 4:
                continue
            body_lines += 1
            gaps = [b[0] - a[1] for a, b in zip(words, words[1:])]
            if statistics.mean(gaps) >= 1.5 * space:
                loose += 1
            if words[-1][3].endswith(("-", "\u2010")) and len(words[-1][3]) > 1:
                hyphens += 1
        bottoms.append(bottom)
    full = Counter(round(b) for b in bottoms if b is not None).most_common(1)
    full = full[0][0] if full else 0
    short = 0
    for i, bottom in enumerate(bottoms[:-1]):
        if bottom is None or not pages[i + 1]:
            continue
        following = " ".join(w[3] for w in pages[i + 1][0])
        if following.startswith("Chapter") or any(" ".join(w[3] for w in l).startswith("Chapter") for l in
                                                  pages[i + 1][:2]):
            continue  # the end of a chapter
        missing = (full - bottom) / LEADING
        if 0.5 < missing < 2.5:
            short += 1
    return {"pages": len(pages), "lines": body_lines, "loose": loose, "hyphens": hyphens, "short": short}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tool", default=os.path.join(ROOT, "build-release", "tools", "typeset_book",
                                                       "quillfern_typeset_book"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sizes", default="150000,1500000")
    parser.add_argument("--work", default="/tmp/quillfern-peers")
    parser.add_argument("--keep", action="store_true", help="keep the books and PDFs in the work folder")
    args = parser.parse_args()
    if not os.access(args.tool, os.X_OK):
        sys.exit("no typesetting tool at %s (build quillfern_typeset_book in a Release build)" % args.tool)
    install_peers()
    os.makedirs(args.work, exist_ok=True)
    make_tex_fonts(args.work)
    space = natural_space()

    print("%-9s %-10s %8s %8s %9s %6s" % ("words", "program", "wall s", "cpu s", "peak MiB", "pages"))
    for words in (int(s) for s in args.sizes.split(",")):
        book = make_book(words)
        ours = os.path.join(args.work, "book%d.txt" % words)
        tex = os.path.join(args.work, "book%d.tex" % words)
        write_quillfern_book(book, ours)
        write_latex_book(book, tex, space / BODY)
        our_pdf = os.path.join(args.work, "book%d-quillfern.pdf" % words)
        tex_pdf = os.path.join(args.work, "book%d.pdf" % words)
        commands = {
            "quillfern": [args.tool, ours, our_pdf],
            "pdflatex": ["pdflatex", "-interaction=batchmode", "-halt-on-error", os.path.basename(tex)],
        }
        results = {name: [] for name in commands}
        stolen_before = processor_time_stolen()
        for _ in range(args.runs):  # interleaved
            for name, command in commands.items():
                results[name].append(run(command, args.work))
        stolen_after = processor_time_stolen()
        figures = {}
        for name, pdf in (("quillfern", our_pdf), ("pdflatex", tex_pdf)):
            walls, cpus, peaks = zip(*results[name])
            figures[name] = quality(pdf, space)
            print("%-9d %-10s %8.3f %8.3f %9.1f %6d" % (words, name, statistics.median(walls),
                                                         statistics.median(cpus), max(peaks),
                                                         figures[name]["pages"]))
        ratio_wall = statistics.median(r[0] for r in results["quillfern"]) / \
            statistics.median(r[0] for r in results["pdflatex"])
        ratio_cpu = statistics.median(r[1] for r in results["quillfern"]) / \
            statistics.median(r[1] for r in results["pdflatex"])
        print("%-9d quillfern/pdflatex: wall %.2fx, cpu %.2fx" % (words, ratio_wall, ratio_cpu))
        if stolen_before and stolen_after and stolen_after[1] > stolen_before[1]:
            print("%-9d processor time taken by other guests of the host during the runs: %.1f %%" %
                  (words, 100.0 * (stolen_after[0] - stolen_before[0]) / (stolen_after[1] - stolen_before[1])))
        for name, q in figures.items():
            lines = max(q["lines"], 1)
            print("%-9d %-10s loose lines (spaces >= 1.5x) %.1f %%, hyphenated line ends %.1f %%, "
                  "pages 1-2 lines short %d of %d" % (words, name, 100.0 * q["loose"] / lines,
                                                       100.0 * q["hyphens"] / lines, q["short"], q["pages"]))
        if not args.keep:
            for path in (ours, tex, our_pdf, tex_pdf):
                os.remove(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
