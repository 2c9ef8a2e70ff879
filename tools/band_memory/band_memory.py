#!/usr/bin/python3
"""Resident memory of the program while a person shows every band of a
multi-band demo model in turn, under Xvfb.

    band_memory.py BUILD_TREE OUT_FOLDER [MODEL [BANDS [SECONDS [THEN_MODEL]]]]

It sets the demo model (6, the tri-band Sondu 6E, by default) in a fresh
home folder with settings-edit, starts morvane-scout there, and shows the
first BANDS rows of the spectrum menu's band picker (3 by default: 2.4, 5
and 6 GHz), each for SECONDS (20 by default), by opening the spectrum menu,
opening its band picker and tapping the row below the chosen one. It reads
the band the program stored after each pick from the live history's
APP_STATE rows. With THEN_MODEL (below MODEL) it then picks that model in
the demo menu's model picker, one row up per tap, and shows its band for
SECONDS too: after model 6's three bands, model 3 fills the fourth band,
900 MHz, as a person plugging in a sub-GHz analyzer after a Wi-Fi one
would. It samples VmRSS every second, takes a screenshot per band and
lists the program's mappings over 8 MB at the end, then closes the window.
OUT_FOLDER/memory.txt gets the samples, the largest mappings and the
outcome; exit status 0 when every band was shown and the program exited
cleanly.
"""

import os
import sqlite3
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ beside the tool's sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "demo_session"))
from demo_session import FIRST_EVENTS_SECONDS, SETTLE_SECONDS, Session, in_virtual_display  # noqa: E402

# The spectrum menu's Band row and the band picker's rows in the 960 x 640
# window, from a screenshot of the open menu and picker: the picker opens
# with the band in force in its highlighted row, the next band one row
# (27 pixels, 1.5 times the font size plus 3) below it.
BAND_ROW = (212, 195)
PICKER_NEXT_ROW = (145, 520)
# Right of the spectrum menu, which stands at the window's left edge, and
# above the toolbar: a touch there closes the picker, a second the menu.
OUTSIDE = (700, 100)
# The demo menu's Model row and the row above the highlighted one of its
# model picker (as the program's menu test finds them).
MODEL_ROW = (605, 501)
PICKER_ROW_ABOVE = (581, 465)
LARGE_MAPPING_KIB = 8 * 1024


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def large_mappings(pid):
    """(resident KiB, mapping line) of every mapping over 8 MB resident."""
    found, header = [], None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and not fields[0].endswith(":"):
                header = line.strip()
            elif fields[0] == "Rss:" and int(fields[1]) > LARGE_MAPPING_KIB:
                found.append((int(fields[1]), header))
    return sorted(found, reverse=True)


class BandSession(Session):
    NOTES_FILE = "memory.txt"

    def stored_band(self):
        try:
            db = sqlite3.connect(f"file:{self.history}?mode=ro", uri=True, timeout=5)
            row = db.execute("SELECT spectrum_band FROM APP_STATE ORDER BY id DESC LIMIT 1").fetchone()
            db.close()
            return row[0] if row else None
        except sqlite3.Error:
            return None

    def next_band(self, centres):
        before = self.stored_band()
        self.click(centres["Spectrum"])
        self.click(BAND_ROW)
        self.click(PICKER_NEXT_ROW)
        self.click(OUTSIDE)
        self.click(OUTSIDE)
        return before, self.wait_for(lambda: (self.stored_band() != before) and self.stored_band())

    def other_model(self, centres, model):
        before = self.stored_band()
        self.click(centres["Demo"])
        self.click(MODEL_ROW)
        for _ in range(self.model - model):
            self.click(PICKER_ROW_ABOVE)
        self.click(OUTSIDE)
        self.click(OUTSIDE)
        return before, self.wait_for(lambda: (self.stored_band() != before) and self.stored_band())

    def dwell(self, band, seconds, samples):
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.process.poll() is None:
            samples.append((band, round(time.monotonic() - self.started, 1), resident_kib(self.process.pid)))
            time.sleep(1.0)

    def measure(self, bands, seconds, then_model):
        os.makedirs(self.home)
        first = self.run_program(3).wait(timeout=120)
        if first != 0:
            return self.finish(False, f"the first launch exited with status {first}")
        subprocess.run([self.settings_edit, "--home", self.home, "--demo-model", str(self.model),
                        "--demo-signal", "1"], capture_output=True, text=True, check=False)
        self.process = self.run_program(3600)
        self.started = time.monotonic()
        deadline = self.started + FIRST_EVENTS_SECONDS
        while not self.event_counts() and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.2)
        time.sleep(SETTLE_SECONDS)
        centres = self.layout.button_centres()
        samples, shown = [], [self.stored_band()]
        self.note(f"band at start: {shown[0]}")
        for index in range(bands):
            if index > 0:
                before, after = self.next_band(centres)
                self.check(f"band {index + 1}", bool(after) and after != before, f"stored band {before} -> {after}")
                shown.append(after)
            self.dwell(shown[-1], seconds, samples)
            self.screenshot(f"band-{index + 1}")
        if then_model is not None:
            before, after = self.other_model(centres, then_model)
            self.check(f"model {then_model}", bool(after) and after != before, f"stored band {before} -> {after}")
            shown.append(after)
            self.dwell(after, seconds, samples)
            self.screenshot(f"model-{then_model}")
        mappings = large_mappings(self.process.pid) if self.process.poll() is None else []
        status = self.close()
        for band, at, kib in samples:
            self.note(f"t {at:6.1f} s band {band}: VmRSS {kib} KiB")
        for kib, header in mappings:
            self.note(f"mapping over 8 MB: {kib} KiB resident: {header}")
        peak = max((kib for _, _, kib in samples), default=0)
        last = samples[-1][2] if samples else 0
        return self.finish(status == 0 and not self.failures and len(set(shown)) == len(shown),
                           f"bands shown {shown}, VmRSS at the end {last} KiB, peak {peak} KiB, exit {status}")


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    status = in_virtual_display("BAND_MEMORY", __file__, argv[1:])
    if status is not None:
        return status
    build, out = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    model = int(argv[3]) if len(argv) > 3 else 6
    bands = int(argv[4]) if len(argv) > 4 else 3
    seconds = float(argv[5]) if len(argv) > 5 else 20.0
    then_model = int(argv[6]) if len(argv) > 6 else None
    if os.path.exists(out):
        sys.stderr.write(f"{out} exists; give a new folder\n")
        return 2
    session = BandSession(build, out, os.environ["DISPLAY"], model)
    passed, line = session.measure(bands, seconds, then_model)
    print(line, flush=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
