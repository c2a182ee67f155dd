#!/usr/bin/env python3
"""Writes kana_vectors.txt: the Unicode normalisation of the kana, the full-width digits and signs
and the half-width katakana, from Python's unicodedata (the Unicode Character Database).

Each line: the code point, its NFKC form and its NFD form, each as code points in hexadecimal
separated by "+". Tests use it to fold kana to half-width katakana independently of the code
under test: a character's NFD splits off the voiced marks, and a half-width character's NFKC
names the full-width character it stands for.
"""
import os
import unicodedata

RANGES = [
    (0x3000, 0x3000),  # ideographic space
    (0x3041, 0x3096),  # hiragana
    (0x3099, 0x309C),  # voiced sound marks
    (0x30A1, 0x30FC),  # katakana and the prolonged sound mark
    (0xFF01, 0xFF9F),  # full-width ASCII forms and half-width katakana
]


def hexes(text):
    return "+".join("%04X" % ord(c) for c in text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "kana_vectors.txt")
    with open(out, "w", encoding="ascii") as f:
        f.write("# Unicode %s normalisation of kana, full-width forms and half-width katakana\n"
                % unicodedata.unidata_version)
        f.write("# code_point NFKC NFD\n")
        for lo, hi in RANGES:
            for cp in range(lo, hi + 1):
                c = chr(cp)
                f.write("%04X %s %s\n" % (cp, hexes(unicodedata.normalize("NFKC", c)),
                                          hexes(unicodedata.normalize("NFD", c))))


if __name__ == "__main__":
    main()
