#!/usr/bin/python3
"""Trains the two line-confidence networks (main networks 1 and 2 of
section 'n') on the engine's own output: pages of the train-tier fonts are
rendered from word-list text, run through the word stream by
tvk-confsamples, and every best reading the line pass scores is labelled
right or wrong by aligning the readings with the page's truth. Network 1
learns from 300-dpi pages, network 2 (setting 16 = 3, below 230 dpi) from
200-dpi pages.

    train_conf.py --pagegen BIN --samples BIN --data DIR --work DIR --out FILE [--seed N]
                  [--group latin1|cyrillic|greek|latin2|turkish|baltic --words FILE [--max-length N]]

--group trains the networks of that script group's shape set: its pages
are set from the word list FILE (the words its code page holds) in the
faces of each tier that draw every letter of the script, and read with
the group's language selected (Russian, Greek, Czech, Turkish; Baltic
without a language file, its first language of the table); latin1 (the default)
reads English pages set from the English word list.

The output z of the last layer is trained so that (1 + tanh z) / 2 is the
chance that the reading is right; the engine's answer 500 + the output's
activation (about 500 + 502 tanh z) is then about 1000 x that chance.
FILE receives both networks in section 'n' network format, 61 inputs,
word features from position 33. Wrong readings are few on training pages
(about 3 in 100 at 300 dpi), so each counts WRONG_WEIGHT times in the
fit; unweighted, the network ranks many wrong readings among its surest.
The output's bias is then lowered until readings of dev-tier pages
(tuning only, never trained on) at 900 or more are wrong at most 0.5% of
the time in every print condition: a limit on all the readings together
would be met by the many clean-print readings while degraded, broken or
tight print stayed far above it.

The templates were built from the train-tier faces, so degraded pages of
those faces may be read far better than any other face's: a network fitted
on them meets few wrong readings of degraded print and trusts them. Each
network is therefore fitted twice, on the training pages as rendered and
on the same pages with the degraded ones blurred and thresholded harder,
and the fit that keeps more dev-tier readings at 900 or more within the
limit is written (a fit that meets the limit before one that does not)."""

import argparse
import difflib
import os
import random
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import nets  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
TIERS = os.path.join(HERE, "..", "fonts", "tiers.csv")
WORDS = "/usr/share/dict/american-english"
INPUTS, SELECTOR, HIDDEN = 61, 33, 16
RESOLUTIONS = (300, 200)            # network 1, network 2
PAGES_PER_RESOLUTION = 36
TUNING_PAGES = 18                   # dev-tier pages per resolution for the bias
PAGE_WORDS = 420
POINTS = (8, 9, 10, 11, 12)
MAX_HIGH_ERROR = 0.005  # tuning readings at 900 or more
WRONG_WEIGHT = 8        # times each wrong training reading counts in the fit
PUNCTUATION = [",", ".", ";", ":", "?", "!", "'s", ")", "\""]


# Per script group: the host id of the language the pages are read in, the
# code page of its readings and the letters a face must draw to set its
# pages (none: every face of the tier).
GROUPS = {
    "latin1": (0, "cp1252", ""),
    "cyrillic": (34, "cp1251", "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"),
    "greek": (14, "cp1253", "αβγδεζηθικλμνξοπρσςτυφχψωάέήίόύώϊϋΐΰΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΆΈΉΊΌΎΏΪΫ"),
    "latin2": (16, "cp1250", "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽąćęłńśźżĄĆĘŁŃŚŹŻ"),
    "turkish": (23, "cp1254", "çğıöşüÇĞİÖŞÜ"),
    "baltic": (24, "cp1257", "āčēģīķļņšūžąęėįųĀČĒĢĪĶĻŅŠŪŽĄĘĖĮŲ"),
}


def draws_letters(pagegen, work, path, letters):
    """Whether the face draws every letter (the page renderer refuses a
    text with a glyph the face lacks)."""
    probe = os.path.join(work, "letters.txt")
    with open(probe, "w", encoding="utf-8") as f:
        f.write(letters + "\n")
    done = subprocess.run([pagegen, "--dpi", "100", "--page", "8x1", "--margin", "0.1", "--font", path, "--text",
                           probe, "-o", os.path.join(work, "letters.pbm")], capture_output=True)
    return done.returncode == 0


def tier_faces(wanted, pagegen=None, work=None, letters=""):
    faces = []
    with open(TIERS) as f:
        rows = [line.strip().split(",") for line in f if line.strip() and not line.startswith("#")]
    for group, family, tier, package, licence, style, path in rows[1:]:
        if tier == wanted and style == "regular" and os.path.exists(path):
            if not letters or draws_letters(pagegen, work, path, letters):
                faces.append(path)
    return faces


def word_list(path=WORDS, codec="cp1252", max_length=0):
    """The list's alphabetic words; beyond English, those the code page holds
    (at most max_length letters when it is set)."""
    with open(path, encoding="utf-8") as f:
        if path == WORDS:
            return [w.strip() for w in f if w.strip().isascii() and w.strip().isalpha()]
        words = []
        for line in f:
            w = line.strip()
            try:
                if w.isalpha() and (not max_length or len(w) <= max_length) and w.encode(codec):
                    words.append(w)
            except UnicodeEncodeError:
                pass
        return words


def page_text(rng, words):
    """Paragraphs of word-list words with some punctuation, capitals and numbers."""
    paragraphs = []
    for _ in range(6):
        out = []
        for _ in range(PAGE_WORDS // 6):
            w = rng.choice(words)
            r = rng.random()
            if r < 0.05:
                w = str(rng.randrange(1, 100000))
            elif r < 0.15:
                w = w.capitalize()
            if rng.random() < 0.12:
                w += rng.choice(PUNCTUATION)
            out.append(w)
        paragraphs.append(" ".join(out))
    return paragraphs


CONDITIONS = ("clean", "degraded", "clean", "broken", "clean", "tight")  # page n has CONDITIONS[n % 6]


def condition_args(rng, dpi, n, harsher=False):
    """Page n's print: every second page clean; the others degraded (blur,
    threshold, noise, at times speckle and a slight rotation), broken by a
    high threshold, or set so tight that glyphs touch, in turn. Readings
    that fail on such print teach the network what a wrong reading looks
    like. harsher widens the blur and threshold of degraded pages (the
    random draws stay the same, so the other pages do not change)."""
    condition = CONDITIONS[n % len(CONDITIONS)]
    if condition == "clean":
        return []
    if condition == "tight":
        return ["--tracking", str(round(rng.uniform(-0.07, -0.04), 3))]
    scale = dpi / 300
    if condition == "broken":
        return ["--blur", str(round(0.7 * scale, 3)), "--threshold", str(round(rng.uniform(0.68, 0.76), 3)),
                "--noise", "0.02", "--seed", str(rng.randrange(1 << 31))]
    blur, threshold = ((0.4, 1.4), (0.35, 0.65)) if harsher else ((0.4, 1.0), (0.4, 0.6))
    args = ["--blur", str(round(rng.uniform(*blur) * scale, 3)), "--threshold",
            str(round(rng.uniform(*threshold), 3)), "--noise", str(round(rng.uniform(0, 0.05), 3)),
            "--seed", str(rng.randrange(1 << 31))]
    if rng.random() < 0.5:
        args += ["--speckle", str(round(rng.uniform(1e-4, 4e-4), 6))]
    if rng.random() < 0.5:
        args += ["--rotate", str(round(rng.uniform(-0.4, 0.4), 3))]
    return args


def render(pagegen, work, seed, tier, count, script, harsher=False):
    """The pages (base path) per resolution in the tier's fonts; named by
    the tier, and "harsher" with harsher degraded pages."""
    rng = random.Random(seed)
    words = word_list(script.words, script.codec, script.max_length)
    faces = tier_faces(tier, pagegen, work, script.letters)
    if not faces:
        raise SystemExit(f"train_conf: no {tier}-tier face draws every letter of the group")
    pages = {dpi: [] for dpi in RESOLUTIONS}
    label = tier + ("-harsher" if harsher else "")
    for dpi in RESOLUTIONS:
        for n in range(count):
            base = os.path.join(work, f"conf-{label}-{dpi}-{n:02d}")
            with open(base + ".para", "w") as f:
                f.write("\n".join(page_text(rng, words)) + "\n")
            args = [pagegen, "--dpi", str(dpi), "--page", "8.5x11", "--margin", "1", "--font", rng.choice(faces),
                    "--points", str(rng.choice(POINTS)), "--columns", "1", "--wrap", "--text", base + ".para",
                    "--truth", base + ".txt", "-o", base + ".pbm"]
            args += condition_args(rng, dpi, n, harsher)
            subprocess.run(args, check=True, capture_output=True)
            pages[dpi].append(base)
    return pages


def read_samples(path, codec):
    """Per page: list of (text, confidence, inputs)."""
    per_page, current = [], None
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "page":
                current = []
                per_page.append(current)
                continue
            text = bytes.fromhex(parts[0]).decode(codec, errors="replace")
            current.append((text, int(parts[1]), [int(v) for v in parts[2:]]))
    return per_page


def label(samples, truth_path):
    """1 for each sample whose characters all lie in runs matching the truth."""
    with open(truth_path, encoding="utf-8") as f:
        want = [c for c in f.read() if not c.isspace()]
    got, owner = [], []
    for k, (text, _, _) in enumerate(samples):
        for c in text:
            if not c.isspace():
                got.append(c)
                owner.append(k)
    right = np.zeros(len(got), dtype=bool)
    for b in difflib.SequenceMatcher(None, got, want, autojunk=False).get_matching_blocks():
        right[b.a:b.a + b.size] = True
    ok = np.ones(len(samples), dtype=bool)
    for k, r in zip(owner, right):
        ok[k] &= r
    return ok


def dataset(samples_bin, data, work, bases, dpi, tier, script):
    """Inputs, labels, confidences before the pass and print condition of
    every sample of the pages."""
    out = os.path.join(work, f"conf-{tier}-{dpi}.txt")
    subprocess.run([samples_bin, "--data", data, "--lang", str(script.language), "--out", out] +
                   [f"{b}.pbm@{dpi}" for b in bases], check=True)
    xs, ys, confs, conditions = [], [], [], []
    for n, (base, samples) in enumerate(zip(bases, read_samples(out, script.codec))):
        if not samples:
            continue
        ys.append(label(samples, base + ".txt"))
        xs.append(np.array([s[2] for s in samples], dtype=np.int64))
        confs.append(np.array([s[1] for s in samples]))
        conditions.append(np.full(len(samples), CONDITIONS[n % len(CONDITIONS)]))
    return np.concatenate(xs), np.concatenate(ys), np.concatenate(confs), np.concatenate(conditions)


def calibrated(layers, x):
    return 500 + nets.int_forward(layers, x)[-1][1][:, 0]


def report(name, conf, right, conditions):
    for condition in ("all",) + tuple(sorted(set(CONDITIONS))):
        kept = np.ones(len(conf), dtype=bool) if condition == "all" else conditions == condition
        high = kept & (conf >= 900)
        print(f"{name}, {condition}: {kept.sum()} readings, {100 * np.mean(~right[kept]):.1f}% wrong; at 900 "
              f"or more: {high.sum()} readings, {100 * np.mean(~right[high]) if high.any() else 0:.2f}% wrong")


def weighted(x, y):
    """The training readings with every wrong one (y false) WRONG_WEIGHT times."""
    wrong = ~y
    return (np.concatenate([x] + [x[wrong]] * (WRONG_WEIGHT - 1)),
            np.concatenate([y] + [y[wrong]] * (WRONG_WEIGHT - 1)))


def fit(x, y, seed):
    """A 61-16-1 network whose last z halves the trained logit: (1 + tanh z) / 2 = sigmoid(2z)."""
    x, y = weighted(x, y)
    layers = nets.train(x, y[:, None].astype(np.float64), hidden=HIDDEN, epochs=40, qat_epochs=4, seed=seed)
    last = layers[-1]
    layers[-1] = nets.IntLayer(last.weights, last.biases, max(1, last.scale // 2))
    return layers


def sure_count(layers, x):
    return int((calibrated(layers, x) >= 900).sum())


def high_error(layers, x, y, conditions):
    """The highest share of wrong readings at 900 or more over the print
    conditions."""
    high = calibrated(layers, x) >= 900
    worst = 0.0
    for condition in np.unique(conditions):
        kept = high & (conditions == condition)
        if kept.any():
            worst = max(worst, np.mean(~y[kept]))
    return worst


def stricter(layers, x, y, conditions):
    """Lowers the output's bias step by step until readings at 900 or more
    are wrong at most MAX_HIGH_ERROR of the time in every print condition
    of the tuning readings."""
    last = layers[-1]
    for down in range(0, 256):
        biases = np.maximum(last.biases - down, -128)
        trial = layers[:-1] + [nets.IntLayer(last.weights, biases, last.scale)]
        if high_error(trial, x, y, conditions) <= MAX_HIGH_ERROR or biases.max() == -128:
            return trial
    return layers


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--pagegen", required=True)
    p.add_argument("--samples", required=True)
    p.add_argument("--data", required=True, help="language data the pages are read with")
    p.add_argument("--work", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--seed", type=int, default=11)
    p.add_argument("--group", choices=sorted(GROUPS), default="latin1",
                   help="the script group whose shape set the networks are for")
    p.add_argument("--words", default=WORDS, help="word list the pages are set from (UTF-8, one a line)")
    p.add_argument("--max-length", type=int, default=0,
                   help="leave out longer words (a list of long inflected forms overflows a page)")
    p.add_argument("--measure-test", action="store_true",
                   help="also report on test-tier pages (measured only, after the networks are fixed)")
    args = p.parse_args()
    os.makedirs(args.work, exist_ok=True)
    language, codec, letters = GROUPS[args.group]
    script = argparse.Namespace(language=language, codec=codec, letters=letters, words=args.words,
                                max_length=args.max_length)
    fits = {label: render(args.pagegen, args.work, args.seed, "train", PAGES_PER_RESOLUTION, script, harsher)
            for label, harsher in (("train", False), ("train-harsher", True))}
    tuning = render(args.pagegen, args.work, args.seed + 1, "dev", TUNING_PAGES, script)
    held = render(args.pagegen, args.work, args.seed + 2, "test", TUNING_PAGES, script) if args.measure_test else None
    section = b""
    for k, dpi in enumerate(RESOLUTIONS):
        tx, ty, tconf, tcond = dataset(args.samples, args.data, args.work, tuning[dpi], dpi, "dev", script)
        name = f"network {k + 1} ({dpi} dpi)"
        report(f"{name}, dev-tier template confidences", tconf, ty, tcond)
        best = None
        for label, pages in fits.items():
            x, y, _, cond = dataset(args.samples, args.data, args.work, pages[dpi], dpi, label, script)
            layers = fit(x, y, seed=k + 1)
            report(f"{name}, {label} fit", calibrated(layers, x), y, cond)
            report(f"{name}, {label} fit, dev-tier calibrated", calibrated(layers, tx), ty, tcond)
            layers = stricter(layers, tx, ty, tcond)
            report(f"{name}, {label} fit, dev-tier calibrated, bias tuned", calibrated(layers, tx), ty, tcond)
            rank = (high_error(layers, tx, ty, tcond) <= MAX_HIGH_ERROR, sure_count(layers, tx))
            if best is None or rank > best[0]:
                best = (rank, label, layers)
        _, label, layers = best
        print(f"{name}: the {label} fit is kept")
        if held:
            hx, hy, hconf, hcond = dataset(args.samples, args.data, args.work, held[dpi], dpi, "test", script)
            report(f"{name}, test-tier template confidences", hconf, hy, hcond)
            report(f"{name}, test-tier calibrated", calibrated(layers, hx), hy, hcond)
        section += nets.write_network(layers, [0], selector=SELECTOR)
    with open(args.out, "wb") as f:
        f.write(section)
    return 0


if __name__ == "__main__":
    sys.exit(main())
