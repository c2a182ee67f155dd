#!/usr/bin/env python3
"""Writes sbar_images.cc: the pictures of the scale bar's two arrow buttons.

The buttons show a triangle pointing up and down (vertical bar) or left and right (horizontal
bar), each in three 16 x 16 pictures, normal, pressed and disabled: a grey face with a raised
edge (sunken when pressed) and a black triangle (grey when disabled; moved one dot down and
right when pressed). Every picture is kept as 16 rows of letters, one a dot: W white, D dark
grey edge, F face, P pressed face, K black, G grey.

Run from this folder: python3 sbar_images.py > sbar_images.cc
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "toolbox"))
from toolbox_images import button, source  # noqa: E402

SIZE = 16
# Resource ids (normal, pressed, disabled) by the way the triangle points.
ARROWS = {
    "up": (279, 280, 281),
    "down": (282, 283, 284),
    "left": (285, 286, 287),
    "right": (288, 289, 290),
}
STATES = ["normal", "pressed", "disabled"]


def picture(way, state):
    def inked(dx, dy):
        # Around the dot (7, 7). along: from the base (0) to the tip (4); across: the distance
        # from the axis.
        dx, dy = dx + 1, dy + 1
        along, across = {"up": (2 - dy, dx), "down": (dy + 2, dx),
                         "left": (2 - dx, dy), "right": (dx + 2, dy)}[way]
        return 0 <= along <= 4 and abs(across) <= 4 - along

    return button(SIZE, state, inked)


def main():
    pictures = [(ids[state], f"{way}, {STATES[state]}", picture(way, state))
                for way, ids in ARROWS.items() for state in range(3)]
    print(source("sbar_images.py", "sbar_images.h", "ScaleBarImage kScaleBarImages[12]",
                 pictures))


if __name__ == "__main__":
    main()
