#!/usr/bin/env python3
"""Builds and runs the filters benchmark and prints our times beside Leptonica's.

Usage: bench/filters_report.py [build-folder]   (default: build/bench)
The folder is configured with -DPAGIMO_BENCH=ON -DCMAKE_BUILD_TYPE=Release when it has no
build yet; the benchmark runs pinned to one core when taskset is available.
"""
import json
import os
import shutil
import subprocess
import sys

from bench_build import build

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (our benchmark, Leptonica's twin)
PAIRS = [
    ("Rotate/bilevel_90", "LeptRotate90/bilevel_ccw"),
    ("Rotate/bilevel_270", "LeptRotate90/bilevel_cw"),
    ("Rotate/colour_90", "LeptRotate90/colour_ccw"),
    ("Rotate/colour_270", "LeptRotate90/colour_cw"),
    ("BilevelConversion", "LeptLuminanceThreshold"),
    ("ConvertToBWThreshold128", "LeptLuminanceThreshold"),
]
# (benchmark, upper limit in ms or None)
ABSOLUTE = [
    ("RemoveNoise3", 40.0),
    ("RemoveIsolated3x3", 40.0),
    ("PaintMargins/bilevel", None),
    ("PaintMargins/colour", None),
    ("OneBitBmpToMemory", None),
]


def run(folder):
    command = [os.path.join(folder, "bin", "filters_bench"), "--benchmark_format=json",
               "--benchmark_min_time=1"]
    if shutil.which("taskset"):
        command = ["taskset", "-c", "0"] + command
    result = subprocess.run(command, check=True, capture_output=True, text=True)
    times = {}
    for b in json.loads(result.stdout)["benchmarks"]:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[b["name"]] = b["cpu_time"] * scale
    return times


def main():
    folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                             os.path.join(ROOT, "build", "bench"))
    build(folder, "filters_bench")
    times = run(folder)
    failed = False
    print(f"{'operation':28} {'ours ms':>9} {'Leptonica':<26} {'lept ms':>9} {'ratio':>6}")
    for ours, theirs in PAIRS:
        ratio = times[ours] / times[theirs]
        failed |= ratio > 1.0
        print(f"{ours:28} {times[ours]:9.2f} {theirs:<26} {times[theirs]:9.2f} {ratio:6.2f}")
    print()
    print(f"{'operation':28} {'ours ms':>9} {'goal ms':>9}")
    for name, limit in ABSOLUTE:
        failed |= limit is not None and times[name] > limit
        goal = f"{limit:9.0f}" if limit is not None else f"{'-':>9}"
        print(f"{name:28} {times[name]:9.2f} {goal}")
    print()
    print("every goal met" if not failed else "GOAL MISSED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
