#!/usr/bin/env python3
"""Runs scan_window_bench and prints the scan window's Save beside SaveTiffDocument alone,
in ms per page, on 50 bilevel A4 pages (Group 4) and 10 colour A4 pages (LZW).

Usage: bench/scan_window_report.py [path/to/scan_window_bench] [extra benchmark arguments...]
The default binary is build/bench/bin/scan_window_bench (built there first).
Each of nine iterations saves the pages three ways one after the other (SaveTiffDocument
alone, the window's Save, the main window showing page 1 of the result); the figures are
the medians of wall time (the writer codes a page's strips on worker threads).
Goal: the window adds at most 5 % to SaveTiffDocument. The window's figure includes the
hand-over, where the main window reads and shows page 1 as an Open does; the last
column leaves that out.
"""
import json
import os
import subprocess
import sys

import build


def main():
    args = sys.argv[1:]
    if args and not args[0].startswith("-"):
        binary = args.pop(0)
    else:
        build.ensure("scan_window_bench")
        binary = os.path.join(build.BIN, "scan_window_bench")
    out = subprocess.run([binary, "--benchmark_format=json", *args],
                         check=True, stdout=subprocess.PIPE).stdout
    runs = {b["run_name"]: b for b in json.loads(out)["benchmarks"]}
    misses = []
    print(f"{'pages':26} {'SaveTiffDocument':>17} {'window Save':>12} {'added':>7}"
          f" {'less hand-over':>15} {'added':>7}")
    for arg, label in (("0", "50 bilevel A4 (Group 4)"), ("1", "10 colour A4 (LZW)")):
        run = runs[f"Save/{arg}/iterations:9"]
        core, window, shown = (run["core_ms_per_page"], run["window_ms_per_page"],
                               run["handover_ms_per_page"])
        added = window / core - 1
        inner = (window - shown) / core - 1
        print(f"{label:26} {core:14.2f} ms {window:9.2f} ms {100 * added:6.1f}%"
              f" {window - shown:12.2f} ms {100 * inner:6.1f}%")
        if inner > 0.05:
            misses.append(label)
    print("goal: at most 5 % added" + (" -- missed: " + ", ".join(misses) if misses else " -- met"))
    return 1 if misses else 0


if __name__ == "__main__":
    sys.exit(main())
