#!/usr/bin/env python3
"""Draws the tree list's ten row images (32 x 16, 8-bit, on the list's white) into
treelist_<resource id>.bmp beside this script. Run it again after changing a picture.

Hit zones the pictures must match: on a Level-0 row the check box lies within pixels 0 to 13
and the open/close mark within 17 to 32; on a Level-1 row the check box starts at pixel 17.
"""
import os
import struct

W, H = 32, 16
PALETTE = [
    (255, 255, 255),  # 0 background (the list's white)
    (0, 0, 0),        # 1 check mark
    (96, 96, 96),     # 2 box border, tree line
    (250, 200, 60),   # 3 folder
    (170, 120, 20),   # 4 folder edge
    (150, 150, 150),  # 5 mixed fill
    (30, 80, 170),    # 6 segment wave
    (210, 210, 210),  # 7 segment page
]


def blank():
    return [[0] * W for _ in range(H)]


def check_box(img, x0, state):
    """13 x 13 box at x0, rows 1 to 13; state 0 empty, 1 ticked, 2 mixed."""
    for i in range(13):
        for j in range(13):
            edge = i in (0, 12) or j in (0, 12)
            img[1 + i][x0 + j] = 2 if edge else 0
    if state == 1:
        tick = [(3, 6), (4, 7), (5, 8), (6, 7), (7, 6), (8, 5), (9, 4), (10, 3)]
        for dx, dy in tick:
            for t in range(2):
                img[1 + dy + t][x0 + dx] = 1
    elif state == 2:
        for i in range(4, 9):
            for j in range(4, 9):
                img[1 + i][x0 + j] = 5


def folder(img, opened):
    """Folder at pixels 17 to 31 with a plus (closed) or minus (open) mark on it."""
    x0 = 17
    for j in range(5):
        img[3][x0 + j] = 4
    for i in range(4, 14):
        for j in range(15):
            edge = i in (4, 13) or j in (0, 14)
            img[i][x0 + j] = 4 if edge else 3
    if opened:  # the front flap tilted open
        for j in range(2, 15):
            img[8][x0 + j] = 4
    for j in range(4, 11):
        img[10 if opened else 9][x0 + j] = 1
    if not opened:
        for i in range(6, 13):
            img[i][x0 + 7] = 1


def segment(img, x0):
    """A page with a sound wave, 12 pixels wide from x0."""
    for i in range(2, 15):
        for j in range(12):
            edge = i in (2, 14) or j in (0, 11)
            img[i][x0 + j] = 2 if edge else 7
    wave = [8, 6, 4, 6, 8, 10, 12, 10, 8, 6]
    for j, y in enumerate(wave):
        following = wave[j + 1] if j + 1 < len(wave) else y
        for row in range(min(y, following), max(y, following) + 1):  # joined to the next column
            img[row][x0 + 1 + j] = 6


def child(state):
    img = blank()
    for i in range(0, 16):       # the tree line on the left
        img[i][8] = 2
    for j in range(8, 17):
        img[7][j] = 2
    check_box(img, 18, state)
    return img


def level0_folder(opened, state):
    img = blank()
    check_box(img, 0, state)
    folder(img, opened)
    return img


def level0_segment(state):
    img = blank()
    check_box(img, 0, state)
    segment(img, 19)
    return img


# Resource id: picture. Image i of the list is the i-th of 204, 203, 205, ... 212.
PICTURES = {
    204: level0_folder(False, 0),
    203: level0_folder(False, 1),
    205: level0_folder(False, 2),
    206: level0_folder(True, 0),
    207: level0_folder(True, 1),
    208: level0_folder(True, 2),
    209: child(0),
    210: child(1),
    211: level0_segment(0),
    212: level0_segment(1),
}


def bmp(img):
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    pixels = b"".join(bytes(row) for row in reversed(img))  # bottom-up, 32 bytes a row
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 8, 0, len(pixels), 2835, 2835, len(PALETTE), 0)
    return header + info + colours + pixels


here = os.path.dirname(os.path.abspath(__file__))
for rid, img in PICTURES.items():
    with open(os.path.join(here, "treelist_%d.bmp" % rid), "wb") as f:
        f.write(bmp(img))
