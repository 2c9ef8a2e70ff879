#!/usr/bin/python3
"""Draws the glyph image of the director's frame statistics and writes it as
a C++ source that embeds the PNG's bytes.

The image is 999 x 54 pixels, 8-bit RGBA: one row of 83 cells of 12 x 32
pixels holding the characters from "." (code 46) upward in code order, in
white DejaVu Sans Mono Bold on transparent; the 22 rows below the cells and
the 3 columns after them stay transparent, so codes outside the cells (a
space wraps around past them) draw nothing.

Usage: make_stats_glyphs.py OUTPUT_CPP [OUTPUT_PNG]
"""

import io
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"
WIDTH, HEIGHT = 999, 54
CELL_W, CELL_H = 12, 32
FIRST = 46


def draw():
    image = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    font = ImageFont.truetype(FONT, 19)
    for index in range(WIDTH // CELL_W):
        ch = chr(FIRST + index)
        if not ch.isprintable():
            continue
        left, top, right, bottom = pen.textbbox((0, 0), ch, font=font)
        x = index * CELL_W + (CELL_W - (right - left)) // 2 - left
        # Baselines line up: the font's ascent sits 6 pixels below the top.
        pen.text((x, 6), ch, font=font, fill=(255, 255, 255, 255))
    return image


def main():
    image = draw()
    if len(sys.argv) > 2:
        image.save(sys.argv[2])
    buffer = io.BytesIO()
    image.save(buffer, format="PNG", optimize=True)
    data = buffer.getvalue()
    rows = []
    for start in range(0, len(data), 20):
        rows.append("    " + ", ".join("0x%02x" % b for b in data[start:start + 20]) + ",")
    source = (
        "// Made by tools/stats_glyphs/make_stats_glyphs.py: the glyphs of the frame statistics.\n"
        "#include \"base/StatsGlyphImage.h\"\n\n"
        "namespace kite {\n\nnamespace {\n\nconst unsigned char kImage[] = {\n" + "\n".join(rows) +
        "\n};\n\n} // namespace\n\n"
        "void statsGlyphImageData(const unsigned char** data, std::size_t* length)\n{\n"
        "    *data = kImage;\n    *length = sizeof kImage;\n}\n\n"
        "std::size_t statsGlyphImageLength()\n{\n    return sizeof kImage;\n}\n\n} // namespace kite\n")
    with open(sys.argv[1], "w") as out:
        out.write(source)


if __name__ == "__main__":
    main()
