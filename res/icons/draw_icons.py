#!/usr/bin/env python3
"""Draws Kem's icons and writes them as 16-colour PNG files.

icon128_32.png, icon128_16.png: the application, three cubes stacked two and one.
icon129_32.png, icon129_16.png: the document type, a ruled page with a red label.

Each picture uses a palette of 16 entries (4 bits per pixel); entry 0 is fully
transparent and plays the part of the icon's mask. Run it from this folder;
the PNG files are committed, so the build needs no Python.
"""
import struct
import zlib

# The palette: index 0 is the transparent mask colour.
PALETTE = [
    (0, 0, 0),        # 0 transparent
    (0, 0, 0),        # 1 black: outlines
    (128, 0, 0),      # 2 dark red
    (0, 128, 0),      # 3 dark green
    (128, 128, 0),    # 4 dark yellow
    (0, 0, 128),      # 5 dark blue
    (0, 128, 128),    # 6 dark cyan
    (192, 192, 192),  # 7 light grey
    (128, 128, 128),  # 8 grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 green
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 128, 128),  # 13 pink: light face of the red cube
    (0, 255, 255),    # 14 cyan
    (255, 255, 255),  # 15 white
]
T, K, DR, DG, DY, DB, DC, LG, GR, R, G, Y, B, PK, C, W = range(16)


def inside(poly, x, y):
    """Whether the point lies inside the polygon (even-odd rule)."""
    result = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            xc = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < xc:
                result = not result
    return result


class Picture:
    def __init__(self, size):
        self.size = size
        self.px = [[T] * size for _ in range(size)]

    def fill(self, poly, colour):
        for y in range(self.size):
            for x in range(self.size):
                if inside(poly, x + 0.5, y + 0.5):
                    self.px[y][x] = colour

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            if 0 <= x0 < self.size and 0 <= y0 < self.size:
                self.px[y0][x0] = colour
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px[y][x] = colour

    def png(self):
        rows = b""
        for row in self.px:
            packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, self.size, 2))
            rows += b"\x00" + packed

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 4, 3, 0, 0, 0)
        palette = b"".join(bytes(c) for c in PALETTE)
        alpha = bytes([0] + [255] * 15)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette) +
                chunk(b"tRNS", alpha) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def cube(pic, cx, top, half, height, light, mid, dark):
    """An isometric cube: its top corner at (cx, top), half its width, the height of its sides.

    Small cubes get no outline: at that size the faces' colours tell them apart."""
    q = half / 2
    t = (cx, top)
    l = (cx - half, top + q)
    r = (cx + half, top + q)
    m = (cx, top + 2 * q)
    bl = (cx - half, top + q + height)
    br = (cx + half, top + q + height)
    bm = (cx, top + 2 * q + height)
    pic.fill([t, r, m, l], light)
    pic.fill([l, m, bm, bl], mid)
    pic.fill([m, r, br, bm], dark)
    if pic.size < 32:
        return
    edges = [(t, r), (r, m), (m, l), (l, t), (l, bl), (bl, bm), (bm, br), (br, r), (m, bm)]
    for (x0, y0), (x1, y1) in edges:
        pic.line(round(x0), round(y0), round(x1), round(y1), K)


def cubes(size):
    pic = Picture(size)
    s = size / 32
    # Back row first, so that the front cubes cover it.
    cube(pic, 16 * s, 1 * s, 7 * s, 7 * s, Y, DY, DY)    # top: yellow
    cube(pic, 8.5 * s, 14 * s, 7 * s, 7 * s, PK, R, DR)  # bottom left: red
    cube(pic, 23 * s, 14 * s, 7 * s, 7 * s, C, B, DB)    # bottom right: blue
    return pic


def ruled_page(size):
    pic = Picture(size)
    s = size // 16  # 1 at 16 pixels, 2 at 32
    left, right, top, bottom = 3 * s, 12 * s + s - 1, 0, 15 * s + s - 1
    fold = 3 * s
    pic.fill([(left, top), (right - fold + 1, top), (right + 1, top + fold), (right + 1, bottom + 1), (left, bottom + 1)], W)
    # The outline and the folded corner.
    pic.line(left, top, right - fold, top, K)
    pic.line(right - fold, top, right, top + fold, K)
    pic.line(right, top + fold, right, bottom, K)
    pic.line(right, bottom, left, bottom, K)
    pic.line(left, bottom, left, top, K)
    pic.line(right - fold, top, right - fold, top + fold, K)
    pic.line(right - fold, top + fold, right, top + fold, K)
    # Ruled lines.
    for y in range(top + 5 * s, bottom - s, 2 * s):
        pic.line(left + 2 * s, y, right - 2 * s, y, LG if s == 1 else B)
    # The red label across the lower left.
    pic.rect(left - s, 9 * s, left + 5 * s, 12 * s, R)
    pic.line(left - s, 9 * s, left + 5 * s, 9 * s, DR)
    pic.line(left - s, 12 * s, left + 5 * s, 12 * s, DR)
    return pic


if __name__ == "__main__":
    for name, pic in [("icon128_32.png", cubes(32)), ("icon128_16.png", cubes(16)),
                      ("icon129_32.png", ruled_page(32)), ("icon129_16.png", ruled_page(16))]:
        with open(name, "wb") as f:
            f.write(pic.png())
