"""Zone match: how many of a layout page's truth zones the layout analysis
gives back the right kind, column and reading order.

tarvisk-layout runs the analysis over the zones the page generator wrote
(NAME.zones, in reading order) and prints what it writes back for each:
its reading order, layout kind, column. The generator's NAME.kinds gives
each zone's part and column. A zone is right in kind when a running header
is a left header (kind 5), the page number a right header (7), the footer
a centred footer (9), a table text or table cells (1 or 2) and every other
part text (1); right in column when a column of text stands at its own
column's place (the engine's column index) and a part across the columns
at the first (0), margin parts counting as right; right in order when it
belongs to the longest run of zones whose written order increases in the
truth's order.
"""
import re
import subprocess
from dataclasses import dataclass

ZONE_LINE = re.compile(r"^\s*zone \d+ \([^)]*\): order (-?\d+), kind (-?\d+) \S+, columns -?\d+, "
                       r"column (-?\d+), column start -?\d+$")
MARGIN_KINDS = {"header": {5}, "page-number": {7}, "footer": {9}}


@dataclass
class ZoneMatch:
    zones: int = 0
    kind: int = 0
    column: int = 0
    order: int = 0
    whole: int = 0  # kind, column and order all right

    def add(self, other):
        self.zones += other.zones
        self.kind += other.kind
        self.column += other.column
        self.order += other.order
        self.whole += other.whole


def read_kinds(path):
    """(part, column) of each zone of a NAME.kinds file, in its order."""
    with open(path, encoding="utf-8") as f:
        return [(p, int(c)) for p, c in (line.split() for line in f if line.strip())]


def kind_right(part, kind):
    if part in MARGIN_KINDS:
        return kind in MARGIN_KINDS[part]
    return kind in ((1, 2) if part == "table" else (1,))


def column_right(part, column, written):
    if part in MARGIN_KINDS:
        return True
    return written == (column if column >= 0 else 0)


def in_longest_run(values):
    """Flags of the values that make one longest strictly increasing subsequence."""
    tails, tail_at, before = [], [], [None] * len(values)
    for i, v in enumerate(values):
        lo, hi = 0, len(tails)
        while lo < hi:
            mid = (lo + hi) // 2
            if tails[mid] < v:
                lo = mid + 1
            else:
                hi = mid
        before[i] = tail_at[lo - 1] if lo > 0 else None
        if lo == len(tails):
            tails.append(v), tail_at.append(i)
        else:
            tails[lo], tail_at[lo] = v, i
    flags = [False] * len(values)
    i = tail_at[-1] if tail_at else None
    while i is not None:
        flags[i] = True
        i = before[i]
    return flags


def parse_zones(printout):
    """(order, kind, column) of each zone tarvisk-layout printed, in its zone-file order."""
    found = []
    for line in printout.splitlines():
        m = ZONE_LINE.match(line)
        if m:
            found.append(tuple(int(v) for v in m.groups()))
    return found


def score(truth, written):
    """The ZoneMatch of the truth's (part, column) against the written (order, kind, column), zone by zone;
    a zone the analysis wrote nothing for counts as wrong."""
    m = ZoneMatch(zones=len(truth))
    if len(written) != len(truth):
        return m
    ordered = in_longest_run([w[0] for w in written])
    for (part, column), (_, kind, col), in_order in zip(truth, written, ordered):
        k, c = kind_right(part, kind), column_right(part, column, col)
        m.kind += k
        m.column += c
        m.order += in_order
        m.whole += k and c and in_order
    return m


def match_page(layout_tool, image, zones_path, kinds_path, dpi):
    """The ZoneMatch of one page, or None when tarvisk-layout fails."""
    done = subprocess.run([layout_tool, image, "--zones", zones_path, "--dpi", str(dpi)], capture_output=True,
                          text=True)
    if done.returncode != 0:
        return None
    return score(read_kinds(kinds_path), parse_zones(done.stdout))
