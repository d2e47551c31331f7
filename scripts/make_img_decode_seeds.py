#!/usr/bin/env python3
"""Writes the seeds of the fuzz_tga and fuzz_jpg targets into fuzz/corpus/.

TGA seeds are written here, one per image type, depth and coding; JPEG
seeds by make_jpg_seeds.c, built with the system's C compiler and libjpeg.
"""
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "..", "fuzz", "corpus")


def tga(image_type, depth, width, height, pixels, cmap=b"", cmap_len=0, cmap_bits=0, id_field=b"", top=False):
    head = struct.pack("<BBBHHBHHHHBB", len(id_field), 1 if cmap_len else 0, image_type, 0, cmap_len, cmap_bits,
                       0, 0, width, height, depth, (8 if depth == 32 else 0) | (0x20 if top else 0))
    return head + id_field + cmap + pixels


def rle(pixels, bpp):
    out = bytearray()
    px = [pixels[i:i + bpp] for i in range(0, len(pixels), bpp)]
    i = 0
    while i < len(px):
        run = 1
        while i + run < len(px) and run < 128 and px[i + run] == px[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + px[i]
            i += run
            continue
        raw = 1
        while i + raw < len(px) and raw < 128 and not (i + raw + 1 < len(px) and px[i + raw] == px[i + raw + 1]):
            raw += 1
        out += bytes([raw - 1]) + b"".join(px[i:i + raw])
        i += raw
    return bytes(out)


def picture(width, height, bpp):
    return bytes(((x // 3) * 40 + y * 17 + c * 90) & 0xFF for y in range(height) for x in range(width) for c in range(bpp))


def write_tga_seeds():
    out = os.path.join(corpus, "fuzz_tga")
    os.makedirs(out, exist_ok=True)
    w, h = 7, 5
    seeds = {}
    for depth in (16, 24, 32):
        px = picture(w, h, depth // 8)
        seeds["true%d.tga" % depth] = tga(2, depth, w, h, px, top=(depth == 32))
        seeds["true%d_rle.tga" % depth] = tga(10, depth, w, h, rle(px, depth // 8), id_field=b"seed")
    idx = picture(w, h, 1)
    for bits in (16, 24, 32):
        n = 256
        cmap = bytes((i * 37 + k) & 0xFF for i in range(n) for k in range(bits // 8))
        seeds["mapped_map%d.tga" % bits] = tga(1, 8, w, h, idx, cmap, n, bits)
        seeds["mapped_map%d_rle.tga" % bits] = tga(9, 8, w, h, rle(idx, 1), cmap, n, bits)
    seeds["grey.tga"] = tga(3, 8, w, h, idx)
    seeds["short_map.tga"] = tga(1, 8, 2, 1, bytes([1, 250]), bytes(6), 2, 24)
    for name, data in seeds.items():
        assert len(data) < 4096, name
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def write_jpg_seeds():
    out = os.path.join(corpus, "fuzz_jpg")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "make_jpg_seeds")
        subprocess.check_call(["cc", "-O1", "-o", exe, os.path.join(here, "make_jpg_seeds.c"), "-ljpeg"])
        subprocess.check_call([exe, out])
    for name in os.listdir(out):
        assert os.path.getsize(os.path.join(out, name)) < 4096, name


write_tga_seeds()
write_jpg_seeds()
