#!/usr/bin/python3
"""Reads what an X display shows, for the end-to-end tests.

  xprobe.py watch NAME X Y W H SECONDS OUT_PREFIX
      Waits for a mapped window named NAME, then grabs the area X,Y,W,H of the
      screen (relative to the window's bottom-aligned 1000 x 500 content) every
      few milliseconds for SECONDS. Prints "state <ms>" for each thing the
      area showed in turn (ms after the window was first seen), and writes the
      last one to OUT_PREFIX-last.ppm, the one before it to OUT_PREFIX-before.ppm.
  xprobe.py cursor
      Prints "<width> <height> <xhot> <yhot>" of the pointer's cursor now, read
      through the XFixes extension.
  xprobe.py cursor-is-png PNG
  xprobe.py cursor-is-theme NAME
      Exit status 0 when the pointer's cursor has the PNG's pixels, or those of
      the X cursor theme's cursor NAME (XCURSOR_THEME, XCURSOR_SIZE).
"""
import ctypes
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import xfixes  # noqa: F401  (registers the extension's methods)


def find_window(d, name):
    stack = [d.screen().root]
    while stack:
        w = stack.pop()
        try:
            if w.get_wm_name() == name and w.get_attributes().map_state == X.IsViewable:
                return w
            stack.extend(w.query_tree().children)
        except Exception:
            pass
    return None


def content_origin(d, w):
    """The screen position of the content area: the window's lowest 500 rows."""
    g = w.get_geometry()
    t = w.translate_coords(d.screen().root, 0, 0)
    return -t.x, -t.y + g.height - 500


def grab(d, x, y, w, h):
    img = d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
    return bytes(img.data)


def write_ppm(path, data, w, h):
    rgb = bytearray()
    for i in range(0, len(data), 4):
        b, g, r = data[i], data[i + 1], data[i + 2]
        rgb += bytes((r, g, b))
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb))


def watch(name, x, y, w, h, seconds, prefix):
    d = display.Display()
    deadline = time.monotonic() + 30
    win = None
    while win is None and time.monotonic() < deadline:
        win = find_window(d, name)
        if win is None:
            time.sleep(0.005)
    if win is None:
        print("no window")
        return 1
    seen = time.monotonic()
    ox, oy = content_origin(d, win)
    states = [(0, grab(d, ox + x, oy + y, w, h))]
    while time.monotonic() - seen < seconds:
        cur = grab(d, ox + x, oy + y, w, h)
        if cur != states[-1][1]:
            states.append((int((time.monotonic() - seen) * 1000), cur))
        time.sleep(0.005)
    before = states[-2][1] if len(states) > 1 else states[0][1]
    write_ppm(prefix + "-before.ppm", before, w, h)
    write_ppm(prefix + "-last.ppm", states[-1][1], w, h)
    for ms, _ in states:
        print("state", ms)
    return 0


def cursor_now():
    d = display.Display()
    d.xfixes_query_version()  # the extension answers nothing else before this
    return d.xfixes_get_cursor_image(d.screen().root)


def rgba_of_cursor(c):
    out = bytearray()
    for p in c.cursor_image:
        a, r, g, b = (p >> 24) & 255, (p >> 16) & 255, (p >> 8) & 255, p & 255
        out += bytes((r, g, b, a))
    return bytes(out)


def same_pixels(a, b, tolerance=3):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))


def cursor_is_png(path):
    c = cursor_now()
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout.split()
    if [int(size[0]), int(size[1])] != [c.width, c.height]:
        print("cursor %dx%d, picture %sx%s" % (c.width, c.height, size[0], size[1]), file=sys.stderr)
        return 1
    # Premultiplied like the cursor, for a fair comparison of soft edges.
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True).stdout
    pre = bytearray()
    for i in range(0, len(raw), 4):
        r, g, b, a = raw[i:i + 4]
        pre += bytes((r * a // 255, g * a // 255, b * a // 255, a))
    return 0 if same_pixels(rgba_of_cursor(c), bytes(pre)) else 1


class XcursorImage(ctypes.Structure):
    _fields_ = [("version", ctypes.c_uint), ("size", ctypes.c_uint), ("width", ctypes.c_uint),
                ("height", ctypes.c_uint), ("xhot", ctypes.c_uint), ("yhot", ctypes.c_uint),
                ("delay", ctypes.c_uint), ("pixels", ctypes.POINTER(ctypes.c_uint32))]


def cursor_is_theme(name):
    import os
    lib = ctypes.CDLL("libXcursor.so.1")
    lib.XcursorLibraryLoadImage.restype = ctypes.POINTER(XcursorImage)
    theme = os.environ.get("XCURSOR_THEME", "default").encode()
    size = int(os.environ.get("XCURSOR_SIZE", "24"))
    p = lib.XcursorLibraryLoadImage(name.encode(), theme, size)
    if not p:
        print("the theme has no cursor " + name, file=sys.stderr)
        return 1
    img = p.contents
    c = cursor_now()
    if (img.width, img.height, img.xhot, img.yhot) != (c.width, c.height, c.xhot, c.yhot):
        print("cursor %dx%d hot %d,%d; theme's %dx%d hot %d,%d" % (c.width, c.height, c.xhot, c.yhot, img.width,
              img.height, img.xhot, img.yhot), file=sys.stderr)
        return 1
    theirs = [img.pixels[i] for i in range(img.width * img.height)]
    return 0 if list(c.cursor_image) == theirs else 1


def main(argv):
    if argv[0] == "watch":
        return watch(argv[1], *map(int, argv[2:6]), float(argv[6]), argv[7])
    if argv[0] == "cursor":
        c = cursor_now()
        print(c.width, c.height, c.xhot, c.yhot)
        return 0
    if argv[0] == "cursor-is-png":
        return cursor_is_png(argv[1])
    if argv[0] == "cursor-is-theme":
        return cursor_is_theme(argv[1])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
