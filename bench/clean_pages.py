#!/usr/bin/env python3
"""Character error rate of `pagimo-cli ocr` with its defaults on 30 clean bilevel A4
letters at 300 dpi (the text pages of bench/pages.py with seeds 100 to 129), page by page
and as a mean, for one or more builds side by side, and for Tesseract alone on the same
files. A change to the engine's input should leave no page reading worse.

Usage: bench/clean_pages.py [--data DIR] [--jobs N] CLI [CLI...]
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys

import pages
import searchable_bench

PAGES = 30
FIRST_SEED = 100


def make(data):
    """The pages as single-page Group 4 TIFF files, made once into data/clean30-v1."""
    folder = os.path.join(data, "clean30-v1")
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(PAGES):
        tif = os.path.join(folder, "letter%02d.tif" % i)
        if not os.path.exists(tif):
            pbm = tif[:-4] + ".pbm"
            pages.text_page(pbm, FIRST_SEED + i)
            pages.run([pages.MAGICK, pbm, "-density", "300", "-units", "PixelsPerInch",
                       "-compress", "Group4", "tiff:" + tif + ".part"])
            os.rename(tif + ".part", tif)
            os.remove(pbm)
        paths.append(tif)
    return paths


def recognise(reader, tif):
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    command = ["tesseract", tif, "-"] if reader == "tesseract" else [reader, "ocr", tif]
    return subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout


def error_rate(read, truth):
    a, b = searchable_bench.fold(read), searchable_bench.fold(truth)
    return searchable_bench.edit_distance(a, b) / len(b)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data", default=pages.DEFAULT_DATA)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("cli", nargs="+")
    args = parser.parse_args()
    paths = make(args.data)
    truths = [searchable_bench.page_truth(FIRST_SEED + i) for i in range(PAGES)]
    readers = args.cli + ["tesseract"]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        rates = {(r, i): pool.submit(lambda r=r, i=i: error_rate(recognise(r, paths[i]), truths[i]))
                 for r in readers for i in range(PAGES)}
        table = [[rates[(r, i)].result() for i in range(PAGES)] for r in readers]
    names = [os.path.relpath(r) if r != "tesseract" else r for r in readers]
    print("character error rate in %, 30 clean A4 letters at 300 dpi, defaults")
    print("%-5s " % "page" + " ".join("%12s" % ("[%d]" % k) for k in range(len(readers))))
    for i in range(PAGES):
        print("%-5d " % i + " ".join("%12.3f" % (100 * table[k][i]) for k in range(len(readers))))
    print("%-5s " % "mean" + " ".join("%12.3f" % (100 * sum(t) / PAGES) for t in table))
    for k, name in enumerate(names):
        print("[%d] %s" % (k, name))
    worse = [i for i in range(PAGES) if len(args.cli) > 1 and table[-2][i] > table[0][i]]
    if len(args.cli) > 1:
        print("pages reading worse in the last build than the first: %s" % (worse or "none"))
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main())
