#!/usr/bin/python3
"""Makes the application's two interface fonts from Debian's font packages.

The views print Latin, Greek, a few symbols (delta, infinity, degree, micro,
mu) and Japanese, and the PDF report embeds the same files, which needs
TrueType outlines. Noto Sans CJK JP has the Japanese and most of the rest
but ships CFF outlines and lacks the accented Greek capitals and vowels;
DejaVu Sans fills those gaps. For each weight this script keeps the
characters the interface can show, converts the CFF outlines to quadratic
TrueType outlines, adds the missing Greek from DejaVu scaled to the same
em, and writes the file under the name the application asks for.

Usage: make_fonts.py OUTPUT_FONTS_DIR LOCALIZATION_DIR
"""

import json
import os
import sys

from fontTools import subset
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.scaleUpem import scale_upem

NOTO_DIR = "/usr/share/fonts/opentype/noto"
DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu"
NOTO_JP_INDEX = 0  # the JP member of the Noto Sans CJK collection

WEIGHTS = [
    ("mplus-1c-regular.ttf", "NotoSansCJK-Regular.ttc", "DejaVuSans.ttf"),
    ("mplus-1c-bold.ttf", "NotoSansCJK-Bold.ttc", "DejaVuSans-Bold.ttf"),
]
OUTPUT_FOLDER = "mplus-TESTFLIGHT-063"

# Blocks kept whole where the source font has them.
RANGES = [
    (0x0020, 0x007E), (0x00A0, 0x024F),  # Latin, Latin-1, Latin Extended A and B
    (0x0370, 0x03FF),                    # Greek
    (0x2000, 0x206F),                    # punctuation
    (0x2070, 0x209F), (0x20A0, 0x20CF),  # super/subscripts, currency
    (0x2100, 0x214F), (0x2150, 0x218F),  # letterlike, number forms
    (0x2190, 0x21FF), (0x2200, 0x22FF),  # arrows, mathematical operators
    (0x2300, 0x23FF), (0x2460, 0x24FF),  # technical, enclosed numbers
    (0x2500, 0x25FF), (0x2600, 0x26FF),  # box drawing, shapes, symbols
    (0x3000, 0x30FF), (0x31F0, 0x31FF),  # CJK punctuation, kana
    (0xFF00, 0xFFEF),                    # half- and full-width forms
]


def japanese_ideographs():
    """The unified ideographs of the Japanese industrial standard sets."""
    kept = []
    for code in range(0x4E00, 0xA000):
        try:
            chr(code).encode("cp932")
        except UnicodeEncodeError:
            continue
        kept.append(code)
    return kept


def localized_characters(folder):
    found = set()
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                found.update(ord(c) for c in json.dumps(json.load(f), ensure_ascii=False))
    return found


def wanted_characters(localization_dir):
    codes = set()
    for first, last in RANGES:
        codes.update(range(first, last + 1))
    codes.update(japanese_ideographs())
    codes.update(localized_characters(localization_dir))
    return codes


def truetype_glyph(glyph_set, name, cubic):
    """Glyph `name` of `glyph_set` with quadratic outlines and no components;
    cubic outlines are converted, which also turns them to TrueType's
    clockwise direction."""
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    pen = TTGlyphPen(None)
    recording.replay(Cu2QuPen(pen, max_err=1.0, reverse_direction=True) if cubic else pen)
    return pen.glyph()


def to_truetype(font):
    """Replaces the font's CFF table by glyf and loca tables."""
    order = font.getGlyphOrder()
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = order
    glyf.glyphs = {name: truetype_glyph(glyph_set, name, True) for name in order}
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    maxp = font["maxp"]
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements", "maxComponentDepth",
                  "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].glyphDataFormat = 0
    post = font["post"]
    post.formatType = 3.0
    font.sfntVersion = "\x00\x01\x00\x00"


def add_missing(font, donor_path, codes):
    """Copies the glyphs of `codes` that `font` lacks from the donor font."""
    donor = TTFont(donor_path)
    scale_upem(donor, font["head"].unitsPerEm)
    donor_cmap = donor.getBestCmap()
    donor_set = donor.getGlyphSet()
    cmap = font.getBestCmap()
    order = list(font.getGlyphOrder())
    glyf = font["glyf"]
    added = {}
    for code in sorted(codes):
        if code in cmap or code not in donor_cmap:
            continue
        source = donor_cmap[code]
        name = "dv_" + source
        if name not in glyf.glyphs:
            glyph = truetype_glyph(donor_set, source, False)
            glyf.glyphs[name] = glyph
            order.append(name)
            advance = donor["hmtx"][source][0]
            glyph.recalcBounds(glyf)
            font["hmtx"][name] = (advance, getattr(glyph, "xMin", 0))
        added[code] = name
    font.setGlyphOrder(order)
    glyf.glyphOrder = order
    # The donor's licence asks for its copyright notice beside its glyphs.
    notice = font["name"].getDebugName(0) + " Glyphs from " + donor["name"].getDebugName(4) + ": " + \
        donor["name"].getDebugName(0)
    font["name"].setName(notice, 0, 3, 1, 0x409)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap.update({c: n for c, n in added.items() if table.format != 4 or c <= 0xFFFF})


def make_font(noto_path, dejavu_path, codes, output_path):
    font = TTFont(noto_path, fontNumber=NOTO_JP_INDEX)
    options = subset.Options()
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "BASE", "VORG", "vhea", "vmtx"]
    options.layout_features = []
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codes)
    subsetter.subset(font)
    to_truetype(font)
    add_missing(font, dejavu_path, codes)
    tmp = output_path + ".tmp"
    font.save(tmp)
    os.replace(tmp, output_path)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out_dir = os.path.join(sys.argv[1], OUTPUT_FOLDER)
    os.makedirs(out_dir, exist_ok=True)
    codes = wanted_characters(sys.argv[2])
    for out_name, noto_name, dejavu_name in WEIGHTS:
        make_font(os.path.join(NOTO_DIR, noto_name), os.path.join(DEJAVU_DIR, dejavu_name), codes,
                  os.path.join(out_dir, out_name))


if __name__ == "__main__":
    main()
