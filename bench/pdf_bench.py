#!/usr/bin/env python3
"""Times pagimo-cli's PDF output against img2pdf, each as a whole process.

1. Bilevel: a 20-page 2480 x 3508 Group 4 TIFF of rendered text (300 dpi) to PDF, by
   `pagimo-cli convert` and by `img2pdf` (which embeds the Group 4 data as it is).
2. Colour: a 5-page 2480 x 3508 colour document to PDF with JPEG quality 80, by
   `pagimo-cli convert` from an uncompressed TIFF and by `cjpeg -quality 80` of each page
   (from PPM) followed by `img2pdf`.

The pages are made once with ImageMagick and kept in the data folder. Timing uses
hyperfine when it is installed, else this script's own repeated runs. Prints the mean
time of each side and the ratio ours / theirs (goal: at most 1.0).

Usage: bench/pdf_bench.py [--cli build/bench/bin/pagimo-cli] [--data DIR] [--runs N]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAGICK = "/usr/bin/convert"
WIDTH, HEIGHT = 2480, 3508
WORDS = ("the of scanned page document text engine recognition paper folder office "
         "invoice letter contract number amount date signature copy archive record "
         "customer account reference total payment delivery address order report "
         "meeting minutes summary quality figure table appendix section chapter").split()


def run(args, **kwargs):
    subprocess.run(args, check=True, **kwargs)


def page_text(rng, lines=62, words_per_line=12):
    out = []
    for _ in range(lines):
        out.append(" ".join(rng.choice(WORDS) for _ in range(words_per_line)).capitalize())
    return "\n".join(out)


def make_bilevel(data, pages=20):
    target = os.path.join(data, "text20.tif")
    if os.path.exists(target):
        return target
    rng = random.Random(20)
    parts = []
    for i in range(pages):
        part = os.path.join(data, "text%02d.tif" % i)
        run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "xc:white", "-density", "300",
             "-units", "PixelsPerInch", "-font", "DejaVu-Sans", "-pointsize", "10",
             "-fill", "black", "-annotate", "+170+220", page_text(rng),
             "-monochrome", "-compress", "Group4", part])
        parts.append(part)
    run(["tiffcp"] + parts + [target + ".part"])
    os.replace(target + ".part", target)
    for part in parts:
        os.remove(part)
    return target


def make_colour(data, pages=5):
    target = os.path.join(data, "colour5.tif")
    ppms = [os.path.join(data, "colour%d.ppm" % i) for i in range(pages)]
    if os.path.exists(target) and all(os.path.exists(p) for p in ppms):
        return target, ppms
    rng = random.Random(5)
    for i, ppm in enumerate(ppms):
        run([MAGICK, "-seed", str(i + 1), "-size", "%dx%d" % (WIDTH // 4, HEIGHT // 4),
             "plasma:", "-resize", "%dx%d!" % (WIDTH, HEIGHT), "-density", "300",
             "-units", "PixelsPerInch", "-font", "DejaVu-Sans", "-pointsize", "14",
             "-fill", "navy", "-annotate", "+170+300", page_text(rng, 30, 9),
             "-type", "TrueColor", "-depth", "8", ppm])
    tifs = [p[:-4] + ".tif" for p in ppms]
    for ppm, tif in zip(ppms, tifs):
        run([MAGICK, ppm, "-compress", "None", tif])
    # One strip per page.
    run(["tiffcp", "-c", "none", "-r", str(HEIGHT)] + tifs + [target + ".part"])
    os.replace(target + ".part", target)
    for tif in tifs:
        os.remove(tif)
    return target, ppms


def own_timing(command, runs):
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
    return statistics.mean(times)


def measure(commands, runs):
    """Mean seconds of each shell command, run alternately by hyperfine when present."""
    if shutil.which("hyperfine"):
        with tempfile.NamedTemporaryFile(suffix=".json") as result:
            run(["hyperfine", "--warmup", "1", "--runs", str(runs), "--style", "none",
                 "--export-json", result.name] + commands, stdout=subprocess.DEVNULL)
            data = json.load(open(result.name))
        return [r["mean"] for r in data["results"]]
    return [own_timing(c, runs) for c in commands]


def quote(path):
    return "'" + path.replace("'", "'\\''") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "pagimo-cli"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build", "bench-data", "pdf"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    if not os.access(args.cli, os.X_OK):
        sys.exit("pdf_bench: no pagimo-cli at %s (build it, or pass --cli)" % args.cli)
    for tool in ("img2pdf", "cjpeg", "tiffcp", MAGICK):
        if not shutil.which(tool):
            sys.exit("pdf_bench: %s is not installed" % tool)
    os.makedirs(args.data, exist_ok=True)
    text = make_bilevel(args.data)
    colour, ppms = make_colour(args.data)

    work = tempfile.mkdtemp(prefix="pagimo_pdf_bench_")
    try:
        out = lambda name: quote(os.path.join(work, name))
        jpegs = " ".join(out("c%d.jpg" % i) for i in range(len(ppms)))
        colour_theirs = "; ".join(
            "cjpeg -quality 80 %s > %s" % (quote(p), out("c%d.jpg" % i))
            for i, p in enumerate(ppms)) + "; img2pdf %s -o %s" % (jpegs, out("theirs-c.pdf"))
        rows = [
            ("20 bilevel pages, Group 4",
             "%s convert %s %s" % (quote(args.cli), quote(text), out("ours-b.pdf")),
             "img2pdf %s -o %s" % (quote(text), out("theirs-b.pdf"))),
            ("5 colour pages, JPEG q80",
             "%s convert %s %s" % (quote(args.cli), quote(colour), out("ours-c.pdf")),
             colour_theirs),
        ]
        print("%-28s %10s %10s %8s" % ("case", "ours s", "theirs s", "ratio"))
        for name, ours, theirs in rows:
            t_ours, t_theirs = measure([ours, theirs], args.runs)
            print("%-28s %10.3f %10.3f %8.2f" % (name, t_ours, t_theirs, t_ours / t_theirs))
        for name in ("ours-b.pdf", "ours-c.pdf", "theirs-b.pdf", "theirs-c.pdf"):
            print("%-12s %9d bytes" % (name, os.path.getsize(os.path.join(work, name))))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
