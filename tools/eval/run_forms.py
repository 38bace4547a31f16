#!/usr/bin/env python3
"""Measures tarvisk (and Tesseract beside it) on the forms set: for every page
the character accuracy of the page with its rules read whole (no zones),
read in one zone around the text, and of the same text without rules, and
the underscores read where the text has none (characters made of rules).
Writes build/eval/forms.md."""
import os
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import engines  # noqa: E402
import evalset  # noqa: E402
import formset  # noqa: E402
from score import char_accuracy  # noqa: E402
import tiers  # noqa: E402


def read_zones(path):
    with open(path, encoding="utf-8") as f:
        return [tuple(int(v) for v in line.split()[:4]) for line in f if line.strip()]


def measure(run, base, truth, dpi, zoned):
    """(whole, zoned or None, plain, stray underscores, seconds, peak MB, status) for one engine."""
    whole, plain = run(base + ".pbm", None), run(base + "-plain.pbm", None)
    inzone = run(base + ".pbm", read_zones(base + ".zones")) if zoned else None
    stray = max(0, whole.text.count("_") - truth.count("_"))
    return (char_accuracy(truth, whole.text), char_accuracy(truth, inzone.text) if inzone else None,
            char_accuracy(truth, plain.text), stray, whole.seconds, whole.max_rss_kb / 1024,
            whole.status | (inzone.status if inzone else 0))


def main():
    args = evalset.companion_arguments(__doc__.splitlines()[0], ROOT)
    tarvisk = args.tarvisk or os.path.join(args.build, "cli", "tarvisk")
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    report_dir = args.out or os.path.join(args.build, "eval")
    out_dir = os.path.join(report_dir, "forms")
    os.makedirs(out_dir, exist_ok=True)
    prose = evalset.read_prose()
    pages = formset.plan(tiers.load(), prose)
    print(f"eval: rendering {len(pages)} forms pages into {out_dir}", file=sys.stderr)
    errors = evalset.render_each(lambda p: formset.render(pagegen, p, prose, out_dir), pages, args.jobs)
    if errors:
        sys.exit("eval: cannot render the forms set:\n  " + "\n  ".join(errors))
    tesseract = None if args.no_reference else engines.find_tesseract()

    def one(page):
        base = os.path.join(out_dir, page.name)
        with open(base + ".txt", encoding="utf-8") as f:
            truth = f.read()
        ours = measure(lambda p, z: engines.run_tarvisk(tarvisk, p, page.dpi, zones=z), base, truth, page.dpi,
                       True)
        ref = measure(lambda p, z: engines.run_tesseract(tesseract, p, page.dpi), base, truth, page.dpi,
                      False) if tesseract else None
        return page, ours, ref

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(one, pages))
    lines = ["# Forms set", "",
             f"{len(pages)} pages (seed {formset.SEED}): text with underlined words, fill-in rules, boxed lines "
             "and ruled tables drawn into it. \"whole\": character accuracy read without zones; \"zoned\": in "
             "one zone around the text; \"plain\": the same text without rules; \"_\": underscores read that "
             "the text does not hold.", "",
             "| page | tier | dpi | kind | ours whole | ours zoned | ours plain | ours _ | s | MB |"
             + (" tess whole | tess plain | tess _ |" if tesseract else ""),
             "|---|---|---|---|---|---|---|---|---|---|" + ("---|---|---|" if tesseract else "")]
    for page, o, r in results:
        row = (f"| {page.name} | {page.tier} | {page.dpi} | {page.kind} | {o[0]:.2f} | {o[1]:.2f} | {o[2]:.2f} | "
               f"{o[3]} | {o[4]:.2f} | {o[5]:.1f} |")
        if r:
            row += f" {r[0]:.2f} | {r[2]:.2f} | {r[3]} |"
        lines.append(row)
    for tier in evalset.EVAL_TIERS:
        rows = [o for p, o, _ in results if p.tier == tier]
        refs = [r for p, _, r in results if p.tier == tier and r]
        if rows:
            mean = [sum(o[i] for o in rows) / len(rows) for i in range(3)]
            line = (f"| mean | {tier} | | | {mean[0]:.2f} | {mean[1]:.2f} | {mean[2]:.2f} | "
                    f"{sum(o[3] for o in rows)} | | |")
            if refs:
                line += (f" {sum(r[0] for r in refs) / len(refs):.2f} | {sum(r[2] for r in refs) / len(refs):.2f} |"
                         f" {sum(r[3] for r in refs)} |")
            lines.append(line)
    text = "\n".join(lines) + "\n"
    with open(os.path.join(report_dir, "forms.md"), "w", encoding="utf-8") as f:
        f.write(text)
    print(text)
    return 1 if any(o[6] != 0 for _, o, _ in results) else 0


if __name__ == "__main__":
    sys.exit(main())
