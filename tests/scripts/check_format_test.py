#!/usr/bin/python3
"""The format and braces check on a small repository it makes itself: a
tidy tree passes; a file its formatter would change, or an engine or shim
file with a one-statement body unbraced, fails naming the file, whether it
is tracked or only in the tree; a file git ignores or one deleted from the
tree is not read."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]

TIDY = "int twice(int value)\n{\n    if (value > 0) {\n        return value * 2;\n    }\n    return 0;\n}\n"
# What clang-format would lay out otherwise.
UNFORMATTED = "int twice(int value) {   return value*2; }\n"
# Formatted, but the if's body has no braces.
UNBRACED = "int twice(int value)\n{\n    if (value > 0)\n        return value * 2;\n    return 0;\n}\n"


def git(root: Path, *arguments):
    subprocess.run(["git", "-C", str(root), *arguments], check=True, capture_output=True, timeout=60)


def make_repository(root: Path):
    (root / "scripts").mkdir()
    for script in ("check_format.sh", "common.sh"):
        shutil.copy(SOURCE / "scripts" / script, root / "scripts" / script)
    shutil.copy(SOURCE / ".clang-format", root / ".clang-format")
    for name in ("engine/base/Tidy.cpp", "app/Tidy.cpp"):
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(TIDY)
    (root / ".gitignore").write_text("build/\n")
    git(root, "init", "-q")
    git(root, "add", ".")
    git(root, "-c", "user.name=t", "-c", "user.email=t@example.invalid", "commit", "-q", "-m", "tree")


def check(root: Path):
    return subprocess.run(["bash", str(root / "scripts" / "check_format.sh")], capture_output=True, text=True,
                          timeout=120)


class FormatCheckTest(unittest.TestCase):
    def test_a_tidy_tree_passes_and_ignored_or_deleted_files_are_not_read(self):
        with tempfile.TemporaryDirectory() as d:
            root = Path(d)
            make_repository(root)
            (root / "build").mkdir()
            (root / "build" / "Generated.cpp").write_text(UNFORMATTED)
            (root / "engine" / "base" / "Tidy.cpp").unlink()  # tracked, gone from the tree
            result = check(root)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_fault_fails_tracked_or_new(self):
        cases = [
            ("app/New.cpp", UNFORMATTED, "app/New.cpp"),
            ("engine/base/New.cpp", UNBRACED, "engine/base/New.cpp: a one-statement body without braces"),
            ("shims/appkit/New.h", UNBRACED, "shims/appkit/New.h: a one-statement body without braces"),
        ]
        for name, text, said in cases:
            for tracked in (False, True):
                with self.subTest(file=name, tracked=tracked), tempfile.TemporaryDirectory() as d:
                    root = Path(d)
                    make_repository(root)
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
                    if tracked:
                        git(root, "add", name)
                    result = check(root)
                    self.assertNotEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertIn(said, result.stderr)


if __name__ == "__main__":
    unittest.main()
