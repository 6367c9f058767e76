#!/usr/bin/env python3
"""Writes point files that exercise the arithmetic and the messages, for comparing two builds.

Usage: generate_inputs.py FOLDER [COUNT, default 300] [SEED, default 1]

Each file is FOLDER/NNN-kind.txt. The kinds cycle: uniform points at many scales, clusters,
points on a circle (many ties of distances), collinear and repeated points, far pairs (the
invalid operation), huge and tiny magnitudes (overflow, subnormals), decimal commas, bad lines, a
coordinate beyond the double range, fewer than three points, more than 3500 lines, and sets that
make the search repeat itself at large coordinates. The same COUNT and SEED give the same files.
"""
import math
import random
import sys


def number(value, decimals):
    text = f"{value:.{decimals}f}"
    return text


def uniform(rng):
    n = rng.choice([3, 4, 5, 7, 10, 30, 100, 300, 1000, 3500])
    scale = 10.0 ** rng.randint(-6, 12)
    decimals = rng.randint(0, 9)
    return [(number(rng.uniform(-scale, scale), decimals), number(rng.uniform(-scale, scale), decimals))
            for _ in range(n)]


def clustered(rng):
    centres = [(rng.uniform(-1e3, 1e3), rng.uniform(-1e3, 1e3)) for _ in range(rng.randint(1, 4))]
    spread = 10.0 ** rng.randint(-7, 1)
    points = []
    for _ in range(rng.randint(3, 400)):
        cx, cy = rng.choice(centres)
        points.append((number(cx + rng.gauss(0, spread), 9), number(cy + rng.gauss(0, spread), 9)))
    return points


def cocircular(rng):
    # Integer points on a circle of radius 5, 25, 65 or a multiple, shuffled, or rounded
    # points of a circle: many pairs and vertices at equal distances.
    if rng.random() < 0.5:
        r = rng.choice([5, 25, 65, 325, 1105])
        k = rng.choice([1, 3, 1000])
        points = [(x * k, y * k) for x in range(-r, r + 1) for y in range(-r, r + 1) if x * x + y * y == r * r]
        rng.shuffle(points)
        return [(str(x), str(y)) for x, y in points[: rng.randint(3, len(points))]]
    n = rng.randint(3, 500)
    radius = 10.0 ** rng.randint(-3, 11)
    decimals = rng.randint(0, 6)
    return [(number(radius * math.cos(2 * math.pi * i / n), decimals),
             number(radius * math.sin(2 * math.pi * i / n), decimals)) for i in range(n)]


def degenerate(rng):
    # On a line, repeated points, or all the same point.
    choice = rng.randint(0, 2)
    if choice == 0:
        a, b = rng.randint(-5, 5), rng.randint(-5, 5)
        return [(str(i), str(a * i + b)) for i in rng.sample(range(-50, 50), rng.randint(3, 20))]
    if choice == 1:
        base = [(str(rng.randint(-9, 9)), str(rng.randint(-9, 9))) for _ in range(rng.randint(2, 6))]
        return [rng.choice(base) for _ in range(rng.randint(3, 30))]
    point = (number(rng.uniform(-10, 10), 3), number(rng.uniform(-10, 10), 3))
    return [point] * rng.randint(3, 10)


def magnitudes(rng):
    # Huge coordinates (overflow in the side test or the distances) and tiny ones (subnormals).
    exponent = rng.choice([rng.randint(60, 308), rng.randint(-330, -280), rng.randint(9, 13)])
    points = []
    for _ in range(rng.randint(3, 8)):
        mantissa = [rng.uniform(-9.99, 9.99) for _ in range(2)]
        points.append(tuple(decimal_text(m, exponent) for m in mantissa))
    return points


def decimal_text(mantissa, exponent):
    """mantissa x 10^exponent as a plain decimal text without an exponent."""
    sign = "-" if mantissa < 0 else ""
    digits = f"{abs(mantissa):.6f}".replace(".", "")  # 7 digits, the point after the first
    point = 1 + exponent
    if point <= 0:
        return sign + "0." + "0" * (-point) + digits
    if point >= len(digits):
        return sign + digits + "0" * (point - len(digits))
    return sign + digits[:point] + "." + digits[point:]


def cycling(rng):
    # Integer points near a circle of radius 1e10 to 1e12: the search may repeat itself.
    radius = rng.uniform(1, 10) * 10 ** rng.randint(9, 13)
    points = []
    for _ in range(rng.choice([5, 6, 6, 8, 12, 40])):
        angle = rng.uniform(0, 2 * math.pi)
        points.append((str(round(radius * math.cos(angle))), str(round(radius * math.sin(angle)))))
    return points


def far_pair(rng):
    # Two points 10^10 and more apart and points between them: rounding can put an end of the
    # diameter outside its own circle, and the triangle then names a point twice.
    scale = 10 ** rng.randint(10, 13)
    a = (rng.uniform(-scale, scale), rng.uniform(-scale, scale))
    b = (rng.uniform(-scale, scale), rng.uniform(-scale, scale))
    points = [a, b]
    for _ in range(rng.randint(1, 5)):
        t = rng.random()
        points.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
    return [(number(x, 3), number(y, 3)) for x, y in points]


def lines_of(points, rng):
    separators = ["\t", " ", "   ", "\t  "]
    return [x + rng.choice(separators) + y for x, y in points]


def special(rng, index):
    """Files about the reader's rules and messages, each with some good points first."""
    good = lines_of(uniform(rng)[: rng.randint(0, 5)], rng)
    bad = rng.choice([
        "1 2 3", "a 1", "1;2", "-", "1.2.3 4", "1-2 3", "1 --2", "5", "1,2", "+1 2", "1e5 2",
        "1\t\t2", "1 \t2", "1 - 2", ". .", ".5 -.5", "-0 -.", "007 1.", "1, 2", "1 ,2",
        "1" + "0" * 400 + " 1", "-" + "9" * 320 + " 0", "0." + "0" * 330 + "5 1",
        "\u00e41 2", "1 2\u00df",
    ])
    kind = index % 5
    if kind == 0:  # a bad line among good ones
        return good + [bad] + good
    if kind == 1:  # decimal commas and blank lines
        return ["", "  "] + [line.replace(".", ",") for line in good] + ["", bad.replace(".", ",")]
    if kind == 2:  # more than 3500 lines
        return [f"{rng.randint(-99, 99)} {rng.randint(-99, 99)}" for _ in range(3500 + rng.randint(1, 20))]
    if kind == 3:  # fewer than three points, or none
        return good[: rng.randint(0, 2)]
    return good + ["1" + "0" * rng.randint(300, 320) + " 0"]  # near and beyond the double range


KINDS = [("uniform", uniform), ("clustered", clustered), ("cocircular", cocircular),
         ("degenerate", degenerate), ("magnitudes", magnitudes), ("cycling", cycling),
         ("far-pair", far_pair)]


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    for index in range(count):
        slot = index % (len(KINDS) + 1)
        if slot == len(KINDS):
            name, lines = "lines", special(rng, index // (len(KINDS) + 1))
        else:
            name, make = KINDS[slot]
            lines = lines_of(make(rng), rng)
        ending = rng.choice(["\n", "\r\n", "\r"])
        with open(f"{folder}/{index:03d}-{name}.txt", "w", encoding="utf-8", newline="") as out:
            out.write(ending.join(lines) + (ending if rng.random() < 0.8 else ""))


if __name__ == "__main__":
    main()
