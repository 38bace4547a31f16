"""The language page set: for each language with a language file beyond
English, one clean one-column page per dev and test family at 300 and 200
dpi, from the project's own prose in that language
(tools/eval/prose/<name>.txt, never a licence text and never training
text); a family whose regular face lacks a glyph of the prose (a Latin-only
face and Russian) gives no page and is named under the table. Tarvisk reads
each page with the language selected and with English only; Tesseract,
where its data for the language is installed, reads it with that language.
"""
import os
from concurrent.futures import ThreadPoolExecutor

import engines
import evalset
from score import score_page

PROSE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "prose")
# Language file stem and Tesseract's language code.
LANGUAGES = (("german", "deu"), ("french", "fra"), ("spanish", "spa"), ("italian", "ita"), ("dutch", "nld"),
             ("swedish", "swe"), ("norsk", "nor"), ("danish", "dan"), ("port", "por"), ("russian", "rus"),
             ("greek", "ell"), ("czech", "ces"), ("polish", "pol"), ("turkish", "tur"))
DPIS = (300, 200)
POINTS = 11


def plan(rows):
    """(language, tesseract code, tier, family, font, dpi, name) of every page."""
    pages = []
    for lang, code in LANGUAGES:
        for tier in evalset.EVAL_TIERS:
            for family, font in evalset.regular_faces(rows, tier):
                for dpi in DPIS:
                    pages.append((lang, code, tier, family, font, dpi,
                                  f"lang-{lang}-{tier}-{evalset._slug(family)}-{dpi}"))
    return pages


NO_GLYPH = "no glyph for"  # the page renderer's message for a character the face lacks


def _render(pagegen, page, out_dir):
    """None when rendered, "uncovered" when the face lacks a glyph of the prose, else the error."""
    lang, _, _, _, font, dpi, name = page
    image, truth = os.path.join(out_dir, name + ".pbm"), os.path.join(out_dir, name + ".txt")
    done = engines.run_measured([pagegen, "--dpi", str(dpi), "--page", "8.5x11", "--margin", "1", "--font", font,
                                 "--points", str(POINTS), "--wrap", "--text",
                                 os.path.join(PROSE_DIR, lang + ".txt"), "--truth", truth, "-o", image])
    if done.status == 0:
        return None
    return "uncovered" if NO_GLYPH in (done.error or "") else f"{name}: {done.error}"


def _accuracy(truth, run):
    c = score_page(truth, run.text if run and run.status == 0 else "").chars
    return 100 * (c.total - c.errors) / c.total if c.total else 0.0


def measure(pagegen, tarvisk, tesseract, rows, out_dir, jobs):
    """Renders and reads the set; returns the report section (markdown) and whether every run worked."""
    os.makedirs(out_dir, exist_ok=True)
    pages = plan(rows)
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda p: _render(pagegen, p, out_dir), pages))
    errors = [e for e in results if e and e != "uncovered"]
    uncovered = sorted({(p[0], p[3]) for p, e in zip(pages, results) if e == "uncovered"})
    pages = [p for p, e in zip(pages, results) if e is None]
    if errors:
        return "## Languages\n\nCannot render the set:\n\n" + "\n".join(f"- {e}" for e in errors) + "\n", False
    installed = engines.tesseract_languages(tesseract) if tesseract else set()
    table = {}  # (lang, tier, dpi) -> lists of accuracies (selected, english, tesseract)
    ok = True
    for lang, code, tier, family, font, dpi, name in pages:
        image = os.path.join(out_dir, name + ".pbm")
        with open(os.path.join(out_dir, name + ".txt"), encoding="utf-8") as f:
            truth = f.read()
        ours = engines.run_tarvisk(tarvisk, image, dpi, lang=lang)
        english = engines.run_tarvisk(tarvisk, image, dpi)
        ok = ok and ours.status == 0 and english.status == 0
        ref = engines.run_tesseract(tesseract, image, dpi, lang=code) if code in installed else None
        row = table.setdefault((lang, tier, dpi), ([], [], []))
        row[0].append(_accuracy(truth, ours))
        row[1].append(_accuracy(truth, english))
        if ref:
            row[2].append(_accuracy(truth, ref))
    lines = ["## Languages", "",
             f"Clean one-column pages, {POINTS} pt, one per family and dpi, from tools/eval/prose/<language>.txt; "
             "character accuracy (%), mean over the tier's families.", "",
             "| Language | Tier | dpi | Pages | Tarvisk, language | Tarvisk, English | Tesseract, language |",
             "|---|---|---|---|---|---|---|"]
    mean = lambda v: f"{sum(v) / len(v):.2f}" if v else "-"
    for (lang, tier, dpi), (sel, eng, ref) in table.items():
        lines.append(f"| {lang} | {tier} | {dpi} | {len(sel)} | {mean(sel)} | {mean(eng)} | {mean(ref)} |")
    if uncovered:
        lines += ["", "Families without the glyphs of a language's prose (no page): " +
                  "; ".join(f"{lang}: {family}" for lang, family in uncovered) + "."]
    missing = sorted({code for _, code in LANGUAGES if tesseract and code not in installed})
    if missing:
        lines += ["", "Tesseract has no data installed for: " + ", ".join(missing) + "."]
    return "\n".join(lines) + "\n", ok
