#!/usr/bin/env python3
"""Runs tiff_bench and prints our time / libtiff's time for each operation, and our coded
size / libtiff's for the codings that produce bytes.

Usage: bench/tiff_report.py [path/to/tiff_bench] [extra benchmark arguments...]
The default binary is build/bench/bin/tiff_bench (configure with -DPAGIMO_BENCH=ON).
Times are CPU times (less disturbed by other load on the machine than wall times).
Goals: every time ratio <= 1.00, every size ratio <= 1.01.
"""
import json
import os
import subprocess
import sys

OPERATIONS = [
    ("G4Encode", "Group 4 encode, text page"),
    ("G4Decode", "Group 4 decode, text page"),
    ("LzwEncode", "LZW + predictor encode, colour page"),
    ("LzwDecode", "LZW + predictor decode, colour page"),
    ("PackBitsEncode", "PackBits encode, colour page"),
    ("ReadPage100", "read page 100 of 100 (G4)"),
    ("LoadDocument", "load all 100 pages (G4)"),
]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    args = sys.argv[1:]
    binary = args.pop(0) if args and not args[0].startswith("-") else os.path.join(
        root, "build", "bench", "bin", "tiff_bench")
    # Medians of five repetitions: single runs of the longer cases vary by several percent.
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true", *args], check=True,
                         stdout=subprocess.PIPE).stdout
    results = {b["run_name"]: b for b in json.loads(out)["benchmarks"]
               if b.get("aggregate_name") == "median"}

    print(f"{'operation':40} {'ours ms':>10} {'libtiff ms':>11} {'time':>7} {'size':>7}")
    misses = []
    for key, label in OPERATIONS:
        ours, theirs = results.get(key + "_ours"), results.get(key + "_libtiff")
        if not ours or not theirs or ours.get("error_occurred") or theirs.get("error_occurred"):
            print(f"{label:40} {'not measured':>30}")
            misses.append(label)
            continue
        time_ratio = ours["cpu_time"] / theirs["cpu_time"]
        size = ""
        if "bytes" in ours and "bytes" in theirs and theirs["bytes"] > 0:
            size_ratio = ours["bytes"] / theirs["bytes"]
            size = f"{size_ratio:7.3f}"
            if size_ratio > 1.01:
                misses.append(label + " (size)")
        if time_ratio > 1.0:
            misses.append(label + " (time)")
        print(f"{label:40} {ours['cpu_time']:10.2f} {theirs['cpu_time']:11.2f} "
              f"{time_ratio:7.2f} {size:>7}")
    print()
    print("goals met" if not misses else "goals missed: " + "; ".join(misses))


if __name__ == "__main__":
    main()
