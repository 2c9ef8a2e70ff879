#!/usr/bin/python3
"""Counts the frames a program presents into its window on an X display.

    x_presents.py DISPLAY PID SECONDS [--expose | --longest-gap]

DISPLAY is the X display (":78"), PID the process whose top-level window
(the one whose _NET_WM_PID names it) is watched for SECONDS. Every present
draws into the window, which the X server's DAMAGE extension reports; the
report is taken back after each one. The report a new damage object makes
of the whole window, drawn or not, is not counted. A present may reach the server in
several pieces: reports less than BURST_SECONDS apart count as one. With
--expose the window is first sent an Expose event for its whole area, as
the server sends when a window is uncovered: the program must draw it
again. Prints the count; with --longest-gap also the longest time in ms
between two presents (or from the start to the first). Exit status 0, or
1 when the display, the extension or the window is missing.
"""

import ctypes
import ctypes.util
import os
import select
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "x_close"))
import x_close  # noqa: E402

EXPOSE = 12
DAMAGE_REPORT_NON_EMPTY = 3
BURST_SECONDS = 0.004


class ExposeEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("count", ctypes.c_int),
    ]


class WindowAttributes(ctypes.Structure):
    # The leading fields of XWindowAttributes; the rest is padding here.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("rest", ctypes.c_long * 32)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("expose", ExposeEvent), ("pad", ctypes.c_long * 24)]


def load():
    xlib = x_close.load_xlib()
    xlib.XPending.argtypes = [ctypes.c_void_p]
    xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
    xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(WindowAttributes)]
    xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    damage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")
    damage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
    damage.XDamageCreate.restype = ctypes.c_ulong
    damage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
    damage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
    damage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    return xlib, damage


def expose(xlib, display, window):
    attributes = WindowAttributes()
    xlib.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    event = Event()
    event.expose.type = EXPOSE
    event.expose.display = display
    event.expose.window = window
    event.expose.width = attributes.width
    event.expose.height = attributes.height
    xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)


def count_presents(display_name, pid, seconds, send_expose=False, gaps=None):
    """The presents into pid's window over seconds, or None when it cannot
    be watched. A list given as gaps gets the longest gap in seconds."""
    xlib, damage = load()
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        return None
    try:
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        windows = x_close.windows_of(xlib, display, pid)
        if not windows or not damage.XDamageQueryExtension(display, ctypes.byref(event_base),
                                                           ctypes.byref(error_base)):
            return None
        report = damage.XDamageCreate(display, windows[0], DAMAGE_REPORT_NON_EMPTY)
        xlib.XSync(display, 0)
        # A new damage object starts with the whole window damaged and
        # reports it at once, whether or not anything is drawn: that report
        # is no present.
        event = Event()
        while xlib.XPending(display):
            xlib.XNextEvent(display, ctypes.byref(event))
            if event.type == event_base.value:
                damage.XDamageSubtract(display, report, 0, 0)
        xlib.XSync(display, 0)
        if send_expose:
            expose(xlib, display, windows[0])
        count = 0
        last = -1.0
        started = time.monotonic()
        previous = started
        longest = 0.0
        end = started + seconds
        connection = xlib.XConnectionNumber(display)
        while True:
            while xlib.XPending(display):
                xlib.XNextEvent(display, ctypes.byref(event))
                if event.type == event_base.value:
                    now = time.monotonic()
                    if now - last >= BURST_SECONDS:
                        count += 1
                        longest = max(longest, now - previous)
                        previous = now
                    last = now
                    damage.XDamageSubtract(display, report, 0, 0)
            left = end - time.monotonic()
            if left <= 0:
                break
            xlib.XFlush(display)
            select.select([connection], [], [], left)
        damage.XDamageDestroy(display, report)
        if gaps is not None:
            gaps.append(max(longest, time.monotonic() - previous))
        return count
    finally:
        xlib.XCloseDisplay(display)


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] not in ("--expose", "--longest-gap")):
        sys.stderr.write(__doc__)
        return 2
    gaps = [] if argv[4:] == ["--longest-gap"] else None
    count = count_presents(argv[1], int(argv[2]), float(argv[3]), argv[4:] == ["--expose"], gaps)
    if count is None:
        sys.stderr.write(f"x_presents: cannot watch the window of process {argv[2]} on {argv[1]}\n")
        return 1
    print(count if gaps is None else f"{count} {gaps[0] * 1000:.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
