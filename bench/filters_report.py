#!/usr/bin/env python3
"""Builds and runs the filters benchmark on the pages of bench/pages.py and prints our
times beside Leptonica's: CPU times, medians of five repetitions.

Usage: bench/filters_report.py [extra benchmark arguments...]
"""
import sys

import build
import pages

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


def run():
    paths = pages.make()
    results = build.medians("filters_bench", 5, *sys.argv[1:], paths["text_page"], paths["photo_page"])
    return {name: b["cpu_ms"] for name, b in results.items()}


def main():
    build.ensure("filters_bench")
    times = run()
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
