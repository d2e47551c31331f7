#!/usr/bin/env python3
"""Writes the seeds of the fuzz_ogg target into fuzz/corpus/fuzz_ogg/.

The seeds are encoded by make_ogg_seeds.cpp with the sound tests' Ogg Vorbis
encoder (tests/sound/ogg_encode.h), built here with the system's C++
compiler and libvorbisenc.
"""
import os
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.join(here, "..")
out = os.path.join(root, "fuzz", "corpus", "fuzz_ogg")
os.makedirs(out, exist_ok=True)
flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "vorbisenc", "vorbis", "ogg"], text=True).split()
with tempfile.TemporaryDirectory() as tmp:
    exe = os.path.join(tmp, "make_ogg_seeds")
    subprocess.check_call(["c++", "-std=c++20", "-O1", "-I", os.path.join(root, "tests"), "-o", exe,
                           os.path.join(here, "make_ogg_seeds.cpp")] + flags)
    subprocess.check_call([exe, out])
for name in os.listdir(out):
    assert os.path.getsize(os.path.join(out, name)) < 16384, name
