#!/usr/bin/env python3
# Real key presses for the typing benchmark: reads one X key name a line
# ("a", "space", "ctrl+a", ...), presses and releases it through XTEST on
# $DISPLAY, waits until the server has it, and prints the time it was sent
# (epoch ms). Kept running between keys so that no process start sits between
# the benchmark's clock and the key.
import ctypes
import sys
import time

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")

MODIFIERS = {"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}


def code(name):
    sym = x11.XStringToKeysym(MODIFIERS.get(name, name).encode())
    kc = x11.XKeysymToKeycode(display, sym) if sym else 0
    if not kc:
        raise ValueError("no key for " + name)
    return kc


for line in sys.stdin:
    chord = line.strip()
    if not chord:
        continue
    try:
        codes = [code(n) for n in chord.split("+")]
    except ValueError as e:
        print("ERROR " + str(e), flush=True)
        continue
    for kc in codes:
        xtst.XTestFakeKeyEvent(display, kc, True, 0)
    for kc in reversed(codes):
        xtst.XTestFakeKeyEvent(display, kc, False, 0)
    x11.XSync(display, False)
    print("%.3f" % (time.time() * 1000), flush=True)
