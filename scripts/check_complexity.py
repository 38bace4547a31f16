#!/usr/bin/env python3
"""Lists the engine's functions whose cognitive complexity is above a
threshold, through clang-tidy's readability-function-cognitive-complexity
over the compile commands the build writes (compile_commands.json).

Usage: check_complexity.py [--build DIR] [--threshold N] [--jobs N] [--clang-tidy PATH] [FOLDER...]
The folders default to the engine's (those of the layer map) and the
command-line host. Exit status 0 when no function is above the threshold,
1 otherwise (or when clang-tidy cannot run). The build's test
complexity.engine_functions runs it with the threshold 40, so make check
holds every function to it.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FINDING = re.compile(r"^(?P<file>[^:]+):(?P<line>\d+):\d+: warning: function '(?P<name>[^']+)' has cognitive "
                     r"complexity of (?P<value>\d+)")


def engine_folders(build):
    folders = []
    with open(os.path.join(build, "layers", "manifest.txt"), encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if fields and not fields[0].startswith("#") and fields[0] != "include/tvk":
                folders.append(fields[0])
    return folders + ["cli"]


def sources_of(build, folders):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    wanted = set()
    for entry in entries:
        path = os.path.relpath(os.path.normpath(os.path.join(entry["directory"], entry["file"])), ROOT)
        if os.path.dirname(path) in folders:
            wanted.add(path)
    return sorted(wanted)


def run_tidy(tidy, build, threshold, source):
    config = ("{Checks: '-*,readability-function-cognitive-complexity', CheckOptions: "
              f"[{{key: readability-function-cognitive-complexity.Threshold, value: {threshold}}}, "
              "{key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}")
    done = subprocess.run([tidy, "-p", build, f"--config={config}", "--quiet",
                           os.path.join(ROOT, source)], capture_output=True, text=True)
    findings = []
    for line in done.stdout.splitlines():
        m = FINDING.match(line)
        if m and os.path.relpath(m.group("file"), ROOT) == source:
            findings.append((int(m.group("value")), source, int(m.group("line")), m.group("name")))
    return findings, (done.returncode != 0 and not findings and done.stderr.strip())


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--threshold", type=int, default=40)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--clang-tidy", dest="tidy", default="clang-tidy", help="the clang-tidy program")
    parser.add_argument("folders", nargs="*")
    args = parser.parse_args(argv)
    if not shutil.which(args.tidy):
        print(f"check_complexity: {args.tidy} is not installed (make setup installs clang-tidy)", file=sys.stderr)
        return 1
    try:
        sources = sources_of(args.build, args.folders or engine_folders(args.build))
    except (OSError, ValueError) as e:
        print(f"check_complexity: {e} (configure the build first)", file=sys.stderr)
        return 1
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda s: run_tidy(args.tidy, args.build, args.threshold, s), sources))
    findings = sorted((f for found, _ in results for f in found), reverse=True)
    errors = [e for _, e in results if e]
    for value, source, line, name in findings:
        print(f"{source}:{line}: {name}: {value}")
    for e in errors:
        print(f"check_complexity: clang-tidy failed: {e}", file=sys.stderr)
    print(f"check_complexity: {len(findings)} of the functions of {len(sources)} files above {args.threshold}",
          file=sys.stderr)
    return 1 if findings or errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
