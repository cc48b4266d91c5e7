#!/usr/bin/env python3
"""Writes account/pinyin_rows.cpp, the built-in pinyin rows of the friend
list's name order, from the ICU installed on this machine (reached through
ctypes; nothing is fetched). The build never runs this: the output is
committed, headed by the ICU version that made it.

  make_pinyin_rows.py [OUTPUT]   write the rows (default: the committed file)
  make_pinyin_rows.py --check    regenerate in memory and compare the bytes
                                 with the committed file; exits 77 (skipped)
                                 when the ICU that made it is not installed

Positions come from the "zh@collation=pinyin" collator, readings from the
"Han-Latin" transliterator (tone marks turned into digits 1-5, u with
diaeresis written "v"), the code-page-936 bytes from Python's codec.
"""
import ctypes
import ctypes.util
import os
import sys
import unicodedata

FIRST, LAST = 0x4E00, 0x9FA5
ROW_COUNT = LAST - FIRST + 1  # 20902
VALUE_MIN, VALUE_MAX = 0x4081, 0xFEF7
ROW_BYTES = 60
READINGS_BYTES = 38  # the run-time entry's field, terminator included
SKIPPED = 77

HERE = os.path.dirname(os.path.abspath(__file__))
COMMITTED = os.path.join(HERE, "..", "account", "pinyin_rows.cpp")

TONE_MARKS = {"\u0304": 1, "\u0301": 2, "\u030C": 3, "\u0300": 4}
DIAERESIS = "\u0308"


class Icu:
    """The few ICU C functions used, looked up by their versioned names."""

    def __init__(self, major):
        self.major = major
        self.uc = ctypes.CDLL("libicuuc.so.%d" % major)
        self.i18n = ctypes.CDLL("libicui18n.so.%d" % major)
        self._f("i18n", "ucol_open").restype = ctypes.c_void_p
        self._f("i18n", "utrans_openU").restype = ctypes.c_void_p
        self._f("i18n", "ucol_getSortKey").restype = ctypes.c_int32

    def _f(self, lib, name):
        return getattr(getattr(self, lib), "%s_%d" % (name, self.major))

    def version(self):
        parts = (ctypes.c_uint8 * 4)()
        self._f("uc", "u_getVersion")(parts)
        numbers = list(parts)
        while len(numbers) > 2 and numbers[-1] == 0:
            numbers.pop()
        return ".".join(str(n) for n in numbers)

    @staticmethod
    def _check(status, what):
        if status.value > 0:
            sys.exit("make_pinyin_rows: %s failed with ICU error %d" % (what, status.value))

    def collator(self, locale):
        status = ctypes.c_int(0)
        handle = self._f("i18n", "ucol_open")(locale.encode(), ctypes.byref(status))
        self._check(status, "ucol_open")
        return ctypes.c_void_p(handle)

    def sort_key(self, collator, ch):
        text = (ctypes.c_uint16 * 1)(ord(ch))
        key = ctypes.create_string_buffer(256)
        length = self._f("i18n", "ucol_getSortKey")(collator, text, 1, key, len(key))
        if not 0 < length <= len(key):
            sys.exit("make_pinyin_rows: no sort key for U+%04X" % ord(ch))
        return key.raw[:length]

    def transliterator(self, name):
        ident = name.encode("utf-16-le")
        ident_units = (ctypes.c_uint16 * len(name)).from_buffer_copy(ident)
        status = ctypes.c_int(0)
        parse_error = ctypes.create_string_buffer(128)
        handle = self._f("i18n", "utrans_openU")(
            ident_units, len(name), 0, None, 0, parse_error, ctypes.byref(status))
        self._check(status, "utrans_openU")
        return ctypes.c_void_p(handle)

    def transliterate(self, trans, ch):
        capacity = 64
        text = (ctypes.c_uint16 * capacity)(ord(ch))
        length = ctypes.c_int32(1)
        limit = ctypes.c_int32(1)
        status = ctypes.c_int(0)
        self._f("i18n", "utrans_transUChars")(
            trans, text, ctypes.byref(length), capacity, 0, ctypes.byref(limit),
            ctypes.byref(status))
        self._check(status, "utrans_transUChars")
        return bytes(text)[: length.value * 2].decode("utf-16-le")


def find_icu():
    """The newest libicuuc the loader knows, as (Icu, version), or None."""
    name = ctypes.util.find_library("icuuc")
    if not name:
        return None
    try:
        major = int(name.rsplit(".so.", 1)[1].split(".")[0])
        return Icu(major)
    except (IndexError, ValueError, OSError, AttributeError):
        return None


def toned_reading(latin):
    """(reading without tone, reading with its tone digit) from one Han-Latin
    syllable, or None when the text is no pinyin syllable."""
    letters = []
    tone = 5
    for c in unicodedata.normalize("NFD", latin):
        if c in TONE_MARKS:
            tone = TONE_MARKS[c]
        elif c == DIAERESIS:
            if not letters or letters[-1] != "u":
                return None
            letters[-1] = "v"
        elif "a" <= c <= "z":
            letters.append(c)
        else:
            return None
    plain = "".join(letters)
    if not 1 <= len(plain) <= 6:
        return None
    return plain, "%s%d" % (plain, tone)


def build_rows(icu):
    chars = [chr(cp) for cp in range(FIRST, LAST + 1)]

    collator = icu.collator("zh@collation=pinyin")
    keys = {ch: icu.sort_key(collator, ch) for ch in chars}
    if len(set(keys.values())) != ROW_COUNT:
        sys.exit("make_pinyin_rows: the collator gives equal keys to different characters")
    order = sorted(chars, key=lambda ch: keys[ch])
    position = {ch: i + 1 for i, ch in enumerate(order)}

    trans = icu.transliterator("Han-Latin")
    readings = {}
    for ch in chars:
        readings[ch] = toned_reading(icu.transliterate(trans, ch))
    without = [ch for ch in chars if readings[ch] is None]
    if len(without) != 10:
        sys.exit("make_pinyin_rows: %d characters without a reading, expected 10" % len(without))

    # The initials of the characters with a reading never go back in
    # collation order, so a jump by initial finds a block of names.
    last_initial = "a"
    for ch in order:
        if readings[ch] is not None:
            initial = readings[ch][0][0]
            if initial < last_initial:
                sys.exit("make_pinyin_rows: initial of U+%04X goes back in pinyin order" % ord(ch))
            last_initial = initial

    rows = []
    values = set()
    for ch in chars:
        encoded = ch.encode("cp936")
        if len(encoded) != 2:
            sys.exit("make_pinyin_rows: U+%04X is not two bytes in code page 936" % ord(ch))
        value = encoded[0] | (encoded[1] << 8)
        if not VALUE_MIN <= value <= VALUE_MAX:
            sys.exit("make_pinyin_rows: U+%04X has the value %04X" % (ord(ch), value))
        values.add(value)
        plain, toned = readings[ch] if readings[ch] else ("none", "none0")
        tail = "\t" + toned  # the empty variants field, then the toned reading
        if len(tail) >= READINGS_BYTES:
            sys.exit("make_pinyin_rows: readings of U+%04X too long" % ord(ch))
        row = (b"%04X\t%04X\t%04X\t" % (ord(ch), value, position[ch]) + encoded + b"\t" +
               plain.encode() + b"\t" + tail.encode())
        if len(row) >= ROW_BYTES:
            sys.exit("make_pinyin_rows: row of U+%04X too long" % ord(ch))
        rows.append(row)
    if len(values) != ROW_COUNT:
        sys.exit("make_pinyin_rows: two characters share a code-page-936 value")
    return rows


def literal(row):
    """The row as a C string literal. The character's two bytes (15-16) are
    always hex escapes; the tab after them ends the second escape, which
    would otherwise run on over a following hex digit."""
    out = []
    for i, b in enumerate(row):
        if b == 9:
            out.append("\\t")
        elif i in (15, 16) or not 0x20 <= b < 0x7F or b in (0x22, 0x5C):
            out.append("\\x%02X" % b)
        else:
            out.append(chr(b))
    return "".join(out)


def render(icu):
    rows = build_rows(icu)
    lines = [
        "// Generated by scripts/make_pinyin_rows.py from ICU %s; not regenerated by the build." % icu.version(),
        "// One row per character of U+4E00-U+9FA5: code point, code-page-936 value",
        "// (second byte high), position in pinyin order, the character, its reading",
        "// without tone (\"none\" when it has none), an empty variants field and the",
        "// reading with its tone digit, each separated by a tab; zero-padded to 60 bytes.",
        "#include \"account/pinyin.h\"",
        "",
        "const PINYIN_ROW kPinyinRows[kPinyinRowCount] = {",
    ]
    lines += ['    {"%s"},' % literal(row) for row in rows]
    lines += ["};", ""]
    return "\n".join(lines).encode("ascii")


def committed_version(path):
    with open(path, "rb") as f:
        first = f.readline().decode("ascii", "replace")
    marker = "from ICU "
    if marker not in first:
        return None
    return first.split(marker, 1)[1].split(";", 1)[0].strip()


def main(argv):
    icu = find_icu()
    if argv[1:] == ["--check"]:
        wanted = committed_version(COMMITTED)
        if icu is None or icu.version() != wanted:
            have = icu.version() if icu else "none"
            print("make_pinyin_rows: skipped: the rows come from ICU %s, installed: %s"
                  % (wanted, have))
            return SKIPPED
        with open(COMMITTED, "rb") as f:
            if f.read() != render(icu):
                print("make_pinyin_rows: account/pinyin_rows.cpp differs from what ICU %s gives"
                      % wanted)
                return 1
        print("make_pinyin_rows: account/pinyin_rows.cpp matches ICU %s byte for byte" % wanted)
        return 0
    if icu is None:
        sys.exit("make_pinyin_rows: no ICU library found")
    out = argv[1] if len(argv) > 1 else COMMITTED
    with open(out, "wb") as f:
        f.write(render(icu))
    print("make_pinyin_rows: wrote %s from ICU %s" % (out, icu.version()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
