"""The accuracy report as markdown: the sets' figures, the held-out target
and one row per page, tarvisk's figures beside Tesseract's."""
from dataclasses import dataclass

from score import Score

TARGET_SET = "test 300 clean"
TARGET_FOLDED_CHAR = 95.0


@dataclass
class PageResult:
    name: str
    tier: str      # dev, test or peer
    font: str
    points: str
    dpi: int
    columns: str
    condition: str
    ours: object   # engines.Run
    our_score: Score
    ref: object    # engines.Run or None
    ref_score: Score
    zoned_score: object = None  # Score of the run with column zones, or None for one-column pages
    page_zone_score: object = None  # Score of the run with one zone over the whole page, or None
    plain: object = None  # engines.Run with --no-setup
    plain_score: object = None  # its Score
    twin: str = ""  # a set-up page's upright twin
    setup_same: object = None  # True when the page read in its host zones gives the same text with and
    #                            without the set-up; None when not compared

    def zoned(self):
        """The score with the page's columns zoned; the page's own for one-column pages."""
        return self.zoned_score if self.zoned_score is not None else self.our_score


def _plain(page):
    return not page.condition.startswith("layout")


def _set_predicates():
    sets = []
    for tier in ("dev", "test"):
        sets.append((tier, lambda p, t=tier: p.tier == t and _plain(p)))
        for dpi in (300, 200):
            for cond in ("clean", "degraded", "tight", "eroded"):
                sets.append((f"{tier} {dpi} {cond}",
                             lambda p, t=tier, d=dpi, c=cond: p.tier == t and p.dpi == d and p.condition == c))
    for tier in ("dev", "test"):
        sets.append((f"layout {tier}", lambda p, t=tier: p.tier == t and p.condition.startswith("layout")))
        for dpi in (300, 200):
            for cond in ("clean", "degraded"):
                sets.append((f"layout {tier} {dpi} {cond}", lambda p, t=tier, d=dpi, c=cond:
                             p.tier == t and p.dpi == d and p.condition == f"layout {c}"))
    sets.append(("peer", lambda p: p.tier == "peer"))
    for dpi in (300, 200):
        sets.append((f"generated {dpi} dpi", lambda p, d=dpi: p.tier != "peer" and p.dpi == d and _plain(p)))
    for cond in ("clean", "degraded"):
        sets.append((f"generated {cond}", lambda p, c=cond: p.tier != "peer" and p.condition == c))
    return sets


def _pct(count):
    value = count.accuracy()
    return "-" if value is None else f"{value:.1f}"


def _figures(score, seconds):
    return [_pct(c) for c in score.counts()] + [f"{seconds:.2f}"]


def _table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(str(c) for c in row) + " |" for row in rows]
    return "\n".join(lines)


def set_scores(results):
    """(label, pages, our Score, our s/page, ref Score, ref s/page, peak kB, zoned Score, page-zone Score,
    one-column Score) per non-empty set; the page-zone and one-column Scores hold only the pages that were
    read with one page zone, the one-column Score their runs with no zone."""
    out = []
    for label, member in _set_predicates():
        pages = [p for p in results if member(p)]
        if not pages:
            continue
        ours, ref, zoned, page_zone, one_col = (Score.empty() for _ in range(5))
        for p in pages:
            ours.add(p.our_score)
            ref.add(p.ref_score)
            zoned.add(p.zoned())
            if p.page_zone_score is not None:
                page_zone.add(p.page_zone_score)
                one_col.add(p.our_score)
        ref_runs = [p.ref for p in pages if p.ref]
        out.append((label, pages, ours, sum(p.ours.seconds for p in pages) / len(pages), ref,
                    sum(r.seconds for r in ref_runs) / len(ref_runs) if ref_runs else None,
                    max(p.ours.max_rss_kb for p in pages), zoned, page_zone, one_col))
    return out


SETUP_CONDITIONS = ("tilted", "turned", "dark", "broken")


def layout_kind(page):
    """A layout page's kind, the last part of its name ("...-layout-KIND"); "" for other pages."""
    head, sep, kind = page.name.rpartition("-layout-")
    return kind if sep and head else ""


def layout_rows(results, with_reference):
    """Per layout set and per kind of layout page: pages, char % and reading order % read whole and zoned
    from the truth, and Tesseract's char % and reading order %."""
    layout = [p for p in results if layout_kind(p)]
    groups = [(f"{t} layout pages", [p for p in layout if p.tier == t]) for t in ("dev", "test")]
    kinds = sorted({layout_kind(p) for p in layout})
    groups += [(f"kind {k}", [p for p in layout if layout_kind(p) == k]) for k in kinds]
    rows = []
    for label, pages in groups:
        if not pages:
            continue
        ours, zoned, ref = Score.empty(), Score.empty(), Score.empty()
        for p in pages:
            ours.add(p.our_score)
            zoned.add(p.zoned())
            ref.add(p.ref_score)
        row = [label, len(pages), _pct(ours.chars), _pct(ours.order), _pct(zoned.chars), _pct(zoned.order)]
        if with_reference:
            row += [_pct(ref.chars), _pct(ref.order)]
        rows.append(row)
    return rows


def setup_rows(results, with_reference):
    """Per tier and set-up condition: pages, char % with the set-up, with --no-setup, of the upright twins,
    s/page with and without the set-up, and Tesseract's char % on the pages and on their twins."""
    by_name = {p.name: p for p in results}
    rows = []
    for tier in ("dev", "test"):
        for cond in SETUP_CONDITIONS:
            pages = [p for p in results if p.tier == tier and p.condition == cond]
            if not pages:
                continue
            ours, plain, twin, ref, ref_twin = (Score.empty() for _ in range(5))
            for p in pages:
                ours.add(p.our_score)
                plain.add(p.plain_score)
                ref.add(p.ref_score)
                if p.twin in by_name:
                    twin.add(by_name[p.twin].our_score)
                    ref_twin.add(by_name[p.twin].ref_score)
            row = [f"{tier} {cond}", len(pages), _pct(ours.chars), _pct(plain.chars), _pct(twin.chars),
                   f"{sum(p.ours.seconds for p in pages) / len(pages):.2f}",
                   f"{sum(p.plain.seconds for p in pages) / len(pages):.2f}"]
            if with_reference:
                row += [_pct(ref.chars), _pct(ref_twin.chars)]
            rows.append(row)
    return rows


def setup_identity(results):
    """(pages differing, pages) among the clean and upright generated pages: those must read the same with
    and without the set-up."""
    pages = [p for p in results if p.condition in ("clean", "upright") and p.plain is not None]
    return sum(1 for p in pages if p.ours.text != p.plain.text), len(pages)


def differing_in_zones(results):
    names = [p.name for p in results if p.setup_same is False]
    return " (" + ", ".join(names) + ")" if names else ""


def setup_identity_zoned(results):
    """(pages differing, pages) among the same pages read in their host zones (the columns, or one zone of
    the page), so that automatic zoning, which --no-setup also leaves out, takes no part."""
    pages = [p for p in results if p.setup_same is not None]
    return sum(1 for p in pages if not p.setup_same), len(pages)


def render(results, header_lines, with_reference):
    metric = ["char %", "char % folded", "word %", "word % folded", "s/page"]
    ref_head = [f"tess. {m}" for m in metric] if with_reference else []
    set_rows, zone_rows, one_col_rows = [], [], []
    target = target_zoned = None
    for label, pages, ours, secs, ref, ref_secs, peak, zoned, page_zone, one_col in set_scores(results):
        row = [label, len(pages), ours.chars.total, ours.words.total] + _figures(ours, secs)
        row += [_pct(zoned.chars_folded), f"{peak / 1024:.1f}"]
        if with_reference:
            row += _figures(ref, ref_secs or 0.0)
        set_rows.append(row)
        zone_rows.append([label] + [_pct(c) for c in zoned.counts()] + [_pct(page_zone.chars)])
        if one_col.chars.total:
            one_col_rows.append([label] + [_pct(c) for c in (one_col.chars, one_col.words, page_zone.chars,
                                                             page_zone.words)])
        if label == TARGET_SET:
            target = ours.chars_folded.accuracy()
            target_zoned = zoned.chars_folded.accuracy()
    page_rows = []
    for p in results:
        status = "" if p.ours.status == 0 else f" (failed, status {p.ours.status})"
        row = [p.name + status, p.font, p.points, p.dpi, p.columns, p.condition, p.our_score.chars.total]
        row += _figures(p.our_score, p.ours.seconds)
        row += [_pct(p.zoned_score.chars_folded) if p.zoned_score else "-", f"{p.ours.max_rss_kb / 1024:.1f}"]
        if with_reference:
            row += _figures(p.ref_score, p.ref.seconds) if p.ref else ["-"] * 5
        page_rows.append(row)
    def judged(value):
        return f"{value:.1f}% ({'met' if value >= TARGET_FOLDED_CHAR else 'not met'})"
    verdict = "no such pages" if target is None else (
        f"{judged(target)} with every page read whole; {judged(target_zoned)} with two-column pages zoned")
    parts = ["# Accuracy report", "", *header_lines, "", "## Sets", "",
             _table(["set", "pages", "chars", "words"] + metric + ["zoned", "peak MB"] + ref_head, set_rows), "",
             f"Held-out target: case-folded character accuracy on the clean 300-dpi pages of test "
             f"families at least {TARGET_FOLDED_CHAR:.0f}%: {verdict}.", "", "## Read with zones", "",
             "Two-column pages read with their column zones (one-column pages as read whole), and one-column "
             "pages read with one zone over the whole page (\"page zone\", case-sensitive characters).", "",
             _table(["set", "char %", "char % folded", "word %", "word % folded", "page zone char %"], zone_rows),
             "", "## One-column pages", "",
             "One-column pages alone, read with no zone and with one zone over the whole page (case-sensitive).",
             "", _table(["set", "no zone char %", "no zone word %", "page zone char %", "page zone word %"],
                        one_col_rows),
             "", "## Layout pages", "",
             "Layout pages read whole and with the zones the generator writes (\"zoned\"), per tier and per "
             "kind of page; case-sensitive characters, and reading order: the share of truth lines read in "
             "order (the longest run of truth lines found in increasing places of the text).", "",
             _table(["set", "pages", "char %", "order %", "zoned char %", "zoned order %"] +
                    (["tess. char %", "tess. order %"] if with_reference else []),
                    layout_rows(results, with_reference)),
             "", "## Image set-up", "",
             "Pages set up by the module (tilted, turned, white on black, thin and broken print), read as "
             "tarvisk reads by default, with --no-setup (the page as given), and their upright twins (the same "
             "text and face without the tilt, turn or inversion) read by default; case-sensitive characters.",
             "", _table(["set", "pages", "char %", "--no-setup char %", "upright twin char %", "s/page",
                         "--no-setup s/page"] + (["tess. char %", "tess. twin char %"] if with_reference else []),
                        setup_rows(results, with_reference)),
             "", "Clean and upright pages whose text differs with --no-setup: %d of %d (automatic zoning, "
             "which --no-setup leaves out, zones a page of several columns); read in their host zones: "
             "%d of %d%s." % (setup_identity(results) + setup_identity_zoned(results) +
                              (differing_in_zones(results),)),
             "", "## Pages", "",
             _table(["page", "font", "pt", "dpi", "cols", "condition", "chars"] + metric + ["zoned", "peak MB"] + ref_head,
                    page_rows), ""]
    return "\n".join(parts)
