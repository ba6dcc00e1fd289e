#!/usr/bin/env python3
"""Builds and runs the deskew benchmark and prints our straightening beside Leptonica's.

Usage: bench/deskew_report.py   (builds in build/bench, the bench preset)
Each benchmark runs several times (medians). Goals: at most Leptonica's time on every page, and a
mean angle error over the pages no larger than its. (Leptonica's search ends on a grid
of 1/320 degree, so a page turned by an angle on that grid, such as 5.5, it finds
exactly.)
"""
import sys

import build

CASES = ["ccw_0_6", "ccw_1_37", "cw_2_05", "ccw_2_3", "cw_3_7", "cw_4_61", "ccw_5_5"]
HALVES = [("FindSkew/ccw_2_3", "LeptFindSkew/ccw_2_3"), ("Rotate/ccw_2_3", "LeptRotate/ccw_2_3")]


def run():
    return {name: (b["cpu_ms"], b.get("angle_error"))
            for name, b in build.medians("deskew_bench", 9).items()}


def main():
    build.ensure("deskew_bench")
    m = run()
    failed = False
    errors = [0.0, 0.0]
    print("| page turned by | ours ms | Leptonica ms | ratio | our error (deg) | Leptonica error (deg) |")
    print("|---|---:|---:|---:|---:|---:|")
    for case in CASES:
        ours, ours_error = m["Straighten/" + case]
        theirs, their_error = m["LeptFindSkewRotate/" + case]
        ratio = ours / theirs
        failed |= ratio > 1.0
        errors[0] += ours_error / len(CASES)
        errors[1] += their_error / len(CASES)
        degrees = case.replace("ccw_", "").replace("cw_", "-").replace("_", ".")
        print(f"| {degrees} | {ours:.2f} | {theirs:.2f} | {ratio:.2f} | {ours_error:.4f} | {their_error:.4f} |")
    print(f"| mean error | | | | {errors[0]:.4f} | {errors[1]:.4f} |")
    failed |= errors[0] > errors[1]
    print()
    for ours, theirs in HALVES:
        print(f"{ours:20} {m[ours][0]:7.2f} ms   {theirs:24} {m[theirs][0]:7.2f} ms")
    print()
    print("every goal met" if not failed else "GOAL MISSED")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
