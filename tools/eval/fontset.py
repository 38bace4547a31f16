"""The fonts set: pages whose lines mix faces and sizes, to measure how
often the engine gives each word the right style.

Per tier (dev, test) and per family of the tier (grouped by kind: serif,
sans, fixed pitch) one clean 300-dpi page whose lines are runs of one to
four words, each run in a face of the family (regular, bold, italic or bold
italic, as the family has them) at a size from 8 to 24 pt; a line keeps one
size for a stretch of runs so that every size comes with enough words to
measure. The truth of every word (its text, bold, italic, serif, fixed
pitch, points) is written beside the page as tab-separated lines. The plan
is a pure function of the tier table, the prose and a seed.
"""
import os
import random
import subprocess
from dataclasses import dataclass

SEED = 20261229
TIERS = ("dev", "test")
DPI = 300
POINTS = (8, 9, 10, 11, 12, 14, 16, 18, 20, 24)
PAGE_INCHES = (8.5, 11)
MARGIN_INCHES = 1
# The kind of every dev and test family: what the pitch answers are held
# against, and the serif answers for the proportional ones.
FAMILY_KIND = {
    "Gentium": "serif", "Gentium Plus": "serif", "Gentium Book Plus": "serif", "Quattrocento": "serif",
    "Inconsolata": "fixed", "Linux Libertine": "serif", "Charis SIL": "serif", "EB Garamond": "serif",
    "Linux Biolinum": "sans", "URW Gothic": "sans", "TeX Gyre Adventor": "sans", "Go": "sans",
    "Go Mono": "fixed",
}
# Fixed-pitch families with serifs (Go Mono's slabs); the others are sans.
FIXED_WITH_SERIFS = {"Go Mono"}
STYLE_FLAGS = {"regular": (False, False), "bold": (True, False), "italic": (False, True),
               "bolditalic": (True, True)}
# Widths of a character in ems, generous so that planned lines fit.
EM_SHARE = {"serif": 0.56, "sans": 0.62, "fixed": 0.62}
LINE_PITCH = 1.7  # line height in points per point of the largest size, generous


@dataclass
class FontPage:
    name: str
    tier: str
    family: str
    kind: str
    lines: list = None  # lists of (path, style, points, text)


def faces_by_family(rows, tier):
    """{family: {style: path}} of the tier's families with a known kind."""
    out = {}
    for r in rows:
        if r.tier == tier and r.family in FAMILY_KIND:
            out.setdefault(r.family, {})[r.style] = r.path
    return out


def plan(rows, prose, seed=SEED):
    rng = random.Random(seed)
    words = " ".join(prose).split()
    at = 0
    pages = []
    width = (PAGE_INCHES[0] - 2 * MARGIN_INCHES) * DPI
    height = (PAGE_INCHES[1] - 2 * MARGIN_INCHES) * DPI
    for tier in TIERS:
        for family, styles in sorted(faces_by_family(rows, tier).items()):
            kind = FAMILY_KIND[family]
            page = FontPage(f"fonts-{tier}-{family.replace(' ', '-').lower()}", tier, family, kind, [])
            used = 0.0
            sizes = list(POINTS)
            rng.shuffle(sizes)
            line_no = 0
            while True:
                points = sizes[line_no % len(sizes)]
                line, x = [], 0.0
                while True:
                    count = rng.randint(1, 4)
                    text = " ".join(words[(at + i) % len(words)] for i in range(count))
                    run_points = points if rng.random() < 0.7 else rng.choice(POINTS)
                    run_width = (len(text) + 1) * run_points * EM_SHARE[kind] * DPI / 72
                    if x + run_width > width:
                        break
                    style = rng.choice(sorted(styles))
                    line.append((styles[style], style, run_points, text))
                    at += count
                    x += run_width
                if not line:
                    break
                pitch = max(p for _, _, p, _ in line) * LINE_PITCH * DPI / 72
                if used + pitch > height:
                    break
                used += pitch
                page.lines.append(line)
                line_no += 1
            pages.append(page)
    return pages


def truth_words(page):
    """(text, bold, italic, serif, fixed, points) of every word in reading order."""
    out = []
    for line in page.lines:
        for _, style, points, text in line:
            bold, italic = STYLE_FLAGS[style]
            for w in text.split():
                serif = page.kind == "serif" or page.family in FIXED_WITH_SERIFS
                out.append((w, bold, italic, serif, page.kind == "fixed", points))
    return out


def render(pagegen, page, out_dir):
    """Renders the page and writes its truth texts; an error text or None."""
    base = os.path.join(out_dir, page.name)
    runs = "".join("\t".join(f"{path}\t{points}\t{text}" for path, _, points, text in line) + "\n"
                   for line in page.lines)
    done = subprocess.run([pagegen, "--runs", "--dpi", str(DPI), "--truth", base + ".txt", "-o", base + ".pbm"],
                          input=runs, capture_output=True, text=True)
    if done.returncode != 0:
        return f"{page.name}: {done.stderr.strip()}"
    with open(base + ".words", "w", encoding="utf-8") as f:
        for w in truth_words(page):
            f.write("\t".join(str(v) for v in w) + "\n")
    return None
