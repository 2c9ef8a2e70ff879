#!/usr/bin/python3
"""Draws every listed image on one grey sheet, each in its own cell with its
file name and pixel size, so that the whole set can be looked over at once.

Usage: contact_sheet.py IMAGE_LIST RESOURCE_ROOT OUTPUT_PNG

Images larger than a cell are scaled down to fit; small ones are shown at
twice their size so their edges can be judged. A missing image leaves a red
cell, which makes a gap in the set plain to see."""
import sys
from PIL import Image, ImageDraw, ImageFont

CELL_W, CELL_H, LABEL_H, COLUMNS = 230, 150, 30, 8
SHEET_GREY, CELL_GREY, CHECK_GREY = (96, 96, 96), (128, 128, 128), (112, 112, 112)


def read_list(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, folder = line.rstrip("\n").split("\t")[:2]
                rows.append((name, folder))
    return rows


def font(size):
    try:
        return ImageFont.truetype("DejaVuSans.ttf", size)
    except OSError:
        return ImageFont.load_default()


def checker(cell, box):
    # A mid-grey checker under each image shows both its white and its dark
    # parts, and where it is transparent.
    draw = ImageDraw.Draw(cell)
    x0, y0, x1, y1 = box
    for y in range(y0, y1, 10):
        for x in range(x0 + ((y - y0) // 10 % 2) * 10, x1, 20):
            draw.rectangle([x, y, min(x + 9, x1 - 1), min(y + 9, y1 - 1)], fill=CHECK_GREY)


def draw_cell(name, path):
    cell = Image.new("RGBA", (CELL_W, CELL_H), CELL_GREY + (255,))
    area = (4, 4, CELL_W - 4, CELL_H - LABEL_H)
    checker(cell, area)
    draw = ImageDraw.Draw(cell)
    try:
        image = Image.open(path).convert("RGBA")
    except OSError:
        draw.rectangle(area, fill=(200, 40, 40, 255))
        size_text = "missing"
    else:
        size_text = f"{image.width} x {image.height}"
        room_w, room_h = area[2] - area[0], area[3] - area[1]
        scale = min(room_w / image.width, room_h / image.height, 2.0)
        shown = image.resize((max(1, round(image.width * scale)), max(1, round(image.height * scale))), Image.LANCZOS)
        cell.alpha_composite(shown, (area[0] + (room_w - shown.width) // 2, area[1] + (room_h - shown.height) // 2))
    label = font(10)
    draw.text((4, CELL_H - LABEL_H + 2), name, fill=(255, 255, 255, 255), font=label)
    draw.text((4, CELL_H - LABEL_H + 15), size_text, fill=(220, 220, 220, 255), font=label)
    return cell


def main(list_path, root, output):
    rows = read_list(list_path)
    lines = (len(rows) + COLUMNS - 1) // COLUMNS
    sheet = Image.new("RGBA", (COLUMNS * (CELL_W + 4) + 4, lines * (CELL_H + 4) + 4), SHEET_GREY + (255,))
    for i, (name, folder) in enumerate(rows):
        cell = draw_cell(name, f"{root}/{folder}/{name}")
        sheet.alpha_composite(cell, (4 + (i % COLUMNS) * (CELL_W + 4), 4 + (i // COLUMNS) * (CELL_H + 4)))
    sheet.convert("RGB").save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
