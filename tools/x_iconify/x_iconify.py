#!/usr/bin/python3
"""Iconifies or restores the windows of a process on an X display, as a
window manager does when a person minimises a window or brings it back.

    x_iconify.py DISPLAY PID [--restore]

DISPLAY is the X display (":78"), PID the process whose top-level windows
(those whose _NET_WM_PID names it) are changed. Without a window manager
(Xvfb) nobody answers a minimise request, so this does the manager's part
itself: it sets the window's WM_STATE to IconicState and unmaps it, or maps
it and sets NormalState with --restore (ICCCM 4.1.3.1, 4.1.4). The program
sees the state change as it would under a window manager. Exit status 0
when at least one window was changed, 1 when the display or no such window
is there.
"""

import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x_close"))
import x_close  # noqa: E402

NORMAL_STATE = 1
ICONIC_STATE = 3
PROP_MODE_REPLACE = 0


def load_xlib():
    xlib = x_close.load_xlib()
    xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xlib.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    return xlib


def set_state(xlib, display, window, state):
    wm_state = xlib.XInternAtom(display, b"WM_STATE", 0)
    # WM_STATE is {state, icon window}, format 32, passed as C longs.
    data = (ctypes.c_long * 2)(state, 0)
    xlib.XChangeProperty(display, window, wm_state, wm_state, 32, PROP_MODE_REPLACE, data, 2)
    if state == ICONIC_STATE:
        xlib.XUnmapWindow(display, window)
    else:
        xlib.XMapWindow(display, window)


def main(argv):
    if len(argv) not in (3, 4) or (len(argv) == 4 and argv[3] != "--restore"):
        sys.stderr.write(__doc__)
        return 2
    state = NORMAL_STATE if len(argv) == 4 else ICONIC_STATE
    xlib = load_xlib()
    return x_close.act_on_windows("x_iconify", argv[1], int(argv[2]), xlib,
                                  lambda display, window: set_state(xlib, display, window, state))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
