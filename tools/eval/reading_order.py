"""Reading-order accuracy: the share of the truth's lines that come out in
the right order.

Each truth line is placed in the recognised text by its words: every word
of the line that the recognised text holds votes for where the line would
start there (the word's place less its place in the line), and the line
sits where most votes fall, the nearest such place after the line before
breaking ties. A line with no vote from at least half its words is not
found. The lines in order are the longest run of found lines whose places
increase (a longest increasing subsequence), so a recognised line that the
engine broke in two, or two lines it joined, still counts as in place;
only text read out of order loses lines.
"""
import bisect
from collections import defaultdict


def _words(text):
    return text.lower().split()


def line_places(truth_lines, recognised):
    """The place of each truth line's first word in the recognised words, or None when not found."""
    words = _words(recognised)
    where = defaultdict(list)
    for i, w in enumerate(words):
        where[w].append(i)
    places, last = [], -1
    for line in truth_lines:
        tokens = _words(line)
        votes = defaultdict(int)
        for j, w in enumerate(tokens):
            for p in where.get(w, ()):
                votes[p - j] += 1
        best = max(votes.values(), default=0)
        if not tokens or best * 2 < len(tokens) or best == 0:
            places.append(None)
            continue
        starts = sorted(s for s, v in votes.items() if v == best)
        after = [s for s in starts if s > last]
        place = after[0] if after else starts[-1]
        places.append(place)
        last = max(last, place)
    return places


def longest_increasing(values):
    """The length of the longest strictly increasing subsequence."""
    tails = []
    for v in values:
        k = bisect.bisect_left(tails, v)
        if k == len(tails):
            tails.append(v)
        else:
            tails[k] = v
    return len(tails)


def lines_out_of_order(truth, recognised):
    """(truth lines out of order, the truth's non-empty lines)."""
    lines = [l for l in truth.splitlines() if l.strip()]
    found = [p for p in line_places(lines, recognised) if p is not None]
    return len(lines) - longest_increasing(found), len(lines)
