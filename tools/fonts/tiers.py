#!/usr/bin/env python3
"""Reads and checks tools/fonts/tiers.csv, the font tier table.

As a program: python3 tiers.py [--installed] [FILE] checks the table's rules
(and with --installed that every file exists) and exits 1 on a fault.
"""
import os
import sys
from dataclasses import dataclass

COLUMNS = ("group", "family", "tier", "package", "licence", "style", "path")
TIERS = ("train", "dev", "test")
STYLES = ("regular", "bold", "italic", "bolditalic")
DEFAULT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tiers.csv")


@dataclass(frozen=True)
class FontFile:
    group: str
    family: str
    tier: str
    package: str
    licence: str
    style: str
    path: str


class TierError(ValueError):
    pass


def parse(text, name="tiers.csv"):
    """The rows of a tier table's text; TierError names the first bad line."""
    rows, header_seen = [], False
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split(",")
        if '"' in line or len(fields) != len(COLUMNS):
            raise TierError(f"{name}:{number}: expected {len(COLUMNS)} plain fields")
        if not header_seen:
            if tuple(fields) != COLUMNS:
                raise TierError(f"{name}:{number}: the first row must name the columns")
            header_seen = True
            continue
        row = FontFile(*fields)
        if row.tier not in TIERS:
            raise TierError(f"{name}:{number}: unknown tier {row.tier!r}")
        if row.style not in STYLES:
            raise TierError(f"{name}:{number}: unknown style {row.style!r}")
        if not os.path.isabs(row.path):
            raise TierError(f"{name}:{number}: the path must be absolute")
        rows.append(row)
    check_rules(rows, name)
    return rows


def check_rules(rows, name):
    """A group lies in one tier, a family in one group, a file in one row."""
    group_tier, family_group, paths = {}, {}, set()
    for r in rows:
        if group_tier.setdefault(r.group, r.tier) != r.tier:
            raise TierError(f"{name}: group {r.group} spans tiers {group_tier[r.group]} and {r.tier}")
        if family_group.setdefault(r.family, r.group) != r.group:
            raise TierError(f"{name}: family {r.family} is in groups {family_group[r.family]} and {r.group}")
        if r.path in paths:
            raise TierError(f"{name}: {r.path} is listed twice")
        paths.add(r.path)


def load(path=DEFAULT_FILE):
    with open(path, encoding="utf-8") as f:
        return parse(f.read(), path)


def main(argv):
    installed = "--installed" in argv
    files = [a for a in argv if a != "--installed"]
    try:
        rows = load(files[0] if files else DEFAULT_FILE)
    except (OSError, TierError) as e:
        print(f"tiers: {e}", file=sys.stderr)
        return 1
    missing = [r.path for r in rows if installed and not os.path.exists(r.path)]
    for path in missing:
        print(f"tiers: missing {path}", file=sys.stderr)
    counts = {t: len({r.family for r in rows if r.tier == t}) for t in TIERS}
    print("tiers: " + ", ".join(f"{n} {t} families" for t, n in counts.items()))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
