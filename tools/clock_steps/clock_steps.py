#!/usr/bin/python3
"""Steps the wall clock under the real program and checks that its live
history and Save Capture still reach everything recorded.

    clock_steps.py BUILD_TREE OUT_FOLDER [--settle-seconds 30]

Starts morvane-scout on the default demo in a scratch --home under Xvfb,
with libfaketime (Debian's faketime) preloaded to move the wall clock only:
the monotonic clock stays real. After the first recorded events it opens
the capture panel and the history menu, then in turn sets the wall clock
back an hour, forward a day and back 120 s; after each step and
--settle-seconds of recording it saves the whole history through Save
Capture under a typed name, as a person would (tools/demo_session's
steps). Each capture must hold the live history's first sweep and at least
every sweep recorded before the save began, the live history's stamps must
not go back in the order recorded, and the program must exit cleanly.
Prints a line per step and writes OUT_FOLDER/program.log and the window's
screenshots. Exit status 0 when every step holds. Only the Xvfb and the
program it starts are stopped, by their ids.
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the tool's sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "demo_session"))
from demo_session import SAVED_ALERT, SWIPE_SECONDS, Session, in_virtual_display  # noqa: E402

FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1"
DEFAULT_DEMO_MODEL = 6
FIRST_EVENTS_SECONDS = 120
# Offsets from the real time, in libfaketime's relative form: back an hour,
# then a day ahead, then 120 s back from there.
STEPS = [("back-an-hour", "-1h"), ("forward-a-day", "+1d"), ("back-120-s", "+86280")]


def sweep_stamps(path):
    db = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
    stamps = [row[0] for row in db.execute("SELECT timestamp FROM EVENTS WHERE event_type = 2 ORDER BY id")]
    db.close()
    return stamps


def in_order(stamps):
    return all(a <= b for a, b in zip(stamps, stamps[1:]))


def run(build, out, settle):
    shutil.rmtree(out, ignore_errors=True)
    session = Session(build, out, os.environ["DISPLAY"], DEFAULT_DEMO_MODEL)
    os.makedirs(session.home)
    offset_file = os.path.join(out, "faketime-offset")
    with open(offset_file, "w") as offset:
        offset.write("+0\n")
    env = dict(os.environ, LD_PRELOAD=FAKETIME_LIBRARY, FAKETIME_TIMESTAMP_FILE=offset_file,
               FAKETIME_CACHE_DURATION="1", FAKETIME_DONT_FAKE_MONOTONIC="1")
    with open(os.path.join(out, "program.log"), "a") as log:
        session.process = subprocess.Popen([session.program, "--home", session.home, "--close-after", "900"],
                                           stdout=log, stderr=subprocess.STDOUT, env=env)
    deadline = time.monotonic() + FIRST_EVENTS_SECONDS
    while not session.event_counts() and time.monotonic() < deadline and session.process.poll() is None:
        time.sleep(0.2)
    time.sleep(settle)
    centres = session.layout.button_centres()
    pause, capture = centres["Pause"], centres["Switch"]
    rows = session.layout.history_menu(capture[0])
    session.click(pause, SWIPE_SECONDS, (pause[0] - 300, pause[1]))
    # The history menu stays open between saves.
    session.click(capture)
    held = True
    for name, offset in STEPS:
        with open(offset_file, "w") as offset_out:
            offset_out.write(offset + "\n")
        time.sleep(settle)
        before = sweep_stamps(session.history)
        session.click(rows["Save Capture"])
        session.type_name(f"after-{name}", SAVED_ALERT, name)
        saved = session.saved_capture(f"after-{name}")
        live = sweep_stamps(session.history)
        kept = sweep_stamps(os.path.join(session.data, f"after-{name}.db")) if saved else []
        whole = bool(kept) and kept[0] == live[0] and len(before) <= len(kept) <= len(live)
        step_held = whole and in_order(live) and in_order(kept)
        held = held and step_held
        print(f"{name}: {'ok' if step_held else 'FAILED'}; live sweeps {len(before)} at the save, {len(live)} after, "
              f"in order {in_order(live)}; capture sweeps {len(kept)}, in order {in_order(kept)}, from the live "
              f"history's first {bool(kept) and kept[0] == live[0]}, spanning "
              f"{(kept[-1] - kept[0]) / 1000 if kept else 0:.1f} s of stamps", flush=True)
    session.screenshot("after-the-steps")
    status = session.close()
    print(f"exit status {status}", flush=True)
    return 0 if held and status == 0 else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("out")
    parser.add_argument("--settle-seconds", type=float, default=30.0)
    args = parser.parse_args()
    if not os.path.exists(FAKETIME_LIBRARY):
        sys.exit(f"{FAKETIME_LIBRARY} is missing: install Debian's faketime (scripts/install-deps.sh)")
    status = in_virtual_display("CLOCK_STEPS", __file__, sys.argv[1:])
    if status is not None:
        return status
    return run(os.path.abspath(args.build), os.path.abspath(args.out), args.settle_seconds)


if __name__ == "__main__":
    sys.exit(main())
