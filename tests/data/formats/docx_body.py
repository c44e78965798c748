#!/usr/bin/python3
"""Opens a DOCX file with python-docx and prints its body as a reader sees
it: a line per paragraph ("style|left indent in twips|text"), and for a
table a line "TABLE header" or "TABLE no header", with "indent N" when it
stands in from the margin, then a line per row with its cells between bars
(a line break in a cell written <br/>).
Italic runs are written inside <i></i> and bold runs inside <b></b>, so that
emphasis shows apart from any mark typed in the text."""
import sys

import docx
import docx.table
import docx.text.paragraph
from docx.oxml.ns import qn


def runs_text(paragraph):
    out = ""
    for run in paragraph.runs:
        text = run.text
        if text.strip() and run.italic:
            text = "<i>" + text + "</i>"
        if text.strip() and run.bold:
            text = "<b>" + text + "</b>"
        out += text
    return out


document = docx.Document(sys.argv[1])
for child in document.element.body.iterchildren():
    if child.tag == qn("w:p"):
        paragraph = docx.text.paragraph.Paragraph(child, document)
        indent = paragraph.paragraph_format.left_indent
        print("%s|%d|%s" % (paragraph.style.name, indent.twips if indent is not None else 0, runs_text(paragraph)))
    elif child.tag == qn("w:tbl"):
        table = docx.table.Table(child, document)
        first = table.rows[0]._tr
        header = first.trPr is not None and first.trPr.find(qn("w:tblHeader")) is not None
        line = "TABLE header" if header else "TABLE no header"
        indent = child.tblPr.find(qn("w:tblInd"))
        if indent is not None:
            line += " indent " + indent.get(qn("w:w"))
        print(line)
        for row in table.rows:
            print("|" + "|".join(" " + " ".join(runs_text(p) for p in cell.paragraphs).strip().replace("\n", "<br/>")
                                 + " " for cell in row.cells) + "|")
