#!/usr/bin/python3
"""Clicks the left mouse button at a point of an X display, as a user would.

    x_click.py DISPLAY X Y [HOLD_SECONDS [TO_X TO_Y]]

DISPLAY is the X display (":78"), X and Y the point in screen pixels from the
top left, HOLD_SECONDS how long the button stays down (0.1 by default; a
second or more makes a long press). With TO_X and TO_Y the pointer moves
there in even steps while the button is down, a drag (a swipe when short). The pointer moves there first, then the
press and the release go through the XTEST extension of libXtst (in
Debian's libxtst6, which the X server packages bring), so a program under
Xvfb gets the same events as from a real mouse. Exit status 0 when the
events were sent, 1 when the display or the extension is not there.
"""

import ctypes
import ctypes.util
import sys
import time


# Pointer moves while the button is down (none move for a plain click).
DRAG_STEPS = 10


def load(name, soname):
    path = ctypes.util.find_library(name) or soname
    return ctypes.CDLL(path)


def main(argv):
    if len(argv) not in (4, 5, 7):
        sys.stderr.write(__doc__)
        return 2
    display_name, x, y = argv[1].encode(), int(argv[2]), int(argv[3])
    hold = float(argv[4]) if len(argv) >= 5 else 0.1
    to = (int(argv[5]), int(argv[6])) if len(argv) == 7 else (x, y)
    xlib = load("X11", "libX11.so.6")
    xtst = load("Xtst", "libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = xlib.XOpenDisplay(display_name)
    if not display:
        sys.stderr.write("x_click: cannot open display %s\n" % argv[1])
        return 1
    try:
        numbers = [ctypes.c_int() for _ in range(4)]
        if not xtst.XTestQueryExtension(display, *[ctypes.byref(n) for n in numbers]):
            sys.stderr.write("x_click: the display has no XTEST extension\n")
            return 1
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        xlib.XFlush(display)
        time.sleep(0.05)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xlib.XFlush(display)
        for step in range(1, DRAG_STEPS + 1):
            time.sleep(hold / DRAG_STEPS)
            xtst.XTestFakeMotionEvent(display, -1, x + (to[0] - x) * step // DRAG_STEPS,
                                      y + (to[1] - y) * step // DRAG_STEPS, 0)
            xlib.XFlush(display)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
