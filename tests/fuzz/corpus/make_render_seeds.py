#!/usr/bin/python3
"""Writes the seed inputs of the fuzz targets png_image, art_image and note_model into the folders
beside this script: small PNGs of each colour type written byte by byte, small JPEGs (colour,
grey, progressive) made with Pillow for the art reader, and note models with quads, triangles,
comments and junk lines."""
import io
import os
import struct
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(width, height, color_type, depth, rows, extra=b"", interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + extra
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as out:
        out.write(data)


def jpeg(mode, size, colour, **options):
    image = Image.new(mode, size, colour)
    # A second colour in one corner, so the blocks differ.
    image.paste(colour if mode == "L" else (0, 0, 255), (0, 0, size[0] // 2, size[1] // 2))
    out = io.BytesIO()
    image.save(out, "JPEG", quality=80, **options)
    return out.getvalue()


def main():
    write("png_image", "rgba.png", png(2, 2, 6, 8, [bytes(range(8)), bytes(range(8, 16))]))
    write("png_image", "rgb.png", png(3, 1, 2, 8, [bytes([255, 0, 0, 0, 255, 0, 0, 0, 255])]))
    write("png_image", "gray16.png", png(2, 1, 0, 16, [b"\x12\x34\xff\xff"]))
    palette = chunk(b"PLTE", b"\xff\x00\x00\x00\x00\xff") + chunk(b"tRNS", b"\x80")
    write("png_image", "palette.png", png(4, 1, 3, 2, [b"\x1b"], extra=palette))
    write("png_image", "interlaced.png",
          png(3, 3, 4, 8, [b"\x10\x20" * 3, b"\x30\x40" * 3, b"\x50\x60" * 3], interlace=1))
    write("art_image", "colour.jpg", jpeg("RGB", (24, 16), (200, 40, 10)))
    write("art_image", "grey.jpg", jpeg("L", (16, 16), 90))
    write("art_image", "progressive.jpg", jpeg("RGB", (16, 24), (10, 200, 40), progressive=True))
    write("art_image", "wide.png", png(4, 1, 2, 8, [bytes([255, 0, 0] * 4)]))
    write("art_image", "rgba.png", png(2, 2, 6, 8, [bytes(range(8)), bytes(range(8, 16))]))
    write("note_model", "quad.raw", b"# a quad\n-1 -1 0 1 -1 0 1 1 0 -1 1 0\n")
    write("note_model", "mixed.raw",
          b"0 0 0 1 0 0 0 1 0\n1 2 3 4 5 6 7 8 9 10\nv 1 2 3\n\n1e3 -2.5e-2 .5 4 5 6 7 8 9 x\n")
    print("seeds written")


if __name__ == "__main__":
    main()
