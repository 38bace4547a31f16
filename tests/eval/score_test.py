"""The scorer: the bit-parallel edit distance against the textbook table,
and the folding rules of the page scores."""
import random
import unittest

import eval_support  # noqa: F401
from reading_order import lines_out_of_order, longest_increasing
from score import edit_distance, score_page


def reference_distance(a, b):
    """Wagner-Fischer: the full table, one row at a time."""
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        previous, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            previous, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, previous + (a[i - 1] != b[j - 1]))
    return row[len(b)]


class EditDistance(unittest.TestCase):
    def test_matches_the_reference_on_random_strings(self):
        rng = random.Random(7)
        # Small alphabets make many matches; lengths cross the 64-bit word size.
        for alphabet, longest in (("ab", 20), ("abc ", 90), ("abcdefghij", 140), ("aé€", 70)):
            for _ in range(300):
                a = "".join(rng.choice(alphabet) for _ in range(rng.randrange(longest)))
                b = "".join(rng.choice(alphabet) for _ in range(rng.randrange(longest)))
                self.assertEqual(edit_distance(a, b), reference_distance(a, b), (a, b))

    def test_cases(self):
        cases = [("", "", 0, "both empty"), ("", "abc", 3, "all inserted"), ("abc", "", 3, "all deleted"),
                 ("kitten", "sitting", 3, "classic example"), ("abc", "abc", 0, "identical"),
                 ("ab", "ba", 2, "a swap is two edits"), ("a" * 200, "a" * 199 + "b", 1, "past one word")]
        for a, b, want, why in cases:
            self.assertEqual(edit_distance(a, b), want, why)

    def test_works_on_word_lists(self):
        a, b = "the quick brown fox".split(), "the quick brown box jumps".split()
        self.assertEqual(edit_distance(a, b), 2)


class PageScore(unittest.TestCase):
    def test_whitespace_is_folded_and_case_folding_is_separate(self):
        s = score_page("Hello  World\n\nof  text\n", " hello world of\ttext")
        self.assertEqual((s.chars.errors, s.chars.total), (2, 19))
        self.assertEqual((s.chars_folded.errors, s.words_folded.errors), (0, 0))
        self.assertEqual((s.words.errors, s.words.total), (2, 4))

    def test_accuracy_is_zero_for_nothing_recognised_and_never_negative(self):
        nothing = score_page("some truth", "")
        self.assertEqual(nothing.chars.accuracy(), 0.0)
        garbage = score_page("ab", "xxxxxxxx")
        self.assertEqual(garbage.chars.accuracy(), 0.0)
        self.assertIsNone(score_page("", "").chars.accuracy())

    def test_typographic_quotes_and_dashes_count_as_typewriter_forms(self):
        truth = "\"It's\" -- they said - twenty-two 'x'"
        cases = [("\u201cIt\u2019s\u201d -- they said - twenty-two 'x'", 0, "curly quotes"),
                 ("\"It's\" \u2013\u2014 they said \u2014 twenty\u2010two \u2018x\u201b", 0, "dashes, low quotes"),
                 ("\u201eIt\u201as\u201f -- they said - twenty-two 'x'", 0, "low and reversed quotes"),
                 ("\u2019\u2019It's\" -- they said - twenty-two 'x'", 2, "two single quotes are not one double"),
                 ("\"It's\" -- they said ~ twenty-two 'x'", 1, "other marks still differ")]
        for text, errors, why in cases:
            s = score_page(truth, text)
            self.assertEqual((s.chars.errors, s.chars_folded.errors), (errors, errors), why)
            self.assertEqual(s.words.errors, min(errors, 1), why)

    def test_reading_order_sees_quotes_and_dashes_as_typewriter_forms(self):
        truth = "as long as the clock\nwants.\"\nthe north-west wind"
        text = "as long as the clock\nwants.\u201d\nthe north\u2014west wind"
        self.assertEqual((score_page(truth, text).order.errors, score_page(truth, text).order.total), (0, 3))

    def test_perfect_page(self):
        s = score_page("One line.\nTwo lines.", "One line. Two lines.")
        self.assertEqual([c.accuracy() for c in s.counts()], [100.0] * 4)


def reference_longest_increasing(values):
    """The quadratic table: the longest increasing run ending at each place."""
    best = []
    for i, v in enumerate(values):
        best.append(1 + max((best[j] for j in range(i) if values[j] < v), default=0))
    return max(best, default=0)


class ReadingOrder(unittest.TestCase):
    def test_longest_increasing_matches_the_quadratic_table(self):
        rng = random.Random(11)
        for _ in range(300):
            values = [rng.randrange(12) for _ in range(rng.randrange(15))]
            self.assertEqual(longest_increasing(values), reference_longest_increasing(values), values)

    def test_cases(self):
        truth = "the ferry left at nine\nand came back at noon\nwith the mail\npage 4"
        cases = [(truth, 0, "the same text"),
                 ("the ferry left at nine and came\nback at noon with the mail page 4", 0, "lines broken anew"),
                 ("page 4\nthe ferry left at nine\nand came back at noon\nwith the mail", 1, "a line moved"),
                 ("with the mail\npage 4\nthe ferry left at nine\nand came back at noon", 2, "halves swapped"),
                 ("the fery left at nlne\nand came back at noon\nwith the mail\npage 4", 0, "misread words"),
                 ("the ferry left at nine\nwith the mail\npage 4", 1, "a line lost"),
                 ("", 4, "nothing read")]
        for text, out, why in cases:
            self.assertEqual(lines_out_of_order(truth, text), (out, 4), why)

    def test_repeated_lines_are_placed_after_the_line_before(self):
        truth = "to be read\nonce more\nto be read"
        self.assertEqual(lines_out_of_order(truth, truth), (0, 3))


if __name__ == "__main__":
    unittest.main()
