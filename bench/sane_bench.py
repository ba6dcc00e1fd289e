#!/usr/bin/env python3
"""Whole processes side by side on SANE's test backend: pagimo-cli scan beside
scanimage --batch --format=tiff followed by tiffcp into one compressed TIFF file (Group
4 for lineart, LZW with the horizontal predictor for colour), for the same device and
options: 10 A4 lineart pages from the feeder and 3 A4 colour pages at 300 dpi with the
device at full speed, and 3 A4 lineart pages with the device slowed to about a second a
page (read-delay). Wall time per page and peak memory, medians of alternating runs
(process_bench.py's measure).

Both run with libpagimo_bench_deferred_cancel.so preloaded: the test backend's reader
thread is then cancelled only at cancellation points (asynchronously cancelled, it hangs
now and then, in scanimage too).
Goals: ours / scanimage+tiffcp <= 1.0 in time at full speed; on the slowed device our
time per page within 5% of the device's own (the reading overlaps the coding).

Usage: bench/sane_bench.py [--cli PATH] [--rounds N] [--pairs N] [--picture NAME]
The default pagimo-cli is build/bench/bin/pagimo-cli (its twain/ folder beside it).
"""
import argparse
import os
import shlex
import shutil
import sys
import tempfile

import build
import process_bench

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = "Noname frontend-tester (test:0)"
A4_OURS = ["--resolution", "300", "--area", "0,0,210,297"]
A4_THEIRS = ["--resolution", "300", "-l", "0", "-t", "0", "-x", "210", "-y", "297"]

LINEART = ["--source", "Automatic Document Feeder", "--mode", "Gray", "--depth", "1"] + A4_THEIRS
# About a second an A4 lineart page: reads of 64 KB, 9 ms each (the backend waits so
# for every piece it sends, smaller than a read).
SLOW = {"read-limit": "true", "read-limit-size": "65536", "read-delay": "true",
        "read-delay-duration": "9000"}

# (work, pages, our arguments, scanimage's arguments, tiffcp's compression, device settings)
CASES = [
    ("10 A4 lineart pages, feeder", 10, ["--mode", "bw", "--feeder"] + A4_OURS, LINEART, "g4", {}),
    ("3 A4 colour pages, feeder", 3, ["--mode", "colour", "--feeder", "--pages", "3"] + A4_OURS,
     ["--source", "Automatic Document Feeder", "--mode", "Color", "--depth", "8",
      "--batch-count=3"] + A4_THEIRS, "lzw:2", {}),
    ("3 A4 lineart pages, slow device", 3, ["--mode", "bw", "--feeder", "--pages", "3"] + A4_OURS,
     LINEART + ["--batch-count=3"], "g4", SLOW),
]


def sane_config(folder, picture, settings):
    """A private configuration: the test backend alone, a 300 mm surface, the picture,
    the device at full speed unless settings slow it."""
    with open(os.path.join(folder, "dll.conf"), "w") as f:
        f.write("test\n")
    with open("/etc/sane.d/test.conf") as f:
        lines = f.read().splitlines()
    wanted = {"geometry_max": "300.0", "test-picture": '"%s"' % picture, "read-delay": "false"}
    wanted.update(settings)
    out = []
    for line in lines:
        key = line.split(" ")[0]
        if key in wanted:
            line = "%s %s" % (key, wanted.pop(key))
        out.append(line)
    out += ["%s %s" % item for item in wanted.items()]
    with open(os.path.join(folder, "test.conf"), "w") as f:
        f.write("\n".join(out) + "\n")


def peer_command(scanimage, tiffcp, arguments, compression):
    """scanimage's TIFF pages, then tiffcp's one compressed file of them."""
    scan = " ".join(shlex.quote(a) for a in [scanimage, "-d", "test:0", "--format=tiff",
                                              "--batch={out}-page%d.tif"] + arguments)
    return ["sh", "-c", "rm -f {out}-page*.tif && %s && %s -c %s {out}-page*.tif {out}.tif"
            % (scan, shlex.quote(tiffcp), compression)]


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
    scanimage, tiffcp = shutil.which("scanimage"), shutil.which("tiffcp")
    if scanimage is None or tiffcp is None:
        sys.exit("sane_bench: scanimage and tiffcp are needed (Debian sane-utils, libtiff-tools)")
    config = tempfile.mkdtemp(prefix="pagimo_sane_bench_")
    try:
        os.environ["SANE_CONFIG_DIR"] = config
        os.environ["LD_PRELOAD"] = os.path.join(build.BIN, "libpagimo_bench_deferred_cancel.so")
        os.environ.pop("PAGIMO_SCAN_SCRIPT", None)
        print("test picture: %s" % args.picture)
        print("%-32s %9s %8s %9s %8s %6s %6s" % (
            "work", "ours s/p", "ours MB", "peer s/p", "peer MB", "time", "memory"))
        for work, pages, ours, theirs, compression, settings in CASES:
            sane_config(config, args.picture, settings)
            our_command = [args.cli, "scan", "{out}.tif", "--source", SOURCE] + ours
            their_command = peer_command(scanimage, tiffcp, theirs, compression)
            try:
                mine, peer = process_bench.measure(our_command, their_command, "", args.rounds, args.pairs)
            except process_bench.Failed as failure:
                print("%-32s failed: %s" % (work, " ".join(failure.args[0])))
                continue
            print("%-32s %9.3f %8.1f %9.3f %8.1f %6.2f %6.2f" % (
                work, mine[0] / pages, mine[1], peer[0] / pages, peer[1], mine[0] / peer[0],
                mine[1] / peer[1]), flush=True)
        print("s/p: seconds a page; time, memory: ours / scanimage and tiffcp. Medians of %d "
              "alternating runs of each." % (args.rounds * args.pairs))
    finally:
        shutil.rmtree(config)


if __name__ == "__main__":
    main()
