#!/usr/bin/python3
"""The layering check on small trees it makes itself: a tree that keeps to
the layers passes, and each kind of wrong include fails with the file, the
line and the include named."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check_layers.py"

# A tree that keeps to every rule, including the allowed edge cases: a
# layer using the ones below, the views and the tables' folders using each
# other both ways, a
# same-folder bare include, a ui folder's own sub-folder counted as that
# folder, the top including everything, the app reaching
# shims/nrutil, the engine reaching a shim.
GOOD = {
    "app/radio/AccessPoint.h": "",
    "app/records/Time.h": '#include "radio/AccessPoint.h"\n',
    "app/state/AppState.h": '#include "records/Time.h"\n#include <vector>\n',
    "app/state/AppState.cpp": '#include "AppState.h"\n#include "platform/Files.h"\n',
    "app/ui/scene/main/MainScene.h": '#include "ui/views/View.h"\n#include "state/AppState.h"\n',
    "app/ui/views/View.h": '#include "ui/report/Preview.h"\n#include "nrutil/nrutil.h"\n',
    "app/ui/report/Preview.h": '#include "ui/views/spectrum/Plot.h"\n',
    "app/ui/views/spectrum/Plot.h": '#include "ui/views/View.h"\n',
    "app/ui/dialogs/MenuLayer.h": '#include "state/AppState.h"\n',
    "app/ui/menus/SettingsMenu.h": '#include "ui/scene/main/MainScene.h"\n#include "ui/dialogs/MenuLayer.h"\n',
    "app/AppDelegate.h": '#include "ui/scene/main/MainScene.h"\n',
    "app/main.cpp": '#include "AppDelegate.h"\n',
    "engine/platform/Files.h": '#include "appkit/Folders.h"\n',
    "shims/appkit/Folders.h": "",
    "shims/nrutil/nrutil.h": "",
}

# Each wrong include: the file it goes into, the line added there, and
# what the message must say.
WRONG = [
    ("app/records/Time.h", '#include "state/AppState.h"', "app/state/ is above app/records/"),
    ("app/state/AppState.cpp", '#include "AppDelegate.h"', "app/ is above app/state/"),
    ("app/ui/scene/main/MainScene.h", '#include "appkit/Folders.h"', "reaches shims/appkit"),
    ("engine/platform/Files.h", '#include "state/AppState.h"', "the engine includes the application"),
    ("shims/appkit/Folders.h", '#include "platform/Files.h"', "a shim includes the engine"),
    ("shims/nrutil/nrutil.h", '#include "../../app/radio/AccessPoint.h"', "a shim includes the application"),
    ("app/ui/scene/main/MainScene.h", '#include "ui/menus/SettingsMenu.h"', "app/ui/menus/ is above app/ui/scene/"),
    ("app/ui/dialogs/MenuLayer.h", '#include "ui/views/View.h"', "app/ui/views/ is above app/ui/dialogs/"),
    ("app/ui/views/View.h", '#include "ui/scene/main/MainScene.h"', "app/ui/scene/ is above app/ui/views/"),
    ("app/ui/report/Preview.h", '#include "ui/scene/main/MainScene.h"', "app/ui/scene/ is above app/ui/report/"),
    ("app/extras/Extra.h", '#include "radio/AccessPoint.h"', "app/extras/ is not in the layer table"),
]


def make_tree(root: Path, files: dict):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check(root: Path):
    return subprocess.run([sys.executable, str(SCRIPT), "--root", str(root)],
                          capture_output=True, text=True, timeout=60)


class LayeringCheckTest(unittest.TestCase):
    def test_a_tree_that_keeps_to_the_layers_passes(self):
        with tempfile.TemporaryDirectory() as d:
            make_tree(Path(d), GOOD)
            result = check(Path(d))
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")

    def test_each_wrong_include_fails_naming_file_line_and_include(self):
        for name, line, reason in WRONG:
            with self.subTest(file=name, include=line), tempfile.TemporaryDirectory() as d:
                root = Path(d)
                make_tree(root, GOOD)
                path = root / name
                path.parent.mkdir(parents=True, exist_ok=True)
                old = path.read_text() if path.exists() else ""
                path.write_text(old + line + "\n")
                number = len(old.splitlines()) + 1
                header = line.split('"')[1]

                result = check(root)
                self.assertEqual(result.returncode, 1)
                failures = [l for l in result.stderr.splitlines() if l.startswith(f"{name}:")]
                self.assertEqual(len(failures), 1, result.stderr)
                self.assertTrue(failures[0].startswith(f'{name}:{number}: includes "{header}": '), failures[0])
                self.assertIn(reason, failures[0])

    def test_the_folder_graph_lists_edges_between_folders_only(self):
        with tempfile.TemporaryDirectory() as d:
            make_tree(Path(d), GOOD)
            result = subprocess.run([sys.executable, str(SCRIPT), "--root", d, "--graph"],
                                    capture_output=True, text=True, timeout=60)
            edges = set(result.stdout.splitlines())
            self.assertIn("app/ui/scene -> app/state", edges)
            self.assertIn("app/ui/menus -> app/ui/dialogs", edges)
            self.assertIn("app -> app/ui/scene", edges)
            self.assertNotIn("app/ui/scene -> app/ui/scene", edges)
            self.assertNotIn("app/state -> app/state", edges)


if __name__ == "__main__":
    unittest.main()
