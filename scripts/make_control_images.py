#!/usr/bin/env python3
"""Writes the default theme's images of the soft keyboards and the skinned
button (24-bit BMP files) and the theme file naming them, into
outside/glazel/themes/basic/controls/. Run from the repository root."""
import os
import struct

OUT = os.path.join("outside", "glazel", "themes", "basic", "controls")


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


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def key(width, height, top, bottom, border):
    top, bottom, border = hex_rgb(top), hex_rgb(bottom), hex_rgb(border)

    def pixel(x, y):
        edge = x == 0 or y == 0 or x == width - 1 or y == height - 1
        corner = (x in (0, width - 1)) and (y in (0, height - 1))
        if corner:
            return (255, 255, 255)
        if edge:
            return border
        t = y / max(1, height - 1)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
    return pixel


KEY_LOOKS = [  # normal, hover, pressed
    ("FBFDFF", "DCE8F6", "7F9DB9"),
    ("FFF8E1", "FFE08A", "D29A2A"),
    ("AFC8E8", "D6E4F5", "3A6EA5"),
]

BUTTON_LOOKS = [  # normal, hover, pressed, disabled
    ("6FA3E0", "2F6FB8", "1F4E87"),
    ("9CC4F2", "4A8AD4", "1F4E87"),
    ("2A5F9E", "4C82C4", "16395F"),
    ("E4E4E4", "C4C4C4", "9A9A9A"),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    sizes = {"softkey_letter": (25, 21), "softkey_wide": (45, 21), "numkey_key": (36, 30), "numkey_wide": (40, 30)}
    for name, (w, h) in sizes.items():
        for i, look in enumerate(KEY_LOOKS, 1):
            write_bmp(os.path.join(OUT, "%s%d.bmp" % (name, i)), w, h, key(w, h, *look))
    bk_top, bk_bottom = hex_rgb("EAF2FB"), hex_rgb("C9DBF0")

    def background(x, y):
        t = y / 121
        return tuple(int(a + (b - a) * t) for a, b in zip(bk_top, bk_bottom))
    write_bmp(os.path.join(OUT, "numkey_bk.bmp"), 220, 122, background)
    for name, look in zip(("normal", "hover", "pressed", "disabled"), BUTTON_LOOKS):
        write_bmp(os.path.join(OUT, "button_%s.bmp" % name), 80, 24, key(80, 24, *look))


if __name__ == "__main__":
    main()
