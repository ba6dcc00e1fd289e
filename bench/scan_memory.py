#!/usr/bin/env python3
"""Peak memory of a long colour batch: 200 A4 pages at 300 dpi (26 MB each decoded) from
the scripted source, each page bench/pages.py's photograph, through the scan window's
store (scan_store_bench: acquisition into a ScanStore, then its Save) and through
`pagimo-cli scan` to TIFF and to PDF (GNU time's maximum resident set). Goal: under
300 MB each, whatever the page count.

Usage: bench/scan_memory.py [--data DIR] [--pages N]
"""
import argparse
import json
import os
import subprocess
import tempfile
import time

import build
import pages

TIME = "/usr/bin/time"  # GNU time (Debian package time)


def script(folder, picture, count):
    path = os.path.join(folder, "script.txt")
    with open(path, "w") as f:
        f.write("[source]\nname = Bench\nfeeder = yes\nrepeat = %d\n"
                "[page]\nsize = 8.27 11.69\ncontent = image %s\n" % (count, picture))
    return path


def store_run(picture):
    out = subprocess.run([os.path.join(build.BIN, "scan_store_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, PAGIMO_BENCH_PAGE=picture)).stdout
    b = json.loads(out)["benchmarks"][0]
    return b["peak_rss_mb"], b["acquire_ms"] + b["save_ms"], b["file_mb"]


def cli_run(folder, script_path, output):
    target = os.path.join(folder, output)
    env = dict(os.environ, PAGIMO_SCAN_SCRIPT=script_path, XDG_STATE_HOME=os.path.join(folder, "state"))
    start = time.monotonic()
    r = subprocess.run([TIME, "-f", "%M", os.path.join(build.BIN, "pagimo-cli"), "scan", target,
                        "--mode", "colour", "--resolution", "300", "--feeder"],
                       env=env, capture_output=True, text=True)
    took = time.monotonic() - start
    if r.returncode != 0:
        raise SystemExit("pagimo-cli scan failed: " + r.stderr)
    peak = int(r.stderr.strip().splitlines()[-1]) / 1024
    size = os.path.getsize(target) / 1e6
    os.remove(target)
    return peak, took, size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", default=pages.DEFAULT_DATA)
    parser.add_argument("--pages", type=int, default=200)
    args = parser.parse_args()
    build.ensure("pagimo-cli", "pagimo-twain-dsm", "scan_store_bench")
    picture = pages.make(args.data)["photo_page"]
    print("%d colour A4 pages at 300 dpi, each bench/pages.py's photograph" % args.pages)
    print("%-34s %12s %10s %10s" % ("path", "peak MB", "s total", "file MB"))
    peak, ms, size = store_run(picture)
    print("%-34s %12.0f %10.1f %10.0f" % ("scan window's store + Save (200)", peak, ms * 200 / 1000, size))
    with tempfile.TemporaryDirectory(prefix="pagimo-scan-memory-") as folder:
        path = script(folder, picture, args.pages)
        for output in ("batch.tif", "batch.pdf"):
            peak, took, size = cli_run(folder, path, output)
            print("%-34s %12.0f %10.1f %10.0f" % ("pagimo-cli scan " + output, peak, took, size))


if __name__ == "__main__":
    main()
