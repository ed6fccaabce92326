#!/usr/bin/env python3
"""Draws Kem's icons and writes each picture as an icon file of its own.

icon128_32.ico, icon128_16.ico: the application, three cubes stacked two and one.
icon129_32.ico, icon129_16.ico: the document type, a ruled page with a red label.

Each file holds one picture as an icon resource holds it: a device-independent
bitmap of 16 colours (4 bits per pixel, a palette of 16 entries) followed by its
AND mask (1 bit per pixel, set where the background shows through). Entry 0 of
the palette is black and marks the pixels the mask lets through. Both builds
take the pictures from these files (res/embed_icons.cmake): Windows as they are,
Linux decoded into pixels. Run it from this folder; the files are committed, so
the build needs no Python.
"""
import struct

# The palette: index 0, black, is where the mask lets the background through.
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

    def dib(self):
        """The picture as a bitmap: header, palette, colour rows, mask rows.

        Rows run from the bottom up and each is padded to a multiple of 4 bytes;
        the header's height counts the colour rows and the mask rows."""
        def row_bytes(bits):
            return (self.size * bits + 31) // 32 * 4

        colours = b""
        mask = b""
        for row in reversed(self.px):
            packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, self.size, 2))
            colours += packed.ljust(row_bytes(4), b"\0")
            bits = 0
            for x, index in enumerate(row):
                if index == T:
                    bits |= 1 << (self.size - 1 - x)
            mask += bits.to_bytes(self.size // 8, "big").ljust(row_bytes(1), b"\0")
        header = struct.pack("<IiiHHIIiiII", 40, self.size, 2 * self.size, 1, 4, 0,
                             len(colours) + len(mask), 0, 0, 0, 0)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
        return header + palette + colours + mask

    def ico(self):
        """An icon file holding the one picture: its directory, then the bitmap."""
        image = self.dib()
        directory = struct.pack("<HHH", 0, 1, 1)
        entry = struct.pack("<BBBBHHII", self.size, self.size, len(PALETTE), 0, 1, 4, len(image), 6 + 16)
        return directory + entry + image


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
    for name, pic in [("icon128_32.ico", cubes(32)), ("icon128_16.ico", cubes(16)),
                      ("icon129_32.ico", ruled_page(32)), ("icon129_16.ico", ruled_page(16))]:
        with open(name, "wb") as f:
            f.write(pic.ico())
