#!/usr/bin/env python3
"""Searchable PDF of a scanned stack, whole processes side by side: `pagimo-cli ocr IN --pdf
OUT` beside ocrmypdf on the 20 A4 bilevel 300 dpi text pages of bench/pages.py, both using
every core. Reports wall time, output size and the character error rate of the text that
pdftotext extracts from each output against the text the pages were rendered from.

Ours reads the 20-page Group 4 TIFF (one strip a page); ocrmypdf reads the same pages as a
PDF made by img2pdf (Group 4 images passed through, 300 dpi kept) and writes a plain PDF
(--output-type pdf, as ours is not PDF/A). The runs alternate (ours first, then theirs first, ...) after one
warm-up each; wall times are medians.

Usage: bench/searchable_bench.py [--cli PATH] [--data DIR] [--pairs N] [--jobs N]
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import pages

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def page_truth(seed):
    """The text page `seed` of pages.py was rendered from: heading, then the letter."""
    rng = random.Random(seed)
    heading = "%s & %s Ltd." % (rng.choice(pages.WORDS).capitalize(),
                                rng.choice(pages.WORDS).capitalize())
    return heading + "\n" + pages.letter_text(rng)


def fold(text):
    return " ".join(text.split())


def edit_distance(a, b):
    """Levenshtein distance by the bit-parallel method (Myers, Hyyrö): a is the pattern,
    one big integer bit per character."""
    if not a or not b:
        return len(a) + len(b)
    m = len(a)
    mask, top = (1 << m) - 1, 1 << (m - 1)
    peq = {}
    for i, c in enumerate(a):
        peq[c] = peq.get(c, 0) | (1 << i)
    pv, mv, score = mask, 0, m
    for c in b:
        eq = peq.get(c, 0)
        xv = eq | mv
        xh = (((eq & pv) + pv) ^ pv) | eq
        ph = mv | (~(xh | pv) & mask)
        mh = pv & xh
        if ph & top:
            score += 1
        elif mh & top:
            score -= 1
        ph = ((ph << 1) | 1) & mask
        mh = (mh << 1) & mask
        pv = mh | (~(xv | ph) & mask)
        mv = ph & xv
    return score


def check_edit_distance():
    def plain(a, b):
        row = list(range(len(b) + 1))
        for i, ca in enumerate(a, 1):
            diag, row[0] = row[0], i
            for j, cb in enumerate(b, 1):
                diag, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, diag + (ca != cb))
        return row[-1]
    rng = random.Random(7)
    for _ in range(200):
        a = "".join(rng.choice("abc ") for _ in range(rng.randint(0, 30)))
        b = "".join(rng.choice("abc ") for _ in range(rng.randint(0, 30)))
        assert edit_distance(a, b) == plain(a, b), (a, b)


def error_rate(pdf, truths):
    """Edit distance / expected characters over all pages, white space folded; pdftotext
    separates the pages by form feeds."""
    text = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True,
                          text=True).stdout
    got = text.split("\f")
    errors = sum(edit_distance(fold(t), fold(g)) for t, g in zip(truths, got + [""] * len(truths)))
    return errors / sum(len(fold(t)) for t in truths)


def run_once(command, out):
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("searchable_bench: %s failed: %s" % (command[0], done.stderr.decode()[-400:]))
    return seconds, os.path.getsize(out)


def measure(names, commands, outs, truths, pairs):
    """Both sides' commands after one warm-up each, then `pairs` rounds alternating which
    goes first; a row per side: name, median wall time, output size, error rate."""
    samples = [[], []]
    for side in (0, 1):
        run_once(commands[side], outs[side])
    for i in range(pairs):
        for side in ((0, 1) if i % 2 == 0 else (1, 0)):
            samples[side].append(run_once(commands[side], outs[side]))
    return [(name, statistics.median(s[0] for s in samples[side]), samples[side][-1][1],
             error_rate(outs[side], truths)) for side, name in enumerate(names)]


def prepare(name, description, pairs):
    """The command line of a searchable-PDF bench, its tools checked, the pages made: the
    arguments, the page files and each text page's true text."""
    parser = argparse.ArgumentParser(description=description.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "pagimo-cli"))
    parser.add_argument("--data", default=pages.DEFAULT_DATA)
    parser.add_argument("--pairs", type=int, default=pairs)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    args = parser.parse_args()
    if not os.access(args.cli, os.X_OK):
        sys.exit("%s: no pagimo-cli at %s (build it, or pass --cli)" % (name, args.cli))
    for tool in ("ocrmypdf", "img2pdf", "pdftotext"):
        if not shutil.which(tool):
            sys.exit("%s: %s is not installed" % (name, tool))
    check_edit_distance()
    paths = pages.make(args.data)
    truths = [page_truth(100 + i) for i in range(pages.TEXT_PAGES)]
    return args, paths, truths


def main():
    args, paths, truths = prepare("searchable_bench", __doc__, 2)
    work = tempfile.mkdtemp(prefix="pagimo_searchable_bench_")
    try:
        scans = os.path.join(work, "scans.pdf")
        subprocess.run(["img2pdf", paths["text20_1strip"], "-o", scans], check=True)
        outs = [os.path.join(work, "ours.pdf"), os.path.join(work, "theirs.pdf")]
        commands = [
            [args.cli, "ocr", paths["text20_1strip"], "--pdf", outs[0], "--jobs", str(args.jobs)],
            ["ocrmypdf", "--jobs", str(args.jobs), "--output-type", "pdf", "-l", "eng",
             "--quiet", scans, outs[1]],
        ]
        rows = measure(("pagimo-cli ocr --pdf", "ocrmypdf"), commands, outs, truths, args.pairs)
    finally:
        shutil.rmtree(work)
    print("20 A4 bilevel pages at 300 dpi, %d jobs, median of %d runs each" % (args.jobs, args.pairs))
    print("%-22s %8s %10s %8s" % ("", "wall s", "bytes", "CER %"))
    for name, seconds, size, rate in rows:
        print("%-22s %8.2f %10d %8.2f" % (name, seconds, size, 100 * rate))
    (_, s0, b0, r0), (_, s1, b1, r1) = rows
    print("%-22s %8.2f %10.2f %+8.2f" % ("ours / ocrmypdf", s0 / s1, b0 / b1, 100 * (r0 - r1)))
    print("goal: time <= 1.00, size <= 1.00, CER difference <= 0 points")


if __name__ == "__main__":
    main()
