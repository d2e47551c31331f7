#!/usr/bin/env python3
"""Writes the seed archives of the fuzz_zip target into fuzz/corpus/fuzz_zip/."""
import io
import os
import zipfile

out = os.path.join(os.path.dirname(__file__), "..", "fuzz", "corpus", "fuzz_zip")
os.makedirs(out, exist_ok=True)


def write(name, entries):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for entry, data, method in entries:
            info = zipfile.ZipInfo(entry, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data)
    with open(os.path.join(out, name), "wb") as f:
        f.write(buf.getvalue())


write("stored.zip", [("m.bin", b"stored member bytes", zipfile.ZIP_STORED)])
write("deflated.zip", [("m.bin", b"abcabcabc" * 40, zipfile.ZIP_DEFLATED)])
write("folders.zip", [("x.txt", b"x", zipfile.ZIP_STORED), ("d/m.bin", b"in a folder" * 3, zipfile.ZIP_DEFLATED)])
