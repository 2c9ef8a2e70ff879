"""Where the program puts its toolbar's parts, as its own layout code works
them out: runs BUILD/tools/toolbar_layout/toolbar-layout and reads what it
prints. Points are in window pixels from the top left at the usual density
(the program's own y axis points up).

    toolbar = Toolbar(build)
    toolbar.centres()   # {"Spectrum": (80.0, 602.5), ..., "Switch": (...)}
"""

import json
import os
import subprocess

# The parts a person presses, by the names the tools use for them.
BUTTONS = {"spectrum": "Spectrum", "cursors": "Cursors", "measure": "Measure", "trigger": "Trigger",
           "demo": "Demo", "settings": "Settings", "pause": "Pause", "switch": "Switch"}
PROGRAM_SECONDS = 30  # bound on the printing program's run


class Toolbar:
    def __init__(self, build, window=None):
        program = os.path.join(build, "tools", "toolbar_layout", "toolbar-layout")
        if not os.path.exists(program):
            raise SystemExit(f"{program} is missing; build the target toolbar-layout first")
        size = [str(side) for side in window] if window else []
        printed = subprocess.run([program, *size], capture_output=True, text=True, check=True,
                                 timeout=PROGRAM_SECONDS).stdout
        self.layout = json.loads(printed)
        self.window = tuple(self.layout["window"])
        self.bar_height = float(self.layout["bar_height"])

    def window_y(self, gl_y):
        return self.window[1] - gl_y

    def width(self, part):
        return float(self.layout["parts"][part][2])

    def centres(self):
        """The centre of each button a bar of this window shows, with the
        capture panel closed."""
        centres = {}
        for part, name in BUTTONS.items():
            rect = self.layout["parts"].get(part)
            if rect:
                x, y, width, height = (float(v) for v in rect)
                centres[name] = (x + width / 2, self.window_y(y + height / 2))
        return centres

    def left_width(self):
        """From Spectrum to the last button before Pause: the width of the
        replay time bar with the capture panel open."""
        return float(self.layout["left_width"])
