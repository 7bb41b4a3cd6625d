#!/usr/bin/env python3
"""Writes the installer's pictures in the exact formats the program loads.

ImageMagick draws the pictures (make-pictures.sh); this writes them, because the
program needs formats that ImageMagick does not promise: 24-bit BI_RGB bottom-up
DIBs with a plain BITMAPINFOHEADER, a 4-bit DIB with the standard 16-colour
palette, and an icon of DIB images from 2 colours to 32 bits with alpha and
one 256 x 256 PNG image. The step icons are drawn here, pixel by pixel, from
the maps below.

  pictures.py bmp24 PICTURE OUT.bmp       24-bit copy of any picture ImageMagick reads
  pictures.py steps OUT.bmp               the step icons, 4 bits per pixel
  pictures.py steps-rgb OUT.rgb           the same as raw RGB, to look at
  pictures.py icon OUT.ico SIZExBITS=PICTURE...   an icon, one image per argument
                                                  (BITS 1, 4, 8 or 32; 256x32 is stored as PNG)
"""

import struct
import subprocess
import sys
import zlib

# The 16 colours of the standard VGA palette, in the order every 4-bit DIB
# of the platform's tools uses.
STANDARD_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, GREY, RED, LIME = 0, 1, 2, 3, 4, 8, 9, 10

# Step icons: four 16 x 15 cells side by side, in the order of the step states
# (pending, done, failed, running). Olive is the image list's mask colour.
STEP_KEY = {".": OLIVE, "G": LIME, "g": GREEN, "n": NAVY,
            "R": RED, "r": MAROON, "x": GREY, "K": BLACK}
STEP_CELLS = [
    # pending: nothing to show
    ["................"] * 15,
    # done: a tick lit from the top left, its shadow cast down to the right
    ["................",
     "..............G.",
     ".............GGg",
     "............GGGn",
     "...........GGGgn",
     "..........GGGgn.",
     ".G.......GGGgn..",
     "GGG.....GGGgn...",
     "gGGG...GGGgn....",
     "ngGGG.GGGgn.....",
     ".ngGGGGGgn......",
     "..ngGGGgn.......",
     "...ngGgn........",
     "....ngn.........",
     ".....n.........."],
    # failed: a cross, the lower edges of its rising bar darker, its shadow grey
    ["................",
     ".RRR.......RRr..",
     "..RRR.....RRrxx.",
     "...RRR...RRrxx..",
     "....RRR.RRrxx...",
     ".....RRRRrxx....",
     "......RRRxx.....",
     ".....RRRRR......",
     "....RRrxRRR.....",
     "...RRrxx.RRR....",
     "..RRrxx...RRR...",
     ".RRrxx.....RRR..",
     "rrrxx.......rrr.",
     ".xxx.........xxx",
     "................"],
    # running: a solid triangle pointing right, 7 wide and 13 high
    ["................",
     ".....K..........",
     ".....KK.........",
     ".....KKK........",
     ".....KKKK.......",
     ".....KKKKK......",
     ".....KKKKKK.....",
     ".....KKKKKKK....",
     ".....KKKKKK.....",
     ".....KKKKK......",
     ".....KKKK.......",
     ".....KKK........",
     ".....KK.........",
     ".....K..........",
     "................"],
]


def read_rgba(path):
    """The picture's size and its pixels as RGBA bytes, top row first."""
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"],
                          check=True, capture_output=True, text=True).stdout
    width, height = map(int, size.split())
    data = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"],
                          check=True, capture_output=True).stdout
    if len(data) != width * height * 4:
        sys.exit(f"pictures: {path}: unexpected pixel data")
    return width, height, data


def row_stride(width, bits):
    return (width * bits + 31) // 32 * 4


def info_header(width, height, bits, image_size, colours):
    # BITMAPINFOHEADER; 2835 pixels per metre is 72 dpi, as the resource tools write.
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0,
                       image_size, 2835, 2835, colours, 0)


def palette_bytes(palette, entries):
    padded = list(palette) + [(0, 0, 0)] * (entries - len(palette))
    return b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in padded)


def pack_rows(indices, width, height, bits):
    """Palette indices (top row first) as DIB rows, bottom row first."""
    stride = row_stride(width, bits)
    per_byte = 8 // bits
    out = bytearray()
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            shift = (per_byte - 1 - x % per_byte) * bits
            row[x // per_byte] |= indices[y * width + x] << shift
        out += row
    return bytes(out)


def bitmap_file(info, pixels):
    offset = 14 + len(info)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + info + pixels


def write_bmp24(source, target):
    width, height, rgba = read_rgba(source)
    stride = row_stride(width, 24)
    pixels = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = rgba[(y * width + x) * 4:(y * width + x) * 4 + 3]
            row += bytes((b, g, r))
        pixels += row + bytes(stride - len(row))
    info = info_header(width, height, 24, len(pixels), 0)
    with open(target, "wb") as f:
        f.write(bitmap_file(info, bytes(pixels)))


def step_indices():
    width, height = 16 * len(STEP_CELLS), 15
    indices = []
    for y in range(height):
        for cell in STEP_CELLS:
            line = cell[y]
            if len(line) != 16:
                sys.exit(f"pictures: step icon row {y} is {len(line)} wide")
            indices += [STEP_KEY[c] for c in line]
    return width, height, indices


def write_steps(target):
    width, height, indices = step_indices()
    pixels = pack_rows(indices, width, height, 4)
    info = info_header(width, height, 4, len(pixels), 16) + palette_bytes(STANDARD_16, 16)
    with open(target, "wb") as f:
        f.write(bitmap_file(info, pixels))


def write_steps_rgb(target):
    """The step icons as raw RGB, for looking at them."""
    width, height, indices = step_indices()
    with open(target, "wb") as f:
        f.write(b"".join(bytes(STANDARD_16[i]) for i in indices))


def nearest(palette, rgb):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], rgb)))


def icon_palette(pixels, opaque, bits, path):
    """The image's palette, black first: transparent pixels take colour 0."""
    if bits == 4:
        return STANDARD_16
    if bits == 1:
        return [(0, 0, 0), (255, 255, 255)]
    colours = sorted({p[:3] for p, o in zip(pixels, opaque) if o} - {(0, 0, 0)})
    if len(colours) > 255:
        sys.exit(f"pictures: {path} has {len(colours) + 1} colours, more than 256")
    return [(0, 0, 0)] + colours


def icon_image(path, width, bits):
    """One icon image as an icon file holds it, and its directory's colour
    count: a DIB (header, palette, colour bits, mask) or, at 256 x 256, a PNG."""
    w, h, rgba = read_rgba(path)
    if (w, h) != (width, width):
        sys.exit(f"pictures: {path} is {w}x{h}, not {width}x{width}")
    pixels = [tuple(rgba[i:i + 4]) for i in range(0, len(rgba), 4)]
    if bits == 32:
        # Nothing of a fully transparent pixel's colour is ever seen.
        pixels = [p if p[3] else (0, 0, 0, 0) for p in pixels]
        if width == 256:
            return png_file(width, width, pixels), 0
        return true_colour_dib(pixels, width), 0
    opaque = [p[3] >= 128 for p in pixels]
    palette = icon_palette(pixels, opaque, bits, path)
    lookup = {}
    indices = []
    for p, o in zip(pixels, opaque):
        if o and p[:3] not in lookup:
            lookup[p[:3]] = nearest(palette, p[:3])
        # Black under a set mask bit leaves the screen as it was.
        indices.append(lookup[p[:3]] if o else 0)
    entries = 1 << bits
    colour = pack_rows(indices, width, width, bits)
    mask = pack_rows([0 if o else 1 for o in opaque], width, width, 1)
    info = info_header(width, width * 2, bits, len(colour) + len(mask), 0)
    return info + palette_bytes(palette, entries) + colour + mask, entries % 256


def true_colour_dib(pixels, width):
    """BGRA rows with straight alpha, and a mask from the alpha for the systems
    that draw icons without it."""
    colour = bytearray()
    for y in reversed(range(width)):
        for r, g, b, a in pixels[y * width:(y + 1) * width]:
            colour += bytes((b, g, r, a))
    mask = pack_rows([0 if p[3] >= 128 else 1 for p in pixels], width, width, 1)
    info = info_header(width, width * 2, 32, len(colour) + len(mask), 0)
    return info + bytes(colour) + mask


def png_file(width, height, pixels):
    """An 8-bit RGBA PNG with no ancillary chunks: the same pixels always give
    the same bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in pixels[y * width:(y + 1) * width])
                   for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write_icon(target, images_wanted):
    images = []
    for wanted in images_wanted:
        form, path = wanted.split("=", 1)
        width, bits = map(int, form.split("x"))
        data, colour_count = icon_image(path, width, bits)
        images.append((width, bits, colour_count, data))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries_out, blobs = b"", b""
    for width, bits, colour_count, data in images:
        entries_out += struct.pack("<BBBBHHII", width % 256, width % 256, colour_count, 0,
                                   1, bits, len(data), offset + len(blobs))
        blobs += data
    with open(target, "wb") as f:
        f.write(directory + entries_out + blobs)


def main(argv):
    if len(argv) == 3 and argv[0] == "bmp24":
        write_bmp24(argv[1], argv[2])
    elif len(argv) == 2 and argv[0] == "steps":
        write_steps(argv[1])
    elif len(argv) == 2 and argv[0] == "steps-rgb":
        write_steps_rgb(argv[1])
    elif len(argv) >= 3 and argv[0] == "icon":
        write_icon(argv[1], argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
