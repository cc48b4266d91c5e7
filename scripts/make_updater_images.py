#!/usr/bin/env python3
"""Writes the updater dialogs' pictures into updater/dialogs/res/: the
banners across the top of the download and selection dialogs (24-bit BMP)
and the compact download dialog's animated GIF. Run from the repository
root."""
import math
import os
import struct

OUT = os.path.join("updater", "dialogs", "res")


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y from the top."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += b"\0" * (stride - width * 3)
        rows.append(bytes(row))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def banner(width, height):
    """A blue band fading to white, with a row of arrows pointing down."""
    def pixel(x, y):
        t = x / max(1, width - 1)
        base = (int(0x2B + (0xE8 - 0x2B) * t), int(0x5F + (0xF0 - 0x5F) * t),
                int(0x9E + (0xFA - 0x9E) * t))
        cx = 14 + (x // 28) * 28
        dx, dy = abs(x - cx), y - height // 2
        if x < width // 3 and -8 <= dy <= 8 and dx <= (8 - dy) // 2 + (2 if dy < 0 else 0):
            return (255, 255, 255)
        if y == height - 1:
            return (0x3A, 0x6E, 0xA5)
        return base
    return pixel


def lzw(indexes, min_code_size):
    """GIF's variable-width LZW, codes packed from the low bit."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {(i,): i for i in range(clear)}
    width, next_code = min_code_size + 1, end + 1
    out, acc, bits = bytearray(), 0, 0

    def put(code):
        nonlocal acc, bits
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8

    put(clear)
    prefix = ()
    for value in indexes:
        candidate = prefix + (value,)
        if candidate in table:
            prefix = candidate
            continue
        put(table[prefix])
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            put(clear)
            table = {(i,): i for i in range(clear)}
            width, next_code = min_code_size + 1, end + 1
        prefix = (value,)
    if prefix:
        put(table[prefix])
    put(end)
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def spinner_gif(path, size, frames, delay):
    """Eight dots on a circle, one lit dot going round."""
    palette = [(0xF4, 0xF8, 0xFD), (0xB7, 0xCD, 0xE8), (0x2B, 0x5F, 0x9E), (0xFF, 0xFF, 0xFF)]
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", size, size, 0x81, 0, 0)
    for r, g, b in palette:
        gif += bytes((r, g, b))
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    centre, radius, dot = size / 2, size * 0.34, size * 0.1
    for frame in range(frames):
        pixels = []
        for y in range(size):
            for x in range(size):
                value = 0
                for k in range(8):
                    angle = 2 * math.pi * k / 8
                    px, py = centre + radius * math.cos(angle), centre + radius * math.sin(angle)
                    if (x + 0.5 - px) ** 2 + (y + 0.5 - py) ** 2 <= dot * dot:
                        value = 2 if k == frame % 8 else 1
                pixels.append(value)
        gif += b"\x21\xF9\x04\x00" + struct.pack("<H", delay) + b"\x00\x00"
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0)
        data = lzw(pixels, 2)
        gif += b"\x02"
        for i in range(0, len(data), 255):
            chunk = data[i:i + 255]
            gif += bytes((len(chunk),)) + chunk
        gif += b"\x00"
    gif += b"\x3B"
    with open(path, "wb") as f:
        f.write(gif)


def main():
    os.makedirs(OUT, exist_ok=True)
    # 280 × 35 and 337 × 35 dialog units in the dialogs' font.
    write_bmp(os.path.join(OUT, "download_banner.bmp"), 490, 61, banner(490, 61))
    write_bmp(os.path.join(OUT, "select_banner.bmp"), 590, 61, banner(590, 61))
    spinner_gif(os.path.join(OUT, "downloading.gif"), 40, 8, 10)


if __name__ == "__main__":
    main()
