#!/usr/bin/python3
"""Clicks the left mouse button at a point of an X display, or types on its
keyboard, as a user would.

    x_click.py DISPLAY X Y [HOLD_SECONDS [TO_X TO_Y]]
    x_click.py DISPLAY --type TEXT
    x_click.py DISPLAY --key KEY [KEY ...]
    x_click.py DISPLAY --wheel X Y NOTCHES [MODIFIER ...]

DISPLAY is the X display (":78"), X and Y the point in screen pixels from the
top left, HOLD_SECONDS how long the button stays down (0.1 by default; a
second or more makes a long press). With TO_X and TO_Y the pointer moves
there in even steps while the button is down, a drag (a swipe when short).
The pointer moves there first, then the press and the release go through
the XTEST extension of libXtst (in Debian's libxtst6, which the X server
packages bring), so a program under Xvfb gets the same events as from a
real mouse. With --type each character of TEXT (lower-case letters, digits,
'-', '.' and spaces) is pressed and released as a key of the server's
keyboard map, reaching the window that has the focus (under Xvfb without a
window manager, the one under the pointer). With --key each KEY is an X key
name ("Return", "Escape", "Up", "Down") pressed and released in turn. With
--wheel the pointer moves to X Y and the wheel turns NOTCHES notches, a
click of button 5 each towards the user (positive, to see what lies below)
or of button 4 each away (negative), while each MODIFIER ("Control_L",
"Shift_L") is held down. Exit status 0 when the events were sent, 1 when the
display or the extension is not there, or a character or key has no key.
"""

import ctypes
import ctypes.util
import sys
import time


# Pointer moves while the button is down (none move for a plain click).
DRAG_STEPS = 10
# Key names of the characters --type sends besides letters and digits.
KEY_NAMES = {"-": "minus", ".": "period", " ": "space"}
KEY_SECONDS = 0.03


def load(name, soname):
    path = ctypes.util.find_library(name) or soname
    return ctypes.CDLL(path)


def click(xlib, xtst, display, argv):
    x, y = int(argv[2]), int(argv[3])
    hold = float(argv[4]) if len(argv) >= 5 else 0.1
    to = (int(argv[5]), int(argv[6])) if len(argv) == 7 else (x, y)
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
    return 0


def type_text(xlib, xtst, display, text):
    for character in text:
        if not (character.isascii() and (character.islower() or character.isdigit() or character in KEY_NAMES)):
            sys.stderr.write("x_click: no key types %r\n" % character)
            return 1
    return press_keys(xlib, xtst, display, [KEY_NAMES.get(character, character) for character in text])


def keycode_of(xlib, display, name):
    xlib.XStringToKeysym.restype = ctypes.c_ulong
    xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
    xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
    xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(name.encode()))
    if not code:
        sys.stderr.write("x_click: no key is named %r\n" % name)
    return code


def press_keys(xlib, xtst, display, names):
    codes = [keycode_of(xlib, display, name) for name in names]
    if not all(codes):
        return 1
    for code in codes:
        for down in (1, 0):
            xtst.XTestFakeKeyEvent(display, code, down, 0)
            xlib.XFlush(display)
            time.sleep(KEY_SECONDS)
    return 0


def turn_wheel(xlib, xtst, display, argv):
    x, y, notches = int(argv[3]), int(argv[4]), int(argv[5])
    held = [keycode_of(xlib, display, name) for name in argv[6:]]
    if not all(held):
        return 1
    xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
    xlib.XFlush(display)
    time.sleep(0.05)
    for code in held:
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xlib.XFlush(display)
    time.sleep(KEY_SECONDS)
    button = 5 if notches > 0 else 4
    for _ in range(abs(notches)):
        for down in (1, 0):
            xtst.XTestFakeButtonEvent(display, button, down, 0)
            xlib.XFlush(display)
        time.sleep(KEY_SECONDS)
    for code in reversed(held):
        xtst.XTestFakeKeyEvent(display, code, 0, 0)
    xlib.XFlush(display)
    return 0


def main(argv):
    typing = len(argv) == 4 and argv[2] == "--type"
    keys = len(argv) >= 4 and argv[2] == "--key"
    wheel = len(argv) >= 6 and argv[2] == "--wheel"
    if not (typing or keys or wheel) and len(argv) not in (4, 5, 7):
        sys.stderr.write(__doc__)
        return 2
    display_name = argv[1].encode()
    xlib = load("X11", "libX11.so.6")
    xtst = load("Xtst", "libXtst.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 4
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

    display = xlib.XOpenDisplay(display_name)
    if not display:
        sys.stderr.write("x_click: cannot open display %s\n" % argv[1])
        return 1
    try:
        numbers = [ctypes.c_int() for _ in range(4)]
        if not xtst.XTestQueryExtension(display, *[ctypes.byref(n) for n in numbers]):
            sys.stderr.write("x_click: the display has no XTEST extension\n")
            return 1
        if typing:
            return type_text(xlib, xtst, display, argv[3])
        if keys:
            return press_keys(xlib, xtst, display, argv[3:])
        if wheel:
            return turn_wheel(xlib, xtst, display, argv)
        return click(xlib, xtst, display, argv)
    finally:
        xlib.XCloseDisplay(display)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
