"""Scoring of recognised text against a page's truth.

Both texts are whitespace-folded first (every run of spaces, tabs and line
breaks becomes one space; none at either end), and typographic quotes and
dashes count as their typewriter forms (a curly quote as the straight one,
an en or em dash as the hyphen). Character accuracy is
(n - e) / n for the truth's n characters and the Levenshtein distance e
between the texts, word accuracy the same over whitespace-separated words;
both are 0 when e >= n. Case-folded figures compare lower-cased texts.
Reading order is the share of the truth's lines read in order
(reading_order.py), over the same typewriter forms.
"""
from dataclasses import dataclass, field

from reading_order import lines_out_of_order


def fold_whitespace(text):
    return " ".join(text.split())


# Typographic quotes and dashes and the typewriter form each counts as.
TYPEWRITER_FORMS = str.maketrans({"\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201b": "'",
                                  "\u201c": '"', "\u201d": '"', "\u201e": '"', "\u201f": '"',
                                  "\u2010": "-", "\u2011": "-", "\u2012": "-", "\u2013": "-",
                                  "\u2014": "-", "\u2015": "-"})


def fold_typography(text):
    """Typographic quotes and dashes as their typewriter forms."""
    return text.translate(TYPEWRITER_FORMS)


def edit_distance(a, b):
    """Levenshtein distance between two sequences of hashable items.

    Bit-parallel (Myers 1999, in Hyyrö's form for the global distance): one
    pass over b with a's positions as the bits of Python integers, so a page
    of 3,000 characters takes milliseconds rather than the 9 million steps of
    the table.
    """
    if len(a) < len(b):
        a, b = b, a
    if not b:
        return len(a)
    # b, the shorter, is the pattern whose positions make the bit vectors.
    positions = {}
    for i, item in enumerate(b):
        positions[item] = positions.get(item, 0) | (1 << i)
    mask = (1 << len(b)) - 1
    top = 1 << (len(b) - 1)
    plus, minus, score = mask, 0, len(b)
    for item in a:
        eq = positions.get(item, 0)
        xv = eq | minus
        xh = ((((eq & plus) + plus) & mask) ^ plus) | eq
        hplus = (minus | ~(xh | plus)) & mask
        hminus = plus & xh
        if hplus & top:
            score += 1
        elif hminus & top:
            score -= 1
        hplus = ((hplus << 1) | 1) & mask
        hminus = (hminus << 1) & mask
        plus = (hminus | ~(xv | hplus)) & mask
        minus = hplus & xv
    return score


@dataclass
class Count:
    """Errors against the truth's length, for characters or words."""
    errors: int = 0
    total: int = 0

    def add(self, other):
        self.errors += other.errors
        self.total += other.total

    def accuracy(self):
        """Percent, or None for an empty truth."""
        if self.total == 0:
            return None
        return 100.0 * max(0, self.total - self.errors) / self.total


@dataclass
class Score:
    chars: Count
    chars_folded: Count
    words: Count
    words_folded: Count
    order: Count = field(default_factory=Count)  # truth lines out of order, of all truth lines

    @staticmethod
    def empty():
        return Score(Count(), Count(), Count(), Count())

    def add(self, other):
        for mine, theirs in zip(self.counts(), other.counts()):
            mine.add(theirs)
        self.order.add(other.order)

    def counts(self):
        return (self.chars, self.chars_folded, self.words, self.words_folded)


def _count(truth, text):
    return Count(edit_distance(truth, text), len(truth))


def score_page(truth, recognised):
    """The four counts of one page."""
    t, r = fold_typography(fold_whitespace(truth)), fold_typography(fold_whitespace(recognised))
    tl, rl = t.lower(), r.lower()
    # The lines keep their breaks; their quotes and dashes are folded as the characters' are.
    order = lines_out_of_order(fold_typography(truth), fold_typography(recognised))
    return Score(_count(t, r), _count(tl, rl), _count(t.split(), r.split()), _count(tl.split(), rl.split()),
                 Count(*order))


def char_accuracy(truth, text):
    """Case-sensitive character accuracy of one page in percent, 0 for an empty truth."""
    c = score_page(truth, text).chars
    return 100.0 * (c.total - c.errors) / c.total if c.total else 0.0
