#!/usr/bin/python3
"""Compares the still screens of two builds of the program pixel for pixel.

    still_compare.py --old BUILD --new BUILD [--out FOLDER] [--display 620]
        [--cores 6,7] [--densities 96,192] [--languages en,ja]
        [--record-seconds 15] [--repeat-new]

1. Records two captures once, with the new build on the demo of Sondu-Aria
   (model 1) over Wi-Fi: one in the spectrum view (spectrum above
   waterfall) and one in the power view (the Switch button pressed at the
   start). Both builds replay the same two files.
2. For each build, density (the display's Xft.dpi, 96 or 192) and language
   (LANG en_US or ja_JP): a fresh home with the demo chosen, one capture in
   its documents folder, its own Xvfb and the program on it, both pinned to
   --cores. Through the window, as a person would: the capture panel (a
   swipe on Pause), its history menu, Open, the picker's Select. The replay
   plays to the capture's end (the history menu closed), where its play
   position stays: a still screen. Then screenshots of each state: the spectrum capture replayed
   ("spectrum"), the history menu open over it ("menu"), the power capture
   replayed ("power"). A screen is taken once two grabs a second apart
   agree, within a bound; then the window gets an Expose of its whole area
   (tools/x_presents), which it must draw again, and a screen that changes
   on that redraw was stale.
3. Reports for each state the pixels that differ between the builds, as
   shown and as redrawn after the Expose ("spectrum-redrawn"), with
   a diff picture (the new screen dimmed, differing pixels red) beside the
   two screens in --out, and a summary line:
   `still_compare: N states, I identical, D differ, M missing; S of T
   screens stale`.

The run fixes what would differ between runs: the time zone (TZ=UTC), the
language, the demo, the captures (recorded once). The capture's clock texts
come from the capture itself. Nothing is masked.

Build morvane-scout, settings-edit and toolbar-layout in the new build, and
morvane-scout and settings-edit in the old. The toolbar's points come from
the new build's layout (tools/toolbar_layout); both builds share it at the
window's usual 960 x 640. Only the Xvfb servers and programs this script
starts are stopped, by their ids. Exit status 0 when every state was taken
in both builds, is identical and none is stale, 1 otherwise.
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

sys.dont_write_bytecode = True  # no __pycache__ beside the tool's sources
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tools", "demo_session"))
from layout import Layout  # noqa: E402

DEMO_MODEL, DEMO_SIGNAL = 1, 1
# The newest sweep and the heat map: what a replay's end shows whatever the
# steps its monitor took there. The decay, the holds and the average
# follow the newest sweep of each step, so they differ between runs.
TRACE_WAVES = "1,6,0"
USUAL_DPI = 96
LOCALES = {"en": "en_US.UTF-8", "ja": "ja_JP.UTF-8"}
CAPTURE_NAME = "still"
# Bounds on the waits for the program; the pacing of a person's presses.
START_SECONDS = 120
SETTLE_SECONDS = 2.0
SWIPE_SECONDS = 0.3
STILL_SECONDS = 60
# A chosen segment's fill (MenuLayer), and how far from the window's left
# edge the spectrum menu (the first toolbar button's) reaches.
CHOSEN_BUTTON = (46, 138, 224)
MENU_SEARCH_WIDTH = 390
# The picker's Select button stands first in its row, from the row's left
# margin: a point this far inside it is on the button in every language.
SELECT_INSET = 12.0


def run_quietly(command, **options):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **options)


class Display:
    """An Xvfb of its own at a density, pinned to the measuring cores."""

    def __init__(self, name, dpi, cores):
        self.name, self.dpi, self.scale = name, dpi, dpi / USUAL_DPI
        width, height = int(1280 * self.scale), int(800 * self.scale)
        # The server keeps the resources xrdb sets only with -noreset.
        self.server = subprocess.Popen(["taskset", "-c", cores, "Xvfb", name, "-screen", "0",
                                        f"{width}x{height}x24", "-nolisten", "tcp", "-noreset"],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while run_quietly(["xdpyinfo", "-display", name]).returncode != 0:
            if time.monotonic() > deadline or self.server.poll() is not None:
                self.stop()
                raise RuntimeError(f"Xvfb did not start on {name}")
            time.sleep(0.2)
        if dpi != USUAL_DPI:
            subprocess.run(["xrdb", "-display", name, "-nocpp", "-merge"], input=f"Xft.dpi: {dpi}\n",
                           text=True, check=True)

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    def click(self, point, hold=0.1, to=None):
        """A press at a point of the window's usual 960 x 640 layout."""
        def scaled(p):
            return [str(int(v * self.scale)) for v in p]
        arguments = scaled(point) + [str(hold)] + (scaled(to) if to else [])
        run_quietly(["/usr/bin/python3", os.path.join(SOURCE, "tools", "x_click", "x_click.py"), self.name]
                    + arguments)
        time.sleep(SETTLE_SECONDS)

    def window_id(self):
        tree = subprocess.run(["xwininfo", "-display", self.name, "-root", "-tree"],
                              capture_output=True, text=True).stdout
        for line in tree.splitlines():
            if '"Morvane Scout"' in line:
                return line.split()[0]
        return None

    def grab(self, path):
        window = self.window_id()
        if not window:
            return None
        run_quietly(["import", "-display", self.name, "-window", window, path])
        return Image.open(path).convert("RGB") if os.path.exists(path) else None

    def still(self, path):
        """The window once two grabs a second apart agree; None when it
        never stops changing within the bound."""
        deadline = time.monotonic() + STILL_SECONDS
        before = self.grab(path)
        while time.monotonic() < deadline:
            time.sleep(1.0)
            now = self.grab(path)
            if before is not None and now is not None and before.size == now.size and \
                    ImageChops.difference(before, now).getbbox() is None:
                return now
            before = now
        return None


class Build:
    def __init__(self, folder):
        self.folder = os.path.abspath(folder)
        self.program = os.path.join(self.folder, "app", "morvane-scout")
        self.settings_edit = os.path.join(self.folder, "tools", "settings_edit", "settings-edit")
        for path in (self.program, self.settings_edit):
            if not os.path.exists(path):
                raise SystemExit(f"{path} is missing; build it first")


class Session:
    """The program of one build in a home of its own on a display."""

    def __init__(self, build, home, display, language, cores, log):
        self.build, self.home, self.display = build, home, display
        self.data = os.path.join(home, "Documents", "Tobrelin")
        locale = LOCALES[language]
        self.environment = {k: v for k, v in os.environ.items()
                            if k not in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")}
        self.environment.update(DISPLAY=display.name, LANG=locale, LC_ALL=locale, TZ="UTC")
        self.pinned = ["taskset", "-c", cores]
        self.log = log
        self.process = None

    def prepare(self):
        """Settings written by a first short run, then the demo chosen."""
        os.makedirs(self.home, exist_ok=True)
        first = subprocess.Popen(self.pinned + [self.build.program, "--home", self.home, "--close-after", "3"],
                                 env=self.environment, stdout=self.log, stderr=subprocess.STDOUT)
        first.wait(timeout=START_SECONDS)
        subprocess.run([self.build.settings_edit, "--home", self.home, "--demo-model", str(DEMO_MODEL),
                        "--demo-signal", str(DEMO_SIGNAL), "--trace-waves", TRACE_WAVES],
                       check=True, stdout=self.log, stderr=subprocess.STDOUT)

    def start(self):
        self.process = subprocess.Popen(self.pinned + [self.build.program, "--home", self.home, "--close-after",
                                                       "900"],
                                        env=self.environment, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + START_SECONDS
        while not self.display.window_id():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError(f"no window of {self.build.program}")
            time.sleep(0.5)
        time.sleep(3 * SETTLE_SECONDS)

    def redrawn(self, path):
        """The window after an Expose of its whole area, which it must draw
        again: a screen that was still but stale changes."""
        presents = subprocess.run(["/usr/bin/python3", os.path.join(SOURCE, "tools", "x_presents", "x_presents.py"),
                                   self.display.name, str(self.process.pid), "2", "--expose"],
                                  capture_output=True, text=True).stdout.strip()
        return self.display.grab(path) if presents not in ("", "0") else None

    def close(self):
        if self.process is None:
            return
        closer = os.path.join(SOURCE, "tools", "x_close", "x_close.py")
        deadline = time.monotonic() + 60
        while self.process.poll() is None and time.monotonic() < deadline:
            run_quietly(["/usr/bin/python3", closer, self.display.name, str(self.process.pid)])
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                continue
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def copy_history(history, capture):
    """The live history as a capture file of its own, whole (no -wal)."""
    source = sqlite3.connect(f"file:{history}?mode=ro", uri=True)
    target = sqlite3.connect(capture)
    source.backup(target)
    source.close()
    target.execute("PRAGMA journal_mode=DELETE")
    events = target.execute("SELECT COUNT(*), MIN(timestamp), MAX(timestamp) FROM EVENTS").fetchone()
    target.close()
    os.chmod(capture, 0o600)
    return events


def table_button(menu, scale):
    """The Table button of the spectrum menu's access-point row, in the
    window's usual points, found on a screen of the open menu: the first two
    rows with a chosen (blue) button are the display row, whose chosen Both
    ends the rows, and the access-point row, whose chosen On comes just
    before Table. None when the two rows are not there."""
    pixels = menu.load()
    rows = []
    for y in range(menu.size[1]):
        xs = [x for x in range(0, int(MENU_SEARCH_WIDTH * scale))
              if max(abs(a - b) for a, b in zip(pixels[x, y], CHOSEN_BUTTON)) < 20]
        if len(xs) > 20 * scale:
            if rows and y - rows[-1][1] <= 2:
                rows[-1] = [rows[-1][0], y, min(rows[-1][2], xs[0]), max(rows[-1][3], xs[-1])]
            else:
                rows.append([y, y, xs[0], xs[-1]])
    if len(rows) < 2:
        return None
    display, access_points = rows[0], rows[1]
    return ((access_points[3] + display[3]) / 2 / scale, (access_points[0] + access_points[1]) / 2 / scale)


def diff_picture(old, new, path):
    """The new screen dimmed, the pixels that differ from the old in red;
    the count of those pixels."""
    if old.size != new.size:
        return old.size[0] * old.size[1]
    mask = ImageChops.difference(old, new).convert("L").point(lambda v: 255 if v else 0)
    count = mask.histogram()[255]
    picture = Image.blend(Image.new("RGB", new.size), new, 0.35)
    picture.paste(Image.new("RGB", new.size, (255, 0, 0)), mask=mask)
    picture.save(path)
    return count


class Compare:
    def __init__(self, arguments):
        self.arguments = arguments
        self.builds = {"old": Build(arguments.old), "new": Build(arguments.new)}
        # The new build once more: what differs between two of its runs is
        # the run's, not the change's.
        self.compared = [("old", "new")]
        if arguments.repeat_new:
            self.builds["again"] = self.builds["new"]
            self.compared.append(("new", "again"))
        self.layout = Layout(SOURCE, self.builds["new"].folder)
        self.out = os.path.abspath(arguments.out or tempfile.mkdtemp(prefix="still-compare-"))
        os.makedirs(self.out, exist_ok=True)
        self.log = open(os.path.join(self.out, "programs.log"), "a")
        self.displays = 0
        # (state, build): the pixels a forced redraw changed on the still
        # screen, None when the Expose presented nothing.
        self.stale = {}

    def display(self, dpi):
        """A new server, on one of two display numbers after --display in
        turn: the one before may still be letting its number go."""
        self.displays += 1
        return Display(f":{self.arguments.display + 1 + self.displays % 2}", dpi, self.arguments.cores)

    def record(self):
        """The two captures, recorded once with the new build."""
        captures = os.path.join(self.out, "captures")
        os.makedirs(captures, exist_ok=True)
        display = self.display(USUAL_DPI)
        try:
            for view in ("spectrum", "power"):
                home = os.path.join(self.out, "record", view)
                session = Session(self.builds["new"], home, display, "en", self.arguments.cores, self.log)
                session.prepare()
                session.start()
                if view == "power":
                    display.click(self.layout.button_centres()["Switch"])
                time.sleep(self.arguments.record_seconds)
                session.close()
                events = copy_history(os.path.join(session.data, "TEMP", "history.db"),
                                      os.path.join(captures, view + ".db"))
                print(f"capture {view}.db: events, first, last {events}", flush=True)
        finally:
            display.stop()
        return captures

    def show_networks(self, display, centres, capture):
        """From the history menu open over the replay: the menu and the
        capture panel closed, and the access-point table shown through the
        spectrum menu's Table button; whether that button was found."""
        display.click(capture)
        handle_side = centres["Spectrum"]
        display.click(handle_side, SWIPE_SECONDS, (handle_side[0] + 300, handle_side[1]))
        display.click(centres["Spectrum"])
        menu = display.still(os.path.join(self.out, "spectrum-menu-scratch.png"))
        table = table_button(menu, display.scale) if menu is not None else None
        if table is None:
            return False
        display.click(table)
        display.click(centres["Spectrum"])
        return True

    def screens(self, name, dpi, language, captures):
        """The states of one build, density and language, as PNG files."""
        shots = {}
        for view, states in (("spectrum", ("spectrum", "menu", "networks")), ("power", ("power",))):
            display = self.display(dpi)
            home = os.path.join(self.out, "homes", f"{name}-{dpi}-{language}-{view}")
            shutil.rmtree(home, ignore_errors=True)
            session = Session(self.builds[name], home, display, language, self.arguments.cores, self.log)
            try:
                session.prepare()
                shutil.copy(os.path.join(captures, view + ".db"), os.path.join(session.data, CAPTURE_NAME + ".db"))
                os.chmod(os.path.join(session.data, CAPTURE_NAME + ".db"), 0o600)
                session.start()
                centres = self.layout.button_centres()
                pause, capture = centres["Pause"], centres["Switch"]
                rows = self.layout.history_menu(capture[0])
                display.click(pause, SWIPE_SECONDS, (pause[0] - 300, pause[1]))
                display.click(capture)
                display.click(rows["Open"])
                left = self.layout.window[0] / 2 - 480.0 / 2
                display.click((left + 5.0 + SELECT_INSET, self.layout.picker_select()[1]))
                # The history menu closes, and the replay plays from the
                # capture's start to its end, where its play position stays.
                display.click(capture)
                time.sleep(self.arguments.record_seconds + 2 * SETTLE_SECONDS)
                for state in states:
                    if state == "menu":
                        display.click(capture)
                    if state == "networks" and not self.show_networks(display, centres, capture):
                        continue
                    path = os.path.join(self.out, f"{state}-{dpi}-{language}-{name}.png")
                    still = display.still(path)
                    if still is None:
                        continue
                    shots[state] = path
                    redrawn = session.redrawn(path[:-4] + "-redrawn.png")
                    if redrawn is not None:
                        shots[state + "-redrawn"] = path[:-4] + "-redrawn.png"
                    self.stale[(f"{state}-{dpi}-{language}", name)] = \
                        None if redrawn is None else diff_picture(still, redrawn, path[:-4] + "-redrawn-diff.png")
            finally:
                session.close()
                display.stop()
        return shots

    def compare(self, old, new, first, second, key):
        """The pixels that differ between two screens, and a note."""
        if not old or not new:
            return None, "missing in " + " and ".join(n for n, p in ((first, old), (second, new)) if not p)
        count = diff_picture(Image.open(old).convert("RGB"), Image.open(new).convert("RGB"),
                             os.path.join(self.out, f"{key}-diff.png"))
        return count, f"{key}-diff.png" if count else ""

    def run(self):
        load = " ".join(f"{v:.1f}" for v in os.getloadavg())
        captures = self.record()
        results = []
        for dpi in self.arguments.densities:
            for language in self.arguments.languages:
                taken = {name: self.screens(name, dpi, language, captures) for name in self.builds}
                # The screens as shown, and as each build draws them again
                # when told to: a stale screen differs in the first only.
                for state in ("spectrum", "menu", "networks", "power",
                              "spectrum-redrawn", "menu-redrawn", "networks-redrawn", "power-redrawn"):
                    for first, second in self.compared:
                        key = f"{state}-{dpi}-{language}" + ("" if second == "new" else f"-{first}-{second}")
                        results.append((key, *self.compare(taken[first].get(state), taken[second].get(state),
                                                            first, second, key)))
        for key, count, note in results:
            shown = "missing" if count is None else f"{count} pixels differ"
            print(f"{key}: {shown}" + (f" ({note})" if note else ""), flush=True)
        for (key, name), count in sorted(self.stale.items()):
            if count != 0:
                print(f"{key} {name}: " + ("the Expose presented nothing" if count is None else
                                           f"a forced redraw changed {count} pixels of the still screen"), flush=True)
        stale = sum(1 for count in self.stale.values() if count != 0)
        identical = sum(1 for _, count, _ in results if count == 0)
        differ = sum(1 for _, count, _ in results if count)
        missing = sum(1 for _, count, _ in results if count is None)
        print(f"load average at the start {load}, at the end "
              f"{' '.join(f'{v:.1f}' for v in os.getloadavg())}; programs and Xvfb on cores {self.arguments.cores}; "
              f"screens in {self.out}")
        print(f"still_compare: {len(results)} states, {identical} identical, {differ} differ, {missing} missing; "
              f"{stale} of {len(self.stale)} screens stale", flush=True)
        return 0 if identical == len(results) and stale == 0 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--old", required=True, help="the old build folder (holding app/morvane-scout)")
    parser.add_argument("--new", required=True, help="the new build folder")
    parser.add_argument("--out", help="the folder for the screens, the diffs and the programs' log")
    parser.add_argument("--display", type=int, default=620, help="the two displays used are the ones after this")
    parser.add_argument("--cores", default="6,7")
    parser.add_argument("--densities", type=lambda s: [int(v) for v in s.split(",")], default=[96, 192])
    parser.add_argument("--languages", type=lambda s: s.split(","), default=["en", "ja"])
    parser.add_argument("--record-seconds", type=int, default=15)
    parser.add_argument("--repeat-new", action="store_true",
                        help="run the new build twice and compare those runs too, to see what differs between runs")
    return Compare(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
