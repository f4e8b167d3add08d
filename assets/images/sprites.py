#!/usr/bin/env python3
"""Draws the show's light sprites and grain texture as binary PPM images.

    sprites.py flare|flare_big|glare|alpha1 OUT.ppm

Pure functions of the pixel position (and, for the grain, of a fixed-seed
generator), so the output is the same on every run. All sprites fade to
black well inside their edges: the show draws them with repeat wrapping and
mipmaps, and adds them to the frame, where black means "no light".
"""
import math
import sys


def clamp_byte(v):
    return 0 if v <= 0 else 255 if v >= 255 else int(v + 0.5)


def write_ppm(path, size, pixel):
    """pixel(x, y) -> (r, g, b) in 0..1 (values above 1 are clipped)."""
    rows = bytearray()
    for y in range(size):
        for x in range(size):
            r, g, b = pixel(x, y)
            rows += bytes((clamp_byte(r * 255), clamp_byte(g * 255), clamp_byte(b * 255)))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (size, size))
        f.write(rows)


def window(r):
    """1 at the centre, smoothly 0 from r = 1 on."""
    return (1 - r * r) ** 2 if r < 1 else 0.0


def polar(x, y, size):
    """Radius (1 at the middle of an edge) and angle of a pixel centre."""
    dx = (x + 0.5 - size / 2) / (size / 2)
    dy = (y + 0.5 - size / 2) / (size / 2)
    return math.hypot(dx, dy), math.atan2(dy, dx)


def flare(x, y, size=128):
    # A hot white core inside a warm halo.
    r, _ = polar(x, y, size)
    w = window(r)
    core = math.exp(-(r / 0.09) ** 2)
    halo = 0.6 * math.exp(-(r / 0.32) ** 2) + 0.18 * (1 - r) ** 2
    return ((core + halo) * w, (core + 0.82 * halo) * w, (core + 0.55 * halo) * w)


def flare_big(x, y, size=256):
    # The burst's centre: core and halo, eight star rays (the axis ones longer)
    # and a faint lens ring.
    r, a = polar(x, y, size)
    w = window(r)
    core = math.exp(-(r / 0.06) ** 2)
    halo = 0.55 * math.exp(-(r / 0.22) ** 2) + 0.12 * (1 - r) ** 2
    rays = 0.0
    for k, length in ((0, 0.95), (2, 0.95), (4, 0.95), (6, 0.95), (1, 0.55), (3, 0.55), (5, 0.55), (7, 0.55)):
        d = abs(math.sin(a - k * math.pi / 4)) * r  # distance from the ray's line
        along = math.cos(a - k * math.pi / 4) * r   # position along it
        if along > 0:
            rays += 0.7 * math.exp(-(d / 0.012) ** 2) * math.exp(-along / (0.35 * length))
    ring = 0.1 * math.exp(-((r - 0.72) / 0.03) ** 2)
    v = (core + halo + rays) * w
    return (v + ring * w * 0.6, v * 0.9 + ring * w * 0.8, v * 0.75 + ring * w)


def glare(x, y, size=256):
    # A ray for the burst's triangles: the apex at texture (0.5, 0) sits on the
    # flare, the far edge runs from (0, 0.9) to (0.9, 1). Brightest on the
    # wedge's centre line near the apex, fading along the ray and sideways.
    s = (x + 0.5) / size
    t = (y + 0.5) / size
    centre = 0.5 - 0.05 * t
    half = 0.02 + 0.42 * t
    d = (s - centre) / half
    across = (1 - d * d) * math.exp(-3.0 * d * d) if abs(d) < 1 else 0.0
    along = math.exp(-2.4 * t) * (1 - t) ** 0.5
    streak = 0.35 * math.exp(-(d / 0.08) ** 2) * (1 - t)
    v = (across * along + streak) * min(1.0, (1 - t) / 0.08)
    return (v, v * 0.92, v * 0.8)


def alpha1(x, y, size=128, cache={}):
    # Film grain: mostly dark fine noise with a few bright specks and two faint
    # vertical scratches. Grey, so the colour planes stay empty.
    if not cache:
        cache["grain"] = make_grain(size)
    v = cache["grain"][y * size + x]
    return (v, v, v)


def make_grain(size):
    state = [0x2545F491]

    def rand():  # xorshift32, 0..1
        s = state[0]
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        state[0] = s
        return s / 4294967296.0

    n = size * size
    noise = [(rand() + rand() + rand()) / 3 for _ in range(n)]
    # Soften to grain of about two pixels (wrapping, so the tile repeats).
    soft = [0.0] * n
    for y in range(size):
        for x in range(size):
            acc = 0.0
            for dy, dx, k in ((0, 0, 4), (0, 1, 2), (0, -1, 2), (1, 0, 2), (-1, 0, 2),
                              (1, 1, 1), (1, -1, 1), (-1, 1, 1), (-1, -1, 1)):
                acc += k * noise[((y + dy) % size) * size + (x + dx) % size]
            soft[y * size + x] = acc / 16
    grain = [max(0.0, (v - 0.42) * 2.6) ** 1.6 * 0.55 for v in soft]
    for _ in range(40):
        cx, cy, big = int(rand() * size), int(rand() * size), rand() < 0.3
        for dy in range(-1, 2):
            for dx in range(-1, 2):
                if big or (dx == 0 and dy == 0):
                    i = ((cy + dy) % size) * size + (cx + dx) % size
                    grain[i] = min(1.0, grain[i] + (0.9 if dx == 0 and dy == 0 else 0.35))
    for _ in range(2):
        cx, y0, length = int(rand() * size), int(rand() * size), int(size * (0.4 + 0.5 * rand()))
        for k in range(length):
            i = ((y0 + k) % size) * size + cx
            grain[i] = min(1.0, grain[i] + 0.3 * math.sin(math.pi * k / length))
    return grain


SPRITES = {"flare": (flare, 128), "flare_big": (flare_big, 256), "glare": (glare, 256),
           "alpha1": (alpha1, 128)}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in SPRITES:
        sys.exit("usage: sprites.py " + "|".join(SPRITES) + " OUT.ppm")
    draw, size = SPRITES[sys.argv[1]]
    write_ppm(sys.argv[2], size, lambda x, y: draw(x, y, size))


if __name__ == "__main__":
    main()
