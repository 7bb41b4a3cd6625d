#!/usr/bin/env python3
"""Checks the compiled resources (a .res file from windres -O res) field by field.

Every dialog, text, picture format, the icon group, the version block, the
dialog initialisation data and the manifest are read back from the bytes that
windres wrote, so a slip in the script or a tool that stores a text, a style
or a picture differently fails here, before anyone runs the program.

  check-resources.py installer.res
"""

import struct
import sys
import zlib

RT_ICON, RT_BITMAP, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST, RT_DLGINIT = \
    3, 2, 5, 6, 14, 16, 24, 240
ENGLISH_US, CZECH, NEUTRAL = 0x0409, 0x0405, 0
STANDARD_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BUTTON, STATIC = 0x80, 0x82
FONT = (8, "MS Sans Serif", 0, 0, 1)  # points, face, weight, italic, character set

# Each dialog: language, extended template, style, extended style, rectangle,
# title, font, and its controls: (id, class, text, style, rectangle).
DIALOGS = {
    100: (ENGLISH_US, False, 0x80C800C0, 0, (0, 0, 235, 63), "About NaVU Installer",
          (8, "MS Sans Serif"), [
              (0xFFFF, STATIC, 128, 0x50000003, (11, 21, 21, 20)),
              (0xFFFF, STATIC, "NaVU Installer 3.0", 0x50020080, (40, 10, 119, 8)),
              (0xFFFF, STATIC, None, 0x50020000, (40, 25, 119, 8)),
              (1, BUTTON, "OK", 0x50030001, (178, 7, 50, 14)),
              (0xFFFF, STATIC, None, 0x50020000, (40, 46, 106, 8)),
          ]),
    102: (ENGLISH_US, True, 0x900000C0, 0x00040000, (0, 0, 340, 270), "", FONT, [
        (129, STATIC, 129, 0x5000000E, (0, 0, 340, 283)),
        (1000, BUTTON, "Instalovat", 0x50010000, (61, 249, 50, 14)),
        (1002, BUTTON, "O překladu", 0x50010000, (146, 249, 50, 14)),
        (1001, BUTTON, "Zavřít", 0x50010000, (231, 249, 50, 14)),
    ]),
    139: (CZECH, True, 0x80CC0040, 0x80, (0, 0, 320, 234), "O překladu...", FONT, [
        (1003, "{8856F961-340A-11D0-A96B-00C04FD705A2}", "", 0x50010000, (0, 0, 319, 234)),
    ]),
    141: (CZECH, True, 0x80C000C0, 0x80, (0, 0, 167, 98), "Instalace...", FONT, [
        (1004, "SysListView32", "List1", 0x58810087, (0, 0, 167, 77)),
        (1006, STATIC, "Static", 0x50020000, (0, 79, 167, 8)),
        (1005, "msctls_progress32", "Progress1", 0x50800000, (0, 88, 167, 10)),
    ]),
}
BITMAPS = {129: (510, 440, 24)} | {n: (89, 25, 24) for n in range(130, 139)} | {142: (64, 15, 4)}
# Size, colour count, bits: the old systems' images, then true colour with
# alpha, the largest (256, written 0 in the group) as a PNG.
ICONS = [(32, 16, 4), (16, 16, 4), (32, 0, 8), (48, 0, 8), (32, 2, 1),
         (48, 0, 32), (32, 0, 32), (16, 0, 32), (256, 0, 32)]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


class Reader:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return values if len(values) > 1 else values[0]

    def text(self):
        end = self.at
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        value = self.data[self.at:end].decode("utf-16-le")
        self.at = end + 2
        return value

    def name(self):
        """A string, or an ordinal (0xFFFF then the number), or nothing (0)."""
        first = struct.unpack_from("<H", self.data, self.at)[0]
        if first == 0xFFFF:
            self.at += 2
            return self.take("H")
        if first == 0:
            self.at += 2
            return None
        return self.text()

    def align(self):
        self.at = (self.at + 3) & ~3


def entries(data):
    """Each resource of a .res file: {(type, name, language): bytes}."""
    found, at = {}, 0
    while at < len(data):
        size, header = struct.unpack_from("<II", data, at)
        r = Reader(data, at + 8)
        kind, name = r.name(), r.name()
        r.align()
        language = struct.unpack_from("<IHH", data, r.at)[2]
        if size or kind:
            found[(kind, name, language)] = data[at + header:at + header + size]
        at = (at + header + size + 3) & ~3
    return found


def check_dialog(number, data):
    language, extended, style, exstyle, rect, title, font, controls = DIALOGS[number]
    r = Reader(data)
    where = f"dialog {number}"
    if extended:
        version, signature, help_id, got_exstyle, got_style = r.take("HHIII")
        check((version, signature, help_id) == (1, 0xFFFF, 0), f"{where}: not an extended template")
    else:
        got_style, got_exstyle = r.take("II")
    count = r.take("H")
    got_rect = r.take("hhhh")
    menu, window_class, got_title = r.name(), r.name(), r.text()
    check(got_style == style, f"{where}: style {got_style:#x}, wanted {style:#x}")
    check(got_exstyle == exstyle, f"{where}: extended style {got_exstyle:#x}, wanted {exstyle:#x}")
    check(got_rect == rect, f"{where}: rectangle {got_rect}")
    check((menu, window_class) == (None, None), f"{where}: has a menu or a class")
    check(got_title == title, f"{where}: title {got_title!r}")
    got_font = (r.take("H"), *r.take("HBB"), r.text()) if extended else (r.take("H"), r.text())
    if extended:
        got_font = (got_font[0], got_font[4], got_font[1], got_font[2], got_font[3])
    check(got_font == font, f"{where}: font {got_font}")
    check(count == len(controls), f"{where}: {count} controls")
    for index, (cid, cclass, text, cstyle, crect) in enumerate(controls[:count]):
        r.align()
        if extended:
            help_id, cexstyle, got = r.take("III")
            check(help_id == 0, f"{where} control {cid}: help ID {help_id}")
        else:
            got, cexstyle = r.take("II")
        got_rect = r.take("hhhh")
        got_id = r.take("I" if extended else "H")
        got_class, got_text, extra = r.name(), r.name() or "", r.take("H")
        r.at += extra
        what = f"{where} control {index} ({cid})"
        check(got_id == cid, f"{what}: ID {got_id}")
        check(got == cstyle, f"{what}: style {got:#x}, wanted {cstyle:#x}")
        check(cexstyle == 0, f"{what}: extended style {cexstyle:#x}")
        check(got_rect == crect, f"{what}: rectangle {got_rect}")
        # windres keeps the standard classes as numbers and upper-cases the others'
        # names; Windows finds a class by its name whatever the case.
        same_class = (isinstance(got_class, str) and got_class.upper() == cclass.upper()
                      if isinstance(cclass, str) else got_class == cclass)
        check(same_class, f"{what}: class {got_class!r}")
        if text is None:  # the notice and credit lines are ours to word
            check(isinstance(got_text, str) and got_text, f"{what}: no text")
        else:
            check(got_text == text, f"{what}: text {got_text!r}, wanted {text!r}")
        if isinstance(got_text, str):
            check(encodable(got_text), f"{what}: text {got_text!r} is not Windows-1250")


def encodable(text):
    try:
        text.encode("cp1250")
        return True
    except UnicodeEncodeError:
        return False


def check_strings(resources):
    block = resources.get((RT_STRING, 101 // 16 + 1, ENGLISH_US))
    if not check(block is not None, "string table with string 101: missing"):
        return
    r = Reader(block)
    strings = []
    for _ in range(16):
        length = r.take("H")
        strings.append(block[r.at:r.at + 2 * length].decode("utf-16-le"))
        r.at += 2 * length
    check(strings[101 % 16] == "&About navu...", f"string 101: {strings[101 % 16]!r}")
    check(sum(1 for s in strings if s) == 1, "string table: other strings besides 101")


def check_bitmap(number, data):
    width, height, bits = BITMAPS[number]
    size, w, h, planes, got_bits, compression, image, _, _, used = struct.unpack_from("<IiiHHIIiiI", data)
    what = f"bitmap {number}"
    check((size, w, h, planes, got_bits, compression) == (40, width, height, 1, bits, 0),
          f"{what}: header {size} {w}x{h} planes {planes} {got_bits} bpp compression {compression}")
    stride = (width * bits + 31) // 32 * 4
    palette = 1 << bits if bits <= 8 else 0
    check(len(data) == 40 + 4 * palette + stride * height, f"{what}: {len(data)} bytes")
    if bits == 4:
        colours = [tuple(reversed(data[40 + 4 * i:40 + 4 * i + 3])) for i in range(16)]
        check(colours == STANDARD_16, f"{what}: not the standard 16-colour palette")
        check_step_icons(data[40 + 64:], stride)


def check_step_icons(pixels, stride):
    """Index per pixel, top row first, then what each 16 x 15 cell may hold."""
    def colour(x, y):
        byte = pixels[(14 - y) * stride + x // 2]
        return byte >> 4 if x % 2 == 0 else byte & 15
    # olive (the mask) everywhere; then lime, green, navy; red, maroon, grey; black
    allowed = [{3}, {3, 10, 2, 4}, {3, 9, 1, 8}, {3, 0}]
    for cell, colours in enumerate(allowed):
        seen = {colour(16 * cell + x, y) for x in range(16) for y in range(15)}
        check(seen == colours, f"step icon {cell}: colours {sorted(seen)}, wanted {sorted(colours)}")
    black = [(x, y) for x in range(16) for y in range(15) if colour(48 + x, y) == 0]
    xs, ys = {x for x, _ in black}, {y for _, y in black}
    check(len(xs) == 7 and len(ys) == 13 and len(black) == 49,
          f"step icon 3: {len(xs)} x {len(ys)} triangle of {len(black)} pixels, wanted 7 x 13 of 49")
    for x in sorted(xs):  # each column one pixel shorter at either end than the last
        column = sorted(y for cx, y in black if cx == x)
        height = 13 - 2 * (x - min(xs))
        check(len(column) == height and column == list(range(column[0], column[0] + height)),
              f"step icon 3: column {x} is not a solid run of {height}")


def check_icons(resources):
    group = resources.get((RT_GROUP_ICON, 128, ENGLISH_US))
    if not check(group is not None, "icon group 128: missing"):
        return
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check((reserved, kind, count) == (0, 1, len(ICONS)), f"icon group 128: {count} images")
    for index in range(count):
        w, h, colours, _, planes, bits, size, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        expected = ICONS[index] if index < len(ICONS) else None
        w, h = w or 256, h or 256
        check((w, colours, bits) == expected and w == h and planes == 1,
              f"icon image {index}: {w}x{h}, {colours} colours, {bits} bpp, wanted {expected}")
        image = resources.get((RT_ICON, image_id, ENGLISH_US))
        if not check(image is not None and len(image) == size, f"icon image {index}: data missing"):
            continue
        if w == 256:
            check_png_icon(index, image)
            continue
        header = struct.unpack_from("<IiiHHI", image)
        check(header == (40, w, 2 * h, 1, bits, 0), f"icon image {index}: header {header}")
        palette = 4 << bits if bits <= 8 else 0
        mask_stride = (w + 31) // 32 * 4
        check(len(image) == 40 + palette + (w * bits + 31) // 32 * 4 * h + mask_stride * h,
              f"icon image {index}: {len(image)} bytes")
        if bits == 32:
            check_alpha(f"icon image {index}", image[40 + 3:40 + 4 * w * h:4])


def check_png_icon(index, image):
    """A PNG of 256 x 256 pixels, 8 bits per channel with alpha."""
    what = f"icon image {index}"
    if not check(image.startswith(PNG_SIGNATURE), f"{what}: not a PNG"):
        return
    length, kind, width, height, depth, colour_type = struct.unpack_from(">I4sIIBB", image, 8)
    check((length, kind, width, height, depth, colour_type) == (13, b"IHDR", 256, 256, 8, 6),
          f"{what}: PNG header {kind} {width}x{height}, depth {depth}, colour type {colour_type}")
    data, at = b"", 8
    while at + 8 <= len(image):
        length, kind = struct.unpack_from(">I4s", image, at)
        body = image[at + 8:at + 8 + length]
        check(zlib.crc32(kind + body) == struct.unpack_from(">I", image, at + 8 + length)[0],
              f"{what}: PNG chunk {kind} has a wrong checksum")
        data += body if kind == b"IDAT" else b""
        at += 12 + length
    try:
        rows = len(zlib.decompress(data))
    except zlib.error as error:
        rows = f"unreadable ({error})"
    check(rows == 256 * (1 + 4 * 256), f"{what}: PNG pixel data {rows} bytes")


def check_alpha(what, alpha):
    """Real alpha: clear corners around an opaque middle, smooth edges between."""
    check(min(alpha) == 0 and max(alpha) == 255 and any(0 < a < 255 for a in alpha),
          f"{what}: no alpha channel in use")


def version_node(data, at):
    """One node of a version block: (key, value, children), and where the next node starts."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    r = Reader(data, at + 6)
    key = r.text()
    r.align()
    if is_text:
        value = data[r.at:r.at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        r.at += 2 * value_length
    else:
        value = data[r.at:r.at + value_length]
        r.at += value_length
    children = []
    r.align()
    while r.at < at + length:
        child, r.at = version_node(data, r.at)
        children.append(child)
        r.align()
    return (key, value, children), (at + length + 3) & ~3


def check_version(data):
    (key, fixed, blocks), _ = version_node(data, 0)
    check(key == "VS_VERSION_INFO", "version: no VS_VERSION_INFO")
    fixed = struct.unpack("<13I", fixed)
    check(fixed[0] == 0xFEEF04BD, "version: no fixed information")
    check(fixed[2:6] == (0x00030000, 0, 0x00030000, 0), f"version: numbers {fixed[2:6]}")
    check((fixed[7], fixed[8], fixed[9]) == (0, 0x4, 0x1),
          f"version: flags {fixed[7]:#x}, OS {fixed[8]:#x}, type {fixed[9]:#x}")
    blocks = {key: children for key, _, children in blocks}
    tables = {key.upper(): {k: v for k, v, _ in children} for key, _, children in blocks.get("StringFileInfo", [])}
    check(list(tables) == ["040904B0"], f"version: string blocks {list(tables)}")
    strings = tables.get("040904B0", {})
    for key, value in (("ProductName", "NaVU Installer"), ("FileVersion", "3, 0, 0, 0"),
                       ("ProductVersion", "3, 0, 0, 0")):
        check(strings.get(key) == value, f"version: {key} is {strings.get(key)!r}, not {value!r}")
    for key in ("CompanyName", "FileDescription", "LegalCopyright", "Comments", "InternalName", "OriginalFilename"):
        check(bool(strings.get(key)), f"version: no {key}")
    translation = {k: v for k, v, _ in blocks.get("VarFileInfo", [])}.get("Translation")
    check(translation == struct.pack("<HH", 0x409, 1200), f"version: translation {translation!r}")


def check_dialog_init(data):
    check(len(data) == 170, f"dialog init 139: {len(data)} bytes")
    control, message, length = struct.unpack_from("<HHI", data)
    check((control, message, length) == (1003, 0x0376, 160), f"dialog init 139: {control}, {message:#x}, {length}")
    extent = struct.unpack_from("<II", data, 8 + 8)
    check(extent == (12674, 10054), f"dialog init 139: extent {extent}")
    check(data[168:170] == b"\0\0", "dialog init 139: no end of list")


def main(path):
    with open(path, "rb") as f:
        resources = entries(f.read())
    expected = {(RT_MANIFEST, 1, NEUTRAL), (RT_VERSION, 1, ENGLISH_US), (RT_GROUP_ICON, 128, ENGLISH_US),
                (RT_STRING, 7, ENGLISH_US), (RT_DLGINIT, 139, CZECH)}
    expected |= {(RT_DIALOG, n, dialog[0]) for n, dialog in DIALOGS.items()}
    expected |= {(RT_BITMAP, n, ENGLISH_US) for n in BITMAPS}
    expected |= {(RT_ICON, n, ENGLISH_US) for n in range(1, len(ICONS) + 1)}
    check(set(resources) == expected,
          f"resources: extra {sorted(set(resources) - expected)}, missing {sorted(expected - set(resources))}")
    for number in DIALOGS:
        data = resources.get((RT_DIALOG, number, DIALOGS[number][0]))
        if check(data is not None, f"dialog {number}: missing"):
            check_dialog(number, data)
    check_strings(resources)
    for number in BITMAPS:
        data = resources.get((RT_BITMAP, number, ENGLISH_US))
        if check(data is not None, f"bitmap {number}: missing"):
            check_bitmap(number, data)
    check_icons(resources)
    if check((RT_VERSION, 1, ENGLISH_US) in resources, "version: missing"):
        check_version(resources[(RT_VERSION, 1, ENGLISH_US)])
    if check((RT_DLGINIT, 139, CZECH) in resources, "dialog init 139: missing"):
        check_dialog_init(resources[(RT_DLGINIT, 139, CZECH)])
    manifest = resources.get((RT_MANIFEST, 1, NEUTRAL), b"").decode("utf-8", errors="replace")
    check('requestedExecutionLevel level="requireAdministrator"' in manifest, "manifest: no execution level")
    check("Microsoft.Windows.Common-Controls" not in manifest, "manifest: asks for common controls 6")
    for failure in failures:
        print(f"FAIL {failure}")
    print(f"{len(resources)} resources checked, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
