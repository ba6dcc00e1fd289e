#!/usr/bin/env python3
"""Builds the benchmarks (build/bench) and prints every table: the pages, the start of
pagimo-cli, whole processes beside libtiff's tools and img2pdf, our codecs beside libtiff,
the filters and the local threshold beside Leptonica, and the OCR run's share.

Usage: bench/run_all.py
"""
import os
import subprocess
import sys

import build
import pages

HERE = os.path.dirname(os.path.abspath(__file__))
REPORTS = [
    ("Start of pagimo-cli", "cli_start.py"),
    ("Whole processes", "process_bench.py"),
    ("Codecs in process, beside libtiff", "tiff_report.py"),
    ("Filters and rotation in process, beside Leptonica", "filters_report.py"),
    ("Local threshold of a grey page, beside Leptonica's Sauvola", "threshold_report.py"),
    ("OCR run", "ocr_report.py"),
]


def main():
    build.ensure("tiff_bench", "filters_bench", "threshold_bench", "ocr_bench", "pagimo-cli", "pagimo_assets",
                 "pagimo_engine_files")
    paths = pages.make()
    print(pages.describe(paths))
    status = 0
    for title, script in REPORTS:
        print("\n== %s ==" % title, flush=True)
        status |= subprocess.run([sys.executable, os.path.join(HERE, script)]).returncode
    return status


if __name__ == "__main__":
    sys.exit(main())
