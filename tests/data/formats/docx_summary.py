#!/usr/bin/python3
"""Opens a DOCX file with python-docx and prints what a reader sees: one line
per body paragraph ("style|text", "PAGE BREAK" for a break, "PICTURE wxh"
for an inline picture in EMU), "TABLE rows x columns" for a table, then the
section's page size and margins."""
import sys

import docx
import docx.table
import docx.text.paragraph
from docx.oxml.ns import qn

document = docx.Document(sys.argv[1])
body = document.element.body
for child in body.iterchildren():
    if child.tag == qn("w:p"):
        paragraph = docx.text.paragraph.Paragraph(child, document)
        if child.findall(".//" + qn("w:br")) and any(br.get(qn("w:type")) == "page" for br in child.iter(qn("w:br"))):
            print("PAGE BREAK")
            continue
        extents = child.findall(".//" + qn("wp:extent"))
        if extents:
            print("PICTURE %sx%s" % (extents[0].get("cx"), extents[0].get("cy")))
            continue
        print("%s|%s" % (paragraph.style.name, paragraph.text))
    elif child.tag == qn("w:tbl"):
        table = docx.table.Table(child, document)
        print("TABLE %dx%d %s" % (len(table.rows), len(table.columns), "/".join(c.text for c in table.rows[0].cells)))
section = document.sections[0]
print("PAGE %d %d %d %d" % (section.page_width, section.page_height, section.left_margin, section.top_margin))
print("PICTURES %d" % len(document.inline_shapes))
print("CORE %s|%s" % (document.core_properties.title, document.core_properties.author))
