#!/usr/bin/env python3
"""Measures morvane-scout's frame times on the default demo under Xvfb.

    python3 tools/frame_times/frame_times.py [--build TREE] [--frames 600]
        [--warmup 300] [--runs 3] [--keep DIR] [--perf] [--warm-cache] [--analyse DIR]
        [--floor empty|hello] [--demo-model M] [--trace-waves A,B,C] [--seconds S]
        [--dots-per-inch 96] [--draws]
        [--skipped-passes | --menu-slides N [--settle S] | --cursor-drags N [--settle S]]

Each run starts its own Xvfb on a free display (-displayfd, -nolisten tcp),
runs TREE/app/morvane-scout (by default build/dev when its morvane-scout and
frame_times targets are built, else build/plain) --home <a new temporary folder>
--close-after N with tools/frame_times' LD_PRELOAD library, skips the warm-up
frames and prints, over the next --frames frames:
  work      the main thread's time per pass of the run loop (update, draw,
            present, event polling), without the pacer's sleeps (the wait
            before the present and any sleep after the pass);
  interval  the time from one presented frame to the next (what a person
            sees);
  period    the time from one frame's start to the next (the pacer aims at
            16 ms);
the median, 99th percentile, maximum and the count over 16.7 ms of each, the
share of intervals within 16.7 +- 2 ms and their spread by millisecond, the
median of each phase and of the scheduler's figures (CPU time, and time
runnable but waiting for a core, of the main thread, llvmpipe's rasteriser
threads and the X server), and every slow frame (work over 16.7 ms) with the
same, so slow frames that come at a period, or while the machine is busy,
stand out. With
--perf the program runs under `perf record -k mono` and the samples of every
thread inside the slow frames are summed by thread and symbol beside those
of the other frames. Each run also prints the start-up: exec to the first
presented frame, split into the main thread's time in the libraries of each
phase (window, GL context, shader compilation, the first frame's draws where
llvmpipe builds its shader variants, fonts, images, textures, the history
file, USB). A run starts in a new home folder, so Mesa's shader cache is
cold; --warm-cache first launches the program once in that folder to fill
it. Before each measured launch the empty floor scene runs for a second on
the new Xvfb with Mesa's shader cache off: the first GL client of a fresh
Xvfb pays the server about 9 ms per presented frame, later ones under 1 ms,
so every run is measured as the server's second client. Only the Xvfb and
the programs this script starts are ever stopped, by their process ids.
Build the `frame_times`, `frame-times-floor` and `morvane-scout` targets of
the tree first.

--floor empty|hello runs tools/frame_times' frame-times-floor instead of the
program: the same window, context and run loop with an empty engine scene or
the starter scene HelloWorld, the floor the demo's figures are held against
(build the `frame-times-floor` target). --demo-model and --trace-waves store
other demo settings in the run's home folder with settings-edit first (build
the `settings-edit` target). --dots-per-inch sets the display's Xft.dpi
before the program starts (192: content scale 2, on a screen twice as
large).

--skipped-passes records every pass of the run loop, not only the presented
frames (--warmup and --frames count passes then), and prints the work and
the main thread's CPU time of the passes that present nothing (and draw
nothing) beside those of the passes that present, and of any that drew
without presenting, and how many present a second.

--menu-slides N records every pass too and, --settle seconds (8) after the
launch, opens the spectrum menu with a press on its toolbar button and
closes it with a second press, N times, 1.5 s apart. It prints, for the
menus opening and closing apart, the intervals between the presents of each
animation (from the first present after the press, over the fade's 0.5 s),
their share within 16.7 +- 2 ms and the frames a second
they make (the animation is meant to run at 60), and what a frame of the
fades costs and how much of the window it puts (below).

--cursor-drags N records every pass too, turns the spectrum's cursors on in
the run's settings (the stored cursor record's first byte) and, --settle
seconds after the launch, finds the selected vertical cursor on a
screenshot (its column of solid cursor yellow) and drags it N times 200
points to the right and back over the live spectrum, each way in 1 s;
with --paused the live history is first saved as a capture and replayed,
paused (the capture panel, its history menu's Save Capture and Open, then
the time bar's pause button), so that nothing but the cursor moves. Then
the window gets 8 Expose events, each drawing a whole frame. It prints what
a frame drawn during the drags costs against those whole frames.

--draws counts what each draw shades: the preload library runs every draw
of the recorded frames inside a samples-passed query (with no depth test,
the fragments it blends into the frame) and writes one line a draw (see
FrameTimesPreload.cpp). It prints, for each 30 s after the launch, the
frames, their draws and fragments (also as windows of pixels), and the
draws that shade most, by texture (its GL name and size) and scissor box, in
fragments a frame: what grows when a frame grows. The queries make each
pass wait for the rasteriser, so such a run's times are no measure.

What a frame costs: the CPU time of the main thread, llvmpipe's threads and
the X server over every pass inside the drags (or fades, or the Exposes'
frames), less the passes there with nothing to draw at the median cost of
such a pass elsewhere, over the frames presented there (the rasteriser's
work on a frame lands in the passes after it); and the share of the
window's pixels each frame put (put_pixels, from its XShmPutImage calls).
"""

import argparse
import bisect
import collections
import csv
import math
import os
import plistlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SLOW_MS = 16.7
REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
for tool in ("toolbar_layout",):
    sys.path.insert(0, os.path.join(REPO, "tools", tool))
import toolbar_layout  # noqa: E402

SLIDE_PAUSE_SECONDS = 1.5  # between the presses
SLIDE_NS = 500_000_000  # the menu's fade in or out (MenuController's fade duration)
MANY_ROWS = 1_000_000  # the row limit when the run's length decides
FADE_TAIL_NS = 100_000_000  # the fade's last frame may come a little after its 0.5 s
DRAG_SECONDS = 1.0  # one way of a cursor drag
DRAG_PAUSE_SECONDS = 0.5
DRAG_POINTS = 200  # how far a drag takes the cursor
DRAG_Y_POINTS = 150  # the height of the drags, inside the spectrum plot
CURSOR_YELLOW = (255, 255, 130)  # the selected spectrum cursor's solid line
MIN_CURSOR_PIXELS = 100
CURSOR_RECORD = "config0.cursors"  # the first slot's cursor settings
PRESS_SETTLE_SECONDS = 2.0  # a panel's slide
SWIPE_SECONDS = 0.3
SWIPE_POINTS = 300
EXPOSES = 8  # whole frames drawn after the drags
PAUSED_CAPTURE = "frame-times"
SAVE_BOUND_SECONDS = 60
SAVED_ALERT = ("Capture saved.", "Open it later with the Open button of the history menu.")
EXPOSE_SECONDS = 0.4  # each Expose's frame comes within this
WINDOW_POINTS = (960, 640)  # the window's size as the program opens it


# The trees a tool runs the program of, in the order it looks: the guide's
# own (docs/DEVELOPING.md builds build/dev) and the test script's.
BUILD_TREES = ("build/dev", "build/plain")


# What a run of this tool needs built, by target: the program (or with
# --floor, frame-times-floor) and the recorder it preloads.
FRAME_TIMES_NEEDS = {"morvane-scout": "app/morvane-scout", "frame_times": "tools/frame_times/libframe_times.so"}
FLOOR_NEEDS = {"frame-times-floor": "tools/frame_times/frame-times-floor",
               "frame_times": "tools/frame_times/libframe_times.so"}


def add_build_option(parser, needs):
    """--build: the tree whose programs a tool runs. needs maps each target
    the tool runs to its file below a tree; by default the first tree of
    BUILD_TREES that holds them all (chosen_build)."""
    parser.add_argument("--build", help="the build tree whose programs are run (default: build/dev when "
                        f"{', '.join(needs)} {'is' if len(needs) == 1 else 'are'} built there, else build/plain)")


def chosen_build(args, needs, tool):
    """The tree --build names, or the first of BUILD_TREES that holds every
    file of needs; exits naming the targets to build when the tree named
    lacks some, or both trees when neither holds them."""
    if args.build:
        missing = [target for target, file in needs.items() if not os.path.exists(os.path.join(args.build, file))]
        if missing:
            sys.exit(f"{tool}: {args.build} lacks {', '.join(missing)}; build them "
                     f"(cmake --build {args.build} --target {' '.join(missing)})")
        return args.build
    for tree in BUILD_TREES:
        path = os.path.join(REPO, tree)
        if all(os.path.exists(os.path.join(path, file)) for file in needs.values()):
            # Said, as the trees differ in optimisation: build/dev has none
            # unless configured with a build type.
            print(f"{tool}: running {tree} (--build names another tree)", file=sys.stderr)
            return path
    sys.exit(f"{tool}: neither {' nor '.join(BUILD_TREES)} holds {', '.join(needs.values())}; build them "
             f"(cmake --build build/dev --target {' '.join(needs)}) or name a tree with --build")


def start_xvfb(scale=1, screen=(1280, 1024), display=None, prefix=()):
    """Starts Xvfb (after the command words of prefix, taskset's say) on
    display, or on a free one it picks itself, its screen scale times screen
    (kept as it is when its last client leaves); returns (process,
    display)."""
    read_end, write_end = os.pipe()
    where = [display] if display else ["-displayfd", str(write_end)]
    size = f"{round(screen[0] * scale)}x{round(screen[1] * scale)}x24"
    xvfb = subprocess.Popen(
        list(prefix) + ["Xvfb"] + where + ["-nolisten", "tcp", "-noreset", "-screen", "0", size],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = "" if display else pipe.readline().strip()
    if display:
        return xvfb, display
    if not number:
        xvfb.wait()
        sys.exit("frame_times: Xvfb did not start")
    return xvfb, ":" + number


TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(path):
    """User plus system time so far of the process or thread whose stat file
    is at path (all threads of a process, ended ones too), and its name."""
    with open(path) as file:
        text = file.read()
    # The command name may hold spaces; the fields after it are fixed.
    name, rest = text.split("(", 1)[1].rsplit(")", 1)
    fields = rest.split()
    return (int(fields[11]) + int(fields[12])) / TICKS, name


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def fill_shader_cache(program, home, environment):
    """Launches the program once in home, so the measured launch after it
    finds Mesa's shader cache warm."""
    subprocess.run([program, "--home", home, "--close-after", "3"], env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)


def prime_server(args, environment):
    """Runs the empty floor scene for a second on the new server, with Mesa's
    shader cache off so the measured run's cache stays as it was. The first
    GL client of a fresh Xvfb pays about 9 ms of the server's time per
    presented 960 x 640 frame, every later client under 1 ms (seen in every
    run, the floor and the program alike); priming makes each measured run
    the server's second client, so runs compare what they draw, not the
    server's first-client cost."""
    resources = os.path.abspath(os.path.join(args.build, "app", "res"))
    subprocess.run([built(args, "tools", "frame_times", "frame-times-floor"), "--scene", "empty", "--close-after", "1"],
                   env=dict(environment, MORVANE_SCOUT_RESOURCES=resources, MESA_SHADER_CACHE_DISABLE="true"),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)


def passes_rows(args):
    return args.skipped_passes or args.menu_slides or args.cursor_drags


def run_length(args):
    """The rows to record and the seconds the program runs."""
    if args.menu_slides:
        return MANY_ROWS, args.seconds or math.ceil(args.settle + 2 * SLIDE_PAUSE_SECONDS * args.menu_slides) + 3
    if args.cursor_drags:
        return MANY_ROWS, args.seconds or math.ceil(
            args.settle + 2 * (DRAG_SECONDS + DRAG_PAUSE_SECONDS) * args.cursor_drags + 12 * PRESS_SETTLE_SECONDS +
            EXPOSES * (EXPOSE_SECONDS + 0.5)) + 8
    frames = args.warmup + args.frames
    # Launch takes a second or two; frames that run long make the run longer.
    # Passes come 60 a second; presented frames at the demo's data rate,
    # about 5 a second.
    per_row = 0.02 if passes_rows(args) else 0.25
    return frames, args.seconds or math.ceil(frames * per_row) + 10


def slide_menu(args, display):
    """Opens and closes the spectrum menu args.menu_slides times from its
    toolbar button; returns [("open" or "close", CLOCK_MONOTONIC ns just
    after the press)]."""
    scale = args.dots_per_inch / 96
    x, y = toolbar_layout.Toolbar(args.build).centres()["Spectrum"]
    presses = []
    time.sleep(args.settle)
    for _ in range(args.menu_slides):
        for kind in ("open", "close"):
            subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_click", "x_click.py"), display,
                            str(round(x * scale)), str(round(y * scale))], check=True)
            presses.append((kind, time.monotonic_ns()))
            time.sleep(SLIDE_PAUSE_SECONDS)
    return presses


def cursor_column(display):
    """The window x (screen pixels) of the selected vertical cursor: the
    column holding the most pixels of its solid yellow, or None."""
    from PIL import Image  # only this mode needs Pillow
    with tempfile.TemporaryDirectory(prefix="frame-times-shot-") as folder:
        path = os.path.join(folder, "screen.png")
        subprocess.run(["import", "-display", display, "-window", "root", path], check=True, capture_output=True)
        image = Image.open(path).convert("RGB")
    width, height = image.size
    pixels = image.load()
    counts = [sum(1 for y in range(height) if pixels[x, y] == CURSOR_YELLOW) for x in range(width)]
    best = max(range(width), key=lambda x: counts[x])
    return best if counts[best] >= MIN_CURSOR_PIXELS else None


def press_points(display, scale, point, hold=0.1, to=None):
    """A press (a drag when `to` is given) at window points."""
    places = [str(round(v * scale)) for end in [point] + ([to] if to else []) for v in end]
    subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_click", "x_click.py"), display, *places[:2],
                    str(hold), *places[2:]], check=True)
    time.sleep(PRESS_SETTLE_SECONDS)


def pause_spectrum(args, display, scale, home):
    """Opens the capture panel (a swipe to the left on Pause), saves the
    live history as a capture through the history menu, opens it for
    replay and pauses it with the time bar's pause button: a spectrum that
    stands still, under a time bar whose markers stand still too (a live
    view paused keeps its track growing)."""
    sys.path.insert(0, os.path.join(REPO, "tools", "demo_session"))
    import layout  # only this mode needs its fonts (Pillow)
    places = layout.Layout(REPO, args.build)
    buttons = toolbar_layout.Toolbar(args.build).centres()
    pause, capture = buttons["Pause"], buttons["Switch"]
    rows = places.history_menu(capture[0])
    press_points(display, scale, pause, SWIPE_SECONDS, (pause[0] - SWIPE_POINTS, pause[1]))
    press_points(display, scale, capture)
    press_points(display, scale, rows["Save Capture"])
    press_points(display, scale, places.name_input_box())
    subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_click", "x_click.py"), display, "--type",
                    PAUSED_CAPTURE], check=True)
    press_points(display, scale, places.outside_menus())
    press_points(display, scale, places.alert_button(*SAVED_ALERT))
    saved = os.path.join(home, "Documents", "Tobrelin", PAUSED_CAPTURE + ".db")
    deadline = time.monotonic() + SAVE_BOUND_SECONDS
    while not os.path.exists(saved) and time.monotonic() < deadline:
        time.sleep(0.2)
    if not os.path.exists(saved):
        sys.exit(f"frame_times: the capture {saved} was not saved")
    press_points(display, scale, rows["Open"])
    press_points(display, scale, places.picker_select())
    press_points(display, scale, capture)  # the history menu closes
    press_points(display, scale, places.play_button())


def expose_window(display, pid, count):
    """Sends the window `count` Expose events, each drawing it whole;
    returns [("expose", start ns, end ns)] for the frames each brings."""
    exposes = []
    for _ in range(count):
        begun = time.monotonic_ns()
        subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_presents", "x_presents.py"), display,
                        str(pid), str(EXPOSE_SECONDS), "--expose"], check=True, stdout=subprocess.DEVNULL)
        exposes.append(("expose", begun, time.monotonic_ns()))
    return exposes


def drag_cursor(args, display, pid, home):
    """Drags the selected vertical cursor args.cursor_drags times to the
    right and back (the live view paused first with --paused), then sends
    Exposes for whole frames to set the drags' against; returns [(kind,
    start ns, end ns)] on CLOCK_MONOTONIC."""
    scale = args.dots_per_inch / 96
    time.sleep(args.settle)
    if args.paused:
        pause_spectrum(args, display, scale, home)
    x = cursor_column(display)
    if x is None:
        sys.exit("frame_times: no cursor found on the screen")
    y = round(DRAG_Y_POINTS * scale)
    to = x + round(DRAG_POINTS * scale)
    drags = []
    for _ in range(args.cursor_drags):
        for start, end in ((x, to), (to, x)):
            begun = time.monotonic_ns()
            subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_click", "x_click.py"), display,
                            str(start), str(y), str(DRAG_SECONDS), str(end), str(y)], check=True)
            drags.append(("drag", begun, time.monotonic_ns()))
            time.sleep(DRAG_PAUSE_SECONDS)
    return drags + expose_window(display, pid, EXPOSES)


def turn_cursors_on(home):
    """Sets the stored cursor record's switch (its first byte) in the first
    configuration slot of the home's settings."""
    path = os.path.join(home, "config", "morvane-scout", "defaults.plist")
    with open(path, "rb") as file:
        settings = plistlib.load(file)
    record = bytearray(settings[CURSOR_RECORD])
    record[0] = 1
    settings[CURSOR_RECORD] = bytes(record)
    with open(path + ".new", "wb") as file:
        plistlib.dump(settings, file)
    os.replace(path + ".new", path)


def presses_path(csv_path):
    return os.path.splitext(csv_path)[0] + ".presses"


def run_once(args, csv_path, perf_path):
    frames, close_after = run_length(args)
    library = os.path.join(args.build, "tools", "frame_times", "libframe_times.so")
    if not os.path.exists(library):
        sys.exit(f"frame_times: {library} is missing; build morvane-scout and frame_times first")
    home = tempfile.mkdtemp(prefix="frame-times-home-")
    xvfb, display = start_xvfb(args.dots_per_inch // 96)
    try:
        environment = dict(os.environ, DISPLAY=display)
        if args.dots_per_inch != 96:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {args.dots_per_inch}\n".encode(),
                           env=environment, check=True)
        prime_server(args, environment)
        if args.warm_cache and not args.floor:
            fill_shader_cache(built(args, "app", "morvane-scout"), home, environment)
        command = ["env", f"LD_PRELOAD={os.path.abspath(library)}", f"FRAME_TIMES_OUTPUT={csv_path}",
                   f"FRAME_TIMES_FRAMES={frames}", f"FRAME_TIMES_SERVER_PID={xvfb.pid}",
                   f"FRAME_TIMES_STARTUP={startup_path(csv_path)}"]
        if passes_rows(args):
            command += ["FRAME_TIMES_ROWS=passes"]
        if args.draws:
            command += [f"FRAME_TIMES_DRAWS={draws_path(csv_path)}"]
        program = measured_program(args, home, display, close_after)
        # The clock starts when the measured program is about to be started, after any settings run.
        command += [f"FRAME_TIMES_EXEC_NS={time.monotonic_ns()}"] + program
        if perf_path:
            command = ["perf", "record", "-q", "-k", "mono", "-F", "4000", "-o", perf_path, "--"] + command
        app = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if args.menu_slides:
            with open(presses_path(csv_path), "w") as file:
                file.writelines(f"{kind} {at}\n" for kind, at in slide_menu(args, display))
        if args.cursor_drags:
            with open(presses_path(csv_path), "w") as file:
                file.writelines(f"{kind} {start} {end}\n" for kind, start, end in drag_cursor(args, display, app.pid, home))
        try:
            _, errors = app.communicate(timeout=close_after + 60)
        except subprocess.TimeoutExpired:
            stop(app)
            sys.exit("frame_times: the program did not close")
        if app.returncode != 0:
            sys.stderr.write(errors.decode(errors="replace"))
            sys.exit(f"frame_times: the program ended with {app.returncode}")
    finally:
        stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)
    return measured_rows(args, csv_path)


def built(args, *parts):
    path = os.path.join(args.build, *parts)
    if not os.path.exists(path):
        sys.exit(f"frame_times: {path} is missing; build it first")
    return path


def measured_program(args, home, display, close_after):
    """The command line of what a run measures: the floor (an empty engine
    scene or the starter scene HelloWorld in the same window and run loop),
    or morvane-scout on its demo, with the settings of --demo-model and
    --trace-waves stored in its home folder first."""
    if args.floor:
        resources = os.path.abspath(os.path.join(args.build, "app", "res"))
        return [f"MORVANE_SCOUT_RESOURCES={resources}", built(args, "tools", "frame_times", "frame-times-floor"),
                "--scene", args.floor, "--close-after", str(close_after)]
    program = built(args, "app", "morvane-scout")
    changes = []
    if args.demo_model is not None:
        changes += ["--demo-model", str(args.demo_model)]
    if args.trace_waves:
        changes += ["--trace-waves", args.trace_waves]
    if changes or args.cursor_drags:
        # settings-edit changes stored settings only: one short run stores them.
        environment = dict(os.environ, DISPLAY=display)
        subprocess.run([program, "--home", home, "--close-after", "1"], env=environment, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if changes:
        subprocess.run([built(args, "tools", "settings_edit", "settings-edit"), "--home", home] + changes,
                       check=True, stdout=subprocess.DEVNULL, timeout=60)
    if args.cursor_drags:
        turn_cursors_on(home)
    return [program, "--home", home, "--close-after", str(close_after)]


def measured_rows(args, csv_path):
    frames = args.warmup + args.frames
    with open(csv_path) as file:
        rows = [{key: int(value) for key, value in row.items()} for row in csv.DictReader(file)]
    if args.menu_slides or args.cursor_drags:
        return rows
    if len(rows) < frames and not args.draws:
        sys.exit(f"frame_times: only {len(rows)} of {frames} frames were recorded")
    # One more frame before the measured ones gives the first interval.
    return rows[args.warmup - 1:frames]


def draws_path(csv_path):
    return os.path.splitext(csv_path)[0] + ".draws"


DRAW_SLICE_SECONDS = 30
DRAW_LINES = 6  # the draws shown of each slice


def read_draws(path):
    """The launch time (or None) and, by frame start, the fragments of each
    kind of draw: (texture, its size, scissor box) -> fragments."""
    launched = None
    frames = {}
    with open(path) as file:
        for line in file:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "#":
                if fields[1:2] == ["launched"]:
                    launched = int(fields[2])
                continue
            if len(fields) < 8:
                continue  # a line cut by the program's end
            start = int(fields[0])
            kind = (fields[1], f"{fields[2]}x{fields[3]}", " ".join(fields[7:]))
            frame = frames.setdefault(start, collections.Counter())
            frame[kind] += int(fields[6])
            frame[None] += 1
    return launched, frames


def report_draws(path, window_pixels):
    """Prints the fragments a frame shades, a slice of the run at a time."""
    if not os.path.exists(path):
        print("draws: none counted")
        return
    launched, frames = read_draws(path)
    if not frames:
        print("draws: none counted")
        return
    origin = launched if launched is not None else min(frames)
    slices = collections.defaultdict(list)
    for start, frame in frames.items():
        slices[(start - origin) // (DRAW_SLICE_SECONDS * 1_000_000_000)].append(frame)
    since = "the launch" if launched is not None else "the first frame"
    print(f"draws, by {DRAW_SLICE_SECONDS} s from {since} (fragments a frame; a window is {window_pixels} pixels):")
    for index in sorted(slices):
        kept = slices[index]
        total = collections.Counter()
        for frame in kept:
            total.update(frame)
        count = len(kept)
        draws = total.pop(None, 0)
        fragments = sum(total.values()) / count
        begin = index * DRAW_SLICE_SECONDS
        print(f"  {begin:4d}-{begin + DRAW_SLICE_SECONDS:4d} s: {count} frames, {draws / count:.1f} draws and "
              f"{fragments / 1e6:.3f} M fragments a frame ({fragments / window_pixels:.2f} windows)")
        for (texture, size, scissor), value in total.most_common(DRAW_LINES):
            print(f"      texture {texture:>4} {size:>10}  scissor {scissor:<24} {value / count / 1e6:7.3f} M")


def startup_path(csv_path):
    return os.path.splitext(csv_path)[0] + ".startup"


def report_startup(csv_path):
    """Prints the start-up phases the preload library wrote for the run."""
    path = startup_path(csv_path)
    if not os.path.exists(path):
        print("start-up: no figures (the first frame was never presented)")
        return
    with open(path) as file:
        lines = [line.rstrip("\n") for line in file]
    print("start-up (ms): " + lines[0])
    for line in lines[1:]:
        print("  " + line)


WITHIN_MS = 2.0


def within_share(title, interval):
    within = sum(1 for v in interval if abs(v - SLOW_MS) <= WITHIN_MS)
    share = 100 * within / len(interval) if interval else 0.0
    print(f"{title} within {SLOW_MS} +- {WITHIN_MS:.0f} ms: {within} of {len(interval)} ({share:.1f} %)")


def report_intervals(interval, work):
    """The share of present-to-present intervals within 16.7 +- 2 ms, over
    all of them and over those between two frames whose work was under
    16.7 ms (what the pacer alone decides), and how they spread, by whole
    milliseconds. interval[i] ends with the frame of work[i]."""
    within_share("intervals", interval)
    paced = [v for i, v in enumerate(interval) if work[i] <= SLOW_MS and (i == 0 or work[i - 1] <= SLOW_MS)]
    within_share("  between frames under budget", paced)
    spread = collections.Counter(min(int(v), 40) for v in interval)
    print("  by ms: " + "  ".join(f"{'40+' if ms_ == 40 else ms_}:{n}" for ms_, n in sorted(spread.items())))


def ms(nanoseconds):
    return nanoseconds / 1e6


def percentile(values, fraction):
    """Nearest rank: the smallest value at or above `fraction` of them."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def work_ns(row):
    """The frame's work: from its start to its end, less the pacer's wait
    before the present and the pacing sleeps of the passes before it that
    presented nothing."""
    return row["end"] - row["start"] - row.get("present_wait", 0) - row.get("skipped_sleep", 0)


def phases(row):
    """The frame's main-thread time by phase, in ms; `ours` is what is left:
    the scene's update and drawing and the GL calls that record it."""
    work = work_ns(row)
    parts = {
        "swap": row["swap"],
        "make_current": row["make_current"],
        "fence_wait": row["fence_wait"],
        "upload": row["upload"],
        "readback": row["readback"],
        "lock": row["lock_wait"] + row["lock_sleep"],
        "poll": row["poll"],
    }
    parts["ours"] = work - sum(parts.values())
    return {name: ms(value) for name, value in parts.items()}


def summary(name, values):
    slow = sum(1 for v in values if v > SLOW_MS)
    return (f"{name:9s} median {statistics.median(values):6.2f} ms  p99 {percentile(values, 0.99):6.2f} ms  "
            f"max {max(values):6.2f} ms  over {SLOW_MS} ms: {slow} of {len(values)}")


def perf_samples(perf_path):
    """Yields (time ns, thread name, tid, symbol) for each sample."""
    output = subprocess.run(["perf", "script", "-i", perf_path, "-F", "comm,tid,time,ip,sym,dso"],
                            capture_output=True, text=True, check=True).stdout
    pattern = re.compile(r"^\s*(.+?)\s+(\d+)\s+(\d+)\.(\d+):\s+\S+\s+(.*?)\s+\((.*)\)\s*$")
    for line in output.splitlines():
        match = pattern.match(line)
        if not match:
            continue
        comm, tid, seconds, fraction, symbol, dso = match.groups()
        time = int(seconds) * 1_000_000_000 + int(fraction.ljust(9, "0")[:9])
        if symbol == "[unknown]":
            symbol = "[" + os.path.basename(dso) + "]"
        yield time, comm, int(tid), symbol


def report_perf(perf_path, rows, slow):
    """Sums the samples inside slow frames and inside the others, by thread
    kind and by symbol, as a share of each set's samples."""
    windows = [(r["start"], r["end"], i in slow) for i, r in enumerate(rows)]
    windows.sort()
    starts = [w[0] for w in windows]
    totals = {True: collections.Counter(), False: collections.Counter()}
    symbols = {True: collections.Counter(), False: collections.Counter()}
    main_tid = None

    for time, comm, tid, symbol in perf_samples(perf_path):
        if main_tid is None and comm.startswith("morvane"):
            main_tid = tid
        at = bisect.bisect_right(starts, time) - 1
        if at < 0 or time >= windows[at][1]:
            continue
        kind = "main" if tid == main_tid else comm
        kind = re.sub(r"\d+$", "N", kind)
        in_slow = windows[at][2]
        totals[in_slow][kind] += 1
        symbols[in_slow][(kind, symbol)] += 1
    for in_slow, title in ((True, "slow frames"), (False, "other frames")):
        count = sum(totals[in_slow].values())
        frames = len(slow) if in_slow else len(rows) - len(slow)
        print(f"perf, {title}: {count} samples in {frames} frames")
        if not count:
            continue
        for kind, n in totals[in_slow].most_common(6):
            print(f"  {100 * n / count:5.1f} %  {kind}")
        for (kind, symbol), n in symbols[in_slow].most_common(14):
            print(f"  {100 * n / count:5.1f} %  {kind:16s} {symbol}")


# Each frame's scheduler figures, in ms: the main thread's CPU time and its
# time runnable without a core, the same summed over llvmpipe's rasteriser
# threads, and the X server's.
SCHEDULER = (("cpu", "cpu"), ("run_wait", "main waits for a core"), ("raster_cpu", "raster cpu"),
             ("raster_wait", "raster waits for a core"), ("server_cpu", "X cpu"), ("server_wait", "X waits"))


def medians(title, rows):
    return title + "  ".join(f"{name} {statistics.median(row[name] for row in rows):.2f}" for name in rows[0])


def report(rows, perf_path):
    measured = rows[1:]
    work = [ms(work_ns(r)) for r in measured]
    interval = [ms(r["swap_end"] - p["swap_end"]) for p, r in zip(rows, rows[1:])]
    print(summary("work", work))
    print(summary("interval", interval))
    period = [ms(r["start"] - p["start"]) for p, r in zip(rows, rows[1:])]
    print(summary("period", period))
    report_intervals(interval, work)
    late = sum(1 for w, v in zip(work, interval) if v > SLOW_MS and w <= SLOW_MS)
    if late:
        print(f"  {late} intervals over {SLOW_MS} ms follow a frame under it: a late wake-up, or a present later "
              f"in its frame than the one before (period: frame start to frame start)")
    split = [phases(r) for r in measured]
    scheduler = [{label: ms(r[key]) for key, label in SCHEDULER} for r in measured]
    print(medians("phase medians (ms): ", split))
    print(medians("scheduler medians (ms): ", scheduler))
    print(f"main-thread page faults per frame: median {statistics.median(r['faults'] for r in measured)}")
    slow = {i for i, w in enumerate(work) if w > SLOW_MS}
    if slow:
        origin = measured[0]["start"]
        print("slow frames: at (s), work (ms), its phases, scheduler figures, upload, draws, preemptions, faults")
        for i in sorted(slow):
            r = measured[i]
            parts = " ".join(f"{name} {value:.2f}" for name, value in split[i].items())
            times = " ".join(f"{name} {value:.2f}" for name, value in scheduler[i].items())
            print(f"  {ms(r['start'] - origin) / 1000:7.3f}  {work[i]:6.2f}  {parts} | {times} | "
                  f"{r['upload_bytes'] / 1024:.0f} KiB {r['draws']} draws {r['preemptions']} preempted "
                  f"{r['faults']} faults")
        fast = [scheduler[i] for i in range(len(measured)) if i not in slow]
        print(medians("scheduler medians of the slow frames (ms): ", [scheduler[i] for i in sorted(slow)]))
        if fast:
            print(medians("scheduler medians of the others (ms):      ", fast))
    if perf_path:
        report_perf(perf_path, measured, slow)


def pass_kinds(rows):
    """The passes that presented nothing and drew nothing, those that
    presented, and those that drew without presenting (the picture shows
    with a later pass): a pass that drew is never one with nothing to show."""
    skipped = [r for r in rows if r["swaps"] == 0 and r["draws"] == 0]
    presented = [r for r in rows if r["swaps"] > 0]
    drew = [r for r in rows if r["swaps"] == 0 and r["draws"] > 0]
    return skipped, presented, drew


def report_passes(rows):
    """The passes that presented nothing against those that presented: each
    one's work and main-thread CPU time."""
    measured = rows[1:]
    skipped, presented, drew = pass_kinds(measured)
    seconds = (measured[-1]["end"] - measured[0]["start"]) / 1e9
    print(f"passes {len(measured)} in {seconds:.1f} s: {len(presented)} presented ({len(presented) / seconds:.1f}/s), "
          f"{len(skipped)} presented nothing, {len(drew)} drew without presenting")
    for title, kept in (("skipped", skipped), ("presented", presented), ("drew without presenting", drew)):
        if kept:
            print(summary(f"{title} work", [ms(work_ns(r)) for r in kept]))
            print(summary(f"{title} cpu", [ms(r["cpu"]) for r in kept]))


def animation_presents(presents, pressed_at):
    """The presents of the animation a press starts: the first after it and
    those within the fade's length of that one."""
    start = bisect.bisect_left(presents, pressed_at)
    if start == len(presents):
        return []
    end = bisect.bisect_right(presents, presents[start] + SLIDE_NS)
    return presents[start:end]


def report_slides(rows, csv_path):
    """The intervals between the presents of the menu's animations, opening
    and closing apart."""
    with open(presses_path(csv_path)) as file:
        presses = [(kind, int(at)) for kind, at in (line.split() for line in file if line.strip())]
    presents = sorted(r["swap_end"] for r in rows if r["swaps"] > 0)
    for kind in ("open", "close"):
        intervals, seconds, frames = [], 0.0, 0
        for pressed, at in presses:
            if pressed != kind:
                continue
            burst = animation_presents(presents, at)
            intervals += [ms(b - a) for a, b in zip(burst, burst[1:])]
            seconds += (burst[-1] - burst[0]) / 1e9 if burst else 0.0
            frames += max(0, len(burst) - 1)
        if not intervals:
            print(f"menu {kind}: no animation was presented")
            continue
        print(summary(f"menu {kind} interval", intervals))
        within_share(f"  menu {kind} intervals", intervals)
        print(f"  menu {kind}: {frames / seconds:.1f} frames a second over {seconds:.2f} s of animation "
              f"({len(intervals)} intervals)")


def frame_cpu(row):
    """The CPU time a pass spent on the frame: the main thread's, llvmpipe's
    threads' and the X server's."""
    return row["cpu"] + row["raster_cpu"] + row["server_cpu"]


def window_cost(rows, spans, idle):
    """CPU time per frame presented inside the spans: every pass in them
    (the rasteriser's work on a frame lands in the passes after it), less
    the passes with nothing to draw at the idle passes' own cost; with the
    frames' count and their median share of the window's pixels put."""
    inside = [r for r in rows if any(start <= r["start"] < end for start, end in spans)]
    presented = [r for r in inside if r["swaps"] > 0]
    if not presented:
        return None, 0, []
    idle_passes = sum(1 for r in inside if r["swaps"] == 0 and r["draws"] == 0)
    total = sum(frame_cpu(r) for r in inside) - idle_passes * idle
    return total / len(presented), len(presented), [r["put_pixels"] for r in presented]


def report_frame_costs(rows, windows, what, settle_ns, window_pixels, whole_windows=None):
    """What a frame presented inside the windows (start, end ns) costs and
    how much of the window it puts; with whole_windows (each bringing a
    frame drawn whole), set against those frames."""
    begin = rows[0]["start"] + settle_ns
    later = [r for r in rows if r["start"] >= begin]
    marked = windows + (whole_windows or [])
    quiet = [r for r in later if not any(start <= r["start"] < end for start, end in marked)]
    idle_cpu = [frame_cpu(r) for r in quiet if r["swaps"] == 0 and r["draws"] == 0]
    idle = statistics.median(idle_cpu) if idle_cpu else 0
    cost, frames, puts = window_cost(later, windows, idle)
    if not frames:
        print(f"{what}: no frame was presented")
        return
    parts = sum(1 for put in puts if put < window_pixels)
    share = statistics.median(puts) / window_pixels
    print(f"{what}: {frames} frames, {ms(cost):.2f} ms of CPU a frame (main, llvmpipe and X server, the passes "
          f"with nothing to draw at {ms(idle):.2f} ms left out), {parts} of them putting part of the window, a "
          f"median {100 * share:.1f} % of its pixels")
    if not whole_windows:
        return
    reference, _, whole_puts = window_cost(later, whole_windows, idle)
    whole_frames = sum(1 for put in whole_puts if put == window_pixels)
    if reference and whole_frames:
        print(f"  whole frames (after an Expose): {ms(reference):.2f} ms of CPU a frame over {whole_frames} frames; "
              f"the {what} frame costs {100 * cost / reference:.0f} % of one")
    else:
        print("  no whole frame was presented to set them against")


def window_pixels(args):
    """The pixels of the program's window: its points at the density."""
    scale = args.dots_per_inch // 96
    return WINDOW_POINTS[0] * scale * WINDOW_POINTS[1] * scale


def report_drags(args, rows, csv_path):
    with open(presses_path(csv_path)) as file:
        marked = [(kind, int(start), int(end)) for kind, start, end in (line.split() for line in file if line.strip())]
    drags = [(start, end) for kind, start, end in marked if kind == "drag"]
    exposes = [(start, end) for kind, start, end in marked if kind == "expose"]
    report_frame_costs(rows, drags, "cursor drag", int(args.settle * 1e9), window_pixels(args), exposes)


def report_run(args, rows, csv_path, perf_path):
    if os.path.exists(draws_path(csv_path)):
        report_draws(draws_path(csv_path), window_pixels(args))
    if args.menu_slides:
        report_slides(rows, csv_path)
        with open(presses_path(csv_path)) as file:
            presses = [int(at) for _, at in (line.split() for line in file if line.strip())]
        report_frame_costs(rows, [(at, at + SLIDE_NS + FADE_TAIL_NS) for at in presses], "menu fade",
                           int(args.settle * 1e9), window_pixels(args))
    elif args.cursor_drags:
        report_drags(args, rows, csv_path)
    elif args.skipped_passes:
        report_passes(rows)
    else:
        report(rows, perf_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_build_option(parser, FRAME_TIMES_NEEDS)
    parser.add_argument("--frames", type=int, default=600)
    parser.add_argument("--warmup", type=int, default=300)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--keep", help="a folder to keep each run's CSV (and perf data) in")
    parser.add_argument("--perf", action="store_true", help="profile the slow frames with perf")
    parser.add_argument("--warm-cache", action="store_true",
                        help="launch once before each measured run, so the start-up finds the shader cache warm")
    parser.add_argument("--analyse", metavar="DIR", help="report again on the runs kept in DIR, running nothing")
    parser.add_argument("--seconds", type=int,
                        help="how long each run lasts (default: the frames at 25 a second, and 10 s); longer on a "
                             "busy machine, where frames come slower")
    parser.add_argument("--floor", choices=("empty", "hello"),
                        help="measure the floor instead of the demo: an empty engine scene or HelloWorld")
    parser.add_argument("--demo-model", type=int, help="the demo's instrument model, 0 to 6 (settings-edit)")
    parser.add_argument("--trace-waves", help="the spectrum's three trace slots, e.g. 1,4,6 (settings-edit)")
    parser.add_argument("--dots-per-inch", type=int, default=96, help="the display's Xft.dpi (192: content scale 2)")
    parser.add_argument("--draws", action="store_true",
                        help="count the fragments each draw shades and print what a frame's draws shade")
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--skipped-passes", action="store_true",
                      help="record every pass and print the work of those that present nothing")
    mode.add_argument("--cursor-drags", type=int, metavar="N",
                      help="drag the spectrum's vertical cursor N times right and back and print what its frames cost")
    mode.add_argument("--menu-slides", type=int, metavar="N",
                      help="open and close the spectrum menu N times and print the intervals of its animations")
    parser.add_argument("--settle", type=float, default=8.0, help="seconds from the launch to the first press")
    parser.add_argument("--paused", action="store_true",
                        help="with --cursor-drags: replay the live history saved as a capture, paused, first")
    args = parser.parse_args()
    if args.warmup < 1 or args.frames < 1:
        sys.exit("frame_times: --warmup and --frames must be positive")
    if args.analyse:
        for run in range(1, args.runs + 1):
            csv_path = os.path.join(args.analyse, f"run{run}.csv")
            perf_path = os.path.join(args.analyse, f"run{run}.perf")
            print(f"run {run} ({csv_path})")
            report_startup(csv_path)
            report_run(args, measured_rows(args, csv_path), csv_path,
                       perf_path if os.path.exists(perf_path) else None)
        return
    args.build = chosen_build(args, FLOOR_NEEDS if args.floor else FRAME_TIMES_NEEDS, "frame_times")
    folder = args.keep or tempfile.mkdtemp(prefix="frame-times-")
    os.makedirs(folder, exist_ok=True)
    print(f"cores {os.cpu_count()}")
    for run in range(1, args.runs + 1):
        csv_path = os.path.join(folder, f"run{run}.csv")
        perf_path = os.path.join(folder, f"run{run}.perf") if args.perf else None
        before = os.getloadavg()[0]
        rows = run_once(args, csv_path, perf_path)
        print(f"run {run}: load {before:.2f} before, {os.getloadavg()[0]:.2f} after ({csv_path})")
        report_startup(csv_path)
        report_run(args, rows, csv_path, perf_path)
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
