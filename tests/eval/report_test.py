"""The report pools a set's pages by their counts (a long page weighs
more than a short one) and states the held-out target's verdict."""
import unittest

import eval_support  # noqa: F401
import engines
import report
from score import score_page


def page(name, tier, dpi, condition, truth, text, ref_text=None):
    ours = engines.Run(text, 1.0, 4096, 0, "")
    ref = engines.Run(ref_text, 3.0, 0, 0, "") if ref_text is not None else None
    return report.PageResult(name, tier, "Font", "10", dpi, "1", condition, ours, score_page(truth, text), ref,
                             score_page(truth, ref_text if ref_text is not None else ""))


def set_row(text, label):
    return next(line for line in text.splitlines() if line.startswith(f"| {label} |"))


class Report(unittest.TestCase):
    def test_sets_pool_counts_and_the_target_is_judged(self):
        results = [page("a", "test", 300, "clean", "x" * 90, "x" * 90, "x" * 90),
                   page("b", "test", 300, "clean", "y" * 10, "", "y" * 10),
                   page("c", "dev", 200, "degraded", "abcd", "abcd", "abcd")]
        text = report.render(results, ["header"], with_reference=True)
        # 90 of 100 characters right over both pages; a mean of the pages would say 50.
        self.assertIn("| test 300 clean | 2 | 100 | 2 | 90.0 | 90.0 | 50.0 | 50.0 | 1.00 | 90.0 | 4.0 | 100.0 |",
                      set_row(text, "test 300 clean"))
        self.assertIn("at least 95%: 90.0% (not met) with every page read whole; 90.0% (not met) with two-column "
                      "pages zoned.", text)
        self.assertNotIn("| peer |", text)  # empty sets are left out

    def test_zoned_figures_take_the_zoned_run_of_two_column_pages(self):
        one = page("one", "test", 300, "clean", "x" * 50, "x" * 40)
        two = page("two", "test", 300, "clean", "y" * 50, "")
        two.zoned_score = score_page("y" * 50, "y" * 50)
        text = report.render([one, two], ["header"], with_reference=False)
        # 40 + 50 of 100 with zones, against 40 of 100 read whole.
        self.assertIn("| 40.0 | 40.0 | 0.0 | 0.0 | 1.00 | 90.0 |", set_row(text, "test 300 clean"))
        self.assertIn("| one | Font | 10 | 300 | 1 | clean | 50 |", text)
        self.assertIn("| 1.00 | 100.0 | 4.0 |", next(l for l in text.splitlines() if l.startswith("| two |")))
        self.assertIn("40.0% (not met) with every page read whole; 90.0% (not met) with two-column", text)

    def test_the_zone_table_takes_zoned_runs_and_pools_page_zones_of_their_pages_only(self):
        one = page("one", "test", 300, "clean", "ab cd", "ab cd")
        one.page_zone_score = score_page("ab cd", "ab cX")
        two = page("two", "test", 300, "clean", "x" * 45, "")
        two.zoned_score = score_page("x" * 45, "x" * 45)
        text = report.render([one, two], ["header"], with_reference=False)
        zones = text.split("## Read with zones")[1].split("## Pages")[0]
        # Zoned: every character and word of both pages right; page zone: 4 of the 5 characters
        # of the one-column page alone.
        self.assertIn("| test 300 clean | 100.0 | 100.0 | 100.0 | 100.0 | 80.0 |", zones)
        # The one-column table leaves the two-column page out: its run with no zone read nothing.
        one_column = text.split("## One-column pages")[1].split("## Pages")[0]
        self.assertIn("| test 300 clean | 100.0 | 100.0 | 80.0 | 50.0 |", one_column)

    def test_missing_reference_and_failed_pages_are_shown(self):
        failed = page("f", "peer", 300, "peer", "text", "")
        failed.ours.status = 1
        text = report.render([failed], ["header"], with_reference=False)
        self.assertIn("| f (failed, status 1) |", text)
        self.assertNotIn("tess.", text)
        self.assertIn("no such pages", text)

    def test_layout_table_pools_reading_order_per_kind_beside_the_reference(self):
        truth = "one two three\nfour five six\nseven eight nine\nten eleven twelve"
        swapped = "seven eight nine ten eleven twelve one two three four five six"
        pages = [page("dev-01-f-300-clean-layout-boxed", "dev", 300, "layout clean", truth, truth, swapped),
                 page("dev-02-f-300-clean-layout-table", "dev", 300, "layout clean", truth, swapped, truth)]
        text = report.render(pages, ["header"], with_reference=True)
        # Each swapped page has two of four lines in order; the pool holds 6 of 8.
        pooled = set_row(text, "dev layout pages").split("|")
        self.assertEqual([pooled[i] for i in (2, 4, 6, 8)], [" 2 ", " 75.0 ", " 75.0 ", " 75.0 "])
        self.assertEqual(set_row(text, "kind boxed").split("|")[3:5], [" 100.0 ", " 100.0 "])
        self.assertEqual(set_row(text, "kind table").split("|")[4], " 50.0 ")
        self.assertEqual(set_row(text, "kind table").split("|")[7:9], [" 100.0 ", " 100.0 "])


if __name__ == "__main__":
    unittest.main()
