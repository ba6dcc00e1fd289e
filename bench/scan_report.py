#!/usr/bin/env python3
"""Runs scan_bench and prints, for 50 A4 pages at 300 dpi, our time per page beyond the
source's own beside a plain copy of the page's bytes, and their ratio.

Usage: bench/scan_report.py [path/to/scan_bench] [extra benchmark arguments...]
The default binary is build/bench/bin/scan_bench (built there first).
Goal: ours / copy <= 2.0 for every row.
"""
import json
import os
import subprocess
import sys

import build

ROWS = [
    ("BilevelNative", "bilevel, native"),
    ("BilevelMemory", "bilevel, memory"),
    ("ColourNative", "colour, native"),
    ("ColourMemory", "colour, memory"),
]


def main():
    args = sys.argv[1:]
    if args and not args[0].startswith("-"):
        binary = args.pop(0)
    else:
        build.ensure("scan_bench")
        binary = os.path.join(build.BIN, "scan_bench")
    out = subprocess.run([binary, "--benchmark_format=json", *args], check=True,
                         capture_output=True, text=True).stdout
    results = {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}
    print(f"{'pages':18} {'page MB':>8} {'source ms':>10} {'ours ms':>8} {'copy ms':>8} {'ours/copy':>9}")
    for name, label in ROWS:
        b = results.get(name)
        if b is None:
            print(f"{label:18} (missing)")
            continue
        ratio = b["ours_ms"] / b["copy_ms"] if b["copy_ms"] > 0 else float("inf")
        print(f"{label:18} {b['page_bytes'] / 1e6:8.2f} {b['source_ms']:10.2f} {b['ours_ms']:8.2f} "
              f"{b['copy_ms']:8.2f} {ratio:9.2f}")


if __name__ == "__main__":
    main()
