#!/usr/bin/env python3
"""make eval: renders the evaluation set, adds the peer pages, runs tarvisk
(and Tesseract, where installed, as a reference) on every page, and prints
the accuracy report, also written to BUILD/eval/report.md, with the count of
pages whose PLYX font records read back (tools/eval/plyx_fonts.py).

  run_eval.py [--build DIR] [--peer DIR] [--jobs N] [--no-reference] [--set layout] [--tarvisk PROGRAM]

--set layout renders and reads the layout pages alone (no peer or language
pages), for a quick look at the layout figures.
"""
import argparse
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # keep the source tree clean
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import engines  # noqa: E402
import evalset  # noqa: E402
import langset  # noqa: E402
import plyx_fonts  # noqa: E402
import report  # noqa: E402
import tiers  # noqa: E402
import zone_match  # noqa: E402
from score import Score, score_page  # noqa: E402

PAGE_SUFFIXES = (".tif", ".tiff", ".png", ".pbm")
DEFAULT_DPI = 300


def image_dpi(path):
    """A TIFF's horizontal resolution through tiffinfo; DEFAULT_DPI otherwise."""
    if not path.lower().endswith((".tif", ".tiff")):
        return DEFAULT_DPI
    done = subprocess.run(["tiffinfo", path], capture_output=True, text=True)
    found = re.search(r"Resolution: (\d+(?:\.\d+)?), \d+(?:\.\d+)? pixels/inch", done.stdout)
    return round(float(found.group(1))) if found else DEFAULT_DPI


def peer_pages(peer_dir):
    """(name, image, truth path, dpi) of each image that has a truth text beside it."""
    if not os.path.isdir(peer_dir):
        return []
    pages = []
    for entry in sorted(os.listdir(peer_dir)):
        stem, suffix = os.path.splitext(entry)
        truth = os.path.join(peer_dir, stem + ".txt")
        if suffix.lower() in PAGE_SUFFIXES and os.path.exists(truth):
            image = os.path.join(peer_dir, entry)
            pages.append((stem, image, truth, image_dpi(image)))
    return pages


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


SETUP_IDENTITY_CONDITIONS = ("clean", "upright")


def measure(name, tier, font, points, dpi, columns, condition, image, truth, tarvisk, tesseract, zones=None,
            page_box=None, twin="", zone_files=None, layout_tool=None):
    ours = engines.run_tarvisk(tarvisk, image, dpi)
    plain = engines.run_tarvisk(tarvisk, image, dpi, setup=False)
    if plain.status != 0:
        print(f"eval: {name}: tarvisk --no-setup failed with status {plain.status}: {plain.error}",
              file=sys.stderr)
    if ours.status != 0:
        print(f"eval: {name}: tarvisk failed with status {ours.status}: {ours.error}", file=sys.stderr)
    zoned_score = None
    if zones:
        zoned = engines.run_tarvisk(tarvisk, image, dpi, zones)
        if zoned.status != 0:
            print(f"eval: {name}: tarvisk with zones failed with status {zoned.status}: {zoned.error}",
                  file=sys.stderr)
        zoned_score = score_page(truth, zoned.text if zoned.status == 0 else "")
    page_zone_score = None
    if page_box:
        whole = engines.run_tarvisk(tarvisk, image, dpi, [page_box])
        if whole.status != 0:
            print(f"eval: {name}: tarvisk with a page zone failed with status {whole.status}: {whole.error}",
                  file=sys.stderr)
        page_zone_score = score_page(truth, whole.text if whole.status == 0 else "")
    # The set-up alone, zoning held the same: a clean upright page read in the host's zones with and
    # without the set-up must give the same text.
    setup_same = None
    if condition in SETUP_IDENTITY_CONDITIONS and (zones or page_box):
        held = zones or [page_box]
        with_setup = engines.run_tarvisk(tarvisk, image, dpi, held)
        without = engines.run_tarvisk(tarvisk, image, dpi, held, setup=False)
        setup_same = with_setup.status == without.status == 0 and with_setup.text == without.text
    ref = engines.run_tesseract(tesseract, image, dpi) if tesseract else None
    if ref and ref.status != 0:
        print(f"eval: {name}: tesseract failed with status {ref.status}: {ref.error}", file=sys.stderr)
    # A failed run counts as a page with no text.
    our_score = score_page(truth, ours.text if ours.status == 0 else "")
    ref_score = score_page(truth, ref.text if ref.status == 0 else "") if ref else Score.empty()
    matched = zone_match.match_page(layout_tool, image, *zone_files, dpi) if zone_files and layout_tool else None
    if zone_files and layout_tool and matched is None:
        print(f"eval: {name}: tarvisk-layout failed on the page's zones", file=sys.stderr)
    return report.PageResult(name, tier, font, points, dpi, columns, condition, ours, our_score, ref, ref_score,
                             zoned_score, page_zone_score, plain,
                             score_page(truth, plain.text if plain.status == 0 else ""), twin, setup_same,
                             matched)


def truth_zones(spec, pages_dir):
    """The zones a host that zones its pages hands over: the generator's parts for a layout page, the columns
    of a plain page of several columns, none for one column."""
    if spec.is_layout():
        return evalset.read_zones(os.path.join(pages_dir, spec.name + ".zones"))
    return spec.column_zones() if spec.columns > 1 else None


def source_revision():
    """The source tree's commit, marked when the tree has changes; "unknown" outside git."""
    done = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"], capture_output=True, text=True)
    return done.stdout.strip() or "unknown"


def tesseract_version(program):
    done = subprocess.run([program, "--version"], capture_output=True, text=True)
    return (done.stdout or done.stderr).splitlines()[0] if (done.stdout or done.stderr) else "tesseract"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--peer", default=os.path.normpath(os.path.join(ROOT, "..", "shared", "samples", "peer")))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--no-reference", action="store_true", help="do not run Tesseract")
    parser.add_argument("--set", choices=("all", "layout"), default="all", help="the pages to read")
    parser.add_argument("--tarvisk", help="the tarvisk program to read with (default: BUILD/cli/tarvisk)")
    args = parser.parse_args()
    layout_only = args.set == "layout"

    tarvisk = args.tarvisk or os.path.join(args.build, "cli", "tarvisk")
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    layout_tool = os.path.join(args.build, "tools", "layout", "tarvisk-layout")
    for program in (tarvisk, pagegen, layout_tool):
        if not os.access(program, os.X_OK):
            sys.exit(f"eval: {program} is missing; run make build first")
    out_dir = os.path.join(args.build, "eval")
    pages_dir = os.path.join(out_dir, "pages")

    prose = evalset.read_prose()
    specs = evalset.plan(tiers.load(), prose)
    if layout_only:
        specs = [s for s in specs if s.is_layout()]
    print(f"eval: rendering {len(specs)} pages into {pages_dir}", file=sys.stderr)
    errors = evalset.render_all(pagegen, specs, prose, pages_dir, args.jobs)
    if errors:
        sys.exit("eval: cannot render the set:\n  " + "\n  ".join(errors))
    peers = [] if layout_only else peer_pages(args.peer)
    if not peers and not layout_only:
        print(f"eval: no peer pages in {args.peer}", file=sys.stderr)
    tesseract = None if args.no_reference else engines.find_tesseract()
    if not tesseract and not args.no_reference:
        print("eval: tesseract with English data is not installed; no reference figures", file=sys.stderr)

    work = [(s.name, s.tier, s.family, str(s.points), s.dpi, str(s.columns), s.condition,
             os.path.join(pages_dir, s.name + ".pbm"), os.path.join(pages_dir, s.name + ".txt"),
             truth_zones(s, pages_dir), s.page_zone() if s.columns == 1 and not s.is_layout() else None, s.twin,
             (os.path.join(pages_dir, s.name + ".zones"), os.path.join(pages_dir, s.name + ".kinds"))
             if s.is_layout() else None)
            for s in specs]
    work += [(name, "peer", "scan", "-", dpi, "-", "peer", image, truth, None, None, "", None)
             for name, image, truth, dpi in peers]
    def measure_one(item):
        i, (name, tier, font, points, dpi, columns, condition, image, truth, zones, page_box, twin,
            zone_files) = item
        print(f"eval: [{i}/{len(work)}] {name}", file=sys.stderr)
        return measure(name, tier, font, points, dpi, columns, condition, image, read_text(truth), tarvisk,
                       tesseract, zones, page_box, twin, zone_files, layout_tool)

    # The whole set is read one page at a time so that its seconds hold; the layout set alone, for its
    # figures, jobs pages at a time.
    with ThreadPoolExecutor(max_workers=args.jobs if layout_only else 1) as pool:
        results = list(pool.map(measure_one, enumerate(work, 1)))

    # Each page's PLYX text read back through tarvisk's PLYX reader: untimed, so jobs pages at a time.
    print("eval: the PLYX font records", file=sys.stderr)
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        font_problems = dict(zip([w[0] for w in work],
                                 pool.map(lambda w: plyx_fonts.check_page(tarvisk, w[7], w[4]), work)))

    header = [f"tarvisk: source {source_revision()}, {tarvisk}.",
              f"Pages: {len(specs)} rendered by tarvisk-pagegen (seed {evalset.SEED}) from tools/eval/prose.txt "
              f"(original prose) in the dev and test families of tools/fonts/tiers.csv, US Letter, "
              f"{evalset.PAGE_CHARS} characters or what the page holds; {len(peers)} peer pages from {args.peer}.",
              "Accuracy: 100 x (n - edit distance) / n over the truth's n characters or words, whitespace folded "
              "and typographic quotes and dashes counted as their typewriter forms; \"folded\" compares "
              "lower-cased text. Seconds are wall-clock per page, including start-up.",
              "\"zoned\": folded character accuracy when each column of a two-column page is handed over as a "
              "zone, in reading order, as a host that zones its pages does (one-column pages as read whole); "
              "a layout page hands over the generator's parts (header, page number, headline, columns, footer).",
              f"Reference: {tesseract_version(tesseract)}, --oem 1, English, one thread; a reference only."
              if tesseract else "Reference: Tesseract not installed."]
    text = report.render(results, header, tesseract is not None)
    text += "\n" + plyx_fonts.report_line(font_problems) + "\n"
    languages_ok = True
    if not layout_only:
        print("eval: the language pages", file=sys.stderr)
        languages, languages_ok = langset.measure(pagegen, tarvisk, tesseract, tiers.load(),
                                                  os.path.join(out_dir, "languages"), args.jobs)
        text += "\n" + languages
    os.makedirs(out_dir, exist_ok=True)
    report_name = "report-layout.md" if layout_only else "report.md"
    with open(os.path.join(out_dir, report_name), "w", encoding="utf-8") as f:
        f.write(text)
    print(text)
    print(f"eval: report written to {os.path.join(out_dir, report_name)}", file=sys.stderr)
    return 1 if any(r.ours.status != 0 for r in results) or not languages_ok else 0


if __name__ == "__main__":
    sys.exit(main())
