#!/usr/bin/env python3
"""Writes res/call_sound.wav, the chime the room plays when another player
calls the user (wave resource 189 of Lobby.exe): two bell-like notes, a
fifth apart, 0.3 s in all, 16-bit mono PCM at 11025 Hz. The same bytes on
every run. Run from the repository root."""
import math
import os
import struct

OUT = os.path.join("res", "call_sound.wav")
RATE = 11025
LENGTH = 0.3  # seconds
# (start in seconds, fundamental in Hz, peak amplitude of 1.0)
NOTES = ((0.0, 1046.5, 0.55), (0.11, 1568.0, 0.45))


def sample(t):
    value = 0.0
    for start, freq, peak in NOTES:
        if t < start:
            continue
        u = t - start
        # A short rise against clicks, then an exponential ring-out; the
        # second partial gives the bell its colour.
        envelope = min(1.0, u / 0.004) * math.exp(-u * 18.0)
        value += peak * envelope * (math.sin(2 * math.pi * freq * u)
                                    + 0.3 * math.sin(2 * math.pi * 2.76 * freq * u))
    # The whole chime fades out over its last 30 ms.
    tail = LENGTH - t
    if tail < 0.03:
        value *= tail / 0.03
    return value


def main():
    count = int(RATE * LENGTH)
    frames = bytearray()
    for i in range(count):
        v = max(-1.0, min(1.0, sample(i / RATE) * 0.8))
        frames += struct.pack("<h", int(round(v * 32767)))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(frames)) + bytes(frames)
    with open(OUT, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
