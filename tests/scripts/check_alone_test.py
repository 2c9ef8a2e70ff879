#!/usr/bin/python3
"""The compile-alone check on a small tree it makes itself: files that
include what they use pass; a file that compiles only after a neighbour's
include (as in a batch) fails, named with the compiler's error; a tree
configured with batches is refused; a file the build generates is left
out."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check_alone.py"

FILES = {
    "engine/Point.h": "#pragma once\nstruct Point { int x = 0; };\n",
    "engine/Point.cpp": '#include "Point.h"\nint origin() { return Point{}.x; }\n',
    # Compiles in a batch after Point.cpp, which includes Point.h for it.
    "engine/Shift.cpp": "int shifted() { return Point{}.x + 1; }\n",
    "app/Main.cpp": "int main() { return 0; }\n",
}


def make_tree(root: Path, sources, generated=False):
    for name, text in FILES.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    tree = root / "build"
    tree.mkdir()
    entries = [{"directory": str(tree), "file": str(root / name),
                "command": f"c++ -I{root}/engine -std=c++20 -Wall -o {name}.o -c {root / name}"}
               for name in sources]
    if generated:
        (tree / "Generated.cpp").write_text("this is not C++\n")
        entries.append({"directory": str(tree), "file": "Generated.cpp",
                        "command": "c++ -o Generated.cpp.o -c Generated.cpp"})
    (tree / "compile_commands.json").write_text(json.dumps(entries))
    return tree


def check(root: Path, tree: Path, *folders):
    return subprocess.run([sys.executable, str(SCRIPT), "--tree", str(tree), "--root", str(root), "--jobs", "2",
                           *folders], capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, CCACHE_DISABLE="1"))


class CompileAloneCheckTest(unittest.TestCase):
    def test_files_that_include_what_they_use_pass(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            tree = make_tree(root, ["engine/Point.cpp", "app/Main.cpp"], generated=True)
            result = check(root, tree, "engine", "app")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("2 of 2 files compile on their own", result.stdout)
            self.assertEqual(list(tree.glob("*.o")) + list((root / "engine").glob("*.o")), [])

    def test_a_file_that_leans_on_a_neighbours_include_fails(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            tree = make_tree(root, ["engine/Point.cpp", "engine/Shift.cpp", "app/Main.cpp"])
            result = check(root, tree, "engine", "app")
            self.assertEqual(result.returncode, 1)
            self.assertIn("engine/Shift.cpp: does not compile on its own", result.stderr)
            self.assertIn("'Point' was not declared", result.stderr.replace("\u2018", "'").replace("\u2019", "'"))
            self.assertNotIn("engine/Point.cpp: does not compile", result.stderr)
            self.assertIn("2 of 3 files", result.stdout)
            # Only the folders asked for are read.
            self.assertEqual(check(root, tree, "app").returncode, 0)

    def test_a_tree_that_compiles_in_batches_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            tree = make_tree(root, [])
            (tree / "Unity").mkdir()
            unity = tree / "Unity" / "unity_0_cxx.cxx"
            unity.write_text(f'#include "{root}/engine/Point.cpp"\n#include "{root}/engine/Shift.cpp"\n')
            (tree / "compile_commands.json").write_text(json.dumps([
                {"directory": str(tree), "file": str(unity), "command": f"c++ -o u.o -c {unity}"}]))
            result = check(root, tree, "engine")
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("configure it without KITE_UNITY", result.stderr)


if __name__ == "__main__":
    unittest.main()
