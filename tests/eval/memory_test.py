"""tarvisk's memory on 300-dpi pages, measured as the process's peak
resident set (GNU time):
  memory_test.py peak     one page stays under 16 MB; until tarvisk
                          recognises text the figure is only reported and
                          the test is skipped
  memory_test.py growth   50 pages in one process peak no higher than 10
Both are skipped in a sanitizer build, whose allocator sets the figures."""
import os
import sys
import tempfile

from eval_support import PAGEGEN, SKIP, TARVISK
import engines
import evalset

PEAK_LIMIT_KB = 16 * 1024
# 50 pages against 10: catches about 13 kB kept per page, and leaves room
# for the run-to-run noise of the peak seen when the test suite runs in
# parallel. Each count runs twice and keeps its lower peak: the noise only
# ever raises a peak, a leak raises both.
GROWTH_LIMIT_KB = 512
GROWTH_RUNS = 2
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
DPI = 300


def render(directory):
    """A US Letter page of about 3,000 characters of the evaluation prose."""
    prose = evalset.read_prose()
    spec = evalset.PageSpec(name="page", tier="dev", family="DejaVu Serif", font=FONT, points=11, dpi=DPI,
                            columns=1, condition="clean", paragraphs=list(range(len(prose))))
    error = evalset.render_page(PAGEGEN, spec, prose, directory)
    if error:
        sys.exit(f"FAIL: cannot render the page: {error}")
    return os.path.join(directory, "page.pbm")


def run(pages):
    done = engines.run_measured(engines.tarvisk_command(TARVISK, pages, DPI))
    if done.status != 0:
        sys.exit(f"FAIL: tarvisk failed with status {done.status}: {done.error}")
    return done


def check_peak(page):
    done = run([page])
    characters = len("".join(done.text.split()))
    print(f"one 300-dpi page: peak {done.max_rss_kb / 1024:.1f} MB, {characters} characters recognised")
    if characters == 0:
        print("SKIP: tarvisk recognises no text yet; the 16 MB limit holds once it does")
        return SKIP
    if done.max_rss_kb > PEAK_LIMIT_KB:
        print(f"FAIL: the peak exceeds {PEAK_LIMIT_KB / 1024:.0f} MB")
        return 1
    return 0


def lowest_peak(pages):
    return min((run(pages) for _ in range(GROWTH_RUNS)), key=lambda done: done.max_rss_kb)


def check_growth(page):
    ten, fifty = lowest_peak([page] * 10), lowest_peak([page] * 50)
    print(f"peak over 10 pages {ten.max_rss_kb} kB, over 50 pages {fifty.max_rss_kb} kB")
    if fifty.max_rss_kb > ten.max_rss_kb + GROWTH_LIMIT_KB:
        print(f"FAIL: memory grows by {fifty.max_rss_kb - ten.max_rss_kb} kB over 40 more pages")
        return 1
    if ten.text * 5 != fifty.text:
        print("FAIL: the same page gives different text in one process")
        return 1
    return 0


def main(argv):
    if len(argv) < 2 or argv[1] not in ("peak", "growth"):
        sys.exit("usage: memory_test.py peak|growth [--sanitized]")
    if "--sanitized" in argv:
        print("SKIP: a sanitizer build; its allocator sets the memory figures")
        return SKIP
    with tempfile.TemporaryDirectory() as directory:
        page = render(directory)
        return check_peak(page) if argv[1] == "peak" else check_growth(page)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
