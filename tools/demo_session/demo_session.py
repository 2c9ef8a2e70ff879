#!/usr/bin/python3
"""Plays a scripted session on each demo model under Xvfb and keeps its
screenshots, as a person trying the product would.

    demo_session.py BUILD_TREE OUT_FOLDER [MODEL ...]

For each model (0 to 6, all by default) it makes a home folder, sets the demo
model and signal there with settings-edit, starts morvane-scout on it in a
virtual display, waits for the demo's first recorded events, screenshots the
spectrum view, opens and closes every toolbar menu with x_click (a screenshot
of each open menu), switches to the power view and does the same there, then
closes the window with x_close. It checks a clean exit and the history's
integrity, and writes OUT_FOLDER/model-M/session.txt with the event counts
per type, the program's log and the outcome; OUT_FOLDER/summary.txt has one
line per model. Exit status 0 when every model passed.

The button positions come from the toolbar's layout (ui/scene/MenuBar.cpp):
a handle, then buttons as wide as their images listed in res-src/images.txt,
all scaled by the bar's height over the handle's, a spacer filling a wide bar
up to the connection icon's room, the Pause button and the Switch button.
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
WINDOW = (960, 640)         # the window's size at launch (AppDelegate)
BAR_HEIGHT = 75.0           # metricsForClass(desktop).menuBarHeight
SETTLE_SECONDS = 2.0        # a menu's slide-in; a tool's pacing, not a test's wait
FIRST_EVENTS_SECONDS = 120  # bound on the wait for the demo's first events

# (model name, signal) as settings-edit numbers them.
MODELS = [("Sondu", 1), ("Sondu-Aria", 1), ("Sondu Tern", 1), ("Sondu Marl", 1),
          ("Sondu Sedge", 1), ("Sondu Kelp", 1), ("Sondu 6E", 1)]

# The toolbar's buttons from the left, with their image; None is the spacer.
LEFT = ["Spectrum", "Cursors", "Measure", "Trigger", None, "Demo", "Settings"]
IMAGES = {"handle": "FlyinUnselected.png", "Spectrum": "SpectrumIconUnselected.png",
          "Cursors": "CursorIconUnselected.png", "Measure": "MeasureIconUnselected.png",
          "Trigger": "TriggerIconUnselected.png", "Demo": "DemoIconUnselected.png",
          "Settings": "SettingsIconUnselected.png", "Pause": "PauseIconUnselected.png",
          "Switch": "QuenlowIconUnselected.png", "icon": "connectedIcon.png"}
# The buttons whose press opens a menu and whose second press closes it, in
# each view; the Trigger button answers only in the power view, where Pause
# pauses and a second press runs again. In the spectrum view a swipe to the
# left on Pause opens the capture panel (ToolbarGestures.cpp), which moves
# Pause beside the handle; its Capture button, in the Switch button's place,
# opens the history menu; a swipe to the right closes the panel.
MENUS = {"spectrum": ["Spectrum", "Cursors", "Measure", "Demo", "Settings"],
         "power": ["Spectrum", "Cursors", "Measure", "Trigger", "Demo", "Settings", "Pause"]}
SWIPE_SECONDS = 0.3


def listed_sizes():
    sizes = {}
    with open(os.path.join(SOURCE, "res-src", "images.txt")) as listing:
        for row in listing:
            if row.startswith("#") or not row.strip():
                continue
            fields = row.rstrip("\n").split("\t")
            width, height = fields[2].split("x")
            sizes[fields[0]] = (float(width), float(height))
    return sizes


def button_centres():
    """The centre of each toolbar button in window pixels (top-left origin)."""
    sizes = listed_sizes()
    w, _ = WINDOW
    scale = BAR_HEIGHT / sizes[IMAGES["handle"]][1]
    width = {name: sizes[image][0] * scale for name, image in IMAGES.items() if name not in ("icon",)}
    icon_w, icon_h = sizes[IMAGES["icon"]]
    icon_scale = 0.25 * BAR_HEIGHT / icon_h
    wide_from = width["handle"] + 8 * width["Spectrum"] + 1.5 * icon_scale * icon_w
    spacer = max(0.0, w - wide_from) if w >= wide_from else None
    y = WINDOW[1] - BAR_HEIGHT / 2
    centres = {}
    x = width["handle"]
    for name in LEFT:
        if name is None:
            if spacer is not None:
                x += spacer
            continue
        if name == "Settings" and spacer is None:
            continue
        centres[name] = (x + width[name] / 2, y)
        x += width[name]
    centres["Pause"] = (x + width["Pause"] / 2, y)
    x += width["Pause"]
    centres["Switch"] = (x + width["Switch"] / 2, y)
    return centres


class Session:
    def __init__(self, build, folder, display, model):
        self.program = os.path.join(build, "app", "morvane-scout")
        self.settings_edit = os.path.join(build, "tools", "settings_edit", "settings-edit")
        self.folder, self.display, self.model = folder, display, model
        self.home = os.path.join(folder, "home")
        self.history = os.path.join(self.home, "Documents", "Tobrelin", "TEMP", "history.db")
        self.notes = []
        self.process = None

    def note(self, text):
        self.notes.append(text)

    def run_program(self, close_after):
        log = open(os.path.join(self.folder, "program.log"), "a")
        return subprocess.Popen([self.program, "--home", self.home, "--close-after", str(close_after)],
                                stdout=log, stderr=subprocess.STDOUT)

    def event_counts(self):
        try:
            db = sqlite3.connect(f"file:{self.history}?mode=ro", uri=True, timeout=5)
            rows = db.execute("SELECT event_type, COUNT(*) FROM EVENTS GROUP BY event_type").fetchall()
            db.close()
            return dict(rows)
        except sqlite3.Error:
            return {}

    def window_id(self):
        tree = subprocess.run(["xwininfo", "-display", self.display, "-root", "-tree"],
                              capture_output=True, text=True).stdout
        for line in tree.splitlines():
            if '"Morvane Scout"' in line:
                return line.split()[0]
        return None

    def screenshot(self, name):
        """Saves the window; a grab that comes back all black (the window not
        drawn into yet) is taken again, a few times at most."""
        path = os.path.join(self.folder, name + ".png")
        for _ in range(5):
            window = self.window_id()
            if not window:
                break
            subprocess.run(["import", "-display", self.display, "-window", window, path], check=False)
            if os.path.exists(path) and max(hi for _, hi in Image.open(path).convert("RGB").getextrema()) > 0:
                self.note(f"screenshot {name}.png")
                return
            time.sleep(SETTLE_SECONDS)
        self.note(f"no screenshot {name}.png")

    def click(self, centre, hold=0.1, to=None):
        points = [centre] + ([to] if to else [])
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "tools", "x_click", "x_click.py"), self.display]
                       + [str(int(v)) for v in points[0]] + [str(hold)] + [str(int(v)) for p in points[1:] for v in p],
                       check=False)
        time.sleep(SETTLE_SECONDS)

    def capture_panel(self, centres):
        """Opens the capture panel and its history menu, and closes both."""
        pause, handle_side = centres["Pause"], centres["Spectrum"]
        self.click(pause, SWIPE_SECONDS, (pause[0] - 300, pause[1]))
        self.screenshot("spectrum-capture-panel-open")
        self.click(centres["Switch"])
        self.screenshot("spectrum-history-menu-open")
        self.click(centres["Switch"])
        self.screenshot("spectrum-history-menu-closed")
        self.click(handle_side, SWIPE_SECONDS, (handle_side[0] + 300, handle_side[1]))
        self.screenshot("spectrum-capture-panel-closed")

    def close(self):
        closer = os.path.join(SOURCE, "tools", "x_close", "x_close.py")
        deadline = time.monotonic() + 60
        while self.process.poll() is None and time.monotonic() < deadline:
            subprocess.run(["/usr/bin/python3", closer, self.display, str(self.process.pid)],
                           capture_output=True)
            try:
                return self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                continue
        self.process.kill()
        return self.process.wait()

    def play(self):
        name, signal = MODELS[self.model]
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.home)
        # A first short launch writes the settings settings-edit changes.
        first = self.run_program(3).wait(timeout=120)
        if first != 0:
            return self.finish(False, f"the first launch exited with status {first} (see program.log)")
        edit = subprocess.run([self.settings_edit, "--home", self.home, "--demo-model", str(self.model),
                               "--demo-signal", str(signal)], capture_output=True, text=True)
        self.note(f"model {self.model} ({name}) signal {signal}: settings-edit {edit.returncode} {edit.stdout.strip()}")
        self.process = self.run_program(600)
        deadline = time.monotonic() + FIRST_EVENTS_SECONDS
        while not self.event_counts() and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.2)
        self.note(f"events at start: {self.event_counts()}")
        time.sleep(SETTLE_SECONDS)
        centres = button_centres()
        for view in ("spectrum", "power"):
            if self.process.poll() is not None:
                return self.finish(False, f"the program ended early with status {self.process.returncode}")
            self.screenshot(f"{view}-view")
            for button in MENUS[view]:
                self.click(centres[button])
                self.screenshot(f"{view}-{button}-open")
                self.click(centres[button])
                self.screenshot(f"{view}-{button}-closed")
            if view == "spectrum":
                self.capture_panel(centres)
            self.click(centres["Switch"])
        self.screenshot("end")
        status = self.close()
        counts = self.event_counts()
        integrity = "missing"
        if os.path.exists(self.history):
            db = sqlite3.connect(f"file:{self.history}?mode=ro", uri=True)
            integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
            db.close()
        return self.finish(status == 0 and integrity == "ok" and bool(counts),
                           f"exit {status}, events by type {counts}, history integrity_check {integrity}")

    def finish(self, passed, outcome):
        line = f"model {self.model} ({MODELS[self.model][0]}): {'PASS' if passed else 'FAIL'}, {outcome}"
        self.note(line)
        with open(os.path.join(self.folder, "session.txt"), "w") as out:
            out.write("\n".join(self.notes) + "\n")
        return passed, line


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    build, out = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    models = [int(m) for m in argv[3:]] or list(range(len(MODELS)))
    if "--in-display" not in os.environ.get("DEMO_SESSION", ""):
        env = dict(os.environ, DEMO_SESSION="--in-display")
        return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "/usr/bin/python3",
                               os.path.abspath(__file__)] + argv[1:], env=env).returncode
    os.makedirs(out, exist_ok=True)
    lines, failed = [], 0
    for model in models:
        passed, line = Session(build, os.path.join(out, f"model-{model}"), os.environ["DISPLAY"], model).play()
        failed += not passed
        lines.append(line)
        print(line, flush=True)
    with open(os.path.join(out, "summary.txt"), "w") as summary:
        summary.write("\n".join(lines) + "\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
