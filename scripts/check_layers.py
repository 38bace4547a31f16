#!/usr/bin/env python3
"""Checks every include of the engine's folders against their layers.

The layer map is the one the build writes (build/layers/manifest.txt), one
line per folder: its path, its layer (1 the ground, 2 raster, 3 the
subsystems, 4 the top) and the headers it publishes ("*" for all of them).
Within a folder anything goes. Across folders an include must name a public
header of a folder on the same layer or below; an include that climbs to a
higher layer, reaches a private header, leaves the engine's folders or
steps out of the source root with ".." is reported with its file and line.

Usage: check_layers.py --root SOURCE_DIR --manifest MANIFEST
Exit status 0 when every include keeps to the layers, 1 otherwise.
"""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".inc")
# Quoted includes are written from the source root, or from include/ for the
# shared types.
INCLUDE_ROOTS = ("", "include")


class Folder:
    def __init__(self, path, layer, public):
        self.path = path
        self.layer = layer
        self.public = public  # None: every header

    def publishes(self, name):
        return self.public is None or name in self.public


def read_manifest(path):
    folders = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            fields = line.split()
            if not fields or fields[0].startswith("#"):
                continue
            if len(fields) < 2 or not fields[1].isdigit():
                raise ValueError(f"{path}:{number}: expected 'folder layer headers...'")
            public = None if fields[2:] == ["*"] else set(fields[2:])
            folders[fields[0]] = Folder(fields[0], int(fields[1]), public)
    return folders


def owner_of(header_path, folders):
    """The folder that holds a header given by its path from the root."""
    folder, name = os.path.split(header_path)
    return folders.get(folder), name


def resolve(include, folders, root):
    """The folder and file name an include names, or (None, None)."""
    for base in INCLUDE_ROOTS:
        path = os.path.normpath(os.path.join(base, include))
        folder, name = owner_of(path, folders)
        if folder is not None:
            return folder, name
    for base in INCLUDE_ROOTS:
        if os.path.exists(os.path.join(root, base, include)):
            return None, include
    return None, None


def check_file(root, source, folder, folders):
    problems = []
    with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    for number, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        include = m.group(1)
        where = f"{source}:{number}: \"{include}\""
        if ".." in include.split("/"):
            problems.append(f"{where} steps out with '..'; include from the source root")
            continue
        if "/" not in include:
            continue  # beside the including file, inside its own folder
        target, name = resolve(include, folders, root)
        if target is None:
            if name is not None:
                problems.append(f"{where} lies outside the engine's folders")
            continue  # not a project header (a system or generated one)
        if target is folder:
            continue
        if target.layer > folder.layer:
            problems.append(f"{where} goes upward: layer {folder.layer} ({folder.path}) "
                            f"includes layer {target.layer} ({target.path})")
        elif not target.publishes(name):
            problems.append(f"{where} is private to {target.path}/")
    return problems


def check_tree(root, folders):
    problems = []
    for folder in sorted(folders.values(), key=lambda f: f.path):
        directory = os.path.join(root, folder.path)
        if not os.path.isdir(directory):
            problems.append(f"{folder.path}: folder of the layer map is missing")
            continue
        for entry in sorted(os.listdir(directory)):
            if entry.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(directory, entry)):
                problems += check_file(root, os.path.join(folder.path, entry), folder, folders)
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="the source root")
    parser.add_argument("--manifest", required=True, help="the layer map the build writes")
    args = parser.parse_args(argv)
    try:
        folders = read_manifest(args.manifest)
    except (OSError, ValueError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 1
    problems = check_tree(args.root, folders)
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) break the layers", file=sys.stderr)
        return 1
    print(f"check_layers: {len(folders)} folders keep to their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
