"""Writes the small ICC profiles and pictures of this folder, with nothing
but the standard library and libjpeg-turbo's cjpeg (Debian package
libjpeg-turbo-progs), so that they share no code with the program.

Usage: make_colour_pictures.py [FOLDER]   (default: this script's folder)

Profiles (ICC version 2, written field by field):
  swapped-rgb.icc   an RGB display profile whose red and green colorants are
                    sRGB's green and red (blue as sRGB's), gamma 2.2: a
                    reader that uses it shows red as green and green as red
  grey-linear.icc   a grey display profile with a linear curve: grey 128 is
                    shown as sRGB 188
  cmyk-lab.icc      a CMYK output profile: an 8-bit table over CMYK giving
                    Lab, two points a side, cyan, magenta, yellow and black
                    inks mixed by their corners
  no-curves.icc     swapped-rgb.icc without its three curves: a sound header
                    and tag table, but no colour management can use it

Pictures, each 8 x 8 of one colour:
  swapped.png        RGB (200, 40, 60) under swapped-rgb.icc, with a gAMA
                     chunk of 1.0 beside it, which a reader that uses the
                     profile ignores
  swapped16.png      the same at 16 bits a sample, without gAMA
  grey.png           grey 128 under grey-linear.icc
  no-curves.png      RGB (200, 40, 60) under no-curves.icc
  swapped.jpg        RGB (200, 40, 60) at quality 100 under swapped-rgb.icc,
                     its profile split over three APP2 segments
  grey.jpg           grey 128 under grey-linear.icc (one component)
  wrong-size.jpg     RGB (200, 40, 60) with swapped-rgb.icc whose size field
                     says one byte more than the profile has
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def s15(value):
    return struct.pack(">i", round(value * 65536))


def xyz_tag(x, y, z):
    return b"XYZ " + b"\0" * 4 + s15(x) + s15(y) + s15(z)


def curve_tag(gamma):
    if gamma is None:  # an empty curve is the identity
        return b"curv" + b"\0" * 4 + struct.pack(">I", 0)
    return b"curv" + b"\0" * 4 + struct.pack(">IH", 1, round(gamma * 256)) + b"\0\0"


def text_description(text):
    ascii_text = text.encode("ascii") + b"\0"
    return (b"desc" + b"\0" * 4 + struct.pack(">I", len(ascii_text)) + ascii_text + struct.pack(">II", 0, 0) +
            struct.pack(">HB", 0, 0) + b"\0" * 67)


def text_tag(text):
    return b"text" + b"\0" * 4 + text.encode("ascii") + b"\0"


D50 = (0.9642, 1.0, 0.8249)


def profile(device_class, colour_space, pcs, tags):
    """A version 2.1 profile: header, tag table, then each tag's data on a
    four-byte boundary; tags that are the same bytes share their data."""
    table = b""
    data = b""
    offsets = {}
    start = 128 + 4 + 12 * len(tags)
    for signature, body in tags:
        if body not in offsets:
            while len(data) % 4:
                data += b"\0"
            offsets[body] = start + len(data)
            data += body
        table += signature + struct.pack(">II", offsets[body], len(body))
    while len(data) % 4:
        data += b"\0"
    size = start + len(data)
    header = (struct.pack(">I", size) + b"\0" * 4 + bytes([2, 0x10, 0, 0]) + device_class + colour_space + pcs +
              struct.pack(">6H", 2024, 1, 1, 0, 0, 0) + b"acsp" + b"\0" * 4 + b"\0" * 4 + b"\0" * 4 + b"\0" * 4 +
              b"\0" * 8 + struct.pack(">I", 0) + s15(D50[0]) + s15(D50[1]) + s15(D50[2]) + b"\0" * 4 + b"\0" * 16 +
              b"\0" * 28)
    assert len(header) == 128
    return header + struct.pack(">I", len(tags)) + table + data


def common_tags(name):
    return [(b"desc", text_description(name)), (b"cprt", text_tag("No copyright, use freely")),
            (b"wtpt", xyz_tag(*D50))]


# sRGB's colorants adapted to D50 (Bradford), as its published profiles have them.
SRGB_RED = (0.4360747, 0.2225045, 0.0139322)
SRGB_GREEN = (0.3850649, 0.7168786, 0.0971045)
SRGB_BLUE = (0.1430804, 0.0606169, 0.7141733)


def swapped_rgb(curves=True):
    tags = common_tags("Red and green swapped") + [
        (b"rXYZ", xyz_tag(*SRGB_GREEN)), (b"gXYZ", xyz_tag(*SRGB_RED)), (b"bXYZ", xyz_tag(*SRGB_BLUE))]
    if curves:
        tags += [(b"rTRC", curve_tag(2.2)), (b"gTRC", curve_tag(2.2)), (b"bTRC", curve_tag(2.2))]
    return profile(b"mntr", b"RGB ", b"XYZ ", tags)


def grey_linear():
    return profile(b"mntr", b"GRAY", b"XYZ ", common_tags("Linear grey") + [(b"kTRC", curve_tag(None))])


def cmyk_lab():
    # lut8Type: 4 inputs, 3 outputs, 2 grid points, identity matrix and
    # tables. Each corner of the grid is the Lab colour of its inks laid
    # over white, darkened by black.
    inks = [(55, -37, -50), (48, 74, -3), (89, -5, 93)]  # cyan, magenta, yellow
    grid = b""
    for c in (0, 1):
        for m in (0, 1):
            for y in (0, 1):
                for k in (0, 1):
                    lightness, a, b = 100.0, 0.0, 0.0
                    for used, (ink_l, ink_a, ink_b) in zip((c, m, y), inks):
                        if used:
                            lightness = lightness * ink_l / 100
                            a += ink_a
                            b += ink_b
                    if k:
                        lightness, a, b = lightness * 0.1, a * 0.1, b * 0.1
                    grid += bytes([round(lightness * 255 / 100), max(0, min(255, round(a + 128))),
                                   max(0, min(255, round(b + 128)))])
    identity = bytes(range(256))
    lut = (b"mft1" + b"\0" * 4 + bytes([4, 3, 2, 0]) + s15(1) + s15(0) + s15(0) + s15(0) + s15(1) + s15(0) +
           s15(0) + s15(0) + s15(1) + identity * 4 + grid + identity * 3)
    return profile(b"prtr", b"CMYK", b"Lab ", common_tags("Four inks") + [(b"A2B0", lut)])


def png(width, height, colour_type, depth, samples, extra_chunks):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    row = b"\0" + samples * width
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    body = b"".join(chunk(kind, data) for kind, data in extra_chunks)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + body + chunk(b"IDAT", zlib.compress(row * height)) +
            chunk(b"IEND", b""))


def iccp(icc):
    return (b"iCCP", b"ICC profile\0\0" + zlib.compress(icc))


def cjpeg(pixels_header, pixels, icc, options):
    with tempfile.TemporaryDirectory() as scratch:
        source = os.path.join(scratch, "in.pnm")
        profile_file = os.path.join(scratch, "in.icc")
        with open(source, "wb") as out:
            out.write(pixels_header + pixels)
        with open(profile_file, "wb") as out:
            out.write(icc)
        return subprocess.run(["cjpeg", "-quality", "100"] + options + ["-icc", profile_file, source],
                              check=True, capture_output=True).stdout


def split_app2(jpeg, parts):
    """The JPEG with its one ICC_PROFILE segment split into `parts` segments."""
    at = 2
    while True:
        marker, length = jpeg[at + 1], struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if marker == 0xE2 and jpeg[at + 4:at + 16] == b"ICC_PROFILE\0":
            break
        at += 2 + length
    icc = jpeg[at + 18:at + 2 + length]
    step = -(-len(icc) // parts)
    segments = b""
    for number in range(parts):
        piece = b"ICC_PROFILE\0" + bytes([number + 1, parts]) + icc[number * step:(number + 1) * step]
        segments += b"\xFF\xE2" + struct.pack(">H", len(piece) + 2) + piece
    return jpeg[:at] + segments + jpeg[at + 2 + length:]


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    files = {
        "swapped-rgb.icc": swapped_rgb(),
        "grey-linear.icc": grey_linear(),
        "cmyk-lab.icc": cmyk_lab(),
        "no-curves.icc": swapped_rgb(curves=False),
    }
    rgb = bytes([200, 40, 60])
    gama_linear = (b"gAMA", struct.pack(">I", 100000))
    files["swapped.png"] = png(8, 8, 2, 8, rgb, [gama_linear, iccp(files["swapped-rgb.icc"])])
    files["swapped16.png"] = png(8, 8, 2, 16, b"".join(struct.pack(">H", v * 257) for v in rgb),
                                 [iccp(files["swapped-rgb.icc"])])
    files["grey.png"] = png(8, 8, 0, 8, bytes([128]), [iccp(files["grey-linear.icc"])])
    files["no-curves.png"] = png(8, 8, 2, 8, rgb, [iccp(files["no-curves.icc"])])
    ppm = b"P6\n8 8\n255\n"
    files["swapped.jpg"] = split_app2(cjpeg(ppm, rgb * 64, files["swapped-rgb.icc"], []), 3)
    files["grey.jpg"] = cjpeg(b"P5\n8 8\n255\n", bytes([128]) * 64, files["grey-linear.icc"], ["-grayscale"])
    wrong = bytearray(files["swapped-rgb.icc"])
    wrong[0:4] = struct.pack(">I", len(wrong) + 1)
    files["wrong-size.jpg"] = cjpeg(ppm, rgb * 64, bytes(wrong), [])
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
