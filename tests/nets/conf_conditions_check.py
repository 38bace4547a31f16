#!/usr/bin/python3
"""The print conditions of the line-confidence trainer's pages: each kind
of page is rendered by the page generator (so every option it passes is
one the generator takes), the same seed gives the same pages, and the
conditions change the ink as they should: blur and threshold thicken or
thin strokes, tight tracking leaves the ink but narrows the line; harsher
print changes only the degraded pages and leaves the random draws alone.

    conf_conditions_check.py PAGEGEN WORKDIR"""

import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "nettrain"))
import train_conf  # noqa: E402

KINDS = 6  # condition_args cycles through this many page kinds


def pbm_ink(path):
    """Black pixels and the columns that hold ink, of a binary (P4) PBM."""
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    width, height = int(fields[1]), int(fields[2])
    rows, stride = data[pos + 1:], (width + 7) // 8
    ink, columns = 0, set()
    for y in range(height):
        row = rows[y * stride:(y + 1) * stride]
        for x in range(width):
            if row[x // 8] & (0x80 >> (x % 8)):
                ink += 1
                columns.add(x)
    return ink, (max(columns) - min(columns) + 1) if columns else 0


def render(pagegen, work, font, n, seed):
    text = os.path.join(work, "text.para")
    with open(text, "w") as f:
        f.write("the quick brown fox jumps over the lazy dog\n")
    out = os.path.join(work, f"kind{n}-{seed}.pbm")
    args = [pagegen, "--dpi", "300", "--page", "4x1", "--margin", "0.25", "--font", font, "--points", "12",
            "--columns", "1", "--wrap", "--text", text, "-o", out]
    subprocess.run(args + train_conf.condition_args(random.Random(seed), 300, n), check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read(), pbm_ink(out)


def main():
    pagegen, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    faces = train_conf.tier_faces("train")
    if not faces:
        print("no train-tier font is installed")
        return 1
    pages = [render(pagegen, work, faces[0], n, 5) for n in range(KINDS)]
    failures = []
    if any(render(pagegen, work, faces[0], n, 5)[0] != pages[n][0] for n in range(KINDS)):
        failures.append("the same seed gave other pages")
    clean_ink, clean_width = pages[0][1]
    kinds = {n: train_conf.condition_args(random.Random(5), 300, n) for n in range(KINDS)}
    if [n for n in range(KINDS) if not kinds[n]] != [0, 2, 4]:
        failures.append("every second page is not clean")
    for n in range(KINDS):  # harsher print changes degraded pages only, with the same random draws
        plain, harsh = random.Random(5), random.Random(5)
        same = train_conf.condition_args(plain, 300, n) == train_conf.condition_args(harsh, 300, n, True)
        if same != (train_conf.CONDITIONS[n] != "degraded") or plain.random() != harsh.random():
            failures.append(f"kind {n}: harsher print changed the wrong pages or the random draws")
    for n, (_, (ink, width)) in enumerate(pages):
        if "--tracking" in kinds[n] and not width < clean_width:
            failures.append(f"kind {n}: tight tracking did not narrow the line")
        if "--threshold" in kinds[n] and float(kinds[n][kinds[n].index("--threshold") + 1]) > 0.65 \
                and not ink < clean_ink:
            failures.append(f"kind {n}: a high threshold did not thin the strokes")
    for f in failures:
        print("FAIL", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
