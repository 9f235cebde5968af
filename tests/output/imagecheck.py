"""Independent readers and makers of image files for the output tests.

  pixels PATH OUT      Pillow opens PATH; OUT gets "mode width height" on
                       its first line and the pixel bytes after it (1-bit
                       as one byte a pixel, palette images as RGB)
  rgba PATH OUT        the same with every pixel as red, green, blue, alpha
  tgarle SRC OUT MODE RLE
                       Pillow writes the PNM SRC as a TGA of MODE (L, P, RGB,
                       RGBA), run-length packed when RLE is 1, top-left origin
  tiff SRC OUT MODE COMPRESSION
                       Pillow writes the PNM SRC as a TIFF: MODE 1, L, P,
                       RGB, RGBA or I;16; COMPRESSION raw, tiff_lzw or
                       packbits
"""
import struct
import sys

from PIL import Image


def pixels(path, out):
    im = Image.open(path)
    im.load()
    mode = im.mode
    if mode == "P":
        im = im.convert("RGB")
    elif mode == "1":
        im = im.convert("L")
    with open(out, "wb") as f:
        f.write(("%s %d %d\n" % (mode, im.size[0], im.size[1])).encode())
        f.write(im.tobytes())


def rgba(path, out):
    im = Image.open(path)
    im.load()
    with open(out, "wb") as f:
        f.write(("%s %d %d\n" % (im.mode, im.size[0], im.size[1])).encode())
        f.write(im.convert("RGBA").tobytes())


def tiff(src, out, mode, compression):
    im = Image.open(src)
    if mode == "I;16":
        data = b"".join(struct.pack("<H", v) for v in im.getdata())
        im = Image.frombytes("I;16", im.size, data)
    elif mode == "P":
        im = im.convert("RGB").quantize(colors=64, method=Image.Quantize.MEDIANCUT)
    elif mode != im.mode:
        im = im.convert(mode)
    im.save(out, compression=compression)


def tgarle(src, out, mode, rle):
    im = Image.open(src)
    im = im.convert("RGB").quantize(colors=64) if mode == "P" else im.convert(mode)
    im.save(out, compression="tga_rle" if rle == "1" else None, orientation=1)


if __name__ == "__main__":
    cmd = sys.argv[1]
    if cmd == "pixels":
        pixels(sys.argv[2], sys.argv[3])
    elif cmd == "rgba":
        rgba(sys.argv[2], sys.argv[3])
    elif cmd == "tgarle":
        tgarle(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    elif cmd == "tiff":
        tiff(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5])
    else:
        sys.exit("unknown command " + cmd)
