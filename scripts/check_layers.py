#!/usr/bin/env python3
"""Checks every include of the engine's folders against their layers.

The layer map is the one the build writes (build/layers/manifest.txt), one
line per folder: its path, its layer (1 the ground, 2 raster, 3 the
subsystems, 4 the top) and the headers it publishes ("*" for all of them).
Within a folder anything goes. Across folders an include must name a public
header of a folder on the same layer or below; an include that climbs to a
higher layer, reaches a private header, leaves the engine's folders or
steps out of the source root with ".." is reported with its file and line.
Folders of one layer may include each other one way only: a cycle of
folders is reported with one include along each of its steps.

Each named constant (a "k" name: a bit, class, setting, state or property
id) has one owner, the header that declares it; a declaration of the same
name anywhere else in the engine is reported with both places. The bits of
the recognition records' bit words and the engine's setting, state and
region property ids (OWNED_NAMES) are named only by their headers: a folder
above them that declares such a name by number is reported too.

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


def check_file(root, source, folder, folders, edges):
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
        edges.setdefault((folder.path, target.path), f"{source}:{number}")
        if target.layer > folder.layer:
            problems.append(f"{where} goes upward: layer {folder.layer} ({folder.path}) "
                            f"includes layer {target.layer} ({target.path})")
        elif not target.publishes(name):
            problems.append(f"{where} is private to {target.path}/")
    return problems


def folder_cycles(edges):
    """The groups of folders that include each other, directly or through
    others: the strongly connected parts of the folder graph of more than
    one folder (Tarjan's algorithm), each sorted."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
        graph.setdefault(b, [])
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(groups)


# Comments and literals (which may hold braces) are blanked before parsing.
BLANK = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)
OPENER = re.compile(r"(\benum\b(?:\s+(class|struct)\b)?|\bnamespace\b)[^;{}()]*$")
CONSTEXPR = re.compile(r"\bconstexpr\b([^;{]*(?:\{[^;{}]*\}[^;{]*)*);")
FIRST = re.compile(r"\b(k[A-Z]\w*)\s*(?:=|\{|\[|$)")
NAMED = re.compile(r"^\s*(k[A-Z]\w*)\s*(?:=|$|\{|\[)")


def top_level_parts(text):
    """The text split at commas outside brackets."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            parts.append(text[start:i])
            start = i + 1
    return parts + [text[start:]]


def declared_names(text):
    """(name, at namespace scope, its declarator) for each k name that an unscoped enum or a
    constexpr declaration of the text declares; the members of scoped enums
    cannot clash and are left out."""
    text = BLANK.sub(lambda m: " " * len(m.group(0)), text)
    names, stack, depth_at, last = [], [], [0] * (len(text) + 1), 0
    for i, c in enumerate(text):
        depth_at[i] = sum(1 for kind in stack if kind != "namespace")
        if c == "{":
            opener = OPENER.search(text[last:i])
            kind = "block"
            if opener:
                kind = "namespace" if opener.group(1) == "namespace" else "scoped" if opener.group(2) else "enum"
            if kind == "enum":
                end = text.find("}", i)
                at_top = depth_at[i] == 0
                for part in text[i + 1:end].split(","):
                    found = NAMED.match(part)
                    if found:
                        names.append((found.group(1), at_top, part))
            stack.append(kind)
        elif c == "}" and stack:
            stack.pop()
        if c in "{};":
            last = i + 1
    for m in CONSTEXPR.finditer(text):
        declarators = top_level_parts(m.group(1))
        first = FIRST.search(declarators[0])
        if not first:
            continue
        at_top = depth_at[m.start()] == 0
        names.append((first.group(1), at_top, declarators[0][first.start():]))
        names += [(n.group(1), at_top, p) for n, p in ((NAMED.match(p), p) for p in declarators[1:]) if n]
    return names


# The bit words and id sets whose members are named once, by their headers:
# a name of one of these prefixes declared by number in a folder above the
# owner's copies a bit or an id under another name.
OWNED_NAMES = {"kPipe": "records/word_pipe_bits.h", "kChunk": "records/chunk_flag_bits.h",
             "kClass": "records/char_classes.h", "kShape": "records/char_shape_bits.h",
             "kPos": "records/char_position_bits.h",
             "kExtra": "records/char_extra_bits.h", "kComponent": "records/char_component_bits.h",
             "kGuessKind": "records/reading_kind_bits.h", "kSource": "records/reading_source_bits.h",
             "kSd": "records/lex_set_bits.h", "kLr": "records/lex_flag_bits.h",
             "kFrag": "records/frag_status_bits.h",
             "kSetting": "core/prop_tables.h", "kInit": "core/prop_tables.h", "kState": "core/state_vars.h",
             "kSt": "core/state_vars.h", "kRp": "core/regions.h", "kRf": "core/regions.h"}
NUMBER = re.compile(r"=\s*[-~(]*\s*(0[xX][0-9a-fA-F]+|\d+)")


# The calls that take an owned id, with the prefix of the id's names and
# the header that declares them: a folder above that header passes the id
# by its name, not by number and not by a name of its own.
ID_CALLS = [(re.compile(r"\b(SettingGet|SettingSet|SettingGetPtr)\s*\(\s*(\w+)"), "kSetting", "core/prop_tables.h"),
            (re.compile(r"\b(InitParamGet)\s*\(\s*(\w+)"), "kInit", "core/prop_tables.h"),
            (re.compile(r"\b(StateVarGet|StateVarSet)\s*\(\s*(\w+)"), "kState", "core/state_vars.h"),
            (re.compile(r"\b(RegionPropGet|RegionPropSet|RegionPropGetPtr|RegionPropSetPtr)\s*\([^,()]*,\s*(\w+)"),
             "kRp", "core/regions.h"),
            (re.compile(r"\b(RegionPropSetDestructor)\s*\(\s*(\w+)"), "kRp", "core/regions.h"),
            (re.compile(r"\b(RegionFlagsSet|RegionFlagsTest)\s*\([^,()]*,\s*-?\s*(\w+)"), "kRf", "core/regions.h")]


def check_id_calls(root, source, folders):
    """The owned ids a source passes by number or under a name of another
    prefix (a local copy of the id)."""
    here = folders.get(os.path.dirname(source))
    with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
        text = BLANK.sub(lambda m: " " * len(m.group(0)), f.read())
    problems = []
    for pattern, prefix, header in ID_CALLS:
        home = folders.get(os.path.dirname(header))
        if not (home and here and here.layer > home.layer and os.path.exists(os.path.join(root, header))):
            continue
        for m in pattern.finditer(text):
            call, argument = m.group(1), m.group(2)
            if argument.isdigit() or (re.match(r"k[A-Z]", argument) and not re.match(prefix + r"[A-Z0-9]", argument)):
                line = text.count("\n", 0, m.start()) + 1
                problems.append(f"{source}:{line}: passes {argument} to {call}; name the id from {header}")
    return problems


def check_declarations(root, sources, folders):
    """Every declaration of a name that a header declares at namespace scope
    (its owner), made anywhere else in the engine; and every bit of a bit
    word, setting, state or region property id declared by number outside
    its header."""
    owners, places = {}, []
    for source in sources:
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as f:
            for name, at_top, declarator in declared_names(f.read()):
                places.append((name, source, declarator))
                if at_top and source.endswith(".h"):
                    owners.setdefault(name, source)
    problems = []
    for name, source, declarator in sorted(set(places), key=lambda p: (p[1], p[0])):
        owner = owners.get(name)
        if owner and owner != source:
            problems.append(f"{source}: declares {name}, which its owner {owner} declares; name it from there")
            continue
        for prefix, header in OWNED_NAMES.items():
            home = folders.get(os.path.dirname(header))
            here = folders.get(os.path.dirname(source))
            if (re.match(prefix + r"[A-Z0-9]", name) and source != header and home and here and here.layer > home.layer
                    and os.path.exists(os.path.join(root, header)) and NUMBER.search(declarator)):
                problems.append(f"{source}: declares {name} by number; name it from {header}")
    return problems


def check_tree(root, folders):
    problems, edges, sources = [], {}, []
    for folder in sorted(folders.values(), key=lambda f: f.path):
        directory = os.path.join(root, folder.path)
        if not os.path.isdir(directory):
            problems.append(f"{folder.path}: folder of the layer map is missing")
            continue
        for entry in sorted(os.listdir(directory)):
            if entry.endswith(SOURCE_SUFFIXES) and os.path.isfile(os.path.join(directory, entry)):
                sources.append(os.path.join(folder.path, entry))
                problems += check_file(root, sources[-1], folder, folders, edges)
    for group in folder_cycles(edges):
        inside = sorted((a, b) for a, b in edges if a in group and b in group)
        steps = ", ".join(f"{edges[(a, b)]} includes {b}/" for a, b in inside)
        problems.append(f"folder cycle between {', '.join(f + '/' for f in group)}: {steps}")
    for source in sources:
        problems += check_id_calls(root, source, folders)
    return problems + check_declarations(root, sources, folders)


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
        print(f"check_layers: {len(problems)} problem(s) break the layers", file=sys.stderr)
        return 1
    print(f"check_layers: {len(folders)} folders keep to their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
