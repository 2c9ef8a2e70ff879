#!/usr/bin/python3
# Writes the small seed files of the image fuzz targets into
# fuzz/corpus/image_*/: a few pictures made with Pillow (and ImageMagick for
# a 16-bit PNG) and hand-built texture containers. Run it again to remake them.
import io, os, struct, subprocess, zlib
from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))

def write(target, name, data):
    os.makedirs(os.path.join(here, target), exist_ok=True)
    with open(os.path.join(here, target, name), "wb") as f:
        f.write(data)

def saved(image, fmt, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()

rgba = Image.new("RGBA", (5, 3))
rgba.putdata([(x * 50, y * 80, 255 - x * 40, 60 + x * 30) for y in range(3) for x in range(5)])
palette = Image.new("P", (4, 2))
palette.putpalette([255, 0, 0, 0, 255, 0, 0, 0, 255])
palette.putdata([0, 1, 2, 1, 2, 1, 0, 0])
grey = Image.new("L", (6, 5), 90)

write("image_png", "rgba.png", saved(rgba, "PNG"))
write("image_png", "palette-trns.png", saved(palette, "PNG", transparency=1))
write("image_png", "grey-alpha-interlaced.png", saved(rgba.convert("LA"), "PNG", interlace=1))
write("image_png", "rgba16.png", subprocess.run(["convert", "png:-", "-depth", "16", "PNG64:-"], input=saved(rgba, "PNG"),
                                                 stdout=subprocess.PIPE, check=True).stdout)
write("image_jpeg", "grey.jpg", saved(grey, "JPEG"))
write("image_jpeg", "colour-progressive.jpg", saved(rgba.convert("RGB"), "JPEG", progressive=True))
write("image_tiff", "rgba.tif", saved(rgba, "TIFF"))
write("image_tiff", "grey-lzw.tif", saved(grey, "TIFF", compression="tiff_lzw"))
write("image_webp", "alpha-lossless.webp", saved(rgba, "WEBP", lossless=True))
write("image_webp", "rgb-lossy.webp", saved(rgba.convert("RGB"), "WEBP", quality=50))

def le32(*values):
    return b"".join(struct.pack("<I", v) for v in values)

def pvr2(kind, width, height, payload):
    header = le32(52, height, width, 0, kind, len(payload), 32, 0, 0, 0, 0) + b"PVR!" + le32(1)
    return header + payload

def pvr3(fmt, flags, width, height, levels, payload):
    return (le32(0x03525650, flags) + struct.pack("<Q", fmt) + le32(0, 0, height, width, 1, 1, 1, levels, 4)
            + b"meta" + payload)

pattern = bytes((i * 37 + 11) & 0xFF for i in range(512))
write("image_pvr", "v2-rgba-3-levels.pvr", pvr2(0x12, 4, 4, pattern[:96]))
write("image_pvr", "v2-pvrtc4.pvr", pvr2(0x19, 8, 8, pattern[:64]))
write("image_pvr", "v3-pvrtc2.pvr", pvr3(1, 2, 16, 8, 2, pattern[:64]))
write("image_pvr", "v3-etc1.pvr", pvr3(6, 0, 8, 8, 3, pattern[:48]))

def dds(fourcc, width, height, levels, payload):
    header = bytearray(128)
    header[0:4] = b"DDS "
    header[12:20] = le32(height, width)
    header[28:32] = le32(levels)
    header[84:88] = fourcc
    return bytes(header) + payload

write("image_dds", "dxt1-6x6.dds", dds(b"DXT1", 6, 6, 1, pattern[:32]))
write("image_dds", "dxt5-8x8-3-levels.dds", dds(b"DXT5", 8, 8, 3, pattern[:96]))
write("image_dds", "dxt3-5x3.dds", dds(b"DXT3", 5, 3, 2, pattern[:48]))

def ktx(internal, width, height, levels):
    header = bytearray(64)
    header[0:12] = b"\xabKTX 11\xbb\r\n\x1a\n"
    header[28:32] = le32(internal)
    header[36:44] = le32(width, height)
    header[56:64] = le32(len(levels), 4)
    body = b"kv!!"
    for level in levels:
        body += le32(len(level)) + level
    return bytes(header) + body

write("image_ktx", "atc-rgb-2-levels.ktx", ktx(0x8C92, 8, 8, [pattern[:32], pattern[:8]]))
write("image_ktx", "atc-interpolated-6x5.ktx", ktx(0x87EE, 6, 5, [pattern[:64], pattern[:16], pattern[:16]]))

def pkm(width, height, payload):
    return (b"PKM 10" + struct.pack(">HHHHH", 0, (width + 3) & ~3, (height + 3) & ~3, width, height) + payload)

write("image_pkm", "etc1-5x3.pkm", pkm(5, 3, pattern[:16]))
write("image_pkm", "etc1-8x8.pkm", pkm(8, 8, pattern[:32]))
