#!/usr/bin/env python3
"""Makes every asset of the demo game with the Python standard library alone.

Backgrounds (1280x720), characters with alpha, the dialog panel (a nine-slice
image with 32 px borders), the end-of-page indicator, the window icon, HUD and
menu images, a looping rain overlay (rain/rain-001.png ...), two loopable music
tracks and three sound effects (WAV), a short intro video (uncompressed 4:2:0
in AVI, which libVLC plays with its own plugins) and copies of the DejaVu fonts
and of Droid Sans Fallback (for Japanese). Everything is drawn from code and is
deterministic, so two runs give the same files.

Usage: make_assets.py [--if-needed] [OUTDIR]   (default: the assets/ folder beside tools/)
With --if-needed, a complete set already in OUTDIR is kept as it is.
"""
import math
import os
import random
import shutil
import struct
import sys
import wave
import zlib
from array import array

# ---------------------------------------------------------------------------
# PNG writing and a small RGBA canvas
# ---------------------------------------------------------------------------


def write_png(path, width, height, data, channels=4):
    """data: bytes of height rows of width*channels bytes (RGB or RGBA)."""
    def chunk(tag, body):
        out = struct.pack(">I", len(body)) + tag + body
        return out + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    stride = width * channels
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(data[y * stride:(y + 1) * stride])
    ihdr = struct.pack(">IIBBBBB", width, height, 8, {3: 2, 4: 6}[channels], 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 6))
                + chunk(b"IEND", b""))


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    return tuple(int(round(lerp(a, b, t))) for a, b in zip(c0, c1))


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


class Canvas:
    """RGBA pixels, drawn with opaque fills and blended soft shapes."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(fill) * (w * h))

    def rows_gradient(self, y0, y1, stops):
        """Vertical gradient between rows y0 and y1; stops are (t, rgb) pairs."""
        for y in range(max(0, y0), min(self.h, y1)):
            t = (y - y0) / max(1, y1 - y0 - 1)
            for (ta, ca), (tb, cb) in zip(stops, stops[1:]):
                if ta <= t <= tb:
                    col = mix(ca, cb, (t - ta) / max(1e-9, tb - ta))
                    break
            else:
                col = stops[-1][1]
            i = y * self.w * 4
            self.px[i:i + self.w * 4] = bytes(col + (255,)) * self.w

    def span(self, y, x0, x1, col, a=1.0):
        """Blends colour col with opacity a over [x0, x1) of row y."""
        if y < 0 or y >= self.h:
            return
        x0, x1 = max(0, int(x0)), min(self.w, int(x1))
        if x1 <= x0 or a <= 0.0:
            return
        i0, i1 = (y * self.w + x0) * 4, (y * self.w + x1) * 4
        if a >= 1.0:
            self.px[i0:i1] = bytes(tuple(col) + (255,)) * (x1 - x0)
            return
        p = self.px
        r, g, b = col
        for i in range(i0, i1, 4):
            p[i] = int(p[i] + (r - p[i]) * a)
            p[i + 1] = int(p[i + 1] + (g - p[i + 1]) * a)
            p[i + 2] = int(p[i + 2] + (b - p[i + 2]) * a)
            p[i + 3] = int(p[i + 3] + (255 - p[i + 3]) * a)

    def blend(self, x, y, col, a):
        if 0 <= x < self.w and 0 <= y < self.h and a > 0.0:
            p, i = self.px, (y * self.w + x) * 4
            p[i] = int(p[i] + (col[0] - p[i]) * a)
            p[i + 1] = int(p[i + 1] + (col[1] - p[i + 1]) * a)
            p[i + 2] = int(p[i + 2] + (col[2] - p[i + 2]) * a)
            p[i + 3] = int(p[i + 3] + (255 - p[i + 3]) * a)

    def rect(self, x0, y0, x1, y1, col, a=1.0):
        for y in range(int(y0), int(y1)):
            self.span(y, x0, x1, col, a)

    def disc(self, cx, cy, r, col, a=1.0):
        """A disc with a one-pixel soft rim."""
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            dy = y + 0.5 - cy
            if abs(dy) > r + 1:
                continue
            half = math.sqrt(max(0.0, (r + 0.5) ** 2 - dy * dy))
            inner = math.sqrt(max(0.0, (r - 0.5) ** 2 - dy * dy))
            self.span(y, cx - inner, cx + inner, col, a)
            for x in range(int(cx - half), int(cx - inner) + 1):
                self.blend(x, y, col, a * clamp01(r + 0.5 - math.hypot(x + 0.5 - cx, dy)))
            for x in range(int(cx + inner), int(cx + half) + 1):
                self.blend(x, y, col, a * clamp01(r + 0.5 - math.hypot(x + 0.5 - cx, dy)))

    def glow(self, cx, cy, r, col, a):
        """A soft radial glow, strongest at the centre."""
        for y in range(max(0, int(cy - r)), min(self.h, int(cy + r) + 1)):
            dy = y - cy
            half = math.sqrt(max(0.0, r * r - dy * dy))
            for x in range(max(0, int(cx - half)), min(self.w, int(cx + half) + 1)):
                d = math.hypot(x - cx, dy) / r
                if d < 1.0:
                    self.blend(x, y, col, a * (1.0 - d) ** 2)

    def polygon(self, pts, col, a=1.0):
        """Even-odd scanline fill of a polygon given as (x, y) points."""
        ys = [p[1] for p in pts]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            yc = y + 0.5
            xs = []
            for (xa, ya), (xb, yb) in zip(pts, pts[1:] + pts[:1]):
                if (ya <= yc < yb) or (yb <= yc < ya):
                    xs.append(xa + (yc - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for xa, xb in zip(xs[::2], xs[1::2]):
                self.span(y, round(xa), round(xb), col, a)

    def rgb(self):
        """The pixels without alpha, for opaque images."""
        out = bytearray(self.w * self.h * 3)
        out[0::3] = self.px[0::4]
        out[1::3] = self.px[1::4]
        out[2::3] = self.px[2::4]
        return out

    def save(self, path, opaque=False):
        if opaque:
            write_png(path, self.w, self.h, self.rgb(), 3)
        else:
            write_png(path, self.w, self.h, self.px, 4)


def shape_image(w, h, shapes, rim=1.5):
    """Renders shapes with a soft rim into a transparent canvas.

    shapes: list of (distance_function(x, y), colour_function(x, y) or rgb,
    bounding box (x0, y0, x1, y1)); later shapes lie over earlier ones.
    """
    c = Canvas(w, h)
    for dist, col, (bx0, by0, bx1, by1) in shapes:
        for y in range(max(0, int(by0)), min(h, int(by1) + 1)):
            for x in range(max(0, int(bx0)), min(w, int(bx1) + 1)):
                d = dist(x + 0.5, y + 0.5)
                if d < rim:
                    rgb = col(x, y) if callable(col) else col
                    c.blend(x, y, rgb, clamp01(0.5 - d / rim))
    return c


def d_circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def d_ellipse(cx, cy, rx, ry):
    return lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * min(rx, ry)


def d_box(x0, y0, x1, y1, r=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return f


def d_trapezoid(cx, y0, y1, half_top, half_bottom, r=0.0):
    """Symmetric about cx, half widths at the top (y0) and bottom (y1)."""
    def f(x, y):
        t = clamp01((y - y0) / (y1 - y0))
        side = abs(x - cx) - lerp(half_top, half_bottom, t)
        vert = max(y0 - y, y - y1)
        return max(side, vert) - r
    return f


# ---------------------------------------------------------------------------
# Backgrounds, 1280x720
# ---------------------------------------------------------------------------

W, H = 1280, 720


def stars(c, count, seed, y_max, rng_alpha=(0.3, 0.9)):
    rnd = random.Random(seed)
    for _ in range(count):
        x, y = rnd.randrange(c.w), rnd.randrange(y_max)
        a = rnd.uniform(*rng_alpha)
        c.blend(x, y, (255, 250, 235), a)
        if rnd.random() < 0.15:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                c.blend(x + dx, y + dy, (255, 250, 235), a * 0.4)


def sea(c, y0, top, bottom, seed, sparkle=None):
    c.rows_gradient(y0, c.h, [(0.0, top), (1.0, bottom)])
    rnd = random.Random(seed)
    for _ in range(260):
        y = rnd.randrange(y0 + 4, c.h)
        depth = (y - y0) / (c.h - y0)
        x = rnd.randrange(c.w)
        length = int(20 + 90 * depth)
        c.span(y, x, x + length, mix(top, (255, 255, 255), 0.35), 0.25 + 0.2 * depth)
    if sparkle:
        sx, colour = sparkle
        for y in range(y0 + 2, c.h, 3):
            depth = (y - y0) / (c.h - y0)
            half = 30 + 160 * depth
            wobble = math.sin(y * 0.7) * 25 * depth
            c.span(y, sx - half + wobble, sx + half + wobble, colour, 0.35 * (1 - depth * 0.6))


def lighthouse(c, x, base_y, height, body, stripe, lamp=None):
    """A tapering tower with stripes, a gallery and a lamp room."""
    top_y = base_y - height
    c.polygon([(x - 38, base_y), (x + 38, base_y), (x + 24, top_y), (x - 24, top_y)], body)
    for k in range(1, 4):
        ya = base_y - height * k / 4.2
        yb = ya - height / 12
        wa = lerp(38, 24, (base_y - ya) / height)
        wb = lerp(38, 24, (base_y - yb) / height)
        c.polygon([(x - wa, ya), (x + wa, ya), (x + wb, yb), (x - wb, yb)], stripe)
    c.rect(x - 34, top_y - 8, x + 34, top_y, body)
    c.rect(x - 18, top_y - 44, x + 18, top_y - 8, lamp or body)
    c.polygon([(x - 24, top_y - 44), (x + 24, top_y - 44), (x, top_y - 70)], body)


def bg_title(path):
    c = Canvas(W, H)
    horizon = 440
    c.rows_gradient(0, horizon, [(0.0, (28, 24, 70)), (0.55, (112, 62, 120)), (0.85, (236, 128, 104)),
                                 (1.0, (252, 196, 128))])
    stars(c, 160, 7, 220)
    c.glow(880, horizon, 260, (255, 190, 120), 0.55)
    c.disc(880, horizon, 70, (255, 226, 160))
    sea(c, horizon, (70, 60, 110), (16, 22, 48), 11, sparkle=(880, (255, 200, 140)))
    # the cliff and the lighthouse on it
    c.polygon([(0, 470), (120, 430), (260, 420), (330, 470), (380, 720), (0, 720)], (22, 18, 36))
    lighthouse(c, 200, 430, 230, (34, 28, 52), (60, 40, 70), lamp=(255, 224, 150))
    c.glow(200, 183, 60, (255, 230, 160), 0.5)
    c.save(path, opaque=True)


def bg_shore(path):
    c = Canvas(W, H)
    horizon = 380
    c.rows_gradient(0, horizon, [(0.0, (96, 150, 214)), (0.7, (186, 206, 232)), (1.0, (250, 222, 186))])
    c.glow(1030, 150, 150, (255, 250, 220), 0.45)
    c.disc(1030, 150, 46, (255, 246, 214))
    # clouds: overlapping soft discs
    rnd = random.Random(3)
    for cx, cy in ((260, 120), (520, 80), (760, 160)):
        for _ in range(7):
            c.disc(cx + rnd.randint(-70, 70), cy + rnd.randint(-14, 14), rnd.randint(24, 44), (250, 248, 244), 0.85)
    # far hills
    for base, amp, freq, col in ((350, 40, 0.006, (120, 148, 170)), (372, 26, 0.011, (96, 124, 140))):
        for x in range(0, W, 2):
            top = base - amp * (0.5 + 0.5 * math.sin(x * freq + base))
            c.rect(x, top, x + 2, horizon, col)
    sea(c, horizon, (70, 132, 170), (40, 96, 140), 5, sparkle=(1030, (255, 250, 230)))
    # the beach: a curved band of sand
    for y in range(480, H):
        t = (y - 480) / (H - 480)
        edge = 1280 - 900 * math.sqrt(t)
        c.span(y, edge, W, mix((232, 206, 160), (214, 180, 130), t))
        c.span(y, edge - 14, edge, (245, 245, 240), 0.6)
    lighthouse(c, 1140, 396, 120, (236, 236, 230), (200, 60, 60))
    c.save(path, opaque=True)


def bg_room(path):
    c = Canvas(W, H)
    c.rows_gradient(0, 520, [(0.0, (82, 54, 44)), (1.0, (150, 104, 72))])
    c.rows_gradient(520, H, [(0.0, (96, 62, 40)), (1.0, (60, 38, 26))])
    for x in range(0, W, 64):
        c.rect(x, 520, x + 2, H, (50, 30, 20))
    c.rect(0, 514, W, 522, (70, 44, 30))
    # the window: a stormy night outside
    c.rect(700, 120, 1060, 400, (92, 62, 42))
    for y in range(134, 386):
        c.span(y, 714, 1046, mix((20, 26, 52), (46, 60, 92), (y - 134) / 252))
    c.rect(874, 134, 886, 386, (92, 62, 42))
    c.rect(714, 254, 1046, 264, (92, 62, 42))
    lighthouse(c, 980, 380, 150, (14, 16, 30), (26, 28, 44), lamp=(255, 230, 160))
    # a table and a lamp with its warm light
    c.glow(330, 330, 300, (255, 196, 120), 0.45)
    c.rect(180, 430, 500, 446, (58, 36, 24))
    c.rect(200, 446, 216, 620, (58, 36, 24))
    c.rect(464, 446, 480, 620, (58, 36, 24))
    c.polygon([(300, 430), (360, 430), (346, 380), (314, 380)], (120, 90, 60))
    c.disc(330, 356, 26, (255, 226, 160))
    c.glow(330, 356, 90, (255, 240, 190), 0.6)
    c.save(path, opaque=True)


def bg_storm(path):
    c = Canvas(W, H)
    horizon = 470
    c.rows_gradient(0, horizon, [(0.0, (12, 14, 28)), (1.0, (48, 56, 78))])
    rnd = random.Random(9)
    for _ in range(12):
        c.disc(rnd.randrange(W), rnd.randrange(40, 300), rnd.randrange(60, 140), (30, 34, 52), 0.6)
    # the lamp's beam sweeping over the sea
    c.polygon([(640, 150), (1280, 40), (1280, 250)], (255, 240, 190), 0.22)
    c.polygon([(640, 160), (0, 120), (0, 260)], (255, 240, 190), 0.12)
    sea(c, horizon, (40, 52, 74), (8, 12, 24), 13)
    c.polygon([(420, 720), (480, 520), (560, 480), (720, 480), (800, 520), (860, 720)], (16, 16, 26))
    lighthouse(c, 640, 500, 300, (40, 40, 56), (90, 40, 50), lamp=(255, 236, 170))
    c.glow(640, 175, 110, (255, 236, 170), 0.7)
    c.save(path, opaque=True)


# ---------------------------------------------------------------------------
# Characters: soft silhouettes with alpha
# ---------------------------------------------------------------------------


def shaded(base, top_light=0.18, y0=0, y1=700):
    def f(x, y):
        return mix(mix(base, (255, 255, 255), top_light), base, clamp01((y - y0) / (y1 - y0)))
    return f


def char_mira(path):
    w, h = 360, 660
    cx = w / 2
    skin, hair, dress = (240, 204, 176), (70, 40, 36), (40, 132, 140)
    shapes = [
        (d_ellipse(cx, 150, 92, 110), hair, (80, 30, 280, 330)),                           # hair behind
        (d_box(cx - 92, 150, cx + 92, 330, 40), hair, (80, 140, 280, 340)),
        (d_box(cx - 22, 200, cx + 22, 270, 8), skin, (150, 190, 210, 280)),                 # neck
        (d_trapezoid(cx, 250, 650, 62, 160, 14), shaded(dress, 0.25, 250, 650), (0, 230, 360, 660)),
        (d_ellipse(cx, 282, 96, 40), mix(dress, (255, 255, 255), 0.2), (70, 230, 290, 330)),  # shoulders
        (d_ellipse(cx, 140, 66, 80), skin, (100, 50, 260, 230)),                           # face
        (d_ellipse(cx, 88, 78, 42), hair, (90, 40, 270, 140)),                             # fringe
        (d_box(cx - 78, 300, cx + 78, 318, 6), (230, 220, 200), (90, 290, 270, 330)),      # belt
        (d_circle(cx - 24, 150, 6), (50, 40, 50), (140, 140, 170, 160)),                   # eyes
        (d_circle(cx + 24, 150, 6), (50, 40, 50), (190, 140, 220, 160)),
    ]
    shape_image(w, h, shapes).save(path)


def char_keeper(path):
    w, h = 380, 680
    cx = w / 2
    skin, coat, beard, cap = (226, 190, 160), (34, 44, 76), (214, 214, 214), (24, 28, 44)
    shapes = [
        (d_trapezoid(cx, 250, 670, 90, 170, 16), shaded(coat, 0.2, 250, 670), (0, 230, 380, 680)),
        (d_ellipse(cx, 292, 128, 52), mix(coat, (255, 255, 255), 0.18), (50, 230, 330, 350)),  # shoulders
        (d_box(cx - 26, 210, cx + 26, 270, 8), skin, (150, 200, 230, 280)),
        (d_ellipse(cx, 160, 70, 84), skin, (110, 70, 270, 250)),
        (d_ellipse(cx, 212, 66, 52), beard, (110, 150, 270, 270)),                         # beard
        (d_box(cx - 76, 62, cx + 76, 112, 14), cap, (100, 50, 280, 120)),                   # cap
        (d_box(cx - 90, 104, cx + 50, 122, 6), cap, (90, 100, 250, 130)),                   # brim
        (d_circle(cx - 26, 160, 6), (40, 40, 50), (150, 150, 170, 170)),
        (d_circle(cx + 26, 160, 6), (40, 40, 50), (200, 150, 220, 170)),
    ]
    for k in range(4):
        y = 320 + 80 * k
        shapes.append((d_circle(cx, y, 8), (214, 180, 90), (cx - 10, y - 10, cx + 10, y + 10)))
    shape_image(w, h, shapes).save(path)


# ---------------------------------------------------------------------------
# Interface images
# ---------------------------------------------------------------------------


def panel(path, fill, border, size=96, radius=26):
    """A rounded, translucent panel with an opaque rim; its corners fit the 32 px nine-slice border."""
    outer = d_box(0, 0, size, size, radius)
    inner = d_box(4, 4, size - 4, size - 4, radius - 4)
    c = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            cover = clamp01(0.5 - outer(x + 0.5, y + 0.5) / 1.2)
            t = clamp01(0.5 - inner(x + 0.5, y + 0.5) / 1.2)
            i = (y * size + x) * 4
            c.px[i:i + 3] = bytes(mix(border, fill[:3], t))
            c.px[i + 3] = int(cover * lerp(255, fill[3], t))
    c.save(path)


def rounded_panel(path, w, h, fill, border, radius=18):
    shapes = [(d_box(0, 0, w, h, radius), border, (0, 0, w, h)), (d_box(3, 3, w - 3, h - 3, radius - 3), fill, (0, 0, w, h))]
    shape_image(w, h, shapes, rim=1.2).save(path)


def indicator(path, gold=(250, 214, 120), size=64):
    cx = cy = size / 2
    ring = lambda x, y: abs(math.hypot(x - cx, y - cy) - 22) - 5  # noqa: E731
    star = []
    for k in range(8):
        ang = math.pi / 4 * k
        r = 14 if k % 2 == 0 else 5
        star.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    c = shape_image(size, size, [(ring, gold, (0, 0, size, size))])
    c.polygon(star, (255, 244, 210))
    c.disc(cx + 22, cy, 6, (255, 255, 255))  # a bead on the ring shows the turn
    c.save(path)


def icon(path, size=64):
    c = shape_image(size, size, [(d_circle(32, 32, 30), shaded((40, 60, 120), 0.5, 0, 64), (0, 0, 64, 64))])
    c.polygon([(26, 54), (38, 54), (35, 22), (29, 22)], (240, 240, 236))
    c.rect(27, 36, 37, 41, (200, 60, 60))
    c.rect(28, 14, 36, 22, (255, 226, 150))
    c.polygon([(26, 14), (38, 14), (32, 8)], (240, 240, 236))
    c.save(path)


def clock_face(path, size=96):
    cx = cy = size / 2
    c = shape_image(size, size, [(d_circle(cx, cy, 46), (236, 220, 180), (0, 0, size, size)),
                                 (d_circle(cx, cy, 41), (28, 34, 56), (0, 0, size, size))])
    for k in range(12):
        ang = math.pi / 6 * k
        r0, r1 = (30, 38) if k % 3 == 0 else (34, 38)
        for s in range(0, 9):
            r = lerp(r0, r1, s / 8)
            c.disc(cx + r * math.cos(ang), cy + r * math.sin(ang), 1.6 if k % 3 == 0 else 1.0, (236, 220, 180))
    c.disc(cx, cy, 4, (236, 220, 180))
    c.save(path)


def clock_hand(path, w=36, h=4):
    # drawn rotated about its top-left corner, so the hand starts there
    c = Canvas(w, h)
    c.rect(0, 0, w - 4, h, (250, 214, 120))
    c.polygon([(w - 4, 0), (w, h / 2), (w - 4, h)], (250, 214, 120))
    c.save(path)


def rain_frames(folder, frames=8, w=640, h=360):
    """Streaks that fall a whole number of frame heights per loop, so the loop is seamless."""
    os.makedirs(folder, exist_ok=True)
    rnd = random.Random(21)
    drops = [(rnd.randrange(w + 120) - 60, rnd.randrange(h), rnd.choice((1, 2, 2, 3)), rnd.uniform(0.35, 0.8))
             for _ in range(170)]
    for f in range(frames):
        c = Canvas(w, h)
        for x0, y0, speed, a in drops:
            y = (y0 + f * speed * h // frames) % h
            x = x0 - (y - y0) * 0.18
            length = 8 + 6 * speed
            for k in range(length):
                yy = (y + k) % h
                c.blend(int(x - k * 0.18) % w, yy, (200, 220, 255), a * (0.4 + 0.6 * k / length))
        c.save(os.path.join(folder, "rain-%03d.png" % (f + 1)))


# ---------------------------------------------------------------------------
# Sound: music loops and effects, 22050 Hz mono 16-bit WAV
# ---------------------------------------------------------------------------

RATE = 22050


def note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2 ** ((n - 69) / 12)


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    pcm = array("h", (int(s / peak * 0.8 * 32767) for s in samples))
    if sys.byteorder == "big":
        pcm.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def render_tones(length, tones):
    """tones: (start s, duration s, frequency, amplitude, attack s, kind)."""
    out = [0.0] * int(length * RATE)
    for start, dur, freq, amp, attack, kind in tones:
        i0, n = int(start * RATE), int(dur * RATE)
        step = 2 * math.pi * freq / RATE
        for k in range(n):
            t = k / RATE
            env = min(1.0, t / attack) if attack > 0 else 1.0
            if kind == "pad":
                env *= math.sin(math.pi * k / n)  # swells and fades to zero: seamless loop joins
                v = math.sin(step * k) + 0.3 * math.sin(2 * step * k) + 0.12 * math.sin(3 * step * k)
            else:  # pluck
                env *= math.exp(-3.2 * t) * (1.0 - k / n)
                v = math.sin(step * k) + 0.4 * math.sin(2 * step * k) * math.exp(-6 * t)
            j = i0 + k
            if j < len(out):
                out[j] += amp * env * v
    return out


CHORDS = [  # C, A minor, F, G; then A minor, F, C, G
    (48, [60, 64, 67]), (45, [57, 60, 64]), (41, [57, 60, 65]), (43, [55, 59, 62]),
    (45, [57, 60, 64]), (41, [57, 60, 65]), (48, [55, 60, 64]), (43, [55, 59, 62]),
]


def music_title(path):
    bar = 2.0
    tones = []
    for i, (bass, chord) in enumerate(CHORDS):
        t = i * bar
        tones.append((t, bar, note(bass), 0.5, 0.3, "pad"))
        for n in chord:
            tones.append((t, bar, note(n), 0.22, 0.4, "pad"))
        tones.append((t + 0.5, 1.4, note(chord[-1] + 12), 0.12, 0.01, "pluck"))
    write_wav(path, render_tones(len(CHORDS) * bar, tones))


def music_story(path):
    beat = 0.3
    tones = []
    for i, (bass, chord) in enumerate(CHORDS):
        t0 = i * 8 * beat
        tones.append((t0, 8 * beat, note(bass), 0.4, 0.2, "pad"))
        pattern = chord + [chord[0] + 12] + chord[::-1] + [chord[1] + 12]
        for k, n in enumerate(pattern):
            tones.append((t0 + k * beat, 0.9, note(n + 12), 0.18, 0.005, "pluck"))
    write_wav(path, render_tones(len(CHORDS) * 8 * beat, tones))


def sfx_click(path):
    rnd = random.Random(4)
    n = int(0.05 * RATE)
    write_wav(path, [math.exp(-k / (0.006 * RATE)) * (0.6 * math.sin(2 * math.pi * 1800 * k / RATE)
                                                     + 0.4 * rnd.uniform(-1, 1)) for k in range(n)])


def sfx_chime(path):
    tones = [(0.0, 1.6, note(84), 0.5, 0.002, "pluck"), (0.0, 1.6, note(91), 0.3, 0.002, "pluck"),
             (0.12, 1.5, note(88), 0.4, 0.002, "pluck")]
    write_wav(path, render_tones(1.7, tones))


def sfx_thunder(path):
    rnd = random.Random(6)
    n = int(2.0 * RATE)
    out, low, lower = [], 0.0, 0.0
    for k in range(n):
        t = k / RATE
        low += (rnd.uniform(-1, 1) - low) * 0.05
        lower += (low - lower) * 0.08
        env = min(1.0, t / 0.05) * math.exp(-1.6 * t) * (1.0 + 0.5 * math.sin(t * 9))
        out.append(lower * env)
    write_wav(path, out)


# ---------------------------------------------------------------------------
# The intro video: uncompressed 4:2:0 frames (I420) in AVI. libVLC reads this
# with its own AVI demuxer and raw-video decoder; a YUV4MPEG2 file would go
# through its FFmpeg demuxer instead (libVLC 3's own refuses the frame rate),
# which loads all of FFmpeg's codec libraries.
# ---------------------------------------------------------------------------


def riff_chunk(tag, data):
    return tag + struct.pack("<I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def riff_list(kind, body):
    return riff_chunk(b"LIST", kind + body)


def write_avi_i420(path, w, h, fps, frames):
    """An AVI file of one video stream, each frame an I420 picture (the Y
    plane, then U and V at half size), with an index."""
    size = w * h * 3 // 2
    i420 = struct.unpack("<I", b"I420")[0]
    avih = struct.pack("<14I", 1000000 // fps, size * fps, 0, 0x10, len(frames), 0, 1, size, w, h, 0, 0, 0, 0)
    strh = b"vids" + b"I420" + struct.pack("<IHHIIIIIIIIhhhh", 0, 0, 0, 0, 1, fps, 0, len(frames), size,
                                           0xFFFFFFFF, 0, 0, 0, w, h)
    strf = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 12, i420, size, 0, 0, 0, 0)
    hdrl = riff_list(b"hdrl", riff_chunk(b"avih", avih)
                     + riff_list(b"strl", riff_chunk(b"strh", strh) + riff_chunk(b"strf", strf)))
    movi, index = bytearray(), bytearray()
    for frame in frames:
        index += b"00dc" + struct.pack("<III", 0x10, 4 + len(movi), len(frame))  # key frame, offset from "movi"
        movi += riff_chunk(b"00dc", frame)
    body = b"AVI " + hdrl + riff_list(b"movi", bytes(movi)) + riff_chunk(b"idx1", bytes(index))
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


def video_intro(path, w=256, h=144, fps=20, seconds=3):
    frames = fps * seconds
    ytab = [[int(0.299 * v * 219 / 255) for v in range(256)], [int(0.587 * v * 219 / 255) for v in range(256)],
            [int(0.114 * v * 219 / 255) for v in range(256)]]
    pictures = []
    for i in range(frames):
        t = i / (frames - 1)
        c = Canvas(w, h)
        horizon = 92
        c.rows_gradient(0, horizon, [(0.0, mix((10, 12, 40), (60, 110, 190), t)),
                                     (1.0, mix((60, 30, 70), (250, 190, 130), t))])
        sun_y = lerp(horizon + 20, 40, t)
        c.disc(170, sun_y, 14, (255, 230, 170))
        c.rows_gradient(horizon, h, [(0.0, mix((20, 30, 60), (60, 120, 160), t)), (1.0, (10, 16, 34))])
        lighthouse(c, 60, 110, 50, (20, 20, 30), (120, 40, 50), lamp=(255, 236, 170))
        beam = math.radians(200 + 300 * t)
        c.polygon([(60, 56), (60 + 300 * math.cos(beam - 0.12), 56 + 300 * math.sin(beam - 0.12)),
                   (60 + 300 * math.cos(beam + 0.12), 56 + 300 * math.sin(beam + 0.12))], (255, 240, 200), 0.3)
        rgb = c.rgb()
        rr, gg, bb = rgb[0::3], rgb[1::3], rgb[2::3]
        yp = bytes(16 + ytab[0][r] + ytab[1][g] + ytab[2][b] for r, g, b in zip(rr, gg, bb))
        up, vp = bytearray(), bytearray()
        for y in range(0, h, 2):
            for x in range(0, w, 2):
                j = y * w + x
                r, g, b = rr[j], gg[j], bb[j]
                up.append(max(0, min(255, int(128 - 0.1482 * r - 0.2910 * g + 0.4392 * b))))
                vp.append(max(0, min(255, int(128 + 0.4392 * r - 0.3678 * g - 0.0714 * b))))
        pictures.append(yp + bytes(up) + bytes(vp))
    write_avi_i420(path, w, h, fps, pictures)


# ---------------------------------------------------------------------------
# Fonts: copied from the system's DejaVu and Droid Sans Fallback packages
# ---------------------------------------------------------------------------

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/local/share/fonts/dejavu",
             "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
             "/usr/share/fonts/truetype/droid", "/usr/local/share/fonts/droid"]
FONT_PACKAGES = {"DejaVuSans.ttf": "fonts-dejavu-core", "DejaVuSerif-Bold.ttf": "fonts-dejavu-core",
                 "DroidSansFallbackFull.ttf": "fonts-droid-fallback"}


def copy_fonts(folder):
    os.makedirs(folder, exist_ok=True)
    for name, package in FONT_PACKAGES.items():
        for d in FONT_DIRS:
            src = os.path.join(d, name)
            if os.path.exists(src):
                shutil.copyfile(src, os.path.join(folder, name))
                break
        else:
            print("make_assets: %s not found (install %s); its text falls back to another font or ?"
                  % (name, package), file=sys.stderr)


# ---------------------------------------------------------------------------

ASSETS = [
    ("title.png", bg_title), ("shore.png", bg_shore), ("room.png", bg_room), ("storm.png", bg_storm),
    ("mira.png", char_mira), ("keeper.png", char_keeper),
    ("panel.png", lambda p: panel(p, (18, 26, 46, 225), (236, 206, 140))),
    ("panel_night.png", lambda p: panel(p, (8, 10, 18, 235), (150, 170, 210))),
    ("button.png", lambda p: rounded_panel(p, 300, 64, (26, 32, 60), (236, 206, 140))),
    ("indicator.png", indicator), ("indicator_night.png", lambda p: indicator(p, (170, 196, 240))),
    ("icon.png", icon),
    ("clock.png", clock_face), ("hand.png", clock_hand),
    ("title.wav", music_title), ("story.wav", music_story),
    ("click.wav", sfx_click), ("chime.wav", sfx_chime), ("thunder.wav", sfx_thunder),
    ("intro.avi", video_intro),
]


def make_all(out):
    os.makedirs(out, exist_ok=True)
    for stale in ("intro.y4m",):  # made by earlier versions
        if os.path.exists(os.path.join(out, stale)):
            os.remove(os.path.join(out, stale))
    for name, make in ASSETS:
        make(os.path.join(out, name))
    rain_frames(os.path.join(out, "rain"))
    copy_fonts(os.path.join(out, "fonts"))
    # written last: its presence says the set is complete
    with open(os.path.join(out, ".complete"), "w") as f:
        f.write(STAMP)


STAMP = "demo assets 4\n"  # raised whenever the set of assets changes


def ensure(out):
    """Makes the assets in out unless a complete, current set is there. Safe
    when several processes (parallel tests) ask at once: one makes them, the
    others wait for it."""
    import fcntl
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            with open(os.path.join(out, ".complete")) as f:
                if f.read() == STAMP:
                    return False
        except OSError:
            pass
        make_all(out)
    return True


def main():
    args = sys.argv[1:]
    if_needed = "--if-needed" in args
    args = [a for a in args if a != "--if-needed"]
    # An option it does not know (--help included) is not a folder to write into.
    if len(args) > 1 or (args and args[0].startswith("-")):
        print("usage: make_assets.py [--if-needed] [OUTDIR]   (default: the assets/ folder beside tools/)",
              file=sys.stderr if args[0] not in ("-h", "--help") else sys.stdout)
        sys.exit(0 if args[0] in ("-h", "--help") else 2)
    out = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    out = os.path.normpath(out)
    if if_needed:
        if ensure(out):
            print("make_assets: demo assets written to %s" % out)
    else:
        make_all(out)
        print("make_assets: demo assets written to %s" % out)


if __name__ == "__main__":
    main()
