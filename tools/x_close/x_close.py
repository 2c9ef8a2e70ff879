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


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    pid = int(argv[2])
    xlib = load_xlib()
    display = xlib.XOpenDisplay(argv[1].encode())
    if not display:
        sys.stderr.write("x_close: cannot open display %s\n" % argv[1])
        return 1
    asked = 0
    try:
        root = xlib.XDefaultRootWindow(display)
        pid_atom = xlib.XInternAtom(display, b"_NET_WM_PID", 0)
        protocols = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        delete = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        root_out, parent_out = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if xlib.XQueryTree(display, root, ctypes.byref(root_out), ctypes.byref(parent_out),
                           ctypes.byref(children), ctypes.byref(count)):
            for i in range(count.value):
                window = children[i]
                if window_pid(xlib, display, window, pid_atom) != pid:
                    continue
                event = Event()
                event.client.type = CLIENT_MESSAGE
                event.client.window = window
                event.client.message_type = protocols
                event.client.format = 32
                event.client.data[0] = delete
                xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
                asked += 1
            if children:
                xlib.XFree(children)
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)
    if not asked:
        sys.stderr.write("x_close: no window of process %d on %s\n" % (pid, argv[1]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
