#!/usr/bin/python3
"""Measures what morvane-scout costs while its window is shown and while it
is minimised, and that the demo keeps recording meanwhile.

    idle_cost.py [--build TREE] [--seconds 60] [--settle 10] [--dots-per-inch 96] [--states]
                 [--capture-panel] [--demo-model M] [--screens DIR] [--shown-runs N [--dismiss-at S]]

Starts its own Xvfb (no window manager), runs TREE/app/morvane-scout
(by default the guide's build/dev when its morvane-scout and toolbar-layout
are built, else build/plain) --home <a new temporary folder>, waits for its window and --settle seconds
for the demo to stream, then measures --seconds with the window shown and
--seconds after minimising it (tools/x_iconify does the window manager's
part). For each it prints the program's CPU time over the wall time (all
its threads, from /proc/PID/stat, as a share of one core), the X server's,
how many events the live history file gained and how many frames the
program presented a second (tools/x_presents). --dots-per-inch sets the
display's Xft.dpi before the program starts (192: content scale 2, on a
screen twice as large). --states also measures, between shown and
minimised, the shown window with the spectrum menu open (a press on the
Spectrum button; a second one closes it) and, in the power view (a press
on Switch), with the run going on and then paused (a press on Pause): only
a model with a power view runs and pauses there (the default, 6, has none
and says so in an alert). --capture-panel also measures, before the power
view, the live spectrum with the capture panel open (a swipe to the left
on Pause) and a replay playing in it: the live history saved through the
history menu's Save Capture under a typed name, then opened from its file
picker (tools/demo_session/layout.py gives the rows' places); Live and a
swipe to the right close it again. --demo-model runs the program once,
closes it and chooses that model with tools/settings_edit before the run
that is measured. --screens keeps a screenshot of each shown state as its
measurement begins. --shown-runs measures the shown window N times in a
row, each --seconds long and stamped with its seconds after the launch, to
follow a cost that changes as the views fill; with --dismiss-at the
window gets an Escape key before the first of them that starts S seconds
after the launch or later, as a person answers the alert the demo raises
five minutes in (its Escape button is OK). Only the Xvfb and the programs this script starts are
ever stopped, by their process ids.
"""

import argparse
import glob
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
for tool in ("demo_session", "frame_times", "toolbar_layout", "x_close", "x_iconify", "x_presents"):
    sys.path.insert(0, os.path.join(REPO, "tools", tool))
sys.dont_write_bytecode = True  # no __pycache__ beside the tools' sources
import frame_times  # noqa: E402
import layout  # noqa: E402
import toolbar_layout  # noqa: E402
import x_close  # noqa: E402
import x_iconify  # noqa: E402
import x_presents  # noqa: E402

def process_cpu(pid):
    return frame_times.cpu_seconds(f"/proc/{pid}/stat")[0]


def thread_cpu(pid):
    """{thread id: (CPU seconds, name)} of pid's threads now."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            threads[tid] = frame_times.cpu_seconds(f"/proc/{pid}/task/{tid}/stat")
        except OSError:
            continue
    return threads


def busiest_threads(before, after, wall, count=4):
    used = [((after[tid][0] - before.get(tid, (0.0, ""))[0]) / wall, after[tid][1]) for tid in after]
    used.sort(reverse=True)
    return ", ".join(f"{name} {100 * share:.2f} %" for share, name in used[:count])


def history_events(home):
    paths = glob.glob(os.path.join(home, "**", "history.db"), recursive=True)
    if not paths:
        return 0
    connection = sqlite3.connect(f"file:{paths[0]}?mode=ro", uri=True, timeout=10)
    try:
        return connection.execute("SELECT COUNT(*) FROM EVENTS").fetchone()[0]
    finally:
        connection.close()


def wait_for_window(xlib, display, pid, process, bound=60):
    end = time.monotonic() + bound
    while time.monotonic() < end and process.poll() is None:
        if x_close.windows_of(xlib, display, pid):
            return True
        time.sleep(0.2)
    return False


SETTLE_SECONDS = 2.0  # a menu's slide or a view's switch; the tool's pacing
SWIPE_SECONDS = 0.3
FILE_SECONDS = 30  # bound on the wait for the saved capture
CAPTURE = "idle-cost"
SAVED_ALERT = ("Capture saved.", "Open it later with the Open button of the history menu.")


def measure(title, seconds, app, xvfb, home, display_name, screens=None, launched=None):
    if screens:
        os.makedirs(screens, exist_ok=True)
        subprocess.run(["import", "-display", display_name, "-window", "root", os.path.join(screens, title + ".png")],
                       check=False, capture_output=True)
    start = time.monotonic()
    cpu, server, events, threads = process_cpu(app.pid), process_cpu(xvfb.pid), history_events(home), \
        thread_cpu(app.pid)
    presents = x_presents.count_presents(display_name, app.pid, seconds)
    wall = time.monotonic() - start
    used = process_cpu(app.pid) - cpu
    since = f"  {start - launched:.0f}-{start - launched + wall:.0f} s after launch" if launched else ""
    print(f"{title:9s} program {100 * used / wall:6.2f} % of a core  X server "
          f"{100 * (process_cpu(xvfb.pid) - server) / wall:6.2f} %  history events +{history_events(home) - events} "
          f"in {wall:.1f} s  presents {(presents or 0) / wall:.1f}/s  (load {os.getloadavg()[0]:.2f}){since}")
    print(f"          busiest threads: {busiest_threads(threads, thread_cpu(app.pid), wall)}")


def x_click(display_name, *arguments):
    subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_click", "x_click.py"), display_name,
                    *arguments], check=True)


def capture_panel(args, press, buttons, measure_state, home, display_name):
    """The capture panel opened live and measured, the live history saved
    and replayed in it and measured, then live again and the panel closed."""
    places = layout.Layout(REPO, args.build)
    pause, handle, capture = buttons["Pause"], buttons["Spectrum"], buttons["Switch"]
    rows = places.history_menu(capture[0])
    press(pause, SWIPE_SECONDS, (pause[0] - 300, pause[1]))
    measure_state("panel")
    press(capture)
    press(rows["Save Capture"])
    press(places.name_input_box())
    x_click(display_name, "--type", CAPTURE)
    press(places.outside_menus())
    press(places.alert_button(*SAVED_ALERT))
    saved = os.path.join(home, "Documents", "Tobrelin", CAPTURE + ".db")
    deadline = time.monotonic() + FILE_SECONDS
    while not os.path.exists(saved) and time.monotonic() < deadline:
        time.sleep(0.2)
    if not os.path.exists(saved):
        print(f"replay    the capture {saved} was not saved; not measured")
    else:
        press(rows["Open"])
        press(places.picker_select())
        press(capture)  # the history menu closes
        measure_state("replay")
        press(capture)
        press(rows["Live"])
        press(capture)
    press(handle, SWIPE_SECONDS, (handle[0] + 300, handle[1]))


# What a run needs built, by target; --demo-model also settings-edit.
IDLE_COST_NEEDS = {"morvane-scout": "app/morvane-scout", "toolbar-layout": "tools/toolbar_layout/toolbar-layout"}
SETTINGS_EDIT = "tools/settings_edit/settings-edit"


def run(args):
    program = os.path.join(args.build, "app", "morvane-scout")
    if not os.path.exists(program):
        sys.exit(f"idle_cost: {program} is missing; build morvane-scout first")
    # Where the toolbar's buttons lie, in window points from the top left.
    buttons = toolbar_layout.Toolbar(args.build).centres()
    home = tempfile.mkdtemp(prefix="idle-cost-home-")
    xvfb, display_name = frame_times.start_xvfb(args.dots_per_inch // 96)
    scale = args.dots_per_inch / 96
    if args.dots_per_inch != 96:
        subprocess.run(["xrdb", "-nocpp", "-merge"], input=f"Xft.dpi: {args.dots_per_inch}\n".encode(),
                       env=dict(os.environ, DISPLAY=display_name), check=True)
    xlib = x_iconify.load_xlib()
    display = xlib.XOpenDisplay(display_name.encode())
    def launch():
        return subprocess.Popen([program, "--home", home], env=dict(os.environ, DISPLAY=display_name),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    app = launch()
    launched = time.monotonic()
    if args.demo_model is not None:
        # The settings editor changes the settings a first run wrote.
        try:
            if not display or not wait_for_window(xlib, display, app.pid, app):
                sys.exit("idle_cost: the program's window did not appear")
            subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_close", "x_close.py"), display_name,
                            str(app.pid)], check=False)
            app.wait(timeout=60)
        finally:
            frame_times.stop(app)
        editor = os.path.join(args.build, SETTINGS_EDIT)
        subprocess.run([editor, "--home", home, "--demo-model", str(args.demo_model), "--demo-signal", "1"],
                       check=True, stdout=subprocess.DEVNULL)
        app = launch()
        launched = time.monotonic()
    try:
        if not display or not wait_for_window(xlib, display, app.pid, app):
            sys.exit("idle_cost: the program's window did not appear")
        time.sleep(args.settle)
        dismissed = args.dismiss_at is None
        for _ in range(args.shown_runs):
            if not dismissed and time.monotonic() - launched >= args.dismiss_at:
                x_click(display_name, "--key", "Escape")
                print(f"  Escape pressed {time.monotonic() - launched:.0f} s after launch", flush=True)
                dismissed = True
            measure("shown", args.seconds, app, xvfb, home, display_name, args.screens, launched)

        def press(point, hold=0.1, to=None):
            ends = [point] + ([to] if to else [])
            places = [str(round(v * scale)) for end in ends for v in end]
            x_click(display_name, *places[:2], str(hold), *places[2:])
            time.sleep(SETTLE_SECONDS)
        if args.states:
            press(buttons["Spectrum"])
            measure("menu", args.seconds, app, xvfb, home, display_name, args.screens)
            # A second press on the button closes its menu.
            press(buttons["Spectrum"])
        if args.capture_panel:
            capture_panel(args, press, buttons, lambda title: measure(title, args.seconds, app, xvfb, home,
                                                                      display_name, args.screens), home, display_name)
        if args.states:
            press(buttons["Switch"])
            measure("power", args.seconds, app, xvfb, home, display_name, args.screens)
            press(buttons["Pause"])
            measure("paused", args.seconds, app, xvfb, home, display_name, args.screens)
        for window in x_close.windows_of(xlib, display, app.pid):
            x_iconify.set_state(xlib, display, window, x_iconify.ICONIC_STATE)
        xlib.XFlush(display)
        measure("minimised", args.seconds, app, xvfb, home, display_name)
        subprocess.run(["/usr/bin/python3", os.path.join(REPO, "tools", "x_close", "x_close.py"), display_name,
                        str(app.pid)], check=False)
        app.wait(timeout=60)
    finally:
        frame_times.stop(app)
        if display:
            xlib.XCloseDisplay(display)
        frame_times.stop(xvfb)
        shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    frame_times.add_build_option(parser, IDLE_COST_NEEDS)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=10)
    parser.add_argument("--dots-per-inch", type=int, default=96, choices=(96, 192))
    parser.add_argument("--states", action="store_true", help="also with a menu open and with the run paused")
    parser.add_argument("--screens", help="a folder for a screenshot of each state shown as it is measured")
    parser.add_argument("--capture-panel", action="store_true",
                        help="also with the capture panel open, live and with a replay playing")
    parser.add_argument("--shown-runs", type=int, default=1, metavar="N",
                        help="measure the shown window N times in a row, each stamped with its time after launch")
    parser.add_argument("--dismiss-at", type=float, metavar="S",
                        help="with --shown-runs: press Escape before the first run starting S s after launch")
    parser.add_argument("--demo-model", type=int, choices=range(7),
                        help="the demo model (tools/settings_edit numbers them); 0 or 1 has a power view to pause")
    args = parser.parse_args()
    needs = dict(IDLE_COST_NEEDS, **({"settings-edit": SETTINGS_EDIT} if args.demo_model is not None else {}))
    args.build = frame_times.chosen_build(args, needs, "idle_cost")
    print(f"cores {os.cpu_count()}")
    run(args)


if __name__ == "__main__":
    main()
