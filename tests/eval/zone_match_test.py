"""The zone match of the layout report: the longest in-order run against a
brute-force search, the scoring of kinds, columns and order, and a composed
page whose zones the generator describes and the layout analysis reads
back."""
import itertools
import os
import random
import tempfile
import unittest

from eval_support import BUILD_DIR, PAGEGEN, SKIP
import evalset
import zone_match

LAYOUT_TOOL = os.path.join(BUILD_DIR, "tools", "layout", "tarvisk-layout")


def longest_by_search(values):
    """The length of the longest strictly increasing subsequence, by trying every subset."""
    for n in range(len(values), 0, -1):
        for chosen in itertools.combinations(values, n):
            if all(a < b for a, b in zip(chosen, chosen[1:])):
                return n
    return 0


class LongestRun(unittest.TestCase):
    def test_flags_an_increasing_run_as_long_as_any(self):
        rng = random.Random(5)
        for _ in range(300):
            values = [rng.randrange(8) for _ in range(rng.randrange(9))]
            flags = zone_match.in_longest_run(values)
            run = [v for v, f in zip(values, flags) if f]
            self.assertTrue(all(a < b for a, b in zip(run, run[1:])), values)
            self.assertEqual(len(run), longest_by_search(values), values)


class Scoring(unittest.TestCase):
    TRUTH = [("headline", -1), ("body", 0), ("body", 1), ("header", -1), ("page-number", -1), ("footer", -1)]

    def test_cases(self):
        right = [(1, 1, 0), (2, 1, 0), (3, 1, 1), (4, 5, 0), (5, 7, 0), (6, 9, 0)]
        cases = [
            ("all right", right, (6, 6, 6, 6)),
            ("a header read first", [(2, 1, 0), (3, 1, 0), (4, 1, 1), (1, 5, 0), (5, 7, 0), (6, 9, 0)],
             (6, 6, 5, 5)),
            ("a footer taken for text", right[:5] + [(6, 1, 0)], (5, 6, 6, 5)),
            ("the second column in the first", right[:2] + [(3, 1, 0)] + right[3:], (6, 5, 6, 5)),
            ("a table's cells", [(1, 2, 0)] + right[1:], (5, 6, 6, 5)),
            ("a zone missing", right[:5], (0, 0, 0, 0)),
        ]
        for what, written, (kind, column, order, whole) in cases:
            m = zone_match.score(self.TRUTH, written)
            self.assertEqual((m.zones, m.kind, m.column, m.order, m.whole), (6, kind, column, order, whole), what)

    def test_a_table_may_be_text_or_cells(self):
        for kind, expected in ((1, 1), (2, 1), (5, 0)):
            self.assertEqual(zone_match.score([("table", -1)], [(1, kind, 0)]).kind, expected)


class ComposedPage(unittest.TestCase):
    def test_the_generators_parts_come_back_from_the_analysis(self):
        if not os.access(LAYOUT_TOOL, os.X_OK):
            raise unittest.SkipTest("tarvisk-layout is not built")
        spec = evalset.PageSpec(name="z", tier="dev", family="DejaVu Serif",
                                font="/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", points=10, dpi=300,
                                columns=2, condition="clean", paragraphs=[0],
                                layout={"header": "Notes from the Harbour", "page-number": "4",
                                        "footer": "Island Press", "headline": "The Winter Timetable"})
        prose = ["The boats keep to the winter timetable until the spring crossings begin again. " * 40]
        with tempfile.TemporaryDirectory() as out:
            self.assertIsNone(evalset.render_page(PAGEGEN, spec, prose, out))
            base = os.path.join(out, "z")
            kinds = zone_match.read_kinds(base + ".kinds")
            self.assertEqual(kinds, [("headline", -1), ("body", 0), ("body", 1), ("header", -1),
                                     ("page-number", -1), ("footer", -1)])
            self.assertEqual(len(evalset.read_zones(base + ".zones")), len(kinds))
            m = zone_match.match_page(LAYOUT_TOOL, base + ".pbm", base + ".zones", base + ".kinds", 300)
        self.assertIsNotNone(m)
        self.assertEqual((m.kind, m.column, m.order, m.whole), (6, 6, 6, 6))


if __name__ == "__main__":
    import sys
    if not os.access(PAGEGEN, os.X_OK):
        sys.exit(SKIP)
    unittest.main()
