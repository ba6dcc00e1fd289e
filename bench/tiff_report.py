#!/usr/bin/env python3
"""Builds and runs tiff_bench on the pages of bench/pages.py and prints our time /
libtiff's time for each operation, and our coded size / libtiff's for the codings that
produce bytes.

Usage: bench/tiff_report.py [extra benchmark arguments...]
Times are CPU times (less disturbed by other load on the machine than wall times),
medians of five repetitions. Goals: every time ratio <= 1.00, every size ratio <= 1.01.
"""
import sys

import build
import pages

OPERATIONS = [
    ("G4Encode", "Group 4 encode, text page"),
    ("G4Decode", "Group 4 decode, text page"),
    ("LzwEncode", "LZW + predictor encode, photo page"),
    ("LzwDecode", "LZW + predictor decode, photo page"),
    ("PackBitsEncode", "PackBits encode, photo page"),
    ("ReadPage100", "read page 100 of 100 (G4)"),
    ("LoadDocument", "load all 100 pages (G4)"),
]


def main():
    build.ensure("tiff_bench")
    paths = pages.make()
    results = build.medians("tiff_bench", 5, *sys.argv[1:], paths["text_page"], paths["photo_page"])

    print(f"{'operation':40} {'ours ms':>10} {'libtiff ms':>11} {'time':>7} {'size':>7}")
    misses = []
    for key, label in OPERATIONS:
        ours, theirs = results.get(key + "_ours"), results.get(key + "_libtiff")
        if not ours or not theirs or ours.get("error_occurred") or theirs.get("error_occurred"):
            print(f"{label:40} {'not measured':>30}")
            misses.append(label)
            continue
        time_ratio = ours["cpu_ms"] / theirs["cpu_ms"]
        size = ""
        if "bytes" in ours and "bytes" in theirs and theirs["bytes"] > 0:
            size_ratio = ours["bytes"] / theirs["bytes"]
            size = f"{size_ratio:7.3f}"
            if size_ratio > 1.01:
                misses.append(label + " (size)")
        if time_ratio > 1.0:
            misses.append(label + " (time)")
        print(f"{label:40} {ours['cpu_ms']:10.2f} {theirs['cpu_ms']:11.2f} "
              f"{time_ratio:7.2f} {size:>7}")
    print()
    print("goals met" if not misses else "goals missed: " + "; ".join(misses))


if __name__ == "__main__":
    main()
