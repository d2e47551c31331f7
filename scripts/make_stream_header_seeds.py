#!/usr/bin/env python3
"""Writes seed inputs of the stream header fuzz target.

Each seed is one byte choosing the exception mask (bit 0: the default mask)
followed by a stream: native, rw1/rw2 (plain and zlib-packed) and legacy,
with a few factory references in the body.
Usage: make_stream_header_seeds.py [output folder]
"""
import os
import struct
import sys
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus", "fuzz_stream_header")
os.makedirs(out, exist_ok=True)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def le16(v):
    return struct.pack("<H", v & 0xFFFF)


def g1rw(tag, flags, packer, body, packed=None):
    data = zlib.compress(body) if flags & 1 else body
    packed_size = len(data) if packed is None else packed
    return tag + b"\0" + le32(flags) + le32(packer) + le32(0) + le32(packed_size) + le32(len(body)) + data


legacy_refs = le32(7) + le32(3) + b"img" + le32(7) + le32(1) + le32(3) + b"pal" + le32(12) + le32(0) + le32(1)
rw1_refs = le32(7) + le32(3) + b"img" + le32(1) + le32(0xFFFFFFFF) + le32(9) + le32(3) + b"pal"
rw2_refs = le32(7) + le16(0xFFFF) + le32(3) + b"img" + le32(1) + le16(0) + le32(9) + le16(0xFFFF) + le32(3) + b"pal"

seeds = {
    "native": b"orvik::io::Stream" + le32(0x31) + legacy_refs,
    "rw1_plain": g1rw(b"rw1", 0, 1, rw1_refs),
    "rw1_packed": g1rw(b"rw1", 1, 1, rw1_refs * 8),
    "rw2_plain": g1rw(b"rw2", 0, 1, rw2_refs),
    "rw2_packed": g1rw(b"rw2", 1, 1, rw2_refs * 8),
    "rw1_zembric": g1rw(b"rw1", 1, 0, rw1_refs),
    "rw2_encrypted": g1rw(b"rw2", 2, 1, rw2_refs),
    "legacy_refs": legacy_refs,
    "legacy_bitmap": b"BM" + le32(62) + le32(0) + le32(54) + b"\0" * 8,
}
for name, stream in seeds.items():
    for mask in (0, 1):
        with open(os.path.join(out, "%s_%d" % (name, mask)), "wb") as f:
            f.write(bytes([mask]) + stream)
