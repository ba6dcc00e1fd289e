#!/usr/bin/env python3
"""Scanned PDFs made searchable, whole processes side by side: `pagimo-cli ocr IN.pdf --pdf
OUT` (the pages kept as they are, words added) beside `ocrmypdf --output-type pdf` with the
same number of jobs, on two 20-page scanned documents of the text pages of bench/pages.py:
one of Group 4 pages (img2pdf of the bilevel scans), one of JPEG pages (the same letters
softened, on tinted paper, JPEG quality 80, as a phone or copier scans them). Reports wall
time, output size and the character error rate of the text pdftotext extracts against the
text the pages were rendered from. The runs alternate (ours first, then theirs first, ...)
after one warm-up each; wall times are medians.

Usage: bench/pdf_searchable_bench.py [--cli PATH] [--data DIR] [--pairs N] [--jobs N]
"""
import concurrent.futures
import os
import shutil
import subprocess
import tempfile

import pages
from searchable_bench import measure, prepare


def jpeg_pages(texts, folder):
    """The text pages as colour JPEG scans: softened strokes on a warm paper tint."""
    def one(i, text):
        out = os.path.join(folder, "scan%02d.jpg" % i)
        subprocess.run([pages.MAGICK, text, "-blur", "0x0.7", "-colorspace", "sRGB", "-type", "TrueColor",
                        "(", "+clone", "-fill", "#f6f0e0", "-colorize", "100", ")", "-compose", "Multiply",
                        "-composite", "-density", "300", "-units", "PixelsPerInch", "-quality", "80", out],
                       check=True, stdout=subprocess.DEVNULL)
        return out
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        return list(pool.map(one, range(len(texts)), texts))


def compare(name, scans, truths, args, work):
    outs = [os.path.join(work, "ours.pdf"), os.path.join(work, "theirs.pdf")]
    commands = [
        [args.cli, "ocr", scans, "--pdf", outs[0], "--jobs", str(args.jobs)],
        ["ocrmypdf", "--jobs", str(args.jobs), "--output-type", "pdf", "-l", "eng", "--quiet", scans, outs[1]],
    ]
    rows = measure(("pagimo-cli ocr --pdf", "ocrmypdf"), commands, outs, truths, args.pairs)
    print("%s: 20 A4 pages at 300 dpi, %d jobs, median of %d runs each (input %d bytes)"
          % (name, args.jobs, args.pairs, os.path.getsize(scans)))
    print("%-22s %8s %10s %8s" % ("", "wall s", "bytes", "CER %"))
    for who, seconds, size, rate in rows:
        print("%-22s %8.2f %10d %8.2f" % (who, seconds, size, 100 * rate))
    (_, s0, b0, r0), (_, s1, b1, r1) = rows
    print("%-22s %8.2f %10.2f %+8.2f" % ("ours / ocrmypdf", s0 / s1, b0 / b1, 100 * (r0 - r1)))
    print()


def main():
    args, paths, truths = prepare("pdf_searchable_bench", __doc__, 3)
    work = tempfile.mkdtemp(prefix="pagimo_pdf_searchable_bench_")
    try:
        g4 = os.path.join(work, "g4.pdf")
        subprocess.run(["img2pdf", paths["text20_1strip"], "-o", g4], check=True)
        jpeg = os.path.join(work, "jpeg.pdf")
        subprocess.run(["img2pdf"] + jpeg_pages(paths["texts"], work) + ["-o", jpeg], check=True)
        compare("Group 4 scans", g4, truths, args, work)
        compare("JPEG scans", jpeg, truths, args, work)
    finally:
        shutil.rmtree(work)
    print("goal: time <= 0.80, size <= 1.00, CER difference <= 0 points")


if __name__ == "__main__":
    main()
