#!/usr/bin/python3
"""Opens and saves a day's capture in the real program under Xvfb and
measures the frames a person sees meanwhile.

    day_capture_run.py [--build TREE] [--display :76] [--cores 6,7]
        [--record-seconds 60] [--span-steps 10] [--keep DIR] [--perf]
        [--save-paused] [--saves N] [--dots-per-inch 96|192]

1. Makes a home folder, sets the demo to Sondu 6E with settings-edit and
   lets the program record its live history for --record-seconds.
2. Makes the day's capture from that recording, as a recorded day is: the
   demo's own settings and hardware rows and the one clear at the
   recording's start, then Sondu 6E's sweeps repeated at shifted times,
   their stamps continuous, until they cover 24 hours, in
   HOME/Documents/Tobrelin/day.db.
3. Starts its own Xvfb (on a free display, or on --display when that is
   free) and the program on it, both pinned to
   --cores with taskset, the program with tools/frame_times' LD_PRELOAD
   library recording every pass of its run loop. Through the window, as a
   person would (tools/x_click's events): opens the capture panel and the
   history menu, opens day.db from the file picker, waits for the open to
   end (the program's log line "Capture open ... after"), presses the
   Down key --span-steps times over the waterfall (the display window
   grows to its longest, 3 hours), drags the play marker to the middle of
   the day and lets the replay play there for a while (with --perf, the
   scrub under `perf record` of every thread and the play of the main
   thread), then
   saves the whole capture under a typed name and waits for the save's log
   line (with --save-paused, after pausing the replay with the time bar's
   button; paused.png shows the window then), --saves times under new
   names, the sqlite3 shell's `.backup` of day.db on the same cores before
   each save and after the last (with --perf, the first save under `perf
   record` of every thread). Then it closes the window. The folder (--keep)
   holds frames.csv, program.log and a screenshot of the 3-hour view,
   three-hour-view.png. --dots-per-inch 192 sets the server's Xft.dpi
   (content scale 2, on a screen twice as large each way) and doubles every
   press's place.
4. Prints, for the open, the scrub, the 3-hour view's play and the save:
   the longest time between two presented frames, and the longest while
   something on screen was changing (the gap less the pacing sleeps of
   passes with nothing to show: frames come only on a change, and a wait
   for one is no stall); the busiest pass of the main thread in each, its
   work (tools/frame_times' work: without the pacer's waits and the
   skipped passes' sleeps) and what it spent that on, with its waiting
   apart; and the spread of its CPU time and its waits on locks (blocked
   or polled) per pass. Then the open's duration as the program logs it;
   for each save, its duration as the program logs it beside the backups
   either side and its ratio to their mean, the load, and the CPU seconds
   of the program, of its busiest threads (each with its time waiting for
   a core, from /proc's schedstat) and of the X server meanwhile; each
   saved file's PRAGMA integrity_check and its event count against
   day.db's; the load average at the start and the
   end; and why the screenshot could not be taken, if it could not.

Take figures with the measuring cores otherwise idle: run it under
`flock /work/measure.lock` where other measurements share the machine.
Build the morvane-scout, frame_times, settings-edit and toolbar-layout
targets first, in the tree --build names (by default build/dev when they
are built there, else build/plain). Only
the Xvfb and the programs this script starts are stopped, by their ids.
Exit status 0 when the save is whole and intact and the screenshot was
taken, 1 otherwise.
"""

import argparse
import csv
import ctypes
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the tool's sources
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "tools", "demo_session"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "x_click"))
sys.path.insert(0, os.path.join(SOURCE, "tools", "frame_times"))
from frame_times import add_build_option, chosen_build, cpu_seconds, start_xvfb, work_ns  # noqa: E402
from layout import MARKER_BAND, Layout  # noqa: E402
import x_click  # noqa: E402

DAY_MS = 86_400_000
# The stored event types (app/history/HistoryEvent.h).
SETTINGS_EVENT = 0
CLEAR_EVENT = 1
SWEEP_EVENT = 2
SONDU_6E = 6
CAPTURE = "day"
SAVED = "day-saved"
SAVED_ALERT = ("Capture saved.", "Open it later with the Open button of the history menu.")
# Bounds on the waits for the program; a tool's pacing between presses.
START_SECONDS = 120
WORK_SECONDS = 900
SETTLE_SECONDS = 2.0
PLAY_SECONDS = 20.0
SCRUB_PROFILE_SECONDS = 4
SWIPE_SECONDS = 0.3
# The play marker's centre above the time bar's track band (ReplayTimeBar).
PLAY_MARKER_RISE = 8.0
LOG_LINE = re.compile(r"Capture (save|open) (done|failed|cancelled) after ([0-9.]+) s")


class Display:
    """The XTEST connection the presses and keys go through."""

    def __init__(self, name, scale=1.0):
        self.xlib = x_click.load("X11", "libX11.so.6")
        self.xtst = x_click.load("Xtst", "libXtst.so.6")
        self.name = name
        # The layout's points are the window's at 96 dpi; at 192 the window
        # has twice as many pixels each way, and the presses land there.
        self.scale = scale
        self.click_command = [sys.executable, os.path.join(SOURCE, "tools", "x_click", "x_click.py"), name]

    def pixels(self, point):
        return [str(round(v * self.scale)) for v in point]

    def click(self, point, hold=0.1, to=None):
        arguments = self.pixels(point) + [str(hold)] + (self.pixels(to) if to else [])
        subprocess.run(self.click_command + arguments, check=False)

    def type_text(self, text):
        subprocess.run(self.click_command + ["--type", text], check=False)

    def press_key(self, name, times):
        xlib, xtst = self.xlib, self.xtst
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xlib.XStringToKeysym.restype = ctypes.c_ulong
        xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
        xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
        xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        display = xlib.XOpenDisplay(self.name.encode())
        if not display:
            return
        try:
            code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(name.encode()))
            for _ in range(times):
                for down in (1, 0):
                    xtst.XTestFakeKeyEvent(display, code, down, 0)
                    xlib.XFlush(display)
                    time.sleep(0.05)
                time.sleep(0.3)
        finally:
            xlib.XCloseDisplay(display)


class ProgramLog:
    """The program's output, each line stamped on CLOCK_MONOTONIC as it
    arrives, and the capture works' log lines picked out."""

    def __init__(self, stream, copy):
        self.lines = []
        self.works = []
        self.lock = threading.Condition()
        self.thread = threading.Thread(target=self.read, args=(stream, copy), daemon=True)
        self.thread.start()

    def read(self, stream, copy):
        for raw in stream:
            line = raw.decode(errors="replace").rstrip("\n")
            copy.write(line + "\n")
            found = LOG_LINE.search(line)
            with self.lock:
                self.lines.append((time.monotonic(), line))
                if found:
                    self.works.append((time.monotonic(), found.group(1), found.group(2), float(found.group(3))))
                self.lock.notify_all()

    def wait_for_work(self, kind, seconds):
        """The (time, kind, outcome, seconds) of the next such work's end."""
        deadline = time.monotonic() + seconds
        with self.lock:
            while time.monotonic() < deadline:
                for work in self.works:
                    if work[1] == kind:
                        self.works.remove(work)
                        return work
                self.lock.wait(timeout=1.0)
        return None


def events_of(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        return db.execute("SELECT COUNT(*), MIN(timestamp), MAX(timestamp) FROM EVENTS").fetchone()
    finally:
        db.close()


def integrity(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        return db.execute("PRAGMA integrity_check").fetchone()[0]
    finally:
        db.close()


def make_day(history, day):
    """day.db from the recorded history as a recorded day is: the
    recording's own settings rows and its one clear at its start, then its
    measurements (sweeps, power traces, access-point lists) repeated at
    shifted times until they cover 24 hours, in id and time order, the
    stamps going on at the recording's pace across each copy's seam. The
    settings changes and the clear are never repeated: a clear ends what a
    replay step holds."""
    source = sqlite3.connect(f"file:{history}?mode=ro", uri=True)
    target = sqlite3.connect(day)
    source.backup(target)
    source.close()
    measured = f"event_type NOT IN ({SETTINGS_EVENT}, {CLEAR_EVENT})"
    first_id, last_id, start, end, sweeps = target.execute(
        f"SELECT MIN(id), MAX(id), MIN(timestamp), MAX(timestamp), SUM(event_type = ?) FROM EVENTS WHERE {measured}",
        (SWEEP_EVENT,)).fetchone()
    if not sweeps:
        raise RuntimeError(f"the recording {history} holds no sweeps")
    # One more sweep interval, so that the copies follow each other at the
    # recording's own pace.
    period = (end - start) + max(1, (end - start) // max(1, sweeps - 1))
    target.execute("BEGIN")
    for k in range(1, DAY_MS // period + 1):
        target.execute("INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                       "SELECT timestamp + ?, event_type, appstate_index, data FROM EVENTS "
                       f"WHERE id BETWEEN ? AND ? AND {measured} AND timestamp + ? < ? ORDER BY id",
                       (k * period, first_id, last_id, k * period, start + DAY_MS))
    target.execute("COMMIT")
    target.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    target.execute("PRAGMA journal_mode=DELETE")
    target.close()
    os.chmod(day, 0o600)


def day_shape(path):
    """(clear events, the longest step between two stamps in ms, whether the
    stamps never go back in id order) of a day's capture."""
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        clears = db.execute("SELECT COUNT(*) FROM EVENTS WHERE event_type = ?", (CLEAR_EVENT,)).fetchone()[0]
        longest, backwards = db.execute(
            "SELECT MAX(step), SUM(step < 0) FROM (SELECT timestamp - LAG(timestamp) OVER (ORDER BY id) AS step "
            "FROM EVENTS WHERE event_type = ?)", (SWEEP_EVENT,)).fetchone()
        return clears, longest or 0, not backwards
    finally:
        db.close()


def saved_name(number):
    """The name typed for the save of that number (from 0)."""
    return SAVED if number == 0 else f"{SAVED}-{number + 1}"


def process_seconds(pid):
    """pid's CPU seconds (its ended threads' too); None when it is gone."""
    try:
        return cpu_seconds(f"/proc/{pid}/stat")[0]
    except OSError:
        return None


class ThreadCpu:
    """The CPU seconds of each thread of a process and of other processes
    over a stretch of time. A thread that ends inside it (the save's own)
    keeps its count at the last look, taken every SAMPLE_SECONDS."""

    SAMPLE_SECONDS = 0.1

    def __init__(self, pid, others):
        self.pid = pid
        self.others = others
        self.first = self.look()
        self.last = dict(self.first)
        self.process = [process_seconds(p) for p in [pid] + list(others.values())]
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self.sample, daemon=True)
        self.thread.start()

    def look(self):
        seen = {}
        folder = f"/proc/{self.pid}/task"
        for tid in os.listdir(folder) if os.path.isdir(folder) else []:
            try:
                seconds, name = cpu_seconds(f"{folder}/{tid}/stat")
                # The second figure: ns spent runnable, waiting for a core.
                with open(f"{folder}/{tid}/schedstat") as handle:
                    waited = int(handle.read().split()[1]) / 1e9
            except (OSError, IndexError, ValueError):
                continue
            seen[int(tid)] = (name, seconds, waited)
        return seen

    def sample(self):
        while not self.stopped.wait(self.SAMPLE_SECONDS):
            self.last.update(self.look())

    def stop(self):
        """(the process's CPU seconds, {other name: seconds}, [(thread
        name, tid, seconds, seconds waiting for a core, whether it started
        inside)] busiest first)."""
        self.stopped.set()
        self.thread.join()
        self.last.update(self.look())
        ends = [process_seconds(p) for p in [self.pid] + list(self.others.values())]
        spent = [(b - a) if a is not None and b is not None else 0.0 for a, b in zip(self.process, ends)]
        threads = []
        for tid, (name, seconds, waited) in self.last.items():
            started = tid not in self.first
            before = (0.0, 0.0) if started else self.first[tid][1:]
            threads.append((name, tid, seconds - before[0], waited - before[1], started))
        threads.sort(key=lambda t: -t[2])
        return spent[0], dict(zip(self.others, spent[1:])), threads


def read_frames(path):
    with open(path, newline="") as handle:
        return [{key: int(value) for key, value in row.items()} for row in csv.DictReader(handle)]


def idle_ns(row):
    """The row's waiting: the pacer's wait before its present and the sleeps
    of the passes before it that had nothing to show (tools/frame_times
    folds those into the next presented row), none of it work."""
    return row["present_wait"] + row["skipped_sleep"]


def during(frames, start, end):
    """Of [start, end] (s on CLOCK_MONOTONIC): the longest gap between
    presents and the longest while something on screen was changing, each
    as (seconds, from when); the pass with the most work; and the counts of
    passes and presents.

    A gap that ends in a picture after passes with nothing to show is no
    stall: the screen only waited for a change. Its changing part is the
    gap less the sleeps with nothing to show inside it (the pacing after the
    present that opens it, the skipped passes' sleeps folded into the one
    that closes it)."""
    presented = [(i, f) for i, f in enumerate(frames) if f["swaps"] > 0]
    gaps, changing = [], []
    for (i, a), (j, b) in zip(presented, presented[1:]):
        first, last = a["swap_end"] / 1e9, b["swap_end"] / 1e9
        if not (last > start and first < end):
            continue
        asleep = sum(f["pacing"] for f in frames[i:j]) + sum(f["skipped_sleep"] for f in frames[i + 1:j + 1])
        gaps.append((last - first, first))
        changing.append((max(0.0, last - first - asleep / 1e9), first))
    passes = [f for f in frames if start <= f["start"] / 1e9 <= end]
    busiest = max(passes, key=work_ns, default=None)
    return (max(gaps, default=(0.0, start)), max(changing, default=(0.0, start)), busiest, len(passes),
            len([f for f in passes if f["swaps"] > 0]))


def spread(frames, start, end):
    """The median, 99th percentile and largest of the main thread's CPU time
    and its waits on locks per pass in [start, end]."""
    passes = [f for f in frames if start <= f["start"] / 1e9 <= end]
    if not passes:
        return "no passes"
    parts = []
    # A lock the main thread polls shows as its short sleeps inside a pass
    # that draws (tools/frame_times' lock_sleep); one it blocks on, as
    # lock_wait.
    for name, value in (("CPU", lambda f: f["cpu"]),
                        ("waits on locks", lambda f: f["lock_wait"] + (f["lock_sleep"] if f["draws"] else 0))):
        values = sorted(value(f) / 1e6 for f in passes)
        parts.append(f"{name} median {values[len(values) // 2]:.2f} ms, 99th percentile "
                     f"{values[min(len(values) - 1, int(0.99 * len(values)))]:.2f} ms, largest {values[-1]:.2f} ms")
    return "; ".join(parts)


def describe_pass(frame):
    """The pass's work and its parts, and apart from them its waiting."""
    if frame is None:
        return "no pass"
    parts = {"cpu": frame["cpu"], "waiting for a core": frame["run_wait"],
             "lock waits": frame["lock_wait"] + (frame["lock_sleep"] if frame["draws"] else 0),
             "asleep with nothing to draw": 0 if frame["draws"] else frame["lock_sleep"],
             "texture uploads": frame["upload"], "waits for the frame's drawing": frame["fence_wait"],
             "frame read-back": frame["readback"], "swap": frame["swap"], "event polling": frame["poll"]}
    waits = {"asleep before it with nothing to show": frame["skipped_sleep"],
             "the pacer's wait before the present": frame["present_wait"]}
    return (f"work {work_ns(frame) / 1e6:.1f} ms (" +
            ", ".join(f"{name} {value / 1e6:.1f} ms" for name, value in parts.items()) +
            f"); waiting {idle_ns(frame) / 1e6:.1f} ms (" +
            ", ".join(f"{name} {value / 1e6:.1f} ms" for name, value in waits.items()) + ")")


def take_screenshot(display, path, attempts=3):
    """The root window of display as a PNG at path; None when it was taken,
    else why not (import's own words, or an empty file), never silently."""
    why = "not tried"
    for attempt in range(attempts):
        if attempt:
            time.sleep(1)
        result = subprocess.run(["import", "-display", display, "-window", "root", path],
                                capture_output=True, text=True)
        size = os.path.getsize(path) if os.path.exists(path) else 0
        if result.returncode == 0 and size > 0:
            return None
        why = (f"import exited with {result.returncode}, {size} bytes written" +
               (f": {result.stderr.strip()}" if result.stderr.strip() else ""))
    return why


# What a run needs built, by target.
DAY_CAPTURE_NEEDS = {"morvane-scout": "app/morvane-scout", "frame_times": "tools/frame_times/libframe_times.so",
                     "settings-edit": "tools/settings_edit/settings-edit",
                     "toolbar-layout": "tools/toolbar_layout/toolbar-layout"}


class Run:
    def __init__(self, arguments):
        self.arguments = arguments
        self.build = os.path.abspath(arguments.build)
        self.program = os.path.join(self.build, "app", "morvane-scout")
        self.library = os.path.join(self.build, "tools", "frame_times", "libframe_times.so")
        self.settings_edit = os.path.join(self.build, "tools", "settings_edit", "settings-edit")
        self.folder = arguments.keep or tempfile.mkdtemp(prefix="day-capture-run-")
        self.home = os.path.join(self.folder, "home")
        self.data = os.path.join(self.home, "Documents", "Tobrelin")
        self.scale = arguments.dots_per_inch / 96
        self.display = None
        self.pinned = ["taskset", "-c", arguments.cores]
        self.xvfb = None
        self.screenshot_trouble = None

    def start_xvfb(self):
        # A display given must be free: presses and resources sent to
        # another's server would land in their run. -noreset (start_xvfb's):
        # the Xft.dpi set below outlasts the recording run, the server's
        # last client for a while.
        if self.arguments.display:
            probe = subprocess.run(["xdpyinfo", "-display", self.arguments.display], capture_output=True)
            if probe.returncode == 0:
                raise RuntimeError(f"display {self.arguments.display} is in use")
        self.xvfb, self.arguments.display = start_xvfb(self.scale, (1280, 800), self.arguments.display, self.pinned)
        self.display = Display(self.arguments.display, self.scale)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.xvfb.poll() is None:
            probe = subprocess.run(["xdpyinfo", "-display", self.arguments.display], capture_output=True)
            if probe.returncode == 0:
                # The program takes its content scale from the server's
                # Xft.dpi when it starts (192: twice the pixels each way).
                if self.arguments.dots_per_inch != 96:
                    subprocess.run(["xrdb", "-nocpp", "-merge"],
                                   input=f"Xft.dpi: {self.arguments.dots_per_inch}\n".encode(),
                                   env=dict(os.environ, DISPLAY=self.arguments.display), check=True)
                return
            time.sleep(0.2)
        raise RuntimeError(f"Xvfb did not start on {self.arguments.display}")

    def launch(self, close_after, environment=None):
        log = open(os.path.join(self.folder, "program.log"), "a")
        process = subprocess.Popen(self.pinned + ["env"] + (environment or []) +
                                   [self.program, "--home", self.home, "--close-after", str(close_after)],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   env=dict(os.environ, DISPLAY=self.arguments.display))
        return process, ProgramLog(process.stdout, log)

    def press(self, point, hold=0.1, to=None):
        """A click, and the time a menu takes to slide in."""
        self.display.click(point, hold, to)
        time.sleep(SETTLE_SECONDS)

    def timed_work(self, log, kind, starting_click):
        """Starts a save or an open with a click and waits for its log line:
        (start, end, the line's figures or None)."""
        start = time.monotonic()
        self.display.click(starting_click)
        work = log.wait_for_work(kind, WORK_SECONDS)
        end = work[0] if work else time.monotonic()
        time.sleep(SETTLE_SECONDS)
        return start, end, work

    def window_shown(self):
        tree = subprocess.run(["xwininfo", "-display", self.arguments.display, "-root", "-tree"],
                              capture_output=True, text=True).stdout
        return '"Morvane Scout"' in tree

    def close(self, process):
        closer = os.path.join(SOURCE, "tools", "x_close", "x_close.py")
        deadline = time.monotonic() + 120
        while process.poll() is None and time.monotonic() < deadline:
            subprocess.run([sys.executable, closer, self.arguments.display, str(process.pid)], capture_output=True)
            try:
                return process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                continue
        process.kill()
        return process.wait()

    def record(self):
        os.makedirs(self.home, exist_ok=True)
        first, _ = self.launch(3)
        first.wait(timeout=START_SECONDS)
        subprocess.run([self.settings_edit, "--home", self.home, "--demo-model", str(SONDU_6E), "--demo-signal", "1"],
                       check=True, capture_output=True)
        process, _ = self.launch(self.arguments.record_seconds + 60)
        time.sleep(self.arguments.record_seconds)
        self.close(process)
        make_day(os.path.join(self.data, "TEMP", "history.db"), os.path.join(self.data, CAPTURE + ".db"))

    def measure(self):
        frames_csv = os.path.join(self.folder, "frames.csv")
        process, log = self.launch(3600, [f"LD_PRELOAD={self.library}", f"FRAME_TIMES_OUTPUT={frames_csv}",
                                          "FRAME_TIMES_FRAMES=2000000", f"FRAME_TIMES_SERVER_PID={self.xvfb.pid}"])
        layout = Layout(SOURCE, self.build)
        deadline = time.monotonic() + START_SECONDS
        while not self.window_shown() and time.monotonic() < deadline and process.poll() is None:
            time.sleep(0.5)
        time.sleep(3 * SETTLE_SECONDS)
        centres = layout.button_centres()
        pause, capture = centres["Pause"], centres["Switch"]
        rows = layout.history_menu(capture[0])
        self.press(pause, SWIPE_SECONDS, (pause[0] - 300, pause[1]))
        self.press(capture)
        self.press(rows["Open"])
        opening = self.timed_work(log, "open", layout.picker_select())
        self.press(capture)  # the history menu closes
        # Over the waterfall, the Down key lengthens the display window.
        self.display.click(layout.outside_menus())
        self.display.press_key("Down", self.arguments.span_steps)
        # The play marker dragged from the capture's start to its middle: the
        # 3-hour window then holds three hours of the day.
        first, last = events_of(os.path.join(self.data, CAPTURE + ".db"))[1:]
        marker_y = layout.window_y((layout.bar_height + MARKER_BAND) / 2 + PLAY_MARKER_RISE)
        scrub_start = time.monotonic()
        scrub_profile = self.start_profile(process.pid, "scrub", SCRUB_PROFILE_SECONDS)
        self.press((layout.time_bar_x(first, first, last), marker_y), SWIPE_SECONDS * 3,
                   (layout.time_bar_x((first + last) // 2, first, last), marker_y))
        scrub = self.finish_profile(scrub_profile, "scrub")
        play_start = time.monotonic()
        profile = self.finish_profile(self.start_profile(process.pid, "play", PLAY_SECONDS, main_only=True), "play")
        if not self.arguments.perf:
            time.sleep(PLAY_SECONDS)
        play_end = time.monotonic()
        self.screenshot_trouble = take_screenshot(self.arguments.display,
                                                  os.path.join(self.folder, "three-hour-view.png"))
        if self.arguments.save_paused:
            self.press(layout.play_button())
            paused_trouble = take_screenshot(self.arguments.display, os.path.join(self.folder, "paused.png"))
            self.screenshot_trouble = self.screenshot_trouble or paused_trouble
        self.press(capture)
        saves = []
        save_profile = []
        # The saves and the shell's .backup of the same file on the same
        # cores in turn, a backup before each save and one after the last,
        # so that each save is judged beside backups taken under its load.
        for number in range(self.arguments.saves):
            saves.append(self.backup())
            self.press(rows["Save Capture"])
            self.display.click(layout.name_input_box())
            self.display.type_text(saved_name(number))
            time.sleep(SETTLE_SECONDS)
            cpu = ThreadCpu(process.pid, {"Xvfb": self.xvfb.pid})
            recording = self.start_profile(process.pid, "save", 0) if number == 0 else None
            start = time.monotonic()
            self.display.click(layout.outside_menus())
            work = log.wait_for_work("save", WORK_SECONDS)
            spent = cpu.stop()
            if recording:
                recording.send_signal(signal.SIGINT)
                save_profile = self.finish_profile(recording, "save", "pid,dso,symbol")
            saves.append((start, work[0] if work else time.monotonic(), work, spent, os.getloadavg()[0]))
            time.sleep(SETTLE_SECONDS)
            # The alert goes; the history menu stays open for the next save.
            self.press(layout.alert_button(*SAVED_ALERT))
        saves.append(self.backup())
        status = self.close(process)
        return (frames_csv, status, opening, (scrub_start, play_start), (play_start, play_end), saves,
                {"the scrub, every thread": scrub, "the 3-hour view's play, the main thread": profile,
                 "the first save, every thread": save_profile})

    def backup(self):
        """The sqlite3 shell's .backup of day.db on the program's cores:
        its wall seconds (None when it failed)."""
        target = os.path.join(self.folder, "backup.db")
        if os.path.exists(target):
            os.remove(target)
        start = time.monotonic()
        result = subprocess.run(self.pinned + ["sqlite3", os.path.join(self.data, CAPTURE + ".db"),
                                               f".backup '{target}'"], capture_output=True)
        seconds = time.monotonic() - start
        if os.path.exists(target):
            os.remove(target)
        return seconds if result.returncode == 0 else None

    def start_profile(self, pid, name, seconds, main_only=False):
        """With --perf, `perf record` of the main thread (main_only) or of
        every thread for the next seconds; None otherwise."""
        if not self.arguments.perf:
            return None
        data = os.path.join(self.folder, f"perf-{name}.data")
        target = ["-t", str(pid)] if main_only else ["-p", str(pid)]
        # Seconds 0: until the recording is stopped.
        return subprocess.Popen(["taskset", "-c", "0-5", "perf", "record", "-q", "-k", "mono", "-F", "999"] + target +
                                ["-o", data] + (["--", "sleep", str(seconds)] if seconds else []),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def finish_profile(self, recording, name, keys="comm,dso,symbol"):
        """The samples by thread, library and symbol (perf report's lines)."""
        if recording is None:
            return []
        recording.wait()
        data = os.path.join(self.folder, f"perf-{name}.data")
        report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort",
                                 keys, "--percent-limit", "1.5"], capture_output=True, text=True).stdout
        # perf pads each line to the terminal's width and ends it with
        # empty columns ("-").
        lines = []
        for line in report.splitlines():
            words = line.split()
            while words and words[-1] == "-":
                words.pop()
            if words and not line.startswith("#"):
                lines.append(" ".join(words))
        return lines

    def report(self, frames_csv, status, opening, scrubbing, playing, saves, profiles, loads):
        frames = read_frames(frames_csv) if os.path.exists(frames_csv) else []
        saving = saves[1]
        lines = [f"load average at the start {loads[0]}, at the end {loads[1]}; program and Xvfb on cores "
                 f"{self.arguments.cores}; program exit status {status}; {len(frames)} passes recorded"]
        for name, (start, end) in (("open", opening[:2]), ("scrub to the middle of the day", scrubbing),
                                   ("3-hour view playing", playing), ("save", saving[:2])):
            (gap, at), (changing, changing_at), busiest, passes, presents = during(frames, start, end)
            lines.append(f"{name}: {end - start:.2f} s, {passes} passes, {presents} presents; longest gap between "
                         f"presents {gap * 1000:.0f} ms (from {at - start:+.2f} s), while the picture changed "
                         f"{changing * 1000:.0f} ms (from {changing_at - start:+.2f} s); busiest pass "
                         f"{describe_pass(busiest)}")
            lines.append("  main thread per pass: " + spread(frames, start, end))
        for name, profile in profiles.items():
            if profile:
                lines.append(f"samples of {name} (perf, by thread, library and symbol):")
                lines.extend("  " + line for line in profile)
        lines.append("the program's log: open " +
                     (f"{opening[2][2]} after {opening[2][3]:.2f} s" if opening[2] else "no line"))
        lines.extend(self.describe_saves(saves))
        day = os.path.join(self.data, CAPTURE + ".db")
        source_events = events_of(day)
        clears, longest_step, in_order = day_shape(day)
        lines.append(f"{CAPTURE}.db: {os.path.getsize(day) / 1e6:.0f} MB, events, first, last: {source_events}; "
                     f"{clears} clear events, longest step between sweeps {longest_step} ms, stamps "
                     f"{'in order' if in_order else 'out of order'}")
        passed = True
        for number in range(self.arguments.saves):
            name = saved_name(number)
            saved = os.path.join(self.data, name + ".db")
            if not os.path.exists(saved):
                lines.append(f"{name}.db: missing")
                passed = False
                continue
            check = integrity(saved)
            saved_events = events_of(saved)
            passed = passed and check == "ok" and saved_events[0] == source_events[0]
            lines.append(f"{name}.db: {os.path.getsize(saved) / 1e6:.0f} MB, integrity_check {check}, "
                         f"events {saved_events[0]} of {source_events[0]}")
        if self.screenshot_trouble:
            lines.append(f"three-hour-view.png: not taken ({self.screenshot_trouble})")
            passed = False
        print("\n".join(lines), flush=True)
        return passed

    def describe_saves(self, saves):
        """A line for each save: the program's own figure beside the
        backups either side of it, its load, and the CPU of the program,
        its busiest threads and the X server meanwhile."""
        lines = []
        ratios = []
        for number in range(self.arguments.saves):
            before, (start, end, work, spent, load), after = saves[2 * number:2 * number + 3]
            process, others, threads = spent
            line = f"save {number + 1}: "
            if not work:
                lines.append(line + "no log line")
                continue
            backups = [b for b in (before, after) if b is not None]
            line += f"the program's log: {work[2]} after {work[3]:.2f} s; .backup before {before or 0:.2f} s, " \
                    f"after {after or 0:.2f} s"
            if backups:
                ratio = work[3] / (sum(backups) / len(backups))
                ratios.append(ratio)
                line += f", save / backup {ratio:.2f}"
            line += (f"; load {load:.1f}; CPU meanwhile: program {process:.2f} s (" +
                     ", ".join(f"{'new ' if new else ''}thread {tid} {name} {seconds:.2f} s, "
                               f"{waited:.2f} s waiting for a core"
                               for name, tid, seconds, waited, new in threads[:4]) + "), " +
                     ", ".join(f"{name} {seconds:.2f} s" for name, seconds in others.items()))
            lines.append(line)
        if ratios:
            lines.append(f"save / backup: {min(ratios):.2f}-{max(ratios):.2f} over {len(ratios)} saves at "
                         f"{self.arguments.dots_per_inch} dpi")
        return lines

    def run(self):
        loads = [" ".join(f"{v:.1f}" for v in os.getloadavg())]
        self.start_xvfb()
        try:
            self.record()
            results = self.measure()
        finally:
            self.xvfb.terminate()
            self.xvfb.wait()
        loads.append(" ".join(f"{v:.1f}" for v in os.getloadavg()))
        passed = self.report(*results, loads)
        if not self.arguments.keep:
            shutil.rmtree(self.folder, ignore_errors=True)
        return 0 if passed else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_build_option(parser, DAY_CAPTURE_NEEDS)
    parser.add_argument("--display", help="a free X display for the run's server (by default it takes one)")
    parser.add_argument("--cores", default="6,7")
    parser.add_argument("--record-seconds", type=int, default=60)
    parser.add_argument("--span-steps", type=int, default=10)
    parser.add_argument("--keep", help="a folder to keep the home, the frames and the log in")
    parser.add_argument("--save-paused", action="store_true",
                        help="pause the replay (the time bar's button) before the save, and keep paused.png")
    parser.add_argument("--saves", type=int, default=1,
                        help="save the capture this many times, the shell's .backup of it before each and after")
    parser.add_argument("--dots-per-inch", type=int, default=96, choices=(96, 192),
                        help="the display's Xft.dpi (192: content scale 2, on a screen twice as large)")
    parser.add_argument("--perf", action="store_true", help="sample the main thread while the 3-hour view plays")
    arguments = parser.parse_args()
    arguments.build = chosen_build(arguments, DAY_CAPTURE_NEEDS, "day_capture_run")
    return Run(arguments).run()


if __name__ == "__main__":
    sys.exit(main())
