#!/usr/bin/python3
"""How often characters of high confidence are wrong, on the evaluation
pages that make eval renders, per tier and per set of a tier, resolution
and print condition: each page is recognised with the character
records dumped (--lcs), the record text is aligned with the page's truth
(whitespace left out), and a character counts as right when it lies in a
matching run. Confidence c of a record is 0 (certain) .. 99, the engine's
confidence q as (999 - q) / 10, so q >= 900 is c <= 9. Two-column pages
are read with their columns handed over as zones, as make eval reads them:
read whole, the columns interleave and the alignment would count right
characters as wrong.

    conf_check.py --tarvisk BIN --pages DIR [--data DIR] [--work DIR]

--data reads the pages with other language data (networks being tried).
"""
import argparse
import difflib
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "eval"))
sys.path.insert(0, os.path.join(HERE, "..", "fonts"))
import evalset  # noqa: E402
import tiers  # noqa: E402

RECORD = struct.Struct("<7H5HHHBBBBHH")
HIGH = 9          # record confidence of q >= 900
NO_CODE = 0x7F7F


def records(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"LCS2":
        raise SystemExit(f"{path}: not a character dump")
    (count,) = struct.unpack_from("<I", data, 4)
    for i in range(count):
        r = RECORD.unpack_from(data, 8 + 36 * i)
        code, conf = r[6], r[14]
        if code != NO_CODE:  # the character in the low byte, host attributes above
            yield bytes([code & 0xFF]).decode("cp1252", errors="replace"), conf & 0x7F


def zone_options(spec, work):
    """--zones with the page's column boxes for a page of several columns."""
    if spec is None or spec.columns < 2:
        return []
    path = os.path.join(work, spec.name + ".zones")
    with open(path, "w") as f:
        f.write("".join(f"{l} {t} {r} {b}\n" for l, t, r, b in spec.column_zones()))
    return ["--zones", path]


def page_figures(tarvisk, page, truth, work, spec, data):
    dpi = re.search(r"-(\d{3})-", os.path.basename(page))
    dump = os.path.join(work, os.path.basename(page) + ".lcs")
    options = (["--data", data] if data else []) + zone_options(spec, work)
    subprocess.run([tarvisk, "--quiet", "--lang", "english", "--dpi", dpi.group(1) if dpi else "300",
                    "--lcs", dump, "-o", os.devnull] + options + [page], check=True)
    got = [(ch, c) for ch, c in records(dump) if not ch.isspace()]
    with open(truth, encoding="utf-8") as f:
        want = [ch for ch in f.read() if not ch.isspace()]
    right = [False] * len(got)
    m = difflib.SequenceMatcher(None, [ch for ch, _ in got], want, autojunk=False)
    for block in m.get_matching_blocks():
        for k in range(block.a, block.a + block.size):
            right[k] = True
    high = [ok for (_, c), ok in zip(got, right) if c <= HIGH]
    return len(high), high.count(False), len(got), right.count(False)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--tarvisk", required=True)
    p.add_argument("--pages", required=True, help="make eval's rendered pages (build/eval/pages)")
    p.add_argument("--data", help="language data to read the pages with (the build's by default)")
    p.add_argument("--work")
    args = p.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="confcheck")
    os.makedirs(work, exist_ok=True)
    specs = {s.name: s for s in evalset.plan(tiers.load(), evalset.read_prose())}
    sums = {}
    for name in sorted(os.listdir(args.pages)):
        if not name.endswith(".pbm"):
            continue
        page = os.path.join(args.pages, name)
        truth = page[:-4] + ".txt"
        if not os.path.exists(truth):
            continue
        spec = specs.get(name[:-4])
        figures = page_figures(args.tarvisk, page, truth, work, spec, args.data)
        sets = [name.split("-")[0]] + ([f"{spec.tier} {spec.dpi} {spec.condition}"] if spec else [])
        for key in sets:
            sums[key] = [a + b for a, b in zip(sums.get(key, [0, 0, 0, 0]), figures)]
    print("| set | characters | wrong | characters at 900+ | wrong at 900+ |")
    print("|---|---|---|---|---|")
    for key, (high, high_wrong, n, wrong) in sorted(sums.items()):
        print(f"| {key} | {n} | {100.0 * wrong / max(n, 1):.1f}% | {high} ({100.0 * high / max(n, 1):.0f}%) | "
              f"{100.0 * high_wrong / max(high, 1):.2f}% |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
