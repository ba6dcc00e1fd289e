#!/usr/bin/env python3
"""The test run's smoke run of one benchmark program: runs each of its benchmarks once
(PAGIMO_BENCH_SMOKE set, so it takes a few small pages) on small page files made here,
and fails only when it cannot run: a non-zero exit, or a benchmark that reports an error.
Its figures are never looked at.

Usage: bench/smoke.py PROGRAM [ARG...]   an ARG text.pbm, photo.ppm or grey.pgm stands for
such a page, made in a private folder.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

WIDTH, HEIGHT = 320, 240


def text_page(path):
    """Lines of rendered text, thresholded (PBM): the orientation pass needs real letters."""
    words = ("the quick brown fox jumps over the lazy dog while the scanner feeds page "
             "after page of office letters into the document store").split()
    lines = "\\n".join(" ".join(words[(i * 3 + j) % len(words)] for j in range(7))
                        for i in range(9))
    subprocess.run(["/usr/bin/convert", "-size", "%dx%d" % (2 * WIDTH, 2 * HEIGHT), "xc:white",
                    "-font", "DejaVu-Serif", "-pointsize", "22", "-fill", "black",
                    "-annotate", "+20+40", lines, "-threshold", "50%", "pbm:" + path], check=True)


def photo_page(path):
    """A colour gradient with a block of texture (PPM)."""
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            pixels += bytes(((x * 255) // WIDTH, (y * 255) // HEIGHT, (x * y + x) % 256))
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (WIDTH, HEIGHT) + pixels)


def grey_page(path):
    """Grey paper darkening across the page with dark strokes (PGM)."""
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            paper = 220 - (60 * x) // WIDTH
            pixels.append(40 if 20 <= y % 30 < 26 and (x // 5) % 3 else paper)
    with open(path, "wb") as out:
        out.write(b"P5\n%d %d\n255\n" % (WIDTH, HEIGHT) + pixels)


PAGES = {"text.pbm": text_page, "photo.ppm": photo_page, "grey.pgm": grey_page}


def main(program, *args):
    folder = tempfile.mkdtemp(prefix="pagimo-bench-smoke-")
    try:
        inputs = []
        for arg in args:
            if arg in PAGES:
                PAGES[arg](os.path.join(folder, arg))
                arg = os.path.join(folder, arg)
            inputs.append(arg)
        report = os.path.join(folder, "report.json")
        env = dict(os.environ, PAGIMO_BENCH_SMOKE="1", TMPDIR=folder)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        run = subprocess.run([program, "--benchmark_min_time=0", "--benchmark_out=" + report,
                              "--benchmark_out_format=json", *inputs], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit("%s ended with status %d:\n%s" % (program, run.returncode, run.stderr[-4000:]))
        with open(report) as f:
            benchmarks = json.load(f)["benchmarks"]
        failed = ["%s: %s" % (b["name"], b.get("error_message", "")) for b in benchmarks
                  if b.get("error_occurred")]
        if not benchmarks or failed:
            sys.exit("%s could not run:\n%s" % (program, "\n".join(failed) or "no benchmark ran"))
        print("%s: %d benchmarks ran" % (os.path.basename(program), len(benchmarks)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(*sys.argv[1:])
