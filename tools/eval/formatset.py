"""The formatted set: pages whose structure is known, for the paragraphs,
alignments and tab stops that the formatting analysis finds.

Every page (US Letter, 1-inch margins) holds, from the top: a centred title,
a flush-right line, paragraphs with a first-line indent and no space between
them, paragraphs set flush left with a blank line between them, paragraphs
with a hanging indent under a label, a tabbed list (three columns starting
at tab stops) and a table of aligned columns (a name column flush left and
two number columns flush right). Each paragraph is broken into lines by
tarvisk-pagegen at the width it is set in; then every line and cell is
rendered once, all of them in one tarvisk-pagegen page with a blank line
between them, and each is cut out and placed where the structure puts it.

NAME.txt holds the truth text (one blank line between paragraphs; a row's
cells joined by a space); NAME.json the structure: per line its text, its
paragraph number, its kind ("title", "right", "indented", "block",
"hanging", "tabbed", "table") and its box, and per cell of a row its box and
its stop (the x the cell starts at, or ends at for a flush-right column).
Families come from the dev and test tiers.
"""
import json
import os
import random
import subprocess
from dataclasses import dataclass

import evalset
import mixedset

SEED = 20261230
PAGES_PER_TIER = 3
DPIS = (300, 200)
POINTS = (10, 11, 12)
PAGE_INCHES = evalset.PAGE_INCHES
MARGIN_IN = 1.0
INDENT_IN = 0.35           # first-line indent
INDENT_HOLDER = "nnnn"     # stands for the indent while a paragraph is broken into lines
HANG_IN = 0.45             # hanging indent
TAB_STOPS_IN = (0.0, 2.25, 4.5)             # the tabbed list's left stops, from the margin
TABLE_STOPS_IN = (0.0, 3.75, 5.75)          # the table's name stop (left) and number stops (right)
MAX_WORDS = 70             # words of a paragraph at most


@dataclass
class FormattedPage:
    name: str
    tier: str
    family: str
    font: str
    points: float
    dpi: int
    seed: int


def plan(rows, seed=SEED):
    rng = random.Random(seed)
    pages = []
    for tier in evalset.EVAL_TIERS:
        faces = evalset.regular_faces(rows, tier)
        for i in range(PAGES_PER_TIER):
            family, path = rng.choice(faces)
            dpi = DPIS[i % len(DPIS)]
            n = len(pages) + 1
            pages.append(FormattedPage(f"formatted-{tier}-{n:02d}-{evalset._slug(family)}-{dpi}", tier, family,
                                       path, rng.choice(POINTS), dpi, rng.randrange(1 << 30)))
    return pages


def _paragraph(rng, prose, words):
    """A paragraph of about words words from a prose paragraph."""
    text = rng.choice(prose).split()
    return " ".join(text[:min(len(text), words)])


def _words(rng, prose, n):
    pool = [w.strip(".,;:!?\"'()") for p in prose for w in p.split()]
    pool = [w for w in pool if w.isalpha() and 3 <= len(w) <= 10]
    return [rng.choice(pool) for _ in range(n)]


def _structure(rng, prose):
    """The page's blocks: (kind, content) in order; paragraphs are text, rows lists of cells."""
    title = " ".join(w.capitalize() for w in _words(rng, prose, rng.randint(3, 5)))
    right = f"{rng.randint(1, 28)} {rng.choice(['March', 'April', 'June', 'October'])} {rng.randint(1990, 2030)}"
    blocks = [("title", title), ("right", right)]
    blocks += [("indented", _paragraph(rng, prose, rng.randint(35, MAX_WORDS))) for _ in range(2)]
    blocks += [("block", _paragraph(rng, prose, rng.randint(25, MAX_WORDS))) for _ in range(2)]
    for k in range(2):
        blocks.append(("hanging", f"{k + 1}. " + _paragraph(rng, prose, rng.randint(25, 50))))
    tabbed = []
    for _ in range(rng.randint(4, 5)):
        a, b = _words(rng, prose, 2)
        tabbed.append([a.capitalize(), b, str(rng.randint(2, 9999))])
    blocks.append(("tabbed", tabbed))
    table = []
    for _ in range(rng.randint(4, 5)):
        table.append([" ".join(_words(rng, prose, 2)).capitalize(), f"{rng.randint(1, 999)}.{rng.randint(0, 99):02d}",
                      str(rng.randint(10, 99999))])
    blocks.append(("table", table))
    return blocks


def _pagegen(pagegen, page, args):
    done = subprocess.run([pagegen, "--dpi", str(page.dpi), "--font", page.font, "--points", str(page.points)]
                          + args, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{page.name}: {done.stderr.strip()}")


def _wrap(pagegen, page, text, width_in, work):
    """The lines tarvisk-pagegen breaks text into at width_in inches."""
    para, truth = work + ".wrap.para", work + ".wrap.txt"
    with open(para, "w", encoding="utf-8") as f:
        f.write(text + "\n")
    _pagegen(pagegen, page, ["--page", f"{width_in + 1:.3f}x40", "--margin", "0.5", "--wrap", "--text", para,
                             "--truth", truth, "-o", work + ".wrap.pbm"])
    with open(truth, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip()]


class Bits:
    """A 1-bit page as one integer per row, the leftmost pixel in the top bit."""

    def __init__(self, width, rows, data=None):
        self.width, self.rows = width, rows
        self.stride = (width + 7) // 8
        self.bits = self.stride * 8
        self.row = [int.from_bytes(data[y * self.stride:(y + 1) * self.stride], "big") if data else 0
                    for y in range(rows)]

    def to_bytes(self):
        return b"".join(r.to_bytes(self.stride, "big") for r in self.row)

    def ink_columns(self, top, bottom):
        """(left, right) of the ink in rows top..bottom."""
        acc = 0
        for y in range(top, bottom + 1):
            acc |= self.row[y]
        left = self.bits - acc.bit_length()
        right = self.bits - 1 - ((acc & -acc).bit_length() - 1)
        return left, right


def _bands(src, pitch_hint):
    """(top, bottom) of the bands of inked rows, bands closer than a third of pitch_hint joined."""
    bands, y = [], 0
    while y < src.rows:
        if not src.row[y]:
            y += 1
            continue
        top = y
        while y < src.rows and src.row[y]:
            y += 1
        if bands and top - bands[-1][1] - 1 < pitch_hint / 3:
            bands[-1] = (bands[-1][0], y - 1)
        else:
            bands.append((top, y - 1))
    return bands


def _base_row(src, top, bottom):
    ink = [bin(src.row[y]).count("1") for y in range(top, bottom + 1)]
    peak = max(ink)
    return top + max(i for i, v in enumerate(ink) if 3 * v >= peak)


def _layout(pagegen, page, blocks, work):
    """The lines of the page in order: dicts of kind, paragraph number, cells (text, alignment, x)."""
    dpi = page.dpi
    width_in = PAGE_INCHES[0] - 2 * MARGIN_IN
    left = round(MARGIN_IN * dpi)
    right = round((PAGE_INCHES[0] - MARGIN_IN) * dpi)
    lines = []
    for number, (kind, content) in enumerate(blocks):
        if kind == "title":
            lines.append(dict(kind=kind, para=number, cells=[(content, "centre", (left + right) // 2)]))
        elif kind == "right":
            lines.append(dict(kind=kind, para=number, cells=[(content, "right", right)]))
        elif kind == "indented":
            wrapped = _wrap(pagegen, page, INDENT_HOLDER + " " + content, width_in, work)
            wrapped[0] = wrapped[0][len(INDENT_HOLDER) + 1:]
            for i, text in enumerate(wrapped):
                x = left + (round(INDENT_IN * dpi) if i == 0 else 0)
                lines.append(dict(kind=kind, para=number, cells=[(text, "left", x)]))
        elif kind == "block":
            for text in _wrap(pagegen, page, content, width_in, work):
                lines.append(dict(kind=kind, para=number, cells=[(text, "left", left)]))
        elif kind == "hanging":
            for i, text in enumerate(_wrap(pagegen, page, content, width_in - HANG_IN, work)):
                x = left + (round(HANG_IN * dpi) if i else 0)
                lines.append(dict(kind=kind, para=number, cells=[(text, "left", x)]))
        elif kind == "tabbed":
            for row in content:
                lines.append(dict(kind=kind, para=number, cells=[
                    (cell, "left", left + round(stop * dpi)) for cell, stop in zip(row, TAB_STOPS_IN)]))
        elif kind == "table":
            for row in content:
                cells = [(row[0], "left", left + round(TABLE_STOPS_IN[0] * dpi))]
                cells += [(cell, "right", left + round(stop * dpi)) for cell, stop in zip(row[1:], TABLE_STOPS_IN[1:])]
                lines.append(dict(kind=kind, para=number, cells=cells))
    return lines


# Blocks that are followed by a blank line on the page.
SPACED_AFTER = ("title", "right", "block", "hanging", "tabbed", "table")


def render(pagegen, page, prose, out_dir):
    """Writes NAME.pbm, NAME.txt and NAME.json; answers an error text or None."""
    base = os.path.join(out_dir, page.name)
    rng = random.Random(page.seed)
    try:
        lines = _layout(pagegen, page, _structure(rng, prose), base)
        items = [cell[0] for line in lines for cell in line["cells"]]
        # Every line and cell once, a blank line between them.
        with open(base + ".items", "w", encoding="utf-8") as f:
            f.write("\n\n".join(items) + "\n")
        height = 2 + len(items) * 2 * page.points * 1.5 / 72
        _pagegen(pagegen, page, ["--page", f"{PAGE_INCHES[0]}x{min(height, 99):.2f}", "--margin", "1",
                                 "--text", base + ".items", "-o", base + ".items.pbm"])
    except RuntimeError as e:
        return str(e)
    width, rows, data = mixedset.read_pbm(base + ".items.pbm")
    src = Bits(width, rows, data)
    hint = page.points * page.dpi / 72
    bands = _bands(src, hint)
    if len(bands) != len(items):
        return f"{page.name}: {len(bands)} ink bands for {len(items)} lines and cells"
    bases = [_base_row(src, t, b) for t, b in bands]
    steps = sorted(bases[i + 1] - bases[i] for i in range(len(bases) - 1))
    pitch = steps[len(steps) // 2] // 2
    first = sorted(bases[i] - 2 * pitch * i for i in range(len(bases)))[len(bases) // 2]

    out = Bits(round(PAGE_INCHES[0] * page.dpi), round(PAGE_INCHES[1] * page.dpi))
    y = round(MARGIN_IN * page.dpi) + pitch
    item = 0
    truth_lines, structure = [], []
    for i, line in enumerate(lines):
        boxes = []
        for text, align, x in line["cells"]:
            top, bottom = bands[item]
            base_row = first + 2 * pitch * item
            item += 1
            ink_left, ink_right = src.ink_columns(top, bottom)
            dx = {"left": x - ink_left, "right": x - ink_right,
                  "centre": x - (ink_left + ink_right) // 2}[align]
            dy = y - base_row
            if top + dy < 0 or bottom + dy >= out.rows:
                return f"{page.name}: the text does not fit the page"
            for r in range(top, bottom + 1):
                row = src.row[r]
                out.row[r + dy] |= (row >> dx if dx >= 0 else row << -dx) & ((1 << out.bits) - 1)
            boxes.append(dict(text=text, align=align, stop=x,
                              box=[ink_left + dx, top + dy, ink_right + dx, bottom + dy]))
        structure.append(dict(kind=line["kind"], para=line["para"], text=" ".join(c["text"] for c in boxes),
                              box=[min(c["box"][0] for c in boxes), min(c["box"][1] for c in boxes),
                                   max(c["box"][2] for c in boxes), max(c["box"][3] for c in boxes)],
                              cells=boxes))
        if i > 0 and line["para"] != lines[i - 1]["para"]:
            truth_lines.append("")
        truth_lines.append(structure[-1]["text"])
        y += pitch
        last_of_block = i + 1 == len(lines) or lines[i + 1]["para"] != line["para"]
        if last_of_block and (line["kind"] in SPACED_AFTER or i + 1 == len(lines)
                              or lines[i + 1]["kind"] != line["kind"]):
            y += pitch
    if y > out.rows - round(MARGIN_IN * page.dpi) * 0.5:
        return f"{page.name}: the text does not fit the page"
    mixedset.write_pbm(base + ".pbm", out.width, out.rows, out.to_bytes())
    with open(base + ".txt", "w", encoding="utf-8") as f:
        f.write("\n".join(truth_lines) + "\n")
    with open(base + ".json", "w", encoding="utf-8") as f:
        json.dump(dict(dpi=page.dpi, pitch=pitch, lines=structure), f, indent=1)
    for suffix in (".items", ".items.pbm", ".wrap.para", ".wrap.txt", ".wrap.pbm"):
        if os.path.exists(base + suffix):
            os.remove(base + suffix)
    return None
