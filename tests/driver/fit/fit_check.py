#!/usr/bin/env python3
"""Checks a screenshot of the show's opening (its green clear colour along the
picture's top and bottom rows) against the place the picture must take:
  fit_check.py SHOT.png X Y W H
The picture fills exactly the W x H rectangle at X, Y (from the top left):
its top and bottom rows green from edge to edge, everything outside black.
One line on failure saying what is wrong, and exit status 1."""
import subprocess
import sys


def pixels(path):
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "stream=width,height", "-of", "csv=p=0", path],
        check=True, capture_output=True, text=True).stdout.strip().split(",")
    width, height = int(probe[0]), int(probe[1])
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], check=True, capture_output=True).stdout
    return width, height, raw


def main():
    path = sys.argv[1]
    x0, y0, w, h = (int(v) for v in sys.argv[2:6])
    width, height, raw = pixels(path)

    def at(x, y):
        i = 3 * (y * width + x)
        return raw[i], raw[i + 1], raw[i + 2]

    def green(p):
        return p[1] >= 40 and p[0] < p[1] // 2 and p[2] < p[1] // 2

    def black(p):
        return max(p) <= 8

    problems = []
    for y in (y0, y0 + h - 1):
        bad = [x for x in range(x0, x0 + w) if not green(at(x, y))]
        if bad:
            problems.append(f"row {y} of the picture not the show's green at x={bad[0]}..{bad[-1]}"
                            f" ({len(bad)} pixels, e.g. {at(bad[0], y)})")
    outside = 0
    first = None
    for y in range(height):
        for x in range(width):
            if x0 <= x < x0 + w and y0 <= y < y0 + h:
                continue
            if not black(at(x, y)):
                outside += 1
                first = first or (x, y, at(x, y))
    if outside:
        problems.append(f"{outside} pixels outside the picture are not black, first at {first}")
    if problems:
        print(f"{path}: picture expected at {x0},{y0} {w}x{h} in {width}x{height}: "
              + "; ".join(problems))
        return 1
    print(f"{path}: picture at {x0},{y0} {w}x{h} in {width}x{height}, black around it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
