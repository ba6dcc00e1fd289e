#!/usr/bin/env python3
"""Whole processes side by side: pagimo-cli beside libtiff's tools and img2pdf on the pages
of bench/pages.py, with wall time and peak memory (maximum resident set) of each.

Each case runs both commands in alternating pairs (ours first, then theirs first, ...),
rounds x pairs times after one warm-up each, on the same input file and each run into a
fresh output file. Prints medians.

Usage: bench/process_bench.py [--cli PATH] [--data DIR] [--rounds N] [--pairs N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import pages

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HEIGHT = pages.HEIGHT
TIME = "/usr/bin/time"  # GNU time (Debian package time)

# (work, input key, our arguments, peer, peer's command, output extension); {in} and
# {out} are filled in, {out} with a fresh file of that extension for every run (none
# when the extension is empty: the output is the standard output, thrown away).
CASES = [
    ("info, 500 G4 pages", "text500", ["info", "{in}"], "tiffinfo", ["tiffinfo", "{in}"], ""),
    # Ours decodes every page to report it; tiffinfo -D also reads every page's data.
    ("info, 500 G4 pages", "text500", ["info", "{in}"], "tiffinfo -D",
     ["tiffinfo", "-D", "{in}"], ""),
    ("PDF, 20 G4 pages, 1 strip", "text20_1strip", ["convert", "{in}", "{out}"],
     "tiff2pdf", ["tiff2pdf", "-o", "{out}", "{in}"], ".pdf"),
    ("PDF, 20 G4 pages, 1 strip", "text20_1strip", ["convert", "{in}", "{out}"],
     "img2pdf", ["img2pdf", "{in}", "-o", "{out}"], ".pdf"),
    ("PDF, 20 G4 pages, 2 strips", "text20_2strips", ["convert", "{in}", "{out}"],
     "tiff2pdf", ["tiff2pdf", "-o", "{out}", "{in}"], ".pdf"),
    ("PDF, 20 G4 pages, 2 strips", "text20_2strips", ["convert", "{in}", "{out}"],
     "img2pdf", ["img2pdf", "{in}", "-o", "{out}"], ".pdf"),
    ("TIFF G4, 20 G4 pages", "text20_2strips",
     ["convert", "{in}", "{out}", "--compression", "g4"],
     "tiffcp -c g4", ["tiffcp", "-c", "g4", "-r", str(HEIGHT // 2), "{in}", "{out}"], ".tif"),
    ("TIFF LZW, 5 photo pages", "photo5", ["convert", "{in}", "{out}", "--compression", "lzw"],
     "tiffcp -c lzw:2", ["tiffcp", "-c", "lzw:2", "-r", "71", "{in}", "{out}"], ".tif"),
    ("PDF JPEG q80, 5 photo pages", "photo5", ["convert", "{in}", "{out}"],
     "tiff2pdf -j -q 80", ["tiff2pdf", "-j", "-q", "80", "-o", "{out}", "{in}"], ".pdf"),
]


class Failed(Exception):
    pass


def run_once(command, work, extension):
    """Runs command once; returns (seconds, peak resident MB, output bytes)."""
    out = os.path.join(work, "out" + extension)
    report = os.path.join(work, "peak")
    # GNU time reports the peak of the program alone: a child forked from this Python
    # process would count the interpreter's pages it held until exec.
    argv = [TIME, "-f", "%M", "-o", report] + [a.replace("{out}", out) for a in command]
    with open(os.path.join(work, "stderr"), "w+b") as err:
        start = time.perf_counter()
        status = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=err).returncode
        seconds = time.perf_counter() - start
        if status != 0:
            err.seek(0)
            raise Failed(err.read().decode(errors="replace").strip().splitlines()[-1:])
    with open(report) as f:
        peak_kb = int(f.read().split()[-1])
    size = os.path.getsize(out) if extension else 0
    if extension:
        os.remove(out)
    return seconds, peak_kb / 1024, size


def measure(ours, theirs, extension, rounds, pairs):
    """Medians (seconds, MB, output bytes) of both commands over alternating runs."""
    work = tempfile.mkdtemp(prefix="pagimo_process_bench_")
    try:
        samples = {0: [], 1: []}
        commands = (ours, theirs)
        for side in (0, 1):  # warm-up: page cache, and the check that both run
            run_once(commands[side], work, extension)
        for i in range(rounds * pairs):
            for side in ((0, 1) if i % 2 == 0 else (1, 0)):
                samples[side].append(run_once(commands[side], work, extension))
        return [tuple(statistics.median(s[k] for s in samples[side]) for k in range(3))
                for side in (0, 1)]
    finally:
        shutil.rmtree(work)


def arguments(doc):
    """The options of a whole-process bench: --cli, --data, --rounds, --pairs."""
    parser = argparse.ArgumentParser(description=doc.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "pagimo-cli"))
    parser.add_argument("--data", default=pages.DEFAULT_DATA)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pairs", type=int, default=5)
    return parser.parse_args()


def main():
    args = arguments(__doc__)
    if not os.access(args.cli, os.X_OK):
        sys.exit("process_bench: no pagimo-cli at %s (build it, or pass --cli)" % args.cli)
    if not os.access(TIME, os.X_OK):
        sys.exit("process_bench: GNU time is not installed at " + TIME)
    paths = pages.make(args.data)

    print("%-28s %-18s %8s %8s %8s %8s %6s %6s %6s" % (
        "work", "peer", "ours s", "ours MB", "peer s", "peer MB", "time", "memory", "size"))
    for work, key, our_args, peer, peer_command, extension in CASES:
        fill = lambda command: [a.replace("{in}", paths[key]) for a in command]
        if not shutil.which(peer_command[0]):
            print("%-28s %-18s %s" % (work, peer, "not installed"))
            continue
        try:
            ours, theirs = measure([args.cli] + fill(our_args), fill(peer_command), extension,
                                   args.rounds, args.pairs)
        except Failed as failure:
            print("%-28s %-18s %s %s" % (work, peer, "failed:", " ".join(failure.args[0])))
            continue
        size = "%6.2f" % (ours[2] / theirs[2]) if extension else "%6s" % "-"
        print("%-28s %-18s %8.3f %8.1f %8.3f %8.1f %6.2f %6.2f %s" % (
            work, peer, ours[0], ours[1], theirs[0], theirs[1], ours[0] / theirs[0],
            ours[1] / theirs[1], size), flush=True)
    print("time, memory, size: ours / peer (size: output bytes). Medians of %d alternating "
          "runs of each." % (args.rounds * args.pairs))


if __name__ == "__main__":
    main()
