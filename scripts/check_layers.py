#!/usr/bin/python3
"""Checks that every #include keeps to the layers of the source tree.

The application's folders form a stack: each includes only the folders below
it (LAYERS, bottom first; the sub-folders of ui/ are one layer), and the
files directly in app/ sit on top. The engine never includes the
application; the shims include neither the engine nor the application; the
application reaches no shim but nrutil. Each broken rule is printed as
"file:line: includes "header" ..." and the exit status is 1.

    check_layers.py [--root DIR] [--graph]

--graph prints the folder-level include edges instead of checking.
"""

import argparse
import re
import sys
from pathlib import Path

# The application's folders, bottom layer first.
LAYERS = ["radio", "records", "history", "state", "services", "protocols",
          "usb", "controller", "replay", "ui"]
TOP = "app"
# The one shim the application may include.
APP_SHIMS = {"nrutil"}
ROOTS = ["app", "engine", "shims"]
# Where an include is looked up after the including file's own folder: the
# tree's own include paths in the build's order, then the trees it must not
# reach, so that such an include is still found and reported.
SEARCH = {"app": ["app", "engine", "shims"], "engine": ["engine", "shims", "app"],
          "shims": ["shims", "engine", "app"]}
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".c", ".mm"}

INCLUDE = re.compile(r'^\s*#\s*include\s*["<]([^">]+)[">]')


def unit(root: Path, path: Path):
    """The (tree, folder) a file belongs to: ("app", "state"), ("app", "app")
    for the files at the top of app/, ("engine", ""), ("shims", "appkit")."""
    parts = path.relative_to(root).parts
    tree = parts[0]
    if tree == "app":
        return tree, parts[1] if len(parts) > 2 else TOP
    if tree == "shims":
        return tree, parts[1] if len(parts) > 2 else ""
    return tree, ""


def resolve(root: Path, source: Path, header: str):
    tree = source.relative_to(root).parts[0]
    for base in [source.parent] + [root / r for r in SEARCH[tree]]:
        candidate = (base / header).resolve()
        if candidate.is_file() and candidate.is_relative_to(root):
            return candidate
    return None


def rank(folder: str):
    return len(LAYERS) if folder == TOP else LAYERS.index(folder)


def breach(source_unit, target_unit):
    """Why an include from one unit into another breaks the layers, or None."""
    (tree, folder), (target_tree, target_folder) = source_unit, target_unit
    if tree == "app":
        if folder != TOP and folder not in LAYERS:
            return f"app/{folder}/ is not in the layer table"
        if target_tree == "shims" and target_folder not in APP_SHIMS:
            return f"the application reaches shims/{target_folder}, and only through the engine"
        if target_tree == "app":
            if target_folder != TOP and target_folder not in LAYERS:
                return f"app/{target_folder}/ is not in the layer table"
            if rank(target_folder) > rank(folder):
                where = "app/" if target_folder == TOP else f"app/{target_folder}/"
                return f"{where} is above app/{folder}/"
        return None
    if tree == "engine" and target_tree == "app":
        return "the engine includes the application"
    if tree == "shims" and target_tree in ("engine", "app"):
        return f"a shim includes the {'engine' if target_tree == 'engine' else 'application'}"
    return None


def sources(root: Path):
    for tree in ROOTS:
        for path in sorted((root / tree).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file():
                yield path


def includes(root: Path):
    """Every include that resolves inside the tree: (file, line, header, target)."""
    for path in sources(root):
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            target = resolve(root, path, match.group(1))
            if target:
                yield path, number, match.group(1), target


def label(tree_folder):
    tree, folder = tree_folder
    return f"{tree}/{folder}" if folder and folder != TOP else tree


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--graph", action="store_true")
    args = parser.parse_args()
    root = args.root.resolve()

    edges = set()
    failures = []
    for path, number, header, target in includes(root):
        source_unit, target_unit = unit(root, path), unit(root, target)
        if source_unit != target_unit:
            edges.add((label(source_unit), label(target_unit)))
        why = breach(source_unit, target_unit)
        if why:
            failures.append(f'{path.relative_to(root)}:{number}: includes "{header}": {why}')

    if args.graph:
        for source, target in sorted(edges):
            print(f"{source} -> {target}")
        return 0
    for failure in failures:
        print(failure, file=sys.stderr)
    if failures:
        print(f"layering check: {len(failures)} include(s) break the layers (see README, Layout)", file=sys.stderr)
        return 1
    print("layering check: every include keeps to its layer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
