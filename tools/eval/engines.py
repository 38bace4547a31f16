"""Runs an OCR program on one page and measures it: its text, wall-clock
seconds and the process's peak resident memory. The peak comes from GNU
time (Debian's "time"), a small C program between the harness and the
program: a child forked straight from Python would inherit Python's peak."""
import os
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass

TIMEOUT_S = 300
GNU_TIME = "/usr/bin/time"


@dataclass
class Run:
    text: str
    seconds: float
    max_rss_kb: int
    status: int  # exit status; negative: killed by that signal
    error: str   # the program's standard error


def run_measured(cmd, env=None, timeout=TIMEOUT_S):
    """Runs cmd to its end (killed after timeout seconds) and measures it."""
    with tempfile.NamedTemporaryFile("r") as rss:
        start = time.monotonic()
        try:
            done = subprocess.run([GNU_TIME, "-f", "%M", "-o", rss.name] + cmd, stdin=subprocess.DEVNULL,
                                  capture_output=True, env=env, timeout=timeout)
            status = done.returncode
            out, err = done.stdout, done.stderr
        except subprocess.TimeoutExpired as e:
            status, out, err = -9, e.stdout or b"", (e.stderr or b"") + b"timed out"
        seconds = time.monotonic() - start
        lines = rss.read().split()
    # GNU time notes a signal's end as "Command terminated by signal N" before the figure.
    max_rss = int(lines[-1]) if lines and lines[-1].isdigit() else 0
    return Run(out.decode("utf-8", "replace"), seconds, max_rss, status, err.decode("utf-8", "replace").strip())


def tarvisk_command(tarvisk, pages, dpi, zones_file=None, lang="english", setup=True):
    """The command that recognises pages (one or many) with tarvisk; setup False reads them without the
    image set-up."""
    zones = ["--zones", zones_file] if zones_file else []
    plain = [] if setup else ["--no-setup"]
    return [tarvisk, "--quiet", "--lang", lang, "--dpi", str(dpi)] + plain + zones + list(pages)


def run_tarvisk(tarvisk, page, dpi, zones=None, lang="english", setup=True):
    """Runs tarvisk on one page; zones, when given, are the boxes a host hands over, in reading order."""
    if not zones:
        return run_measured(tarvisk_command(tarvisk, [page], dpi, lang=lang, setup=setup))
    with tempfile.NamedTemporaryFile("w", suffix=".zones") as f:
        f.write("".join(f"{l} {t} {r} {b}\n" for l, t, r, b in zones))
        f.flush()
        return run_measured(tarvisk_command(tarvisk, [page], dpi, f.name, lang=lang, setup=setup))


def find_tesseract():
    """The tesseract program with English data, or None."""
    program = shutil.which("tesseract")
    if not program:
        return None
    return program if "eng" in tesseract_languages(program) else None


def tesseract_languages(tesseract):
    """The language codes Tesseract has data for."""
    listed = subprocess.run([tesseract, "--list-langs"], capture_output=True, text=True)
    return set(listed.stdout.split())


def run_tesseract(tesseract, page, dpi, lang="eng"):
    """Tesseract's LSTM engine, one thread, text to standard output."""
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    return run_measured([tesseract, page, "stdout", "--oem", "1", "-l", lang, "--dpi", str(dpi)], env=env)
