#!/usr/bin/python3
"""Image files for the image engine's tests, made by Pillow and ImageMagick.

  ie70_fixtures.py make OUT      every variant into OUT, and OUT/manifest:
                                 one line "file width height tolerance" a
                                 file, with file.rgba beside it holding
                                 Pillow's decode as RGBA rows from the top
  ie70_fixtures.py read IN OUT   Pillow's decode of IN as RGBA into OUT,
                                 and "width height" on standard output

Variants that neither tool writes (RLE4 BMP, a BMP stored from the top)
are made here from Pillow's own files, and Pillow's decode of the result
is the expectation all the same.
"""
import os
import struct
import subprocess
import sys

from PIL import Image

CONVERT = "/usr/bin/convert"


def source(w=37, h=23):
    im = Image.new("RGBA", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 7) % 256, (y * 11) % 256, (x * y * 3) % 256, (x * 13 + y * 5) % 256)
    return im


def dump(path, rgba_path):
    im = Image.open(path)
    im.load()
    rgba = im.convert("RGBA")
    with open(rgba_path, "wb") as f:
        f.write(rgba.tobytes())
    return rgba.size


def bmp_top_down(src, dst):
    """The same picture with its rows from the top: a negative height."""
    data = bytearray(open(src, "rb").read())
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    stride = (width * bits + 31) // 32 * 4
    rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(height)]
    struct.pack_into("<i", data, 22, -height)
    data[offset:offset + stride * height] = b"".join(reversed(rows))
    open(dst, "wb").write(bytes(data))


def bmp_rle4(im16, dst):
    """A 4-bit BMP run-length coded: runs of two colours and absolute
    stretches, lines ended and the picture ended."""
    w, h = im16.size
    pal = im16.getpalette()[:48]
    px = im16.load()
    body = bytearray()
    for y in range(h - 1, -1, -1):
        row = [px[x, y] for x in range(w)]
        x = 0
        while x < w:
            n = 1
            while x + n < w and n < 255 and row[x + n] == row[x]:
                n += 1
            # Absolute stretches have an even length: Pillow 9.4 drops the
            # last pixel of an odd one.
            if n >= 3 or w - x < 4:
                body += bytes([n, (row[x] << 4) | row[x]])
                x += n
            else:
                n = min(w - x, 8) & ~1
                body += bytes([0, n])
                chunk = row[x:x + n]
                packed = bytes((chunk[i] << 4) | chunk[i + 1] for i in range(0, n, 2))
                if len(packed) % 2:
                    packed += b"\0"
                body += packed
                x += n
        body += b"\0\0"
    body += b"\0\1"
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 2, len(body), 2835, 2835, 16, 16)
    palette = b"".join(bytes([pal[3 * i + 2], pal[3 * i + 1], pal[3 * i], 0]) for i in range(16))
    offset = 14 + len(header) + len(palette)
    open(dst, "wb").write(b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + header + palette + body)


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


def make(out):
    os.makedirs(out, exist_ok=True)
    src = source()
    rgb = src.convert("RGB")
    grey = src.convert("L")
    bw = grey.point(lambda v: 255 if v > 100 else 0).convert("1")
    pal = rgb.quantize(50)
    pal16 = rgb.quantize(16)
    pal_t = pal.copy()
    pal_t.info["transparency"] = 3
    la = Image.merge("LA", (grey, src.getchannel("A")))
    made = []  # (file, tolerance)

    def save(im, name, tolerance=0, **options):
        im.save(os.path.join(out, name), **options)
        made.append((name, tolerance))

    # BMP: 1, 4 (run-length), 8 bits over palettes, 8 run-length, 16
    # (5-6-5 and 5-5-5), 24 and 32 bits, rows from the bottom and the top.
    save(bw, "bw.bmp")
    save(pal, "pal8.bmp")
    save(rgb, "rgb24.bmp")
    save(src, "rgb32.bmp")
    bmp_top_down(os.path.join(out, "rgb24.bmp"), os.path.join(out, "top24.bmp"))
    bmp_top_down(os.path.join(out, "pal8.bmp"), os.path.join(out, "top8.bmp"))
    made += [("top24.bmp", 0), ("top8.bmp", 0)]
    bmp_rle4(pal16, os.path.join(out, "rle4.bmp"))
    made.append(("rle4.bmp", 0))
    rgb.save(os.path.join(out, "src.png"))
    convert(os.path.join(out, "src.png"), "-colors", "64", "-compress", "RLE", "BMP3:" + os.path.join(out, "rle8.bmp"))
    convert(os.path.join(out, "src.png"), "-define", "bmp:subtype=RGB565", "BMP:" + os.path.join(out, "rgb565.bmp"))
    convert(os.path.join(out, "src.png"), "-define", "bmp:subtype=RGB555", "BMP:" + os.path.join(out, "rgb555.bmp"))
    made += [("rle8.bmp", 0), ("rgb565.bmp", 0), ("rgb555.bmp", 0)]
    # PNG: every colour type at 8 bits, palettes with alpha, 1 and 4 bits,
    # a transparent colour, interlaced.
    save(bw, "bw.png")
    save(grey, "grey.png")
    save(la, "greyalpha.png")
    save(pal, "pal.png")
    save(pal_t, "paltrns.png")
    save(pal16, "pal4bit.png", bits=4)
    save(rgb, "rgb.png")
    save(src, "rgba.png")
    save(rgb, "rgbtrns.png", transparency=(7, 0, 0))
    convert(os.path.join(out, "src.png"), "-interlace", "PNG", os.path.join(out, "interlaced.png"))
    convert(os.path.join(out, "src.png"), "-colorspace", "Gray", "-depth", "4", os.path.join(out, "grey4.png"))
    made += [("interlaced.png", 0), ("grey4.png", 0)]
    # JPEG: baseline and progressive, grey and colour.
    save(rgb, "colour.jpg", 2, quality=90)
    save(rgb, "progressive.jpg", 2, quality=90, progressive=True)
    save(grey, "grey.jpg", 2, quality=90)
    save(grey, "greyprogressive.jpg", 2, quality=90, progressive=True)
    # TGA: types 1, 2, 3 and their run-length forms, both origins.
    save(pal, "pal.tga")
    save(rgb, "rgb.tga")
    save(src, "rgba.tga")
    save(grey, "grey.tga")
    save(pal, "palrle.tga", compression="tga_rle")
    save(src, "rgbarle.tga", compression="tga_rle")
    save(grey, "greyrle.tga", compression="tga_rle")
    save(rgb, "rgbtop.tga", orientation=1)
    save(src, "rgbatoprle.tga", compression="tga_rle", orientation=1)
    # TIFF: RGB, RGBA, grey, black and white, palette; compressions.
    save(rgb, "rgb.tif")
    save(src, "rgba.tif", compression="tiff_lzw")
    save(grey, "grey.tif", compression="tiff_adobe_deflate")
    save(bw, "bw.tif", compression="packbits")
    save(pal, "pal.tif")
    convert(os.path.join(out, "src.png"), "-define", "tiff:tile-geometry=16x16", os.path.join(out, "tiled.tif"))
    made.append(("tiled.tif", 0))
    # GIF: a palette, one with a transparent colour, and only the first of
    # two frames.
    save(pal, "pal.gif")
    save(pal_t, "paltrns.gif", transparency=3)
    second = pal.transpose(Image.Transpose.FLIP_LEFT_RIGHT)
    save(pal, "frames.gif", save_all=True, append_images=[second])
    # PCX: 1 bit, 8 bits over a palette, 24 bits in three planes.
    save(bw, "bw.pcx")
    save(pal, "pal.pcx")
    save(rgb, "rgb.pcx")
    with open(os.path.join(out, "manifest"), "w") as m:
        for name, tolerance in made:
            w, h = dump(os.path.join(out, name), os.path.join(out, name + ".rgba"))
            m.write("%s %d %d %d\n" % (name, w, h, tolerance))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "read":
        w, h = dump(sys.argv[2], sys.argv[3])
        print(w, h)
    else:
        sys.exit("usage: ie70_fixtures.py make OUT | read IN OUT")


if __name__ == "__main__":
    main()
