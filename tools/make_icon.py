#!/usr/bin/env python3
"""Draws the program's icon: a small dark screen showing a white opening
quotation mark over two coloured lines of text, the look of a quotation saver.

Writes an .ico with a 32x32 and a 16x16 image, each an uncompressed 32-bit
bitmap (colour with alpha) and its 1-bit AND mask, the form every icon reader
of the platform understands. The build uses the committed .ico; run this only
to change the drawing:

    python3 tools/make_icon.py resources/marvisto.ico

With --png it writes one size of the same drawing as a PNG for the desktop's
icon theme (16 px is the small image's drawing, every other size the 32 px
one scaled); the build makes the theme's sizes this way:

    python3 tools/make_icon.py --png 256 marvisto.png
"""

import os
import struct
import sys
import zlib

SUPERSAMPLE = 8  # samples per pixel side; the coverage of a pixel becomes its alpha

BEZEL = (0x8C, 0x94, 0xA0)
SCREEN = (0x12, 0x1A, 0x30)
STAND = (0x6E, 0x76, 0x82)
QUOTE = (0xFF, 0xFF, 0xFF)
LINE_1 = (0xFF, 0xB3, 0x1A)  # amber
LINE_2 = (0x3C, 0xC8, 0xFF)  # cyan


# ---- Shapes, in the pixel units of a 32x32 image ---------------------------


# A shape is (inside, box): a test for a point and a box (x0, y0, x1, y1)
# outside which the test is never true, so most samples skip it.


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    return inside, (x0, y0, x1, y1)


def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (ax, ay), (bx, by) = points[i], points[(i + 1) % n]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                hit = not hit
        return hit

    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return inside, (min(xs), min(ys), max(xs), max(ys))


def quote_glyph(cx, cy, r):
    """One half of an opening quotation mark: a round dot with a tapering tail
    that rises from its left side and bends to the right, like a small 6."""
    discs = [(cx, cy, r)]
    # Quadratic curve from the dot's left flank up to the tail's tip.
    p0 = (cx - r * 0.80, cy - r * 0.35)
    p1 = (cx - r * 1.05, cy - r * 2.30)
    p2 = (cx + r * 0.95, cy - r * 2.75)
    steps = 24
    for i in range(steps + 1):
        t = i / steps
        x = (1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0]
        y = (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]
        discs.append((x, y, r * (0.62 - 0.40 * t)))

    def inside(x, y):
        return any((x - dx) ** 2 + (y - dy) ** 2 <= dr * dr for dx, dy, dr in discs)

    box = (min(dx - dr for dx, _, dr in discs), min(dy - dr for _, dy, dr in discs),
           max(dx + dr for dx, _, dr in discs), max(dy + dr for _, dy, dr in discs))
    return inside, box


def scene(quote_r, quote_y, gap, lines):
    """Layers back to front, as (colour, shape)."""
    layers = [
        (STAND, polygon([(12.5, 26.0), (19.5, 26.0), (21.5, 30.0), (10.5, 30.0)])),
        (BEZEL, rounded_rect(0.5, 2.5, 31.5, 27.0, 2.5)),
        (SCREEN, rounded_rect(2.5, 4.5, 29.5, 25.0, 1.0)),
        (QUOTE, quote_glyph(8.5, quote_y, quote_r)),
        (QUOTE, quote_glyph(8.5 + gap, quote_y, quote_r)),
    ]
    for colour, (x0, y0, x1, y1) in lines:
        layers.append((colour, rounded_rect(x0, y0, x1, y1, (y1 - y0) / 2)))
    return layers


# The small image cannot hold fine detail: a bigger quote and thicker lines.
SCENES = {
    32: scene(2.6, 13.2, 7.0, [(LINE_1, (5.5, 17.0, 26.5, 19.0)),
                               (LINE_2, (5.5, 20.5, 19.5, 22.5))]),
    16: scene(3.4, 13.0, 9.5, [(LINE_1, (5.0, 18.2, 27.0, 21.6))]),
}


# ---- Rendering and the file format ----------------------------------------


def samples_per_side(size):
    """The icon's own sizes keep SUPERSAMPLE; bigger ones need fewer samples
    per pixel for the same smoothness of an edge."""
    return max(3, SUPERSAMPLE * 32 // size) if size > 32 else SUPERSAMPLE


def render(size):
    """Rows of (r, g, b, a) pixels, top row first."""
    # Front to back, so the first shape that holds a sample is its colour.
    layers = list(reversed(SCENES[16 if size == 16 else 32]))
    scale = 32 / size
    n = samples_per_side(size)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) * scale
                    y = (py + (sy + 0.5) / n) * scale
                    top = None
                    for colour, (inside, (x0, y0, x1, y1)) in layers:
                        if x0 <= x <= x1 and y0 <= y <= y1 and inside(x, y):
                            top = colour
                            break
                    if top is not None:
                        r, g, b, a = r + top[0], g + top[1], b + top[2], a + 1
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(255 * a / (n * n))))
        rows.append(row)
    return rows


def bitmap(rows):
    """An icon image: BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask
    (1 = transparent), each mask row padded to 32 bits."""
    size = len(rows)
    mask_stride = (size + 31) // 32 * 4
    image_size = size * size * 4 + size * mask_stride
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, image_size, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return out + data


def png(rows):
    """An 8-bit RGBA PNG with straight alpha."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def write(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) == 4 and argv[1] == "--png" and argv[2].isdigit() and 16 <= int(argv[2]) <= 1024:
        write(argv[3], png(render(int(argv[2]))))
        return 0
    if len(argv) != 2 or argv[1].startswith("-"):
        sys.stderr.write("usage: make_icon.py <output.ico>\n"
                         "       make_icon.py --png <size> <output.png>\n")
        return 2
    images = [(size, bitmap(render(size))) for size in (32, 16)]
    write(argv[1], ico(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
