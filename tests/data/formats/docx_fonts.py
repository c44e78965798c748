#!/usr/bin/python3
"""Opens a DOCX file with python-docx and prints its font table ("FONT
name|family|pitch|panose|altName", "-" for what a font lacks), whether the
Normal style keeps widows and orphans ("NORMAL WIDOW True"), and how many body
paragraphs keep them through their styles ("WIDOW on/total")."""
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

document = docx.Document(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as package:
    fonts = ElementTree.fromstring(package.read("word/fontTable.xml"))
for font in fonts.findall(W + "font"):
    def value(tag):
        element = font.find(W + tag)
        return element.get(W + "val") if element is not None else "-"
    print("FONT %s|%s|%s|%s|%s" % (font.get(W + "name"), value("family"), value("pitch"), value("panose1"),
                                   value("altName")))
print("NORMAL WIDOW %s" % document.styles["Normal"].paragraph_format.widow_control)


def keeps_widows(paragraph):
    if paragraph.paragraph_format.widow_control is not None:
        return paragraph.paragraph_format.widow_control
    style = paragraph.style
    while style is not None:
        if style.paragraph_format.widow_control is not None:
            return style.paragraph_format.widow_control
        style = style.base_style
    return False


paragraphs = [p for p in document.paragraphs if p.text.strip()]
print("WIDOW %d/%d" % (sum(1 for p in paragraphs if keeps_widows(p)), len(paragraphs)))
