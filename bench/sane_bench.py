#!/usr/bin/env python3
"""Whole processes side by side on SANE's test backend: pagimo-cli scan beside
scanimage --batch for the same device and options, 10 A4 lineart pages from the feeder
and 3 A4 colour pages, at 300 dpi, read-delay off. Wall time and peak memory, medians of
alternating runs (process_bench.py's measure).

Ours writes one TIFF file (Group 4 and LZW pages), scanimage one PNM file a page. Both run
with libpagimo_bench_deferred_cancel.so preloaded: the test backend's reader thread is then
cancelled only at cancellation points (asynchronously cancelled, it hangs now and then, in
scanimage too).
Goal: ours / scanimage <= 1.1 in time.

Usage: bench/sane_bench.py [--cli PATH] [--rounds N] [--pairs N] [--picture NAME]
The default pagimo-cli is build/bench/bin/pagimo-cli (its twain/ folder beside it).
"""
import argparse
import os
import shutil
import sys
import tempfile

import build
import process_bench

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = "Noname frontend-tester (test:0)"
A4_OURS = ["--resolution", "300", "--area", "0,0,210,297"]
A4_THEIRS = ["--resolution", "300", "-l", "0", "-t", "0", "-x", "210", "-y", "297"]

# (work, our arguments, scanimage's arguments)
CASES = [
    ("10 A4 lineart pages, feeder",
     ["--mode", "bw", "--feeder"] + A4_OURS,
     ["--source", "Automatic Document Feeder", "--mode", "Gray", "--depth", "1"] + A4_THEIRS),
    ("3 A4 colour pages, feeder",
     ["--mode", "colour", "--feeder", "--pages", "3"] + A4_OURS,
     ["--source", "Automatic Document Feeder", "--mode", "Color", "--depth", "8",
      "--batch-count=3"] + A4_THEIRS),
]


def sane_config(folder, picture):
    """A private configuration: the test backend alone, a 300 mm surface, the picture."""
    with open(os.path.join(folder, "dll.conf"), "w") as f:
        f.write("test\n")
    with open("/etc/sane.d/test.conf") as f:
        lines = f.read().splitlines()
    out = []
    for line in lines:
        key = line.split(" ")[0]
        if key == "geometry_max":
            line = "geometry_max 300.0"
        elif key == "test-picture":
            line = 'test-picture "%s"' % picture
        elif key == "read-delay":
            line = "read-delay false"
        out.append(line)
    with open(os.path.join(folder, "test.conf"), "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "pagimo-cli"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--picture", default="Color pattern",
                        help='test picture: "Solid black", "Solid white", "Color pattern", "Grid"')
    args = parser.parse_args()
    build.ensure("pagimo-cli", "pagimo-twain-dsm", "pagimo_bench_deferred_cancel")
    if not os.access(args.cli, os.X_OK):
        sys.exit("sane_bench: no pagimo-cli at %s (build it, or pass --cli)" % args.cli)
    scanimage = shutil.which("scanimage")
    if scanimage is None:
        sys.exit("sane_bench: scanimage is not installed (Debian sane-utils)")
    config = tempfile.mkdtemp(prefix="pagimo_sane_bench_")
    try:
        sane_config(config, args.picture)
        os.environ["SANE_CONFIG_DIR"] = config
        os.environ["LD_PRELOAD"] = os.path.join(build.BIN, "libpagimo_bench_deferred_cancel.so")
        os.environ.pop("PAGIMO_SCAN_SCRIPT", None)
        print("test picture: %s" % args.picture)
        print("%-30s %8s %8s %8s %8s %6s %6s" % (
            "work", "ours s", "ours MB", "peer s", "peer MB", "time", "memory"))
        for work, ours, theirs in CASES:
            our_command = [args.cli, "scan", "{out}.tif", "--source", SOURCE] + ours
            their_command = [scanimage, "-d", "test:0", "--format=pnm", "--batch={out}%d.pnm"] + theirs
            try:
                mine, peer = process_bench.measure(our_command, their_command, "", args.rounds, args.pairs)
            except process_bench.Failed as failure:
                print("%-30s failed: %s" % (work, " ".join(failure.args[0])))
                continue
            print("%-30s %8.3f %8.1f %8.3f %8.1f %6.2f %6.2f" % (
                work, mine[0], mine[1], peer[0], peer[1], mine[0] / peer[0], mine[1] / peer[1]),
                flush=True)
        print("time, memory: ours / scanimage. Medians of %d alternating runs of each."
              % (args.rounds * args.pairs))
    finally:
        shutil.rmtree(config)


if __name__ == "__main__":
    main()
