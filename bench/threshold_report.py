#!/usr/bin/env python3
"""Builds and runs the threshold benchmark on an A4 300 dpi grey page and prints our local
threshold beside Leptonica's pixSauvolaBinarize with the same window and factor: CPU
times, medians of ten repetitions. Goal: ours at most 1.0 times Leptonica's.

The page is made once: a letter of bench/pages.py rendered anti-aliased (not thresholded),
multiplied onto paper falling from 88 % to 68 % grey across the page, with Gaussian noise,
as a grey scan of yellowed paper comes out.

Usage: bench/threshold_report.py [extra benchmark arguments...]
"""
import os
import random
import sys

import build
import pages


def grey_page(data=pages.DEFAULT_DATA):
    path = os.path.join(data, "grey-v1", "letter.pgm")
    if os.path.exists(path):
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rng = random.Random(300)
    pages.run([pages.MAGICK, "-size", "%dx%d" % (pages.WIDTH, pages.HEIGHT), "xc:white",
               "-fill", "black", "-font", "DejaVu-Serif-Bold", "-pointsize", "16", "-density", "300",
               "-annotate", "+300+300", "Grey & Paper Ltd.",
               "-font", "DejaVu-Serif", "-pointsize", "10", "-interline-spacing", "6",
               "-annotate", "+300+480", pages.letter_text(rng),
               "(", "-size", "%dx%d" % (pages.WIDTH, pages.HEIGHT), "gradient:gray(88%)-gray(68%)", ")",
               "-compose", "Multiply", "-composite", "-seed", "301", "-attenuate", "0.3",
               "+noise", "Gaussian", "-colorspace", "Gray", "-depth", "8", "pgm:" + path + ".part"])
    os.rename(path + ".part", path)
    return path


def main():
    build.ensure("threshold_bench")
    times = build.medians("threshold_bench", 10, *sys.argv[1:], grey_page())
    ours, theirs = times["LocalThreshold"]["cpu_ms"], times["LeptSauvola"]["cpu_ms"]
    ratio = ours / theirs
    print("A4 300 dpi grey page, window 75 x 75, k 0.12; CPU ms, medians of 10")
    print(f"{'local threshold (ours)':28} {ours:9.2f}")
    print(f"{'pixSauvolaBinarize':28} {theirs:9.2f}")
    print(f"{'ratio':28} {ratio:9.2f}   goal <= 1.00")
    print("goal met" if ratio <= 1.0 else "GOAL MISSED")
    return 0 if ratio <= 1.0 else 1


if __name__ == "__main__":
    sys.exit(main())
