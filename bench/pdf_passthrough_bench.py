#!/usr/bin/env python3
"""The Group 4 pass-through of whole processes: pagimo-cli convert x.tif x.pdf beside
tiff2pdf -o x.pdf x.tif on 20, 100 and 1000 one-strip A4 pages at 300 dpi (the letters of
bench/pages.py, repeated), wall time medians of alternating runs as process_bench.py
measures them.

Usage: bench/pdf_passthrough_bench.py [--cli PATH] [--data DIR] [--rounds N] [--pairs N]
"""
import os
import subprocess
import sys

import pages
import process_bench

COUNTS = (20, 100, 1000)


def document(paths, count):
    """The count-page one-strip document, made once beside the pages' other files."""
    twenty = paths["text20_1strip"]
    if count == 20:
        return twenty
    path = os.path.join(os.path.dirname(twenty), "text%d-g4-1strip.tif" % count)
    if not os.path.exists(path):
        scratch = path + ".%d.part" % os.getpid()
        subprocess.run(["tiffcp", "-c", "g4", "-r", str(pages.HEIGHT)] + [twenty] * (count // 20) +
                       [scratch], check=True)
        os.rename(scratch, path)
    return path


def main():
    args = process_bench.arguments(__doc__)
    if not os.access(args.cli, os.X_OK):
        sys.exit("pdf_passthrough_bench: no pagimo-cli at %s (build it, or pass --cli)" % args.cli)
    paths = pages.make(args.data)
    print("%-24s %9s %9s %6s" % ("G4 pages, 1 strip", "ours s", "tiff2pdf s", "time"))
    for count in COUNTS:
        source = document(paths, count)
        ours, theirs = process_bench.measure([args.cli, "convert", source, "{out}"],
                                             ["tiff2pdf", "-o", "{out}", source], ".pdf",
                                             args.rounds, args.pairs)
        print("%-24d %9.4f %9.4f %6.2f" % (count, ours[0], theirs[0], ours[0] / theirs[0]),
              flush=True)
    print("time: ours / tiff2pdf. Medians of %d alternating runs of each." %
          (args.rounds * args.pairs))


if __name__ == "__main__":
    main()
