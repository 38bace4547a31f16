"""The mixed-content set: text beside pictures, kept apart from the text-only set.

Each page puts a column of body text (rendered by tarvisk-pagegen, 4.25 inches
wide at the left margin of a US Letter page) beside a picture in the right
part of the page: a halftone photograph (error-diffused greyscale), a line
drawing with a logo, or a dithered background band under no text. Every page
has two companions with the same pixels split apart: the text alone (its
accuracy is the reference for the page with the picture) and the picture
alone (every character read there is read inside the picture). Families come
from the dev and test tiers; sizes 9 to 12 pt at 300 dpi.

Reverse-video pages put a shorter column above a black box with white text
(rendered inverted by tarvisk-pagegen) under it. Their text companion holds
the column and their picture companion the box, each with its own truth;
the page's truth is the column's followed by the box's.

Heading pages put one line in large type (24 to 48 pt) above a column of
body text and no picture: their picture companion is the heading alone,
which is text and scored as such, and their text companion the column.
"""
import math
import os
import random
import subprocess
from dataclasses import dataclass

import evalset

SEED = 20261228
DPI = 300
TEXT_INCHES = (5.25, 11)  # the pagegen page of the text column (1-inch margins)
PAGE_INCHES = evalset.PAGE_INCHES
PICTURES = ("halftone", "drawing", "band")
PICTURE_BOX = (5.5, 1.5, 7.75, 6.5)  # inches: left, top, right, bottom
REVERSE_SEED = SEED + 1  # reverse-video pages are planned apart, so the pages above stay the same
REVERSE_COLUMN_INCHES = (7.5, 7.25)  # the pagegen page of the column above the box
REVERSE_BOX_INCHES = (6.5, 1.75)  # the black box, at the left margin
REVERSE_BOX_TOP = 7.75
REVERSE_POINTS = (11, 12, 14, 16)
REVERSE_CHARS = 160
HEADING_SEED = SEED + 2  # heading pages are planned apart too
HEADING_POINTS = (24, 32, 40, 48)
HEADING_CHARS = 24
HEADING_TOP_INCHES = 0.75


@dataclass
class MixedPage:
    name: str
    tier: str
    family: str
    font: str
    points: float
    picture: str
    paragraphs: list
    box_points: float = 0
    box_paragraph: int = 0


def plan(rows, prose, seed=SEED):
    """Per tier one page of each picture kind, in a family drawn at random."""
    rng = random.Random(seed)
    pages = []
    for tier in evalset.EVAL_TIERS:
        faces = evalset.regular_faces(rows, tier)
        for picture in PICTURES:
            family, path = rng.choice(faces)
            n = len(pages) + 1
            pages.append(MixedPage(f"mixed-{tier}-{n:02d}-{evalset._slug(family)}-{picture}", tier, family, path,
                                   rng.choice(evalset.POINTS), picture, evalset._text(rng, prose)))
    rng = random.Random(REVERSE_SEED)
    for tier in evalset.EVAL_TIERS:
        faces = evalset.regular_faces(rows, tier)
        for k in range(2):
            family, path = rng.choice(faces)
            n = len(pages) + 1
            box = [i for i in evalset._text(rng, prose) if len(prose[i]) >= REVERSE_CHARS][:1]
            pages.append(MixedPage(f"mixed-{tier}-{n:02d}-{evalset._slug(family)}-reverse", tier, family, path,
                                   rng.choice(evalset.POINTS), "reverse", evalset._text(rng, prose),
                                   box_points=rng.choice(REVERSE_POINTS), box_paragraph=box[0] if box else 0))
    rng = random.Random(HEADING_SEED)
    for tier in evalset.EVAL_TIERS:
        faces = evalset.regular_faces(rows, tier)
        for k in range(2):
            family, path = rng.choice(faces)
            n = len(pages) + 1
            heading = [i for i in evalset._text(rng, prose) if len(prose[i]) >= HEADING_CHARS][:1]
            pages.append(MixedPage(f"mixed-{tier}-{n:02d}-{evalset._slug(family)}-heading", tier, family, path,
                                   rng.choice(evalset.POINTS), "heading", evalset._text(rng, prose),
                                   box_points=rng.choice(HEADING_POINTS), box_paragraph=heading[0] if heading else 0))
    return pages


def read_pbm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return int(fields[1]), int(fields[2]), bytearray(data[pos + 1:])


def write_pbm(path, width, rows, bits):
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (width, rows) + bytes(bits))


def _halftone(put, box, rng):
    """Floyd-Steinberg dither of a smooth grey field with a few soft shapes."""
    x0, y0, x1, y1 = box
    blobs = [(rng.uniform(x0, x1), rng.uniform(y0, y1), rng.uniform(80, 250), rng.uniform(-0.4, 0.4))
             for _ in range(6)]
    err = [0.0] * (x1 - x0 + 2)
    for y in range(y0, y1):
        nxt = [0.0] * (x1 - x0 + 2)
        for i in range(x1 - x0):
            x = x0 + i
            v = 0.55 + 0.25 * math.sin(x / 97.0) * math.cos(y / 71.0)
            for bx, by, r, d in blobs:
                v += d * math.exp(-((x - bx) ** 2 + (y - by) ** 2) / (r * r))
            v += err[i + 1]
            black = v < 0.5
            if black:
                put(x, y)
            e = v - (0.0 if black else 1.0)
            err[i + 2] += e * 7 / 16
            nxt[i] += e * 3 / 16
            nxt[i + 1] += e * 5 / 16
            nxt[i + 2] += e / 16
        err = nxt


def _drawing(put, box, rng):
    """A line drawing: a frame, circles and spokes, and a solid logo mark."""
    x0, y0, x1, y1 = box

    def dot(x, y, r=2):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                put(int(x) + dx, int(y) + dy)

    for x in range(x0, x1):
        dot(x, y0), dot(x, y1 - 3)
    for y in range(y0, y1):
        dot(x0, y), dot(x1 - 3, y)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    for r in (120, 220, 300):
        for k in range(int(2 * math.pi * r)):
            a = k / r
            dot(cx + r * math.cos(a), cy + r * math.sin(a))
    for k in range(12):
        a = k * math.pi / 6 + rng.uniform(0, 0.2)
        for t in range(0, 300):
            dot(cx + t * math.cos(a), cy + t * math.sin(a), 1)
    lx, ly = x0 + 60, y1 - 260
    for y in range(ly, ly + 200):
        for x in range(lx, lx + 200):
            if (x - lx - 100) ** 2 + (y - ly - 100) ** 2 < 100 ** 2 and not (lx + 80 < x < lx + 120):
                put(x, y)


def _band(put, box, rng):
    """A dithered background band of even grey (ordered dither, 4 x 4)."""
    x0, y0, x1, y1 = box
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    level = rng.uniform(0.25, 0.45)
    for y in range(y0, y1):
        for x in range(x0, x1):
            if bayer[y % 4][x % 4] < level * 16:
                put(x, y)


def _pagegen(pagegen, page_inches, margin, font, points, para, truth, out, invert=False):
    cmd = [pagegen, "--dpi", str(DPI), "--page", f"{page_inches[0]}x{page_inches[1]}", "--margin", str(margin),
           "--font", font, "--points", str(points), "--wrap", "--text", para, "--truth", truth, "-o", out]
    done = subprocess.run(cmd + (["--invert"] if invert else []), capture_output=True, text=True)
    return None if done.returncode == 0 else done.stderr.strip()


def _paste(dest, stride, rows, src_path, left_px, top_px):
    """ORs a PBM into the page bits at a byte-aligned left edge."""
    w, h, bits = read_pbm(src_path)
    s = (w + 7) // 8
    b0 = left_px // 8
    for y in range(h):
        if 0 <= top_px + y < rows:
            row = (top_px + y) * stride + b0
            n = min(s, stride - b0)
            for i in range(n):
                dest[row + i] |= bits[y * s + i]


def _short_text(text, limit):
    """The text cut at a word end near limit characters."""
    if len(text) <= limit:
        return text
    cut = text.rfind(" ", 0, limit)
    return text[:cut if cut > 0 else limit]


def _write_layers(base, width, rows, text, picture):
    """Writes NAME-text.pbm, NAME-picture.pbm and their union NAME.pbm."""
    write_pbm(base + "-text.pbm", width, rows, text)
    write_pbm(base + "-picture.pbm", width, rows, picture)
    write_pbm(base + ".pbm", width, rows, bytes(a | b for a, b in zip(text, picture)))


def _finish_two_column_pieces(base, width, rows, text, picture, truth_order):
    """Writes the layers, the truth NAME.txt (the two pieces' truths in reading order) and removes the
    rendered pieces."""
    _write_layers(base, width, rows, text, picture)
    first, second = truth_order
    with open(base + first, encoding="utf-8") as f, open(base + second, encoding="utf-8") as g:
        truth = f.read().rstrip("\n") + "\n" + g.read()
    with open(base + ".txt", "w", encoding="utf-8") as f:
        f.write(truth)
    for tmp in (".column.pbm", ".box.pbm"):
        os.remove(base + tmp)


def render_reverse(pagegen, page, prose, out_dir):
    """A column above a black box with white text; the truths NAME-text.txt and NAME-picture.txt too."""
    base = os.path.join(out_dir, page.name)
    with open(base + ".para", "w", encoding="utf-8") as f:
        f.write("".join(prose[i] + "\n" for i in page.paragraphs))
    with open(base + ".box.para", "w", encoding="utf-8") as f:
        f.write(_short_text(prose[page.box_paragraph], REVERSE_CHARS) + "\n")
    err = _pagegen(pagegen, REVERSE_COLUMN_INCHES, 1, page.font, page.points, base + ".para", base + "-text.txt",
                   base + ".column.pbm")
    err = err or _pagegen(pagegen, REVERSE_BOX_INCHES, 0.25, page.font, page.box_points, base + ".box.para",
                          base + "-picture.txt", base + ".box.pbm", invert=True)
    if err:
        return f"{page.name}: {err}"
    width, rows = round(PAGE_INCHES[0] * DPI), round(PAGE_INCHES[1] * DPI)
    stride = (width + 7) // 8
    text, picture = bytearray(stride * rows), bytearray(stride * rows)
    _paste(text, stride, rows, base + ".column.pbm", 0, 0)
    _paste(picture, stride, rows, base + ".box.pbm", DPI, round(REVERSE_BOX_TOP * DPI))
    _finish_two_column_pieces(base, width, rows, text, picture, ("-text.txt", "-picture.txt"))
    return None


def render_heading(pagegen, page, prose, out_dir):
    """A heading line in large type above a column; the truths NAME-text.txt and NAME-picture.txt too."""
    base = os.path.join(out_dir, page.name)
    with open(base + ".para", "w", encoding="utf-8") as f:
        f.write("".join(prose[i] + "\n" for i in page.paragraphs))
    with open(base + ".box.para", "w", encoding="utf-8") as f:
        f.write(_short_text(prose[page.box_paragraph], HEADING_CHARS) + "\n")
    heading_inches = round(2 * 1.3 * page.box_points / 72 + 0.5, 2)  # room for two lines
    err = _pagegen(pagegen, (7.5, heading_inches), 0.25, page.font, page.box_points, base + ".box.para",
                   base + "-picture.txt", base + ".box.pbm")
    column_inches = (7.5, round(PAGE_INCHES[1] - HEADING_TOP_INCHES - heading_inches - 0.5, 2))
    err = err or _pagegen(pagegen, column_inches, 0.25, page.font, page.points, base + ".para", base + "-text.txt",
                          base + ".column.pbm")
    if err:
        return f"{page.name}: {err}"
    width, rows = round(PAGE_INCHES[0] * DPI), round(PAGE_INCHES[1] * DPI)
    stride = (width + 7) // 8
    text, picture = bytearray(stride * rows), bytearray(stride * rows)
    top = round(HEADING_TOP_INCHES * DPI)
    _paste(picture, stride, rows, base + ".box.pbm", 3 * DPI // 4, top)
    _paste(text, stride, rows, base + ".column.pbm", 3 * DPI // 4, top + round(heading_inches * DPI))
    _finish_two_column_pieces(base, width, rows, text, picture, ("-picture.txt", "-text.txt"))
    return None


def render(pagegen, page, prose, out_dir):
    """Writes NAME.pbm (text and picture), NAME-text.pbm, NAME-picture.pbm and the truth NAME.txt;
    answers an error text or None."""
    if page.picture == "reverse":
        return render_reverse(pagegen, page, prose, out_dir)
    if page.picture == "heading":
        return render_heading(pagegen, page, prose, out_dir)
    base = os.path.join(out_dir, page.name)
    with open(base + ".para", "w", encoding="utf-8") as f:
        f.write("".join(prose[i] + "\n" for i in page.paragraphs))
    cmd = [pagegen, "--dpi", str(DPI), "--page", f"{TEXT_INCHES[0]}x{TEXT_INCHES[1]}", "--margin", "1",
           "--font", page.font, "--points", str(page.points), "--wrap", "--text", base + ".para",
           "--truth", base + ".txt", "-o", base + ".column.pbm"]
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        return f"{page.name}: {done.stderr.strip()}"
    width, rows = round(PAGE_INCHES[0] * DPI), round(PAGE_INCHES[1] * DPI)
    stride = (width + 7) // 8
    cw, ch, column = read_pbm(base + ".column.pbm")
    text = bytearray(stride * rows)
    cs = (cw + 7) // 8
    for y in range(min(ch, rows)):
        text[y * stride:y * stride + cs] = column[y * cs:(y + 1) * cs]
    picture = bytearray(stride * rows)

    def put(x, y):
        if 0 <= x < width and 0 <= y < rows:
            picture[y * stride + x // 8] |= 0x80 >> (x % 8)

    box = tuple(round(v * DPI) for v in PICTURE_BOX)
    {"halftone": _halftone, "drawing": _drawing, "band": _band}[page.picture](put, box,
                                                                            random.Random(page.name))
    _write_layers(base, width, rows, text, picture)
    os.remove(base + ".column.pbm")
    return None
