#!/usr/bin/python3
"""Opens a DOCX file with python-docx and prints the sizes a reader takes from
it, one per line: "size STYLE PT" for each style's font size, "space STYLE
BEFORE AFTER" for each style's paragraph spacing in points, then "run PT" and
"paragraph BEFORE AFTER FIRSTLINE" for the runs and paragraphs of the body
(an empty field where nothing is set)."""
import sys

import docx


def points(length):
    return "" if length is None else "%g" % length.pt


document = docx.Document(sys.argv[1])
for style in document.styles:
    if style.type != docx.enum.style.WD_STYLE_TYPE.PARAGRAPH:
        continue
    print("size %s %s" % (style.style_id, points(style.font.size)))
    spacing = style.paragraph_format
    print("space %s %s %s" % (style.style_id, points(spacing.space_before), points(spacing.space_after)))
for paragraph in document.paragraphs:
    f = paragraph.paragraph_format
    print("paragraph %s %s %s" % (points(f.space_before), points(f.space_after), points(f.first_line_indent)))
    for run in paragraph.runs:
        print("run %s" % points(run.font.size))
