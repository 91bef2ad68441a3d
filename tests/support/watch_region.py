#!/usr/bin/python3
# Watches a small rectangle of the X screen for a while, sampling it every few
# milliseconds straight from the server (XGetImage), and writes each state it
# differs into, in order, as a PPM picture; prints one line per state:
# "milliseconds ink" where ink counts the pixels that differ from the first
# sample by more than 40 in some channel.
# Usage: watch_region.py X Y W H SECONDS OUTDIR
import ctypes
import ctypes.util
import os
import sys
import time


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


def main():
    x, y, w, h = (int(v) for v in sys.argv[1:5])
    seconds = float(sys.argv[5])
    outdir = sys.argv[6]
    os.makedirs(outdir, exist_ok=True)
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                               ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    root = xlib.XDefaultRootWindow(display)

    def sample():
        img = xlib.XGetImage(display, root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        im = img.contents
        if im.bits_per_pixel != 32:
            sys.exit("expected 32 bits per pixel, got %d" % im.bits_per_pixel)
        raw = ctypes.string_at(im.data, im.bytes_per_line * h)
        rows = [raw[r * im.bytes_per_line:r * im.bytes_per_line + 4 * w] for r in range(h)]
        xlib.XFree(im.data)
        xlib.XFree(img)
        # BGRX to RGB
        return b"".join(bytes((row[i + 2], row[i + 1], row[i])) for row in rows for i in range(0, 4 * w, 4))

    def ink(pixels, base):
        return sum(1 for i in range(0, len(pixels), 3)
                   if max(abs(pixels[i + k] - base[i + k]) for k in range(3)) > 40)

    start = time.monotonic()
    base = last = sample()
    states = 0

    def write(pixels, t):
        nonlocal states
        with open(os.path.join(outdir, "state%02d.ppm" % states), "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + pixels)
        print("%d %d" % (t, ink(pixels, base)), flush=True)
        states += 1

    write(base, 0)
    while time.monotonic() - start < seconds:
        pixels = sample()
        if pixels != last:
            write(pixels, int((time.monotonic() - start) * 1000))
            last = pixels
        time.sleep(0.002)


if __name__ == "__main__":
    main()
