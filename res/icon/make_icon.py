"""Draws the program icon (res/icon/Tessarin<size>.png): a rounded blue tile with a white
signal trace and a calibration mark. Run: python3 res/icon/make_icon.py"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "gradgen"))
from pictures import Canvas  # noqa: E402


def icon(n):
    c = Canvas(n, n)
    r = max(2, n // 6)
    top, bottom = (40, 110, 200, 255), (15, 55, 120, 255)
    for y in range(n):
        f = y / max(1, n - 1)
        col = [int(round(a + (b - a) * f)) for a, b in zip(top, bottom)]
        for x in range(n):
            # rounded corners
            dx = max(r - x, 0, x - (n - 1 - r))
            dy = max(r - y, 0, y - (n - 1 - r))
            if dx * dx + dy * dy <= r * r:
                c.put(x, y, col)
    # a step response settling on its target: the signal a technician calibrates
    white = (255, 255, 255, 255)
    amber = (255, 190, 40, 255)
    m = n / 8.0
    w = max(1, n // 16)
    target = n * 0.38
    c.rect(int(m), int(target), int(n - m), int(target) + w, amber)
    prev = None
    for i in range(int(m), int(n - m)):
        t = (i - m) / (n - 2 * m)
        level = n * 0.78 if t < 0.22 else target + (n * 0.4) * math.exp(-(t - 0.22) * 7) * math.cos((t - 0.22) * 22)
        y = int(round(level))
        ys = [y] if prev is None else range(min(prev, y), max(prev, y) + 1)
        for yy in ys:
            c.rect(i, yy, i + w, yy + w, white)
        prev = y
    return c


here = os.path.dirname(os.path.abspath(__file__))
for size in (16, 32, 48, 256):
    with open(os.path.join(here, "Tessarin%d.png" % size), "wb") as f:
        f.write(icon(size).png())
