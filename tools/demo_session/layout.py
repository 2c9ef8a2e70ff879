"""Where the program draws the controls a scripted session presses, in a
960 x 640 window, in window pixels from the top left (the program's own y
axis points up).

Toolbar: the program's own layout code prints it (tools/toolbar_layout),
every button's rect, the bar's height and the menus' font size and
spacing for the desktop class. With the capture panel open the Pause
button stands beside the handle and the replay time bar (ReplayTimeBar.cpp),
as wide as the left buttons, follows it.

Menus (ui/menus/MenuLayer.cpp, MenuController.cpp): margins of 5, rows of
buttons as high as the bold font's line at the menus' font size plus 10,
the section spacing between rows; a toolbar menu stands on the bar, centred
over its button and held 2 inside the window's edges. Text widths and line
heights come from the program's own fonts through FreeType (PIL), as the
engine's labels measure them.
"""

import os
import sys

from PIL import ImageFont

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "toolbar_layout"))
from toolbar_layout import Toolbar  # noqa: E402

MENU_MARGIN = 5.0           # MenuController kMenuMargin
BUTTON_EXTRA = 10.0         # MenuLayer::buttonExtraHeightForClass(desktop)
EDGE_GAP = 2.0              # MenuController kEdgeGap
MENU_WIDTH = 384.0          # MenuLayer::menuWidthForClass(desktop), also the settings menu
PICKER_WIDTH = 480.0        # FilePickerViewMenu::getMenuWidth (desktop)
PICKER_ROWS = 5             # PickerViewMenu visibleRows_
LABEL_INPUT_WIDTH = 576.0   # LabelInputMenu::getMenuWidth (desktop)
# AlertViewLayer::metricsForClass(desktop).
ALERT = {"width": 384.0, "left": 15.0, "right": 15.0, "title": 18.0, "message": 16.0,
         "title_gap": 8.0, "message_gap": 8.0, "row": 32.0}
# PlayMenuBar: the track's left end, the right margin, the gap before the
# play button, the height of the track band.
TRACK_X, TRACK_RIGHT, LABEL_GAP, MARKER_BAND = 10.0, 15.0, 20.0, 8.0

# History menu rows from the top (HistoryMenu.cpp): the segment pair, Open,
# Trim beside Save Selection, Save Capture.
HISTORY_ROWS = 4
# The settings menu of the live spectrum view (SettingsMenu::init): lines and
# dots, graticule, alerts, units, axis legends, screenshot, data log, stored
# files, reset, three configuration slots; all fit above the bar.
SETTINGS_ROWS, SETTINGS_SCREENSHOT_ROW = 12, 5
# Display spans the time bar's track takes (ui/views/DisplayTimeSpans.h).
DISPLAY_SPANS_S = [60, 120, 180, 300, 600, 900, 1800, 2700, 3600, 7200, 10800]
SIX_HOURS_MS = 21_600_000


class Layout:
    def __init__(self, source, build):
        self.toolbar = Toolbar(build)
        self.window = self.toolbar.window
        self.bar_height = self.toolbar.bar_height
        self.font_size = float(self.toolbar.layout["font_size"])
        self.section_spacing = float(self.toolbar.layout["section_spacing"])
        self.sizes = self._listed_sizes(source)
        fonts = os.path.join(build, "app", "res", "fonts", "mplus-TESTFLIGHT-063")
        self.bold = os.path.join(fonts, "mplus-1c-bold.ttf")
        self.regular = os.path.join(fonts, "mplus-1c-regular.ttf")
        self.button_height = self.line_height(self.bold, self.font_size) + BUTTON_EXTRA
        self.row_pitch = self.button_height + self.section_spacing

    @staticmethod
    def _listed_sizes(source):
        sizes = {}
        with open(os.path.join(source, "res-src", "images.txt")) as listing:
            for row in listing:
                if row.startswith("#") or not row.strip():
                    continue
                fields = row.rstrip("\n").split("\t")
                width, height = fields[2].split("x")
                sizes[fields[0]] = (float(width), float(height))
        return sizes

    @staticmethod
    def line_height(font, size):
        ascent, descent = ImageFont.truetype(font, int(size)).getmetrics()
        return float(ascent + descent)

    @staticmethod
    def text_width(font, size, text):
        return float(ImageFont.truetype(font, int(size)).getlength(text))

    def window_y(self, gl_y):
        return self.toolbar.window_y(gl_y)

    # The toolbar.
    def button_centres(self):
        """The centre of each toolbar button with the capture panel closed."""
        return self.toolbar.centres()

    # Menus standing on a toolbar button.
    def menu_left(self, button_x, width):
        left = button_x - width / 2
        return min(max(left, EDGE_GAP), self.window[0] - EDGE_GAP - width)

    def toolbar_menu_rows(self, button_x, rows, width=MENU_WIDTH):
        """The left, right and the row centres (window y) of a toolbar menu
        of rows button rows, all of them shown."""
        height = rows * self.button_height + (rows - 1) * self.section_spacing + 2 * MENU_MARGIN
        top = self.window_y(self.bar_height + height)
        left = self.menu_left(button_x, width)
        ys = [top + MENU_MARGIN + i * self.row_pitch + self.button_height / 2 for i in range(rows)]
        return left + MENU_MARGIN, left + width - MENU_MARGIN, ys

    def history_menu(self, capture_x):
        """The history menu's buttons, opened by the capture button at capture_x."""
        left, right, ys = self.toolbar_menu_rows(capture_x, HISTORY_ROWS)
        middle = (left + right) / 2
        quarter = (right - left) / 4
        return {"Replay": (middle - quarter, ys[0]), "Live": (middle + quarter, ys[0]),
                "Open": (middle, ys[1]), "Trim": (middle - quarter, ys[2]),
                "Save Selection": (middle + quarter, ys[2]), "Save Capture": (middle, ys[3])}

    def settings_screenshot_row(self, settings_x):
        """The settings menu's Screenshot row in the live spectrum view."""
        left, right, ys = self.toolbar_menu_rows(settings_x, SETTINGS_ROWS)
        return ((left + right) / 2, ys[SETTINGS_SCREENSHOT_ROW])

    # Menus the history menu pushes.
    def picker_select(self):
        """The capture-file picker's Select button: the picker is centred in
        the window, its button row above the wheel, the buttons as wide as
        their titles from the left."""
        wheel = PICKER_ROWS * (1.5 * self.font_size + 3.0)
        height = 2 * MENU_MARGIN + self.button_height + self.section_spacing + wheel
        top = self.window[1] / 2 - height / 2
        width = self.text_width(self.bold, self.font_size, "Select") + self.font_size
        left = self.window[0] / 2 - PICKER_WIDTH / 2
        return (left + MENU_MARGIN + width / 2, top + MENU_MARGIN + self.button_height / 2)

    def name_input_box(self):
        """A point inside the edit box of the name input, which hangs from
        the window's top centre: its box fills the row after the caption up
        to 10 short of the right margin, as high as the font plus 15."""
        right = self.window[0] / 2 + LABEL_INPUT_WIDTH / 2 - MENU_MARGIN - 10.0
        return (right - 40.0, MENU_MARGIN + (self.font_size + 15.0) / 2)

    def outside_menus(self):
        """A point of the backdrop that no menu of the session covers."""
        return (60.0, self.window[1] / 2)

    def alert_button(self, title, message):
        """The single button of an alert centred in the window: below the
        title and the message wrapped to the panel's inner width."""
        inner = ALERT["width"] - ALERT["left"] - ALERT["right"]
        title_height = self.wrapped_height(self.bold, ALERT["title"], title, inner)
        message_height = self.wrapped_height(self.regular, ALERT["message"], message, inner)
        height = (title_height + ALERT["title_gap"] + message_height + ALERT["message_gap"] + ALERT["row"])
        return (self.window[0] / 2, self.window[1] / 2 + height / 2 - ALERT["row"] / 2)

    def wrapped_height(self, font, size, text, width):
        lines, line = 0, ""
        for word in text.split():
            trial = (line + " " + word).strip()
            if line and self.text_width(font, size, trial) > width:
                lines, line = lines + 1, word
            else:
                line = trial
        return (lines + (1 if line else 0)) * self.line_height(font, size)

    # The replay time bar, with the capture panel open.
    def time_bar_track(self):
        """The track's left end and width in window pixels."""
        bar_left = self.toolbar.width("handle") + self.toolbar.width("pause")
        play_button = self.sizes["TimeBarPause.png"][0]
        return bar_left + TRACK_X, self.toolbar.left_width() - TRACK_X - (TRACK_RIGHT + play_button + LABEL_GAP)

    def play_button(self):
        """The time bar's play and pause button, right of the track."""
        x, width = self.time_bar_track()
        play_button = self.sizes["TimeBarPause.png"][0]
        return x + width + LABEL_GAP + play_button / 2, self.window_y(self.bar_height / 2)

    @staticmethod
    def track_start(window_start, window_end):
        """ReplayTrack.cpp replayTrackStart."""
        seconds = (window_end - window_start) // 1000
        for span in DISPLAY_SPANS_S:
            if span > seconds:
                return window_end - span * 1000
        return window_start if window_end - window_start >= SIX_HOURS_MS else window_end - SIX_HOURS_MS

    def time_bar_x(self, time_ms, window_start, window_end):
        x, width = self.time_bar_track()
        start = self.track_start(window_start, window_end)
        return x + (time_ms - start) * width / (window_end - start)

    def range_marker_y(self):
        """Inside the range markers (24 high, centred on the bar) and below
        the play marker, which stands on the track band and is tried first."""
        band_low = (self.bar_height - MARKER_BAND) / 2
        return self.window_y(band_low - 4.0)

    def window_size(self):
        return self.window
