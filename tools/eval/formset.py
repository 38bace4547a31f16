"""The forms set: text with ruling lines drawn into it, kept apart from the
other sets.

Each page is a column of body text rendered by tarvisk-pagegen on a US Letter
page; its lines and words are found again from the ink (rows and columns
without ink between them) and rules are drawn in:
- "underline": about a third of the words of every line underlined, the rule
  one pixel below the base line, so that descenders cross it;
- "fields": every line on a fill-in rule across the whole column (text on the
  line), with a short vertical tick at either end;
- "boxes": every line framed by a box a little larger than its ink;
- "table": a ruled table, a horizontal rule under every line across the
  column touching its descenders, and vertical rules at both sides joining
  them.
Every page has a companion with the same text and no rules (NAME-plain.pbm);
the rules carry no text, so the truth of both is the text's. Families come
from the dev and test tiers, at 200 and 300 dpi.
"""
import os
import random
import subprocess
from dataclasses import dataclass

import evalset
import mixedset

SEED = 20261229
KINDS = ("underline", "fields", "boxes", "table")
DPIS = (200, 300)
POINTS = (10, 11, 12)
PAGE_INCHES = evalset.PAGE_INCHES


@dataclass
class FormPage:
    name: str
    tier: str
    family: str
    font: str
    points: float
    dpi: int
    kind: str
    paragraphs: list


def plan(rows, prose, seed=SEED):
    """Per tier and resolution one page of each kind, in a family drawn at random."""
    rng = random.Random(seed)
    pages = []
    for tier in evalset.EVAL_TIERS:
        faces = evalset.regular_faces(rows, tier)
        for dpi in DPIS:
            for kind in KINDS:
                family, path = rng.choice(faces)
                chosen = evalset._text(rng, prose)
                n = len(pages) + 1
                pages.append(FormPage(f"forms-{tier}-{n:02d}-{evalset._slug(family)}-{dpi}-{kind}", tier, family,
                                      path, rng.choice(POINTS), dpi, kind, chosen))
    return pages


class Page:
    def __init__(self, width, rows, bits):
        self.width, self.rows = width, rows
        self.stride = (width + 7) // 8
        self.bits = bits

    def get(self, x, y):
        return self.bits[y * self.stride + x // 8] >> (7 - x % 8) & 1

    def fill(self, x0, y0, x1, y1):
        """Sets the inclusive rectangle (clipped to the page)."""
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, self.width - 1), min(y1, self.rows - 1)
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.bits[y * self.stride + x // 8] |= 0x80 >> (x % 8)

    def row_ink(self):
        return [sum(bin(b).count("1") for b in self.bits[y * self.stride:(y + 1) * self.stride])
                for y in range(self.rows)]


def text_lines(page):
    """(top, bottom, base line) of every band of inked rows; the base line is the last row holding at
    least a third of the band's densest row."""
    ink = page.row_ink()
    lines, y = [], 0
    while y < page.rows:
        if not ink[y]:
            y += 1
            continue
        top = y
        while y < page.rows and ink[y]:
            y += 1
        bottom = y - 1
        peak = max(ink[top:bottom + 1])
        base = max(r for r in range(top, bottom + 1) if 3 * ink[r] >= peak)
        lines.append((top, bottom, base))
    return lines


def words_of(page, top, bottom, gap):
    """(left, right) of the stretches of inked columns of a band split at white gaps of gap or more."""
    cols = [any(page.get(x, y) for y in range(top, bottom + 1)) for x in range(page.width)]
    words, x = [], 0
    while x < page.width:
        if not cols[x]:
            x += 1
            continue
        left, white = x, 0
        while x < page.width and white < gap:
            white = 0 if cols[x] else white + 1
            x += 1
        words.append((left, x - white - 1))
    return words


def draw_rules(page, kind, dpi, rng):
    t = max(2, dpi // 100)  # rule thickness
    lines = text_lines(page)
    if not lines:
        return
    left = min(words_of(page, a, b, dpi // 10)[0][0] for a, b, _ in lines)
    right = max(words_of(page, a, b, dpi // 10)[-1][1] for a, b, _ in lines)
    pad = dpi // 30
    for top, bottom, base in lines:
        if kind == "underline":
            for x0, x1 in words_of(page, top, bottom, max(3, (bottom - top) // 3)):
                if rng.random() < 0.35:
                    page.fill(x0, base + 1, x1, base + t)
        elif kind == "fields":
            page.fill(left - pad, base + 1, right + pad, base + t)
            page.fill(left - pad, base + 1 - 2 * pad, left - pad + t - 1, base + t)
            page.fill(right + pad - t + 1, base + 1 - 2 * pad, right + pad, base + t)
        elif kind == "boxes":
            x0, x1 = left - pad, right + pad
            y0, y1 = top - pad // 2 - t, bottom + pad // 2
            page.fill(x0, y0, x1, y0 + t - 1)
            page.fill(x0, y1, x1, y1 + t - 1)
            page.fill(x0, y0, x0 + t - 1, y1 + t - 1)
            page.fill(x1 - t + 1, y0, x1, y1 + t - 1)
        elif kind == "table":
            page.fill(left - pad, bottom + 1, right + pad, bottom + t)
    if kind == "table":
        top = lines[0][0] - pad
        bottom = lines[-1][1] + t
        page.fill(left - pad, top, right + pad, top + t - 1)
        page.fill(left - pad, top, left - pad + t - 1, bottom)
        page.fill(right + pad - t + 1, top, right + pad, bottom)


def render(pagegen, page, prose, out_dir):
    """Writes NAME.pbm (with rules), NAME-plain.pbm, the truth NAME.txt and the zone NAME.zones (the text
    block); answers an error text or None."""
    base = os.path.join(out_dir, page.name)
    with open(base + ".para", "w", encoding="utf-8") as f:
        f.write("".join(prose[i] + "\n" for i in page.paragraphs))
    cmd = [pagegen, "--dpi", str(page.dpi), "--page", f"{PAGE_INCHES[0]}x{PAGE_INCHES[1]}", "--margin", "1.25",
           "--font", page.font, "--points", str(page.points), "--wrap", "--text", base + ".para",
           "--truth", base + ".txt", "-o", base + "-plain.pbm"]
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        return f"{page.name}: {done.stderr.strip()}"
    width, rows, bits = mixedset.read_pbm(base + "-plain.pbm")
    p = Page(width, rows, bytearray(bits))
    draw_rules(p, page.kind, page.dpi, random.Random(page.name))
    mixedset.write_pbm(base + ".pbm", width, rows, bytes(p.bits))
    m = page.dpi  # the zone: the text block with an inch of margin around it, inside the page
    with open(base + ".zones", "w", encoding="utf-8") as f:
        f.write(f"{m} {m} {width - m} {rows - m}\n")
    return None
