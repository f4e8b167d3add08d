#!/usr/bin/python3
"""The analysis of scripts/av-offset.sh: WORK START -> one line, the picture's
delay after the sound in ms. The recording (rec_video.nut, rec_audio.nut,
stamped by one wall clock) is matched against the show's own capture
(ref.mkv: frame k at show time START + round(k * 1000 / 60), its sound from
START to the sample): the sound by cross-correlating the samples, the
picture by cross-correlating the change of mean brightness, both on a 1 ms
grid. Each gives the wall time at which a show time is heard or seen."""
import subprocess
import sys

import numpy as np

RATE = 44100


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def pts(path, stream):
    out = run("ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
              "packet=pts_time", "-of", "csv=p=0", path).decode().split()
    return np.array([float(v) for v in out])


def gray_frames(path, width=160, height=120):
    raw = run("ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough",
              "-vf", f"scale={width}:{height},format=gray", "-f", "rawvideo", "-")
    frames = np.frombuffer(raw, np.uint8).reshape(-1, height * width)
    return frames.mean(axis=1)


def samples(path):
    raw = run("ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-ar", str(RATE),
              "-f", "s16le", "-")
    return np.frombuffer(raw, np.int16).astype(np.float64)


def best_lag(a, b, lags):
    """The lag d (from `lags`) at which a[i] best matches b[i - d]."""
    n = len(a) + len(b)
    size = 1 << (n - 1).bit_length()
    corr = np.fft.irfft(np.fft.rfft(a, size) * np.conj(np.fft.rfft(b, size)), size)
    values = [corr[d % size] for d in lags]
    return lags[int(np.argmax(values))]


def held(times_ms, values, grid_ms):
    """The value on screen at each grid time: the last one shown at or before it."""
    index = np.searchsorted(times_ms, grid_ms, side="right") - 1
    return values[np.clip(index, 0, len(values) - 1)]


def main():
    work, start = sys.argv[1], int(sys.argv[2])
    # Sound: recorded sample i at wall time a0 + i / RATE; capture sample j at show time
    # start + j / RATE. Show time s is heard at wall time s + heard_at.
    rec = samples(f"{work}/rec_audio.nut")
    a0 = pts(f"{work}/rec_audio.nut", "a:0")[0] * 1000
    ref = samples(f"{work}/ref.mkv")
    if np.abs(rec).max() < 100:
        sys.exit("av_offset.py: the recording holds no sound")
    lag = best_lag(rec, ref, list(range(-len(ref) + 1, len(rec))))
    heard_at = a0 + lag * 1000 / RATE - start

    # Picture: mean brightness held on a 1 ms grid, its changes matched.
    rec_ms = pts(f"{work}/rec_video.nut", "v:0") * 1000
    rec_luma = gray_frames(f"{work}/rec_video.nut")[: len(rec_ms)]
    ref_luma = gray_frames(f"{work}/ref.mkv")
    ref_ms = start + np.round(np.arange(len(ref_luma)) * 1000 / 60)
    wall = np.arange(np.ceil(rec_ms[0]), np.floor(rec_ms[-1]))
    show = np.arange(ref_ms[0], ref_ms[-1])
    a = np.diff(held(rec_ms, rec_luma, wall))
    b = np.diff(held(ref_ms, ref_luma, show))
    # Wall index i is show index i - d: show time s at wall s + (wall[0] - show[0]) + d.
    base = wall[0] - show[0]
    centre = int(round(heard_at - base))
    lag = best_lag(a, b, list(range(centre - 1000, centre + 1000)))
    seen_at = base + lag
    print(f"picture after sound: {seen_at - heard_at:+.0f} ms "
          f"(show time {start} to {int(show[-1])} ms)")


if __name__ == "__main__":
    main()
