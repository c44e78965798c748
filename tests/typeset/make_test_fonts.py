#!/usr/bin/python3
"""Builds the fonts the typeset tests run on, from Debian's font packages.

Usage: make_test_fonts.py OUTPUT_FOLDER

OUTPUT_FOLDER/installed/  fonts that count as installed (listed in fonts.conf)
OUTPUT_FOLDER/shipped/    a stand-in shipped folder (files under shipped names)
OUTPUT_FOLDER/files/      fonts loaded by path only
OUTPUT_FOLDER/fonts.conf  a fontconfig configuration that sees only installed/
"""
import os
import shutil
import sys

from fontTools.ttLib import TTFont

LIBERATION = "/usr/share/fonts/truetype/liberation2"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
INCONSOLATA = "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf"


def renamed(source, target, family, style, edit=None):
    """Copies a font under a new family name, optionally changing it further."""
    font = TTFont(source)
    name = font["name"]
    name.names = [n for n in name.names if n.nameID not in (16, 17, 21, 22)]
    postscript = (family + "-" + style).replace(" ", "")
    for record in name.names:
        if record.nameID == 1:
            record.string = family
        elif record.nameID == 4:
            record.string = family + " " + style
        elif record.nameID == 6:
            record.string = postscript
    if edit:
        edit(font)
    font.save(target + ".tmp")
    os.replace(target + ".tmp", target)


def restricted(font):
    font["OS/2"].fsType = 2


def zero_em(font):
    font["head"].unitsPerEm = 0


def main():
    out = sys.argv[1]
    installed, shipped, files = (os.path.join(out, d) for d in ("installed", "shipped", "files"))
    for folder in (installed, shipped, files):
        os.makedirs(folder, exist_ok=True)

    serif = {s: os.path.join(LIBERATION, "LiberationSerif-%s.ttf" % s) for s in ("Regular", "Bold", "Italic", "BoldItalic")}
    sans = os.path.join(LIBERATION, "LiberationSans-Regular.ttf")
    for style, path in serif.items():
        shutil.copy(path, installed)
    shutil.copy(sans, installed)
    shutil.copy(DEJAVU, installed)
    shutil.copy(INCONSOLATA, installed)

    renamed(serif["Regular"], os.path.join(installed, "RestrictedSerif.ttf"), "Restricted Serif", "Regular", restricted)
    renamed(INCONSOLATA, os.path.join(installed, "CffSerif.otf"), "Cff Serif", "Regular")
    # The TrueType Inconsolata beside Debian's CFF one, as the program ships it.
    renamed(os.path.join(LIBERATION, "LiberationMono-Regular.ttf"), os.path.join(installed, "Inconsolata-Regular.ttf"),
            "Inconsolata", "Regular")
    renamed(serif["Bold"], os.path.join(installed, "SplitFamily-Bold.ttf"), "Split Family", "Bold")
    renamed(serif["Italic"], os.path.join(installed, "SplitFamily-Italic.ttf"), "Split Family", "Italic")

    shutil.copy(serif["Regular"], os.path.join(shipped, "LibreBaskerville-Regular.ttf"))
    shutil.copy(serif["Italic"], os.path.join(shipped, "LibreBaskerville-Italic.ttf"))
    shutil.copy(serif["BoldItalic"], os.path.join(shipped, "LibreBaskerville-BoldItalic.ttf"))
    shutil.copy(sans, os.path.join(shipped, "Marcellus-Regular.ttf"))
    shutil.copy(sans, os.path.join(shipped, "CormorantGaramond-MediumItalic.ttf"))
    shutil.copy(DEJAVU, os.path.join(shipped, "Cinzel-Regular.ttf"))

    renamed(sans, os.path.join(files, "ZeroEm.ttf"), "Zero Em", "Regular", zero_em)
    with open(os.path.join(files, "NotAFont.ttf"), "w") as f:
        f.write("this is not a font\n")

    with open(os.path.join(out, "fonts.conf"), "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                '  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n</fontconfig>\n'
                % (installed, os.path.join(out, "cache")))


main()
