#!/usr/bin/python3
"""Plays a scripted session on each demo model under Xvfb and keeps its
screenshots, as a person trying the product would.

    demo_session.py BUILD_TREE OUT_FOLDER [MODEL ...]

For each model (0 to 6, all by default) it makes a home folder, sets the demo
model and signal there with settings-edit, starts morvane-scout on it in a
virtual display, waits for the demo's first recorded events, screenshots the
spectrum view, opens and closes every toolbar menu with x_click (a screenshot
of each open menu), then opens the capture panel and works the history menu:
saves the live history under a typed name, saves again under the same name
(which the program refuses), opens that capture from the file picker (the
replay), marks its later half with the trim marks of the time bar, saves the
selection (which the program then replays) and goes back to live. It presses
the settings menu's Screenshot row, switches to the power view and opens and
closes its menus, then closes the window with x_close.

Each step is checked from outside: the capture files appear in the data
folder (HOME/Documents/Tobrelin); the second save leaves the first file as
it was; the live history stands still during the replay (instrument input
paused) and grows again after the return to live; the trimmed capture holds
fewer events, all of its later part; the program's screenshot appears in the
data folder as a PNG of the window. The run checks a clean exit and the
history's integrity, and writes OUT_FOLDER/model-M/session.txt with the
steps, the event counts per type and the outcome; OUT_FOLDER/summary.txt has
one line per model. A model passes when every step and the end are right;
exit status 0 when every model passed.

The positions of the buttons, rows and markers come from the layout code
(layout.py says how).
"""

import os
import shutil
import sqlite3
import subprocess
import sys
import time

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ beside the tool's sources
from layout import Layout  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SETTLE_SECONDS = 2.0        # a menu's slide-in; a tool's pacing, not a test's wait
FIRST_EVENTS_SECONDS = 120  # bound on the wait for the demo's first events
FILE_SECONDS = 20           # bound on the wait for a file the program writes
SWIPE_SECONDS = 0.3
DRAG_SECONDS = 0.6

# (model name, signal) as settings-edit numbers them.
MODELS = [("Sondu", 1), ("Sondu-Aria", 1), ("Sondu Tern", 1), ("Sondu Marl", 1),
          ("Sondu Sedge", 1), ("Sondu Kelp", 1), ("Sondu 6E", 1)]

# The buttons whose press opens a menu and whose second press closes it, in
# each view; the Trigger button answers only in the power view, where Pause
# pauses and a second press runs again. In the spectrum view a swipe to the
# left on Pause opens the capture panel (ToolbarGestures.cpp), which moves
# Pause beside the handle; its Capture button, in the Switch button's place,
# opens the history menu; a swipe to the right closes the panel.
MENUS = {"spectrum": ["Spectrum", "Cursors", "Measure", "Demo", "Settings"],
         "power": ["Spectrum", "Cursors", "Measure", "Trigger", "Demo", "Settings", "Pause"]}
# The names typed for the saved and the trimmed capture, and the texts of the
# alert a save shows (res/localization/en.json).
FULL_CAPTURE, TRIMMED_CAPTURE = "session-full", "session-trim"
SAVED_ALERT = ("Capture saved.", "Open it later with the Open button of the history menu.")
EXISTS_ALERT = ("File Exists", f"A capture named {FULL_CAPTURE}.db already exists. Choose another name.")


def events_of(path):
    """The number of events and the first and last time stamp of a history
    database, or None when it cannot be read."""
    try:
        db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
        row = db.execute("SELECT COUNT(*), MIN(timestamp), MAX(timestamp) FROM EVENTS").fetchone()
        db.close()
        return row
    except sqlite3.Error:
        return None


def in_virtual_display(key, script, argv):
    """Runs script with argv again inside xvfb-run, unless the environment
    variable key says this is that run; its exit status, or None inside."""
    if os.environ.get(key) == "--in-display":
        return None
    env = dict(os.environ, **{key: "--in-display"})
    return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", "/usr/bin/python3",
                           os.path.abspath(script)] + argv, env=env).returncode


class Session:
    NOTES_FILE = "session.txt"

    def __init__(self, build, folder, display, model):
        self.program = os.path.join(build, "app", "morvane-scout")
        self.settings_edit = os.path.join(build, "tools", "settings_edit", "settings-edit")
        self.layout = Layout(SOURCE, build)
        self.folder, self.display, self.model = folder, display, model
        self.home = os.path.join(folder, "home")
        self.data = os.path.join(self.home, "Documents", "Tobrelin")
        self.history = os.path.join(self.data, "TEMP", "history.db")
        self.notes = []
        self.failures = []
        self.process = None

    def note(self, text):
        self.notes.append(text)

    def check(self, step, passed, detail):
        self.note(f"{step}: {'ok' if passed else 'FAILED'}, {detail}")
        if not passed:
            self.failures.append(step)
        return passed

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

    def x_click(self, *arguments):
        subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "tools", "x_click", "x_click.py"), self.display]
                       + [str(a) for a in arguments], check=False)
        time.sleep(SETTLE_SECONDS)

    def click(self, centre, hold=0.1, to=None):
        self.x_click(*[int(v) for v in centre], hold, *([int(v) for v in to] if to else []))

    def wait_for(self, found):
        """found() once it is true, within FILE_SECONDS; its last value."""
        deadline = time.monotonic() + FILE_SECONDS
        value = found()
        while not value and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.2)
            value = found()
        return value

    def type_name(self, name, alert, shot):
        """Types a name into the name input the menu just pushed, closes the
        input by a touch beside it (which saves), and answers the alert."""
        self.click(self.layout.name_input_box())
        self.x_click("--type", name)
        self.screenshot(f"capture-name-{shot}")
        self.click(self.layout.outside_menus())
        self.screenshot(f"capture-alert-{shot}")
        self.click(self.layout.alert_button(*alert))

    def saved_capture(self, name):
        path = os.path.join(self.data, name + ".db")
        return self.wait_for(lambda: os.path.exists(path) and events_of(path))

    def capture_round_trip(self, centres):
        """Saves, replays, trims and replays a capture through the history
        menu, then returns to live; the capture panel is open."""
        capture = centres["Switch"]
        rows = self.layout.history_menu(capture[0])
        self.click(capture)
        self.screenshot("spectrum-history-menu-open")
        self.click(rows["Save Capture"])
        self.type_name(FULL_CAPTURE, SAVED_ALERT, "saved")
        full = self.saved_capture(FULL_CAPTURE)
        if not self.check("save capture", bool(full) and full[0] > 0,
                          f"{FULL_CAPTURE}.db events, first, last: {full}"):
            return
        full_path = os.path.join(self.data, FULL_CAPTURE + ".db")
        kept = os.stat(full_path)
        self.click(rows["Save Capture"])
        self.type_name(FULL_CAPTURE, EXISTS_ALERT, "exists")
        again = os.stat(full_path)
        self.check("no overwrite", (again.st_size, again.st_mtime_ns) == (kept.st_size, kept.st_mtime_ns)
                   and events_of(full_path) == full, f"{FULL_CAPTURE}.db saved again under the same name: "
                   f"{again.st_size} bytes, events {events_of(full_path)}")
        self.click(rows["Open"])
        self.screenshot("capture-file-picker")
        self.click(self.layout.picker_select())
        self.click(capture)
        self.screenshot("capture-replay")
        self.check("replay capture", self.live_history_still(),
                   "the live history records nothing while the capture replays (instrument input paused)")

        first, last = full[1], full[2]
        middle = (first + last) // 2
        self.click(capture)
        self.click(rows["Trim"])
        self.click(capture)
        marker_y = self.layout.range_marker_y()
        self.click((self.layout.time_bar_x(first, first, last), marker_y), DRAG_SECONDS,
                   (self.layout.time_bar_x(middle, first, last), marker_y))
        self.screenshot("capture-trim-marks")
        self.click(capture)
        self.click(rows["Save Selection"])
        self.type_name(TRIMMED_CAPTURE, SAVED_ALERT, "trimmed")
        trimmed = self.saved_capture(TRIMMED_CAPTURE)
        sizes = {name: os.path.getsize(os.path.join(self.data, name + ".db"))
                 for name in (FULL_CAPTURE, TRIMMED_CAPTURE) if os.path.exists(os.path.join(self.data, name + ".db"))}
        # A pixel of the track is a tenth of a second or more: allow a second.
        self.check("trim capture", bool(trimmed) and 0 < trimmed[0] < full[0] and trimmed[1] >= middle - 1000,
                   f"{TRIMMED_CAPTURE}.db events, first, last: {trimmed} from {middle} on; file bytes {sizes}")
        self.click(capture)
        self.screenshot("capture-replay-trimmed")

        self.click(capture)
        self.click(rows["Live"])
        self.click(capture)
        before = sum(self.event_counts().values())
        grown = self.wait_for(lambda: sum(self.event_counts().values()) > before)
        self.check("back to live", grown, f"live history events {before} -> {sum(self.event_counts().values())}")
        self.screenshot("capture-live-again")

    def live_history_still(self):
        """True when the live history records nothing new for a while, as
        while the instrument input is paused for a replay."""
        before = sum(self.event_counts().values())
        time.sleep(SETTLE_SECONDS)
        return sum(self.event_counts().values()) == before

    def capture_panel(self, centres):
        """Opens the capture panel, works the history menu, closes the panel."""
        pause, handle_side = centres["Pause"], centres["Spectrum"]
        self.click(pause, SWIPE_SECONDS, (pause[0] - 300, pause[1]))
        self.screenshot("spectrum-capture-panel-open")
        self.capture_round_trip(centres)
        self.click(handle_side, SWIPE_SECONDS, (handle_side[0] + 300, handle_side[1]))
        self.screenshot("spectrum-capture-panel-closed")

    def product_screenshot(self, centres):
        """Presses the settings menu's Screenshot row and looks for the PNG
        the program writes into its data folder."""
        def shots():
            return sorted(name for name in os.listdir(self.data)
                          if name.startswith("Tobrelin_") and name.endswith(".png"))
        earlier = shots()
        self.click(centres["Settings"])
        self.click(self.layout.settings_screenshot_row(centres["Settings"][0]))
        def written():
            new = [name for name in shots() if name not in earlier]
            return new if new and os.path.getsize(os.path.join(self.data, new[0])) > 0 else None
        new = self.wait_for(written)
        self.click(centres["Settings"])
        if not new:
            self.check("product screenshot", False, f"no new Tobrelin_*.png in {self.data}")
            return
        path = os.path.join(self.data, new[0])
        shutil.copy(path, os.path.join(self.folder, "product-screenshot.png"))
        image = Image.open(path).convert("RGB")
        lit = max(hi for _, hi in image.getextrema()) > 0
        self.check("product screenshot", lit and image.size == self.layout.window_size(),
                   f"{new[0]}: {image.size[0]}x{image.size[1]}, {os.path.getsize(path)} bytes"
                   f"{'' if lit else ', all black'} (copied to product-screenshot.png)")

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
        self.process = self.run_program(900)
        deadline = time.monotonic() + FIRST_EVENTS_SECONDS
        while not self.event_counts() and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.2)
        self.note(f"events at start: {self.event_counts()}")
        time.sleep(SETTLE_SECONDS)
        centres = self.layout.button_centres()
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
                self.product_screenshot(centres)
            self.click(centres["Switch"])
        self.screenshot("end")
        status = self.close()
        counts = self.event_counts()
        integrity = "missing"
        if os.path.exists(self.history):
            db = sqlite3.connect(f"file:{self.history}?mode=ro", uri=True)
            integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
            db.close()
        steps = f"failed steps: {', '.join(self.failures)}" if self.failures else "every step ok"
        return self.finish(status == 0 and integrity == "ok" and bool(counts) and not self.failures,
                           f"exit {status}, events by type {counts}, history integrity_check {integrity}, {steps}")

    def finish(self, passed, outcome):
        line = f"model {self.model} ({MODELS[self.model][0]}): {'PASS' if passed else 'FAIL'}, {outcome}"
        self.note(line)
        with open(os.path.join(self.folder, self.NOTES_FILE), "w") as out:
            out.write("\n".join(self.notes) + "\n")
        return passed, line


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    build, out = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    models = [int(m) for m in argv[3:]] or list(range(len(MODELS)))
    status = in_virtual_display("DEMO_SESSION", __file__, argv[1:])
    if status is not None:
        return status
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
