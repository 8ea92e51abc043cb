#!/usr/bin/env python3
# What a window redraws: records the X Damage rectangles of WINDOW (its
# children included) on $DISPLAY. Reads commands a line: "start" clears what
# was recorded, "stop" prints it as one JSON line {"rects": N, "area": px,
# "boxes": [[x, y, w, h, count], ...]} (the distinct rectangles, largest
# first). The area counts every rectangle each time it was drawn.
#   damage.py WINDOW
import ctypes
import json
import select
import sys

x11 = ctypes.CDLL("libX11.so.6")
xd = ctypes.CDLL("libXdamage.so.1")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
xd.XDamageCreate.restype = ctypes.c_ulong
xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

RAW_RECTANGLES = 0


class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class DamageNotify(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("drawable", ctypes.c_ulong),
        ("damage", ctypes.c_ulong),
        ("level", ctypes.c_int),
        ("more", ctypes.c_int),
        ("timestamp", ctypes.c_ulong),
        ("area", Rect),
        ("geometry", Rect),
    ]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("damage", DamageNotify), ("pad", ctypes.c_long * 24)]


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
event_base, error_base = ctypes.c_int(), ctypes.c_int()
if not xd.XDamageQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
    sys.exit("no Damage extension")
xd.XDamageCreate(display, int(sys.argv[1], 0), RAW_RECTANGLES)
x11.XFlush(display)

boxes = {}
fd = x11.XConnectionNumber(display)
ev = Event()
print("ready", flush=True)
while True:
    ready, _, _ = select.select([fd, sys.stdin], [], [])
    while x11.XPending(display):
        x11.XNextEvent(display, ctypes.byref(ev))
        if ev.type == event_base.value:
            a = ev.damage.area
            key = (a.x, a.y, a.width, a.height)
            boxes[key] = boxes.get(key, 0) + 1
    if sys.stdin in ready:
        line = sys.stdin.readline()
        if not line:
            break
        cmd = line.strip()
        if cmd == "start":
            boxes = {}
        elif cmd == "stop":
            ordered = sorted(boxes.items(), key=lambda kv: -kv[0][2] * kv[0][3])
            print(json.dumps({
                "rects": sum(boxes.values()),
                "area": sum(w * h * n for (_, _, w, h), n in boxes.items()),
                "boxes": [[x, y, w, h, n] for (x, y, w, h), n in ordered[:12]],
            }), flush=True)
