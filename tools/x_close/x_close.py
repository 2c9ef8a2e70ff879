#!/usr/bin/python3
"""Asks the windows of a process on an X display to close, as the close
button of a window manager does.

    x_close.py DISPLAY PID

DISPLAY is the X display (":78"), PID the process whose top-level windows
(those whose _NET_WM_PID names it) are asked. Each gets the WM_PROTOCOLS
client message WM_DELETE_WINDOW through libX11, so the program ends the way
it ends when a person closes its window. Exit status 0 when at least one
window was asked, 1 when the display or no such window is there.
"""

import ctypes
import ctypes.util
import sys

CLIENT_MESSAGE = 33
XA_CARDINAL = 6


class ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


def load_xlib():
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                ctypes.POINTER(ctypes.c_uint)]
    xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                        ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                        ctypes.POINTER(ctypes.c_void_p)]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(Event)]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return xlib


def window_pid(xlib, display, window, pid_atom):
    kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    status = xlib.XGetWindowProperty(display, window, pid_atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(kind),
                                     ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                                     ctypes.byref(data))
    if status != 0 or not data.value:
        return None
    # Format-32 properties come as C longs.
    pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[0] if count.value == 1 and size.value == 32 else None
    xlib.XFree(data)
    return pid


def windows_of(xlib, display, pid):
    """The top-level windows whose _NET_WM_PID is pid."""
    root = xlib.XDefaultRootWindow(display)
    pid_atom = xlib.XInternAtom(display, b"_NET_WM_PID", 0)
    root_out, parent_out = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    found = []
    if xlib.XQueryTree(display, root, ctypes.byref(root_out), ctypes.byref(parent_out),
                       ctypes.byref(children), ctypes.byref(count)):
        found = [children[i] for i in range(count.value) if window_pid(xlib, display, children[i], pid_atom) == pid]
        if children:
            xlib.XFree(children)
    return found


def act_on_windows(tool, display_name, pid, xlib, action):
    """Calls action(display, window) for each top-level window of pid on the
    display; the exit status: 0 when one was there, else 1 with a message."""
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        sys.stderr.write("%s: cannot open display %s\n" % (tool, display_name))
        return 1
    try:
        windows = windows_of(xlib, display, pid)
        for window in windows:
            action(display, window)
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
    if not windows:
        sys.stderr.write("%s: no window of process %d on %s\n" % (tool, pid, display_name))
        return 1
    return 0


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    xlib = load_xlib()

    def ask_to_close(display, window):
        event = Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))

    return act_on_windows("x_close", argv[1], int(argv[2]), xlib, ask_to_close)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
