#!/usr/bin/env python3
"""Level report of a 16-bit stereo WAV of the track (decode the MP3 first).

    measure.py TRACK.wav

Prints the peak and RMS (dBFS) of every stretch between the show's scene
changes, then energy curves from one second before to one second after each
change: RMS of 250 ms windows of the whole signal, and of the part above
4 kHz (hats and cymbals, which mark every new section with a crash).
"""
import array
import math
import sys
import wave

CUTS = [0, 14151, 21189, 35831, 49490, 68511, 84410, 98883, 120008, 121008,
        122008, 123008, 128008, 134008, 140008, 145400]


def db(v):
    return 20 * math.log10(v) if v > 0 else -120.0


def highpass(samples, rate, hz):
    """RBJ biquad high-pass (Q 0.707) over a list of floats."""
    w = 2 * math.pi * hz / rate
    alpha = math.sin(w) / (2 * 0.7071)
    c = math.cos(w)
    a0 = 1 + alpha
    b0, b1, b2 = (1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0
    a1, a2 = -2 * c / a0, (1 - alpha) / a0
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in samples:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: measure.py TRACK.wav")
    with wave.open(sys.argv[1], "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit(sys.argv[1] + ": not 16-bit stereo")
        rate = w.getframerate()
        pcm = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder != "little":
        pcm.byteswap()
    frames = len(pcm) // 2
    print(f"length {frames / rate:.3f} s, {rate} Hz")

    def stats(a_ms, b_ms):
        a = min(frames, a_ms * rate // 1000) * 2
        b = min(frames, b_ms * rate // 1000) * 2
        part = pcm[a:b]
        if not part:
            return -120.0, -120.0
        peak = max(max(part), -min(part)) / 32768
        rms = math.sqrt(sum(v * v for v in part) / len(part)) / 32768
        return db(peak), db(rms)

    print("section (ms)         peak dB  RMS dB")
    for a, b in zip(CUTS, CUTS[1:]):
        peak, rms = stats(a, b)
        print(f"{a:6d} - {b:6d}   {peak:7.2f}  {rms:6.2f}")
    print("energy around each change: RMS dB of 250 ms windows, -1 s .. +1 s")
    print("          whole signal                               | above 4 kHz")
    for cut in CUTS[1:-1]:
        row = [stats(cut + k * 250, cut + (k + 1) * 250)[1] for k in range(-4, 4)]
        a = (cut - 1100) * rate // 1000
        mono = [(pcm[2 * i] + pcm[2 * i + 1]) / 65536 for i in range(a, a + 2100 * rate // 1000)]
        high = highpass(mono, rate, 4000.0)[100 * rate // 1000:]
        win = rate // 4
        hi = [db(math.sqrt(sum(v * v for v in high[k * win:(k + 1) * win]) / win)) for k in range(8)]
        cells = lambda r: " ".join(f"{v:5.1f}" for v in r[:4]) + " |" + " ".join(f"{v:5.1f}" for v in r[4:])
        print(f"{cut:6d}: {cells(row)}   {cells(hi)}")


if __name__ == "__main__":
    main()
