#!/usr/bin/python3
"""Opens a DOCX file and prints its font table ("FONT
name|family|pitch|panose|altName", "-" for what a font lacks)."""
import sys
import zipfile
import xml.etree.ElementTree as ElementTree

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

with zipfile.ZipFile(sys.argv[1]) as package:
    fonts = ElementTree.fromstring(package.read("word/fontTable.xml"))
for font in fonts.findall(W + "font"):
    def value(tag):
        element = font.find(W + tag)
        return element.get(W + "val") if element is not None else "-"
    print("FONT %s|%s|%s|%s|%s" % (font.get(W + "name"), value("family"), value("pitch"), value("panose1"),
                                   value("altName")))
