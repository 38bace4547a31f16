"""The evaluation set: which pages to render, and rendering them.

The plan is a pure function of the font tier table, the prose and a seed,
so the set is the same on every run. Per tier (dev, test) it holds one clean
300-dpi page per family, then clean 200-dpi and degraded 300- and 200-dpi
pages in one and two columns from families drawn at random; sizes are 9 to
12 pt. Train families never appear. Pages are US Letter with 1-inch margins
and about 3,000 characters, drawn from tools/eval/prose.txt.

The layout set adds, per tier, pages composed from parts: two, three and
four columns of lines that line up, unequal columns, a headline across the
columns, a running header and a footer with the page number, a captioned
figure in a column (at its top, or further down with the text going on
below) and across two columns, boxed text, footnotes under a rule, a ruled
and an unruled table, quarter-inch gutters; at 300 and 200 dpi, clean and
degraded. The
generator writes their zones beside them, which the report reads them with
as a host that zones its pages would.
"""
import argparse
import os
import random
import subprocess
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

SEED = 20261227
EVAL_TIERS = ("dev", "test")
PAGE_CHARS = 3000
POINTS = (9, 9.5, 10, 10.5, 11, 11.5, 12)
EXTRA_PAGES = ((200, "clean"), (300, "degraded"), (200, "degraded"))
# Touching and broken print, in the test tier only: tracking tight enough
# that neighbouring glyphs run into each other, and strokes thinned by a
# high threshold until some break. Planned from a seed of their own, so the
# pages above stay the same.
STRESS_SEED = SEED + 1
STRESS_TIER = "test"
STRESS_PAGES = (("tight", {"tracking": -0.07}),
                ("eroded", {"blur": 0.7, "threshold": 0.74, "noise": 0.02}))
# The image set-up's pages, in both tiers, one column at 300 dpi: tilted,
# turned, white on black, and thin and broken print (eroded, blurred and
# thresholded); each with its upright twin (the same text and face without
# the tilt, turn or inversion) to compare with. Planned from a seed of their
# own. A twin of a tilted page goes through the same grey rendering (a tilt
# of 0) so that only the tilt differs.
SETUP_SEED = SEED + 2
SETUP_PAGES = (("tilted", {"rotate": 0.3}), ("tilted", {"rotate": -0.8}), ("tilted", {"rotate": 1.5}),
               ("tilted", {"rotate": -3}), ("turned", {"turn": 90}), ("turned", {"turn": 180}),
               ("turned", {"turn": 270}), ("dark", {"invert": None}),
               ("broken", {"blur": 0.7, "threshold": 0.74, "noise": 0.02}),
               ("broken", {"blur": 0.9, "threshold": 0.78, "noise": 0.02}))
SETUP_CONDITIONS = ("tilted", "turned", "dark", "broken")
PAGE_INCHES = (8.5, 11)
MARGIN_INCHES = 1
GUTTER_INCHES = 0.25
LAYOUT_SEED = SEED + 2
# (kind, columns, pagegen layout options); {n} is the page number.
LAYOUT_KINDS = (
    ("aligned2", 2, {"header": "Notes from the Harbour", "page-number": "{n}", "footer": "Island Press"}),
    ("headline3", 3, {"headline": "The Ferry Timetable Changes for the Winter"}),
    ("columns4", 4, {"header": "Weekly Bulletin", "page-number": "{n}"}),
    ("unequal", 2, {"column-shares": "2,1", "footer": "Page", "page-number": "{n}"}),
    ("figure2", 2, {"figure": "1.6", "caption": "Figure 2. Crossings per month, by season and by boat.",
                    "headline": "What the Crossing Log Shows"}),
    ("figspan3", 3, {"figure": "1.8", "figure-span": "2",
                     "caption": "Figure 3. Passengers carried each week across the two summer routes."}),
    ("figmid2", 2, {"figure": "1.4", "figure-at": "0.4", "caption": "Figure 1. The new landing stage.",
                    "header": "Harbour Works", "page-number": "{n}"}),
    ("boxed2", 2, {"boxed": "Timetables are posted at both landings and at the post office every Monday.",
                   "headline": "Notes for Travellers"}),
    ("footnote2", 2, {"footnote": "1. Figures for the winter months are taken from the harbour master's log.",
                      "footer": "Island Press", "page-number": "{n}"}),
    ("ruled2", 2, {"table": "4x3", "table-rules": None, "headline": "Sailings This Week"}),
    ("unruled2", 2, {"table": "4x3", "header": "Weekly Bulletin"}),
)
LAYOUT_CONDITIONS = ((300, "clean"), (200, "clean"), (300, "degraded"), (200, "degraded"))
LAYOUT_POINTS = (9, 9.5, 10)
PROSE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "prose.txt")


@dataclass
class PageSpec:
    name: str
    tier: str
    family: str
    font: str
    points: float
    dpi: int
    columns: int
    condition: str  # clean, degraded, tight, eroded, a set-up condition or upright (a set-up page's twin)
    paragraphs: list
    degradation: dict = field(default_factory=dict)  # pagegen option -> value
    tracking: float = 0  # ems between glyphs
    twin: str = ""  # a set-up page's upright twin
    layout: dict = field(default_factory=dict)  # pagegen layout option -> value; empty: plain columns

    def is_layout(self):
        return bool(self.layout)

    def column_zones(self):
        """The column boxes (left, top, right, bottom) a host that zones the
        page would hand over, from the page layout of pagegen_args: each
        column reaches into the middle of its gutters and margins."""
        width, rows = round(PAGE_INCHES[0] * self.dpi), round(PAGE_INCHES[1] * self.dpi)
        margin, gutter = round(MARGIN_INCHES * self.dpi), round(GUTTER_INCHES * self.dpi)
        column = (width - 2 * margin - gutter * (self.columns - 1)) // self.columns
        # Column k starts at margin + k * (column + gutter); neighbours meet in the gutter's middle.
        starts = [margin + k * (column + gutter) for k in range(self.columns)]
        splits = [start + column + gutter // 2 for start in starts[:-1]]
        lefts = [max(0, margin // 2)] + splits
        rights = [split - 1 for split in splits] + [min(width - 1, starts[-1] + column + margin // 2)]
        return [(left, margin // 2, right, rows - margin // 2) for left, right in zip(lefts, rights)]

    def page_zone(self):
        """One zone (left, top, right, bottom) over the whole page, as a host hands over a page it does
        not zone."""
        return (0, 0, round(PAGE_INCHES[0] * self.dpi) - 1, round(PAGE_INCHES[1] * self.dpi) - 1)

    def pagegen_args(self):
        args = ["--dpi", str(self.dpi), "--page", f"{PAGE_INCHES[0]}x{PAGE_INCHES[1]}", "--margin",
                str(MARGIN_INCHES), "--gutter", str(GUTTER_INCHES), "--font", self.font,
                "--points", str(self.points), "--columns", str(self.columns), "--wrap"]
        if self.tracking:
            args += ["--tracking", str(self.tracking)]
        for option, value in sorted(self.degradation.items()):
            args += [f"--{option}"] + ([] if value is None else [str(value)])
        for option, value in sorted(self.layout.items()):
            args += [f"--{option}"] + ([] if value is None else [str(value)])
        return args


def read_prose(path=PROSE_FILE):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]


def regular_faces(rows, tier):
    """(family, path) of each family's regular face in the tier, in table order."""
    seen, faces = set(), []
    for r in rows:
        if r.tier == tier and r.style == "regular" and r.family not in seen:
            seen.add(r.family)
            faces.append((r.family, r.path))
    return faces


def _degradation(rng, dpi):
    scale = dpi / 300
    d = {"blur": round(rng.uniform(0.4, 1.0) * scale, 3), "threshold": round(rng.uniform(0.4, 0.6), 3),
         "noise": round(rng.uniform(0.0, 0.05), 3), "seed": rng.randrange(1 << 32)}
    if rng.random() < 0.5:
        d["speckle"] = round(rng.uniform(1e-4, 4e-4), 6)
    if rng.random() < 0.5:
        d["rotate"] = round(rng.uniform(-0.4, 0.4), 3)
    return d


def _text(rng, prose):
    order = list(range(len(prose)))
    rng.shuffle(order)
    chosen, length = [], 0
    for i in order:
        if length >= PAGE_CHARS:
            break
        chosen.append(i)
        length += len(prose[i]) + 1
    return chosen


def _slug(family):
    return "".join(c.lower() if c.isalnum() else "-" for c in family).strip("-")


def plan(rows, prose, seed=SEED):
    """The list of PageSpec for the tier table rows and the prose paragraphs."""
    rng = random.Random(seed)
    pages = []
    for tier in EVAL_TIERS:
        faces = regular_faces(rows, tier)
        kinds = [(face, 300, "clean", 1 + i % 2) for i, face in enumerate(faces)]
        kinds += [(rng.choice(faces), dpi, cond, cols) for dpi, cond in EXTRA_PAGES for cols in (1, 2)]
        for (family, path), dpi, condition, columns in kinds:
            n = len(pages) + 1
            pages.append(PageSpec(
                name=f"{tier}-{n:02d}-{_slug(family)}-{dpi}-{condition}-{columns}col", tier=tier,
                family=family, font=path, points=rng.choice(POINTS), dpi=dpi, columns=columns,
                condition=condition, paragraphs=_text(rng, prose),
                degradation=_degradation(rng, dpi) if condition == "degraded" else {}))
    pages += _stress_plan(rows, prose, len(pages))
    return pages + _setup_plan(rows, prose) + _layout_plan(rows, prose, len(pages))


def _stress_plan(rows, prose, numbered):
    """The touching and broken pages: two of each, in one and two columns."""
    rng = random.Random(STRESS_SEED)
    faces = regular_faces(rows, STRESS_TIER)
    pages = []
    for condition, options in STRESS_PAGES:
        for columns in (1, 2):
            family, path = rng.choice(faces)
            degradation = {k: v for k, v in options.items() if k != "tracking"}
            if degradation:
                degradation["seed"] = rng.randrange(1 << 32)
            n = numbered + len(pages) + 1
            pages.append(PageSpec(
                name=f"{STRESS_TIER}-{n:02d}-{_slug(family)}-300-{condition}-{columns}col", tier=STRESS_TIER,
                family=family, font=path, points=rng.choice(POINTS), dpi=300, columns=columns,
                condition=condition, paragraphs=_text(rng, prose), degradation=degradation,
                tracking=options.get("tracking", 0)))
    return pages


def _setup_plan(rows, prose):
    """The set-up pages of both tiers, each followed by its upright twin."""
    rng = random.Random(SETUP_SEED)
    pages = []
    for tier in EVAL_TIERS:
        faces = regular_faces(rows, tier)
        for condition, options in SETUP_PAGES:
            family, path = rng.choice(faces)
            points, text, seed = rng.choice(POINTS), _text(rng, prose), rng.randrange(1 << 32)
            degradation = dict(options)
            if condition in ("tilted", "broken"):
                degradation["seed"] = seed
            twin_degradation = {"rotate": 0, "seed": seed} if condition == "tilted" else {}
            n = len(pages) // 2 + 1
            base = f"{tier}-s{n:02d}-{_slug(family)}-300"
            twin = PageSpec(name=f"{base}-upright-1col", tier=tier, family=family, font=path, points=points,
                            dpi=300, columns=1, condition="upright", paragraphs=text,
                            degradation=twin_degradation)
            pages.append(PageSpec(name=f"{base}-{condition}-1col", tier=tier, family=family, font=path,
                                  points=points, dpi=300, columns=1, condition=condition, paragraphs=text,
                                  degradation=degradation, twin=twin.name))
            pages.append(twin)
    return pages


def _layout_plan(rows, prose, numbered):
    """The layout pages: every kind in every condition, per tier, from families drawn at random."""
    rng = random.Random(LAYOUT_SEED)
    pages = []
    for tier in EVAL_TIERS:
        faces = regular_faces(rows, tier)
        for dpi, condition in LAYOUT_CONDITIONS:
            for kind, columns, options in LAYOUT_KINDS:
                family, path = rng.choice(faces)
                n = numbered + len(pages) + 1
                layout = {k: None if v is None else v.format(n=n) for k, v in options.items()}
                pages.append(PageSpec(
                    name=f"{tier}-{n:02d}-{_slug(family)}-{dpi}-{condition}-layout-{kind}", tier=tier,
                    family=family, font=path, points=rng.choice(LAYOUT_POINTS), dpi=dpi, columns=columns,
                    condition=f"layout {condition}", paragraphs=_text(rng, prose),
                    degradation=_degradation(rng, dpi) if condition == "degraded" else {}, layout=layout))
    return pages


def read_zones(path):
    """The zones (left, top, right, bottom) of a zones file, in its order."""
    with open(path, encoding="utf-8") as f:
        return [tuple(int(v) for v in line.split()) for line in f if line.strip()]


def render_page(pagegen, spec, prose, out_dir):
    """Writes NAME.pbm and its truth NAME.txt (and NAME.zones with the zones' parts and columns in
    NAME.kinds for a layout page); answers an error text or None."""
    base = os.path.join(out_dir, spec.name)
    with open(base + ".para", "w", encoding="utf-8") as f:
        f.write("".join(prose[i] + "\n" for i in spec.paragraphs))
    cmd = [pagegen] + spec.pagegen_args() + ["--text", base + ".para", "--truth", base + ".txt",
                                              "-o", base + ".pbm"]
    if spec.is_layout():
        cmd += ["--zones-out", base + ".zones", "--zone-kinds-out", base + ".kinds"]
    done = subprocess.run(cmd, capture_output=True, text=True)
    return None if done.returncode == 0 else f"{spec.name}: {done.stderr.strip()}"


def render_each(render, pages, jobs):
    """Runs render (an error text or None) on every page, jobs at a time; answers the list of errors."""
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return [e for e in pool.map(render, pages) if e]


def render_all(pagegen, specs, prose, out_dir, jobs):
    """Renders every page, jobs at a time; answers the list of errors."""
    os.makedirs(out_dir, exist_ok=True)
    return render_each(lambda s: render_page(pagegen, s, prose, out_dir), specs, jobs)


def companion_arguments(description, root, flags=()):
    """The command line of a companion set's measure: the build, the jobs, Tesseract or not, the tarvisk
    measured and the report's directory, plus the set's own switches (name, help)."""
    parser = argparse.ArgumentParser(description=description)
    for name, text in flags:
        parser.add_argument(name, action="store_true", help=text)
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--no-reference", action="store_true", help="do not run Tesseract")
    parser.add_argument("--tarvisk", help="the tarvisk program to measure (default: the build's)")
    parser.add_argument("--out", help="directory of the pages and the report (default: BUILD/eval)")
    return parser.parse_args()
