#!/usr/bin/env python3
"""The Python module's figures: a call's overhead over the C++ call, and a batch of 100,000 point
sets against the program run once per set (estimated from RUNS runs).

Usage: PYTHONPATH=BUILD/python library_bench.py BUILD [RUNS, default 2000]
The sets are those of zirkona_library_bench's batch: sizes spread evenly on a log scale from 3 to
3500, uniform in [0, 1000) with three decimals, 1000 distinct sets used 100 times each.
"""
import os
import subprocess
import sys
import tempfile
import time

import numpy as np

import zirkona

BATCH = 100_000


def distinct_sets():
    rng = np.random.default_rng(28)
    sizes = np.exp(rng.uniform(np.log(3), np.log(3500), size=1000)).astype(int)
    return [rng.integers(0, 1_000_000, size=(n, 2)) / 1000.0 for n in sizes]


def per_call(points, repeat=200_000):
    best = float("inf")
    for _ in range(5):
        start = time.perf_counter()
        for _ in range(repeat):
            zirkona.enclosing_circle(points)
        best = min(best, (time.perf_counter() - start) / repeat)
    return best


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    triangle = np.array([[0.0, 0.0], [2.0, 0.0], [1.0, 2.0]])
    for n in (3, 100, 3500):
        points = triangle if n == 3 else np.random.default_rng(7).integers(0, 1_000_000, size=(n, 2)) / 1000.0
        seconds = per_call(points, repeat=200_000 if n < 1000 else 5_000)
        print(f"enclosing_circle, {n} points: {seconds * 1e6:.3f} µs a call")
    seconds = per_call(triangle.tolist())
    print(f"enclosing_circle, 3 points as a list: {seconds * 1e6:.3f} µs a call")

    sets = distinct_sets()
    batch = [sets[k % 1000] for k in range(BATCH)]
    for threads in (1, 0):
        start = time.perf_counter()
        zirkona.enclosing_circles(batch, threads=threads)
        seconds = time.perf_counter() - start
        label = "every core" if threads == 0 else "one thread"
        print(f"enclosing_circles, {BATCH} sets, {label}: {seconds:.2f} s, {BATCH / seconds:,.0f} sets/s")

    # The program once per set, as a caller without the library runs it.
    program = os.path.join(build, "zirkona")
    with tempfile.TemporaryDirectory() as folder:
        files = []
        for k, points in enumerate(sets[:100]):
            path = os.path.join(folder, f"{k}.txt")
            np.savetxt(path, points, fmt="%.3f")
            files.append(path)
        out = os.path.join(folder, "out.txt")
        start = time.perf_counter()
        for k in range(runs):
            subprocess.run([program, files[k % len(files)], out], check=True)
        seconds = (time.perf_counter() - start) / runs
    print(f"the program once per set: {seconds * 1e3:.3f} ms a run, {1 / seconds:,.0f} sets/s, "
          f"{BATCH * seconds:.0f} s for {BATCH} sets (from {runs} runs)")


if __name__ == "__main__":
    main()
