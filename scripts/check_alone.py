#!/usr/bin/python3
"""Checks that every source file compiles on its own.

The test trees compile in batches of files, where one file's include serves
every later file of its batch: a file that uses a type its includes never
bring compiles there and fails in a developer's tree, which compiles each
file alone. This runs the compiler's front end alone on every source file of
the given folders, with the flags of a tree configured without batches
(its compile_commands.json), and no code generation: each file's errors
(and warnings) are printed under its name, and the exit status is 1 when a
file fails. The compiler cache serves a file that has not changed.

    check_alone.py --tree DIR [--root DIR] [--jobs N] [FOLDER ...]

FOLDER defaults to engine, shims, app, tests, tools and bench; the files a build
generates (below the tree) are left out.
"""

import argparse
import json
import os
import shlex
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

DEFAULT_FOLDERS = ["engine", "shims", "app", "tests", "tools", "bench"]


def syntax_only(arguments):
    """The compile's arguments without its output, as a front-end-only run."""
    result = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if argument in ("-c", "-MD", "-MMD"):
            continue
        result.append(argument)
    return result + ["-fsyntax-only"]


def commands(tree, root, folders):
    database = json.loads((tree / "compile_commands.json").read_text())
    wanted = [(root / folder).resolve() for folder in folders]
    tree = tree.resolve()
    for entry in database:
        source = (Path(entry["directory"]) / entry["file"]).resolve()
        if source.parent.name == "Unity" and source.name.startswith("unity_"):
            sys.exit(f"{tree} compiles in batches: configure it without KITE_UNITY")
        if tree in source.parents or not any(folder in source.parents for folder in wanted):
            continue
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        yield source, entry["directory"], syntax_only(arguments)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tree", required=True, type=Path, help="a build tree configured without KITE_UNITY")
    parser.add_argument("--root", default=Path(__file__).resolve().parent.parent, type=Path)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("folders", nargs="*", default=DEFAULT_FOLDERS)
    options = parser.parse_args()
    root = options.root.resolve()
    launcher = [] if os.environ.get("CCACHE_DISABLE") else [shutil.which("ccache")] if shutil.which("ccache") else []
    work = sorted(commands(options.tree, root, options.folders))
    if not work:
        sys.exit(f"no source files of {', '.join(options.folders)} in {options.tree}/compile_commands.json")

    def run(item):
        source, directory, arguments = item
        done = subprocess.run(launcher + arguments, cwd=directory, capture_output=True, text=True)
        return source, done.returncode, done.stdout + done.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        for source, status, output in pool.map(run, work):
            name = source.relative_to(root) if root in source.parents else source
            if status != 0:
                failed += 1
                print(f"{name}: does not compile on its own", file=sys.stderr)
            if output:
                print(output, end="", file=sys.stderr)
    print(f"check_alone: {len(work) - failed} of {len(work)} files compile on their own")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
