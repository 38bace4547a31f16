#!/usr/bin/env python3
"""Measures tarvisk (and Tesseract beside it) on the mixed-content set: for
every page the character accuracy with the picture and with the text alone,
and the characters read on the picture alone as a share of the page's
characters. Writes build/eval/mixed.md."""
import os
import sys
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "fonts"))

import engines  # noqa: E402
import evalset  # noqa: E402
import mixedset  # noqa: E402
from score import char_accuracy  # noqa: E402
import tiers  # noqa: E402


def read_truth(path, default):
    if not os.path.exists(path):
        return default
    with open(path, encoding="utf-8") as f:
        return f.read()


def measure(run, page, base, truth):
    """(accuracy with picture, accuracy of the text alone, % characters read on the picture alone,
    seconds, peak MB, status, accuracy of the reverse-video box or the heading alone, or None) for one
    engine. On a reverse-video or heading page the picture companion is text: it is scored against its
    own truth instead of counted as stray."""
    full, alone, picture = run(base + ".pbm"), run(base + "-text.pbm"), run(base + "-picture.pbm")
    reverse = page.picture in ("reverse", "heading")
    box = char_accuracy(read_truth(base + "-picture.txt", ""), picture.text) if reverse else None
    stray = 0 if reverse else len("".join(picture.text.split()))
    chars = len("".join(truth.split()))
    return (char_accuracy(truth, full.text), char_accuracy(read_truth(base + "-text.txt", truth), alone.text),
            100.0 * stray / max(chars, 1), full.seconds, full.max_rss_kb / 1024, full.status, box)


def main():
    args = evalset.companion_arguments(__doc__.splitlines()[0], ROOT)
    tarvisk = args.tarvisk or os.path.join(args.build, "cli", "tarvisk")
    pagegen = os.path.join(args.build, "tools", "pagegen", "tarvisk-pagegen")
    report_dir = args.out or os.path.join(args.build, "eval")
    out_dir = os.path.join(report_dir, "mixed")
    os.makedirs(out_dir, exist_ok=True)
    prose = evalset.read_prose()
    pages = mixedset.plan(tiers.load(), prose)
    print(f"eval: rendering {len(pages)} mixed-content pages into {out_dir}", file=sys.stderr)
    errors = evalset.render_each(lambda p: mixedset.render(pagegen, p, prose, out_dir), pages, args.jobs)
    if errors:
        sys.exit("eval: cannot render the mixed set:\n  " + "\n  ".join(errors))
    tesseract = None if args.no_reference else engines.find_tesseract()

    def one(page):
        base = os.path.join(out_dir, page.name)
        with open(base + ".txt", encoding="utf-8") as f:
            truth = f.read()
        ours = measure(lambda p: engines.run_tarvisk(tarvisk, p, mixedset.DPI), page, base, truth)
        ref = measure(lambda p: engines.run_tesseract(tesseract, p, mixedset.DPI), page, base,
                      truth) if tesseract else None
        return page, ours, ref

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(one, pages))
    lines = ["# Mixed-content set", "",
             f"{len(pages)} pages at {mixedset.DPI} dpi (seed {mixedset.SEED}): a text column beside a picture. "
             "\"with\" and \"alone\": character accuracy of the page and of its text alone; \"in picture\": "
             "characters read on the picture alone, % of the page's characters; \"box\": character "
             "accuracy of a reverse-video box (white text on black) or of a heading in large type read "
             "alone.", "",
             "| page | tier | picture | ours with | ours alone | ours in picture | ours box | s | MB |"
             + (" tess with | tess alone | tess in picture | tess box |" if tesseract else ""),
             "|---|---|---|---|---|---|---|---|---|" + ("---|---|---|---|" if tesseract else "")]

    def rev(m):
        return f"{m[6]:.2f}" if m[6] is not None else ""

    for page, o, r in results:
        row = (f"| {page.name} | {page.tier} | {page.picture} | {o[0]:.2f} | {o[1]:.2f} | {o[2]:.2f} | "
               f"{rev(o)} | {o[3]:.2f} | {o[4]:.1f} |")
        if r:
            row += f" {r[0]:.2f} | {r[1]:.2f} | {r[2]:.2f} | {rev(r)} |"
        lines.append(row)

    def rev_mean(ms):
        boxes = [m[6] for m in ms if m[6] is not None]
        return f"{sum(boxes) / len(boxes):.2f}" if boxes else ""

    for tier in evalset.EVAL_TIERS:
        rows = [o for p, o, _ in results if p.tier == tier]
        refs = [r for p, _, r in results if p.tier == tier and r]
        if rows:
            mean = [sum(o[i] for o in rows) / len(rows) for i in range(3)]
            line = f"| mean | {tier} | | {mean[0]:.2f} | {mean[1]:.2f} | {mean[2]:.2f} | {rev_mean(rows)} | | |"
            if refs:
                rm = [sum(r[i] for r in refs) / len(refs) for i in range(3)]
                line += f" {rm[0]:.2f} | {rm[1]:.2f} | {rm[2]:.2f} | {rev_mean(refs)} |"
            lines.append(line)
    text = "\n".join(lines) + "\n"
    with open(os.path.join(report_dir, "mixed.md"), "w", encoding="utf-8") as f:
        f.write(text)
    print(text)
    return 1 if any(o[5] != 0 for _, o, _ in results) else 0


if __name__ == "__main__":
    sys.exit(main())
