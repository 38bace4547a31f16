"""The evaluation set and the tier table it draws on: the plan keeps to
the held-out tiers and covers every kind of page, the same seed gives the
same pages byte for byte, and the tier rules refuse a table that breaks
them."""
import hashlib
import os
import subprocess
import tempfile
import unittest

from eval_support import PAGEGEN
import evalset
import tiers


def read(path, mode="rb"):
    with open(path, mode) as f:
        return f.read()


def dejavu_page(columns, paragraphs, degradation):
    """A degraded 200-dpi page in a font every machine here has."""
    return evalset.PageSpec(name="p", tier="dev", family="DejaVu Sans",
                            font="/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", points=10, dpi=200,
                            columns=columns, condition="degraded", paragraphs=paragraphs, degradation=degradation)


def read_pbm(path):
    """Width, rows and a pixel reader (1 = black) of a binary PBM file."""
    data = read(path)
    magic, width, rows, raster = data.split(maxsplit=3)
    assert magic == b"P4"
    width, rows, stride = int(width), int(rows), (int(width) + 7) // 8
    return width, rows, lambda x, y: (raster[y * stride + x // 8] >> (7 - x % 8)) & 1


def digests(directory):
    return {name: hashlib.sha256(read(os.path.join(directory, name))).hexdigest()
            for name in sorted(os.listdir(directory)) if name.endswith((".pbm", ".txt"))}


class Plan(unittest.TestCase):
    def setUp(self):
        self.rows = tiers.load()
        self.prose = evalset.read_prose()
        self.pages = evalset.plan(self.rows, self.prose)

    def test_uses_held_out_families_only_and_covers_every_kind(self):
        train = {r.path for r in self.rows if r.tier == "train"}
        self.assertFalse(train & {p.font for p in self.pages})
        kinds = {(p.tier, p.dpi, p.condition, p.columns) for p in self.pages}
        for tier in ("dev", "test"):
            for dpi in (200, 300):
                for condition in ("clean", "degraded"):
                    for columns in (1, 2):
                        self.assertIn((tier, dpi, condition, columns), kinds)
        self.assertTrue(all(9 <= p.points <= 12 for p in self.pages))
        test_families = {r.family for r in self.rows if r.tier == "test"}
        clean300 = {p.family for p in self.pages if p.tier == "test" and p.dpi == 300 and p.condition == "clean"}
        self.assertEqual(clean300, test_families)

    def test_is_the_same_for_the_same_seed(self):
        self.assertEqual(self.pages, evalset.plan(self.rows, self.prose))
        self.assertNotEqual(self.pages, evalset.plan(self.rows, self.prose, seed=evalset.SEED + 1))


def read_pbm_rows(path):
    """(width, rows, list of rows as integers, leftmost pixel in the top bit)."""
    data = read(path)
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, rows = int(fields[1]), int(fields[2])
    pos += 1
    stride = (width + 7) // 8
    return width, rows, [int.from_bytes(data[pos + r * stride:pos + (r + 1) * stride], "big") for r in range(rows)]


def runs_of(bits, width):
    """(first, last) columns of the black runs of one row."""
    text = bin(bits)[2:].zfill(((width + 7) // 8) * 8)
    out, x = [], text.find("1")
    while x != -1:
        end = text.find("0", x)
        end = len(text) if end == -1 else end
        out.append((x, end - 1))
        x = text.find("1", end)
    return out


def components_by_band(path):
    """Naive 8-connected component count of each band of rows with ink."""
    width, rows, bits = read_pbm_rows(path)
    counts, r = [], 0
    while r < rows:
        if not bits[r]:
            r += 1
            continue
        parent = {}

        def find(a):
            while parent[a] != a:
                parent[a] = parent[parent[a]]
                a = parent[a]
            return a
        previous = []
        while r < rows and bits[r]:
            current = [(r, lo, hi) for lo, hi in runs_of(bits[r], width)]
            for run in current:
                parent[run] = run
                for above in previous:
                    if above[1] <= run[2] + 1 and run[1] <= above[2] + 1:
                        parent[find(above)] = find(run)
            previous, r = current, r + 1
        counts.append(len({find(run) for run in parent}))
    return counts


class StressSets(unittest.TestCase):
    def test_are_held_out_and_tight_tracking_makes_touching_pairs(self):
        rows, prose = tiers.load(), evalset.read_prose()
        stress = [p for p in evalset.plan(rows, prose) if p.condition in ("tight", "eroded")]
        self.assertEqual({p.tier for p in stress}, {"test"})
        self.assertEqual({(p.condition, p.columns) for p in stress},
                         {(c, n) for c in ("tight", "eroded") for n in (1, 2)})
        # One word a line, rendered with and without the tracking: a word
        # whose glyphs ran together has fewer components.
        words = [w.strip(".,;:!?\"'()") for w in " ".join(prose).split()]
        # Words without dotted letters, so that each line is one band of ink rows.
        words = [w for w in words if len(w) >= 3 and w.isalpha() and not set(w) & set("ij")][:40]
        for page in (p for p in stress if p.condition == "tight"):
            counts = {}
            for tracking in (0, page.tracking):
                spec = evalset.PageSpec(name="w", tier="test", family=page.family, font=page.font,
                                        points=page.points, dpi=300, columns=1, condition="tight",
                                        paragraphs=[], tracking=tracking)
                with tempfile.TemporaryDirectory() as out:
                    with open(os.path.join(out, "w.para"), "w", encoding="utf-8") as f:
                        f.write("\n".join(words) + "\n")
                    args = [a for a in spec.pagegen_args() if a != "--wrap"]
                    done = subprocess.run([PAGEGEN] + args + ["--text", os.path.join(out, "w.para"),
                                                              "-o", os.path.join(out, "w.pbm")],
                                          capture_output=True, text=True)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    counts[tracking] = components_by_band(os.path.join(out, "w.pbm"))
            loose, tight = counts[0], counts[page.tracking]
            self.assertEqual(len(loose), len(tight))
            touching = sum(1 for a, b in zip(loose, tight) if b < a)
            self.assertGreaterEqual(touching, 0.3 * len(loose), page.family)


class Rendering(unittest.TestCase):
    def test_renders_the_same_bytes_twice(self):
        rows, prose = tiers.load(), evalset.read_prose()
        pages = evalset.plan(rows, prose)
        # One clean and one degraded page of each column count.
        chosen = {(p.condition, p.columns): p for p in reversed(pages)}.values()
        runs = []
        for _ in range(2):
            with tempfile.TemporaryDirectory() as out:
                self.assertEqual(evalset.render_all(PAGEGEN, chosen, prose, out, jobs=4), [])
                runs.append(digests(out))
        self.assertEqual(len(runs[0]), 2 * len(chosen))
        self.assertEqual(runs[0], runs[1])

    def test_column_zones_split_the_page_in_its_gutters(self):
        spec = dejavu_page(2, [0], {})
        spec.dpi, spec.condition = 300, "clean"
        prose = ["Each column of the page is a zone of its own in the order it is read. " * 60]
        with tempfile.TemporaryDirectory() as out:
            self.assertIsNone(evalset.render_page(PAGEGEN, spec, prose, out))
            width, rows, bits = read_pbm(os.path.join(out, "p.pbm"))
        (l0, t0, r0, b0), (l1, t1, r1, b1) = spec.column_zones()
        self.assertEqual(r0 + 1, l1)
        self.assertTrue(0 <= l0 and r1 < width and 0 <= t0 and b0 < rows)
        ink = [sum(bits(x, y) for y in range(rows)) for x in range(width)]
        self.assertEqual(ink[r0] + ink[l1], 0)  # nothing crosses the gutter's middle
        self.assertEqual(sum(ink[:l0]) + sum(ink[r1 + 1:]), 0)
        self.assertGreater(sum(ink[l0:r0 + 1]), 0)
        self.assertGreater(sum(ink[l1:r1 + 1]), 0)

    def test_another_seed_degrades_otherwise(self):
        prose = ["Speckles and noise follow the seed. " * 20]
        pages = []
        for seed in (3, 4):
            spec = dejavu_page(1, [0], {"noise": 0.05, "speckle": 0.0003, "seed": seed})
            with tempfile.TemporaryDirectory() as out:
                self.assertIsNone(evalset.render_page(PAGEGEN, spec, prose, out))
                pages.append(read(os.path.join(out, "p.pbm")))
        self.assertNotEqual(pages[0], pages[1])

    def test_truth_holds_the_page_text_in_reading_order(self):
        prose = ["alpha beta gamma " * 60, "", "omega"]
        spec = dejavu_page(2, [0, 1, 2], {"blur": 0.5, "seed": 3})
        with tempfile.TemporaryDirectory() as out:
            self.assertIsNone(evalset.render_page(PAGEGEN, spec, prose, out))
            truth = read(os.path.join(out, "p.txt"), "r")
        self.assertEqual(truth.split(), prose[0].split() + ["omega"])
        self.assertIn("\n\nomega\n", truth)


class TierRules(unittest.TestCase):
    HEADER = ",".join(tiers.COLUMNS) + "\n"
    ROW = "times,Liberation Serif,train,fonts-liberation,OFL-1.1,regular,/a.ttf\n"

    def test_the_committed_table_keeps_the_rules(self):
        rows = tiers.load()
        self.assertEqual({r.tier for r in rows}, set(tiers.TIERS))

    def test_faults_are_refused(self):
        cases = [
            ("a group in two tiers", self.ROW + "times,Nimbus Roman,test,p,l,regular,/b.ttf\n", "spans tiers"),
            ("a family in two groups", self.ROW + "other,Liberation Serif,train,p,l,bold,/b.ttf\n", "in groups"),
            ("one file twice", self.ROW + "times,Nimbus Roman,train,p,l,regular,/a.ttf\n", "listed twice"),
            ("an unknown tier", self.ROW.replace("train", "tune"), "unknown tier"),
            ("an unknown style", self.ROW.replace("regular", "light"), "unknown style"),
            ("a relative path", self.ROW.replace("/a.ttf", "a.ttf"), "absolute"),
            ("a quoted field", self.ROW.replace("OFL-1.1", '"OFL, 1.1"'), "plain fields"),
        ]
        for why, body, message in cases:
            with self.assertRaisesRegex(tiers.TierError, message, msg=why):
                tiers.parse("# comment\n" + self.HEADER + body)
        with self.assertRaisesRegex(tiers.TierError, "name the columns"):
            tiers.parse(self.ROW)


if __name__ == "__main__":
    unittest.main()
