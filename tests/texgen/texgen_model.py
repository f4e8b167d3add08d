#!/usr/bin/env python3
"""Independent model of the TexGen operations whose bytes hinge on single-
precision rounding: SampleLayer's cosine blend, sineDistort, twirlLayer,
tunnelDistort, logPolLayer, mapDistort and makeTilable. Prints the FNV-1a
hashes that filter_test.cpp and distort_test.cpp expect for 256 x 256 layers.
Python floats are doubles; f32() rounds to single where the operations say so.

  python3 tests/texgen/texgen_model.py     (a few seconds)
"""
import math
import struct

W = H = 256
CX, CY = W // 2, H // 2


def f32(v):
    return struct.unpack('<f', struct.pack('<f', v))[0]


PI = f32(3.1415927)


def pattern(x, y, c):
    return (x * 29 + y * 47 + x * y * 3 + c * 85) & 255


def map_pattern(x, y, c):
    return (x * 7 + y * 3 + c * 50) & 255


def layer(f):
    return [[[f(x, y, c) for c in range(3)] for x in range(W)] for y in range(H)]


def ramp(f):
    return f32((1.0 - math.cos(f * PI)) * 0.5)


def sample(L, x, y):
    ix, iy = int(x), int(y)
    x0, y0, x1, y1 = ix & (W - 1), iy & (H - 1), (ix + 1) & (W - 1), (iy + 1) & (H - 1)
    wx, wy = ramp(f32(x - ix)), ramp(f32(y - iy))
    w00, w10 = f32((1.0 - wx) * (1.0 - wy)), f32(wx * (1.0 - wy))
    w01, w11 = f32((1.0 - wx) * wy), f32(wx * wy)
    p00, p10, p01, p11 = L[y0][x0], L[y0][x1], L[y1][x0], L[y1][x1]
    return [int(p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11) & 255 for c in range(3)]


def fast_sqrt(v):
    b = struct.unpack('<i', struct.pack('<f', v))[0]
    return struct.unpack('<f', struct.pack('<I', (((b - 0x3F800000) >> 1) + 0x3F800000) & 0xFFFFFFFF))[0]


def sine_distort(S, rf, xa, cf, ya):
    out = []
    for y in range(H):
        shift = math.sin(y * rf) * xa
        for x in range(W):
            out.append(sample(S, f32(x + shift), f32(y + math.sin(x * cf) * ya)))
    return out


def twirl(S, strength, scale):
    c = f32(1.0 / (scale * math.sqrt(2.0 * W * H)))
    out = []
    for y in range(H):
        for x in range(W):
            dx, dy = f32(x - CX), f32(y - CY)
            r = f32(CX - fast_sqrt(f32(dx * dx + dy * dy)))
            if r <= 0:
                out.append(S[y][x])
                continue
            a = f32(strength * r * r * c)
            co, si = f32(math.cos(a)), f32(math.sin(a))
            out.append(sample(S, f32(dx * co - dy * si + CX), f32(dx * si + dy * co + CY)))
    return out


def tunnel(S, depth):
    k = f32(W / (PI * 2))
    out = []
    for y in range(H):
        for x in range(W):
            dx, dy = f32(x - CX), f32(y - CY)
            if dx == 0:
                out.append(out[-1])
                continue
            inv = f32(1.0 / dx)
            angle = f32(math.atan(dy * inv))
            u = f32(k * angle + (CX if dx > 0 else 0))
            v = f32(abs(math.cos(angle) * depth * inv))
            out.append(sample(S, u, v))
    return out


def log_pol(S):
    k = f32(PI * 2 / H)
    out = []
    for y in range(H):
        r = f32(math.exp(y * k))
        for x in range(W):
            theta = f32(x * k)
            out.append(sample(S, f32(r * math.cos(theta) + CX), f32(r * math.sin(theta) + CY)))
    return out


def map_distort(S, M, xf, yf):
    out = []
    for y in range(H):
        for x in range(W):
            v = max(M[y][x])
            out.append(sample(S, x + f32(v * xf), y + f32(v * yf)))
    return out


def make_tilable(S, D, border):
    r = CX - border
    r2 = f32(r * r)
    k = f32(CX * CY - r2)
    k = f32(0.75 / k) if k != 0 else f32(75000)
    out = []
    for y in range(H):
        for x in range(W):
            d = f32((x - CX) ** 2 + (y - CY) ** 2 - r2)
            if d <= 0:
                out.append(D[y][x])
                continue
            t = f32(d * k)
            if t > 0.75:
                a, t = 0.25, 0.25
            else:
                a, t = f32(1.0 - t), f32(t * 0.333333)
            mirrors = [S[y][W - 1 - x][c] + S[H - 1 - y][W - 1 - x][c] + S[H - 1 - y][x][c] for c in range(3)]
            out.append([int(S[y][x][c] * a + mirrors[c] * t) & 255 for c in range(3)])
    return out


def fnv(pixels):
    h = 0xcbf29ce484222325
    for p in pixels:
        for b in p:
            h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def main():
    S, M = layer(pattern), layer(map_pattern)
    black = layer(lambda x, y, c: 0)
    cases = [
        ('sineDistort(0.3, 300, 0.45, -250)', lambda: sine_distort(S, f32(0.3), 300.0, f32(0.45), -250.0)),
        ('twirlLayer(-7.5, 0.25)', lambda: twirl(S, -7.5, 0.25)),
        ('tunnelDistort(300)', lambda: tunnel(S, 300.0)),
        ('logPolLayer', lambda: log_pol(S)),
        ('mapDistort(0.3717, -0.1913)', lambda: map_distort(S, M, f32(0.3717), f32(-0.1913))),
        ('makeTilable(20), black destination', lambda: make_tilable(S, black, 20)),
    ]
    for name, run in cases:
        print(f'{name}: {fnv(run()):#018x}', flush=True)


if __name__ == '__main__':
    main()
