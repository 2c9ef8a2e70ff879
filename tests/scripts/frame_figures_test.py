#!/usr/bin/python3
"""The measuring tools' figures on a small recorded frames file: with frames
only on change, the sleeps of the passes that had nothing to show are
waiting, not work, and a gap that only waited for a change is no stall;
a pass that drew is never counted among those that present nothing; and a
screenshot that cannot be taken says why."""

import contextlib
import csv
import io
import os
import re
import stat
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2]
sys.dont_write_bytecode = True
sys.path.insert(0, str(SOURCE / "tools" / "day_capture_run"))
sys.path.insert(0, str(SOURCE / "tools" / "frame_times"))
import day_capture_run  # noqa: E402
import frame_times  # noqa: E402

MS = 1_000_000


def columns():
    """The recorder's columns, in its order (tools/frame_times/FrameRecord.h)."""
    header = (SOURCE / "tools" / "frame_times" / "FrameRecord.h").read_text()
    return re.findall(r'\{"(\w+)", &Frame::', header)


def row(**values):
    """A recorded row: the values given in ms (counts as they are), every
    other column 0."""
    counts = {"swaps", "draws", "uploads", "lock_waits", "preemptions", "faults", "upload_bytes"}
    return {name: values.get(name, 0) * (1 if name in counts else MS) for name in columns()}


def recorded(rows):
    """rows written as the recorder writes its CSV and read back as the day
    tool reads it."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "frames.csv")
        with open(path, "w", newline="") as handle:
            writer = csv.DictWriter(handle, fieldnames=columns())
            writer.writeheader()
            writer.writerows(rows)
        return day_capture_run.read_frames(path)


# A replay's scrub with frames only on change: a picture at 10 ms; then
# passes with nothing to show, their 288 ms of pacing sleeps folded into the
# next presented row, whose own work is 6 ms; then a real stall of 200 ms
# of drawing; then a quick frame.
SCRUB = [
    row(start=0, swap_begin=8, swap_end=10, end=12, cpu=9, pacing=4, swaps=1, draws=1),
    row(start=16, swap_begin=306, swap_end=310, end=312, cpu=5, present_wait=2, skipped_sleep=288, pacing=4,
        swaps=1, draws=1),
    row(start=316, swap_begin=516, swap_end=520, end=522, cpu=190, pacing=4, swaps=1, draws=1),
    row(start=526, swap_begin=538, swap_end=540, end=541, cpu=10, swaps=1, draws=1),
]


class DayToolFigures(unittest.TestCase):
    def test_idle_passes_are_waiting_and_no_stall(self):
        frames = recorded(SCRUB)
        (gap, gap_at), (changing, changing_at), busiest, passes, presents = day_capture_run.during(frames, 0, 1)
        self.assertAlmostEqual(gap * 1000, 300, places=3)
        self.assertAlmostEqual(gap_at, 0.010, places=6)
        # 310 -> 520 ms less the 4 ms pacing sleep after the picture at 310.
        self.assertAlmostEqual(changing * 1000, 206, places=3)
        self.assertAlmostEqual(changing_at, 0.310, places=6)
        self.assertEqual((passes, presents), (4, 4))
        self.assertEqual(busiest["cpu"], 190 * MS, "the stall, not the pass that slept")
        self.assertEqual(frame_times.work_ns(busiest), 206 * MS)

        idle = day_capture_run.describe_pass(frames[1])
        self.assertTrue(idle.startswith("work 6.0 ms (cpu 5.0 ms"), idle)
        self.assertIn("waiting 290.0 ms (asleep before it with nothing to show 288.0 ms, "
                      "the pacer's wait before the present 2.0 ms)", idle)

    def test_a_window_sees_only_its_own_gaps(self):
        frames = recorded(SCRUB)
        (gap, _), (changing, _), busiest, passes, presents = day_capture_run.during(frames, 0.5, 1)
        self.assertAlmostEqual(gap * 1000, 210, places=3)
        self.assertAlmostEqual(changing * 1000, 206, places=3)
        self.assertEqual((passes, presents), (1, 1))
        (gap, _), (changing, _), busiest, passes, presents = day_capture_run.during(frames, 2, 3)
        self.assertEqual((gap, changing, busiest, passes, presents), (0.0, 0.0, None, 0, 0))


class SkippedPasses(unittest.TestCase):
    def test_a_drawing_pass_is_not_one_that_presents_nothing(self):
        # Every pass a row: the first is dropped as the tool drops it.
        rows = [row(start=0, end=1, swaps=1, draws=1),
                row(start=20, end=20.2, cpu=0.2, pacing=16),
                row(start=40, end=40.2, cpu=0.2, pacing=16),
                row(start=60, end=64.5, cpu=4.5, draws=3, pacing=12),
                row(start=80, swap_begin=81, swap_end=82, end=83, cpu=1, swaps=1, draws=1)]
        skipped, presented, drew = frame_times.pass_kinds(rows[1:])
        self.assertEqual([r["start"] for r in skipped], [20 * MS, 40 * MS])
        self.assertEqual([r["start"] for r in presented], [80 * MS])
        self.assertEqual([r["start"] for r in drew], [60 * MS])
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            frame_times.report_passes(rows)
        text = printed.getvalue()
        self.assertIn("1 presented (15.9/s), 2 presented nothing, 1 drew without presenting", text)
        self.assertRegex(text, r"skipped cpu median +0\.20 ms +p99 +0\.20 ms +max +0\.20 ms")


class DrawCounts(unittest.TestCase):
    def test_each_slice_gives_what_its_frames_shade_by_draw(self):
        second = 1_000_000_000
        launched = 5 * second
        lines = ["# launched 5000000000\n"]
        # Two frames in the first 30 s: a whole-window background and a small
        # icon; one frame at 40 s where a strip of 600 x 100 joined them;
        # then a line the program's end cut short.
        for start in (launched + 2 * second, launched + 3 * second):
            lines += [f"{start} 7 40 40 4 6 614400 0 0 960 640\n",
                      f"{start} 9 64 64 4 6 4096 -\n"]
        start = launched + 40 * second
        lines += [f"{start} 7 40 40 4 6 614400 0 0 960 640\n",
                  f"{start} 12 1024 256 4 6 60000 2 2 600 100\n",
                  f"{start} 9 64 64 4 6 4096 -\n",
                  f"{start} 9 64"]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "run1.draws")
            with open(path, "w") as handle:
                handle.writelines(lines)
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                frame_times.report_draws(path, 960 * 640)
        text = printed.getvalue().splitlines()
        self.assertIn("from the launch", text[0])
        self.assertRegex(text[1], r"0- +30 s: 2 frames, 2\.0 draws and 0\.618 M fragments a frame \(1\.01 windows\)")
        self.assertRegex(text[2], r"texture +7 +40x40 +scissor 0 0 960 640 +0\.614 M")
        self.assertRegex(text[3], r"texture +9 +64x64 +scissor - +0\.004 M")
        later = text.index(next(line for line in text if re.search(r"30- +60 s", line)))
        self.assertRegex(text[later], r"1 frames, 3\.0 draws and 0\.678 M fragments")
        self.assertRegex(text[later + 2], r"texture +12 +1024x256 +scissor 2 2 600 100 +0\.060 M")


class Screenshot(unittest.TestCase):
    def fake_import(self, folder, body):
        tool = Path(folder) / "import"
        tool.write_text("#!/bin/sh\n" + body)
        tool.chmod(tool.stat().st_mode | stat.S_IXUSR)
        return {"PATH": f"{folder}:{os.environ.get('PATH', '')}"}

    def test_an_empty_or_failed_screenshot_is_said(self):
        cases = [("an empty file", 'for last; do :; done; : > "$last"\n', "0 bytes written"),
                 ("a refusal", 'echo "unable to open X server" >&2; exit 1\n', "unable to open X server"),
                 ("a picture", 'for last; do :; done; printf PNG > "$last"\n', None)]
        for name, body, said in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                saved = os.environ["PATH"]
                os.environ["PATH"] = self.fake_import(folder, body)["PATH"]
                try:
                    why = day_capture_run.take_screenshot(":159", os.path.join(folder, "view.png"), attempts=2)
                finally:
                    os.environ["PATH"] = saved
                if said is None:
                    self.assertIsNone(why)
                else:
                    self.assertIn(said, why)


if __name__ == "__main__":
    unittest.main()
