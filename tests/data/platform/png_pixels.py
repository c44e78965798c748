"""Reads an 8-bit RGB or RGBA PNG file with nothing but the standard library,
as a check of the program's PNG writer that shares no code with it.

Usage: png_pixels.py IN.png OUT.rgba

Checks the signature, the length and CRC of every chunk, that IHDR comes
first and IEND last with the IDAT chunks in one run between, that the IDAT
data is one zlib stream with nothing after it, and that every row has a
filter type PNG defines. Undoes the filters, writes the pixels to OUT as
RGBA (alpha 255 for RGB) and prints "WIDTH HEIGHT COLOUR-TYPE" and the
filter types the rows used. Exits with a message on the first defect.
"""
import struct
import sys
import zlib


def fail(message):
    sys.exit("png_pixels: " + message)


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("no PNG signature")
    at = 8
    while at < len(data):
        if at + 12 > len(data):
            fail("a chunk runs past the end at byte %d" % at)
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            fail("a %r chunk runs past the end" % kind)
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if crc != zlib.crc32(kind + body):
            fail("wrong CRC on the %r chunk at byte %d" % (kind, at))
        yield kind, body
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(raw, width, height, channels):
    stride = width * channels
    if len(raw) != height * (1 + stride):
        fail("%d bytes of rows, not %d" % (len(raw), height * (1 + stride)))
    rows, used = [], set()
    above = bytearray(stride)
    for y in range(height):
        kind = raw[y * (1 + stride)]
        line = bytearray(raw[y * (1 + stride) + 1:(y + 1) * (1 + stride)])
        used.add(kind)
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = above[i]
            c = above[i - channels] if i >= channels else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = a
            elif kind == 2:
                predicted = b
            elif kind == 3:
                predicted = (a + b) // 2
            elif kind == 4:
                predicted = paeth(a, b, c)
            else:
                fail("row %d has filter type %d" % (y, kind))
            line[i] = (line[i] + predicted) & 0xFF
        rows.append(line)
        above = line
    return rows, used


def main():
    data = open(sys.argv[1], "rb").read()
    kinds, idat, header = [], b"", None
    for kind, body in chunks(data):
        kinds.append(kind)
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
    if not kinds or kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or kinds.count(b"IEND") != 1:
        fail("chunks out of order: %r" % kinds)
    first = kinds.index(b"IDAT")
    if kinds[first:first + kinds.count(b"IDAT")] != [b"IDAT"] * kinds.count(b"IDAT"):
        fail("the IDAT chunks are not in one run")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", header)
    if depth != 8 or colour not in (2, 6) or compression or filtering or interlace:
        fail("not 8-bit RGB or RGBA: %r" % (header,))
    stream = zlib.decompressobj()
    raw = stream.decompress(idat)
    if not stream.eof or stream.unused_data:
        fail("the IDAT data is not one whole zlib stream")
    channels = 3 if colour == 2 else 4
    rows, used = unfilter(raw, width, height, channels)
    with open(sys.argv[2], "wb") as out:
        for line in rows:
            if channels == 4:
                out.write(line)
            else:
                rgba = bytearray(width * 4)
                rgba[0::4], rgba[1::4], rgba[2::4] = line[0::3], line[1::3], line[2::3]
                rgba[3::4] = b"\xff" * width
                out.write(rgba)
    print(width, height, colour, "filters", ",".join(str(kind) for kind in sorted(used)))


main()
