#!/usr/bin/env python3
"""One OCR run on page 1 of the sample document: the run's total, the engine's time and
our share, where our share counts both our own steps and the engine time our input adds.

The second part runs the engine alone, in alternating rounds, on the engine input of a
real `pagimo-cli ocr` run (clean-up level 1, our BMP), on the original
page (page 1 of the sample document as libtiff's tiffcp extracts it) and, to split the
difference, on the page's pixels alone in our BMP (`pagimo-cli convert --page 1`); the
difference of the medians between the run's input and the original page is engine time
our input costs. The engine runs with
OMP_THREAD_LIMIT=1 throughout, so the machine's other load disturbs it less.

Usage: bench/ocr_report.py [--rounds N]
"""
import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import build

ENV = dict(os.environ, OMP_THREAD_LIMIT="1")


def in_process_times():
    out = subprocess.run([os.path.join(build.BIN, "ocr_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, env=ENV).stdout
    return {b["name"].split("/iterations")[0].replace("/real_time", ""): b["real_time"]
            for b in json.loads(out)["benchmarks"]}


def engine_seconds(folder, image):
    start = time.perf_counter()
    subprocess.run(["./tesseract", image, "out"], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   env=dict(ENV, TESSDATA_PREFIX=os.path.join(folder, "tessdata")))
    return time.perf_counter() - start


def stand_in_program(temp, keep):
    """A copy of pagimo-cli in temp/program whose engine is a script that keeps a copy of
    the engine input at `keep` and then runs the real engine on it: the run removes its
    work folder when it ends. The copy's path."""
    program = os.path.join(temp, "program")
    shutil.copytree(os.path.join(build.BIN, "ocr", "tessdata"), os.path.join(program, "ocr", "tessdata"))
    cli = os.path.join(program, "pagimo-cli")
    shutil.copy2(os.path.join(build.BIN, "pagimo-cli"), cli)
    engine = os.path.join(program, "ocr", "tesseract")
    with open(engine, "w") as script:
        script.write("#!/bin/sh\n/bin/cp input.bmp %s || exit 1\nexec %s \"$@\"\n"
                     % (shlex.quote(keep), shlex.quote(os.path.join(build.BIN, "ocr", "tesseract"))))
    os.chmod(engine, 0o700)
    return cli


def engine_on_inputs(rounds):
    """Median engine ms on our engine input, on the original page, on its pixels as BMP."""
    temp = tempfile.mkdtemp(prefix="pagimo_ocr_report_")
    try:
        sample = os.path.join(build.BIN, "test.tif")
        cli = os.path.join(build.BIN, "pagimo-cli")
        folder = os.path.join(temp, "engine")
        os.mkdir(folder)
        os.symlink(os.path.join(build.BIN, "ocr", "tessdata"), os.path.join(folder, "tessdata"))
        shutil.copy2(os.path.join(build.BIN, "ocr", "tesseract"), folder)
        kept = os.path.join(folder, "input.bmp")
        run = subprocess.run([stand_in_program(temp, kept), "ocr", sample], stdout=subprocess.DEVNULL,
                             env=dict(ENV, TEMP=temp))
        if run.returncode != 0 or not os.path.isfile(kept):
            sys.exit("ocr_report: the OCR run gave its engine no input (exit %d)" % run.returncode)
        subprocess.run(["tiffcp", sample + ",0", os.path.join(folder, "original.tif")],
                       check=True, stderr=subprocess.DEVNULL)
        subprocess.run([cli, "convert", sample, os.path.join(folder, "pixels.bmp"), "--page",
                        "1"], check=True)
        images = ("input.bmp", "original.tif", "pixels.bmp")
        times = {image: [] for image in images}
        for image in images:  # warm-up
            engine_seconds(folder, image)
        for i in range(rounds):
            for image in (images if i % 2 == 0 else images[::-1]):
                times[image].append(engine_seconds(folder, image))
        return [1000 * statistics.median(times[image]) for image in images]
    finally:
        shutil.rmtree(temp)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    build.ensure("ocr_bench", "pagimo-cli", "pagimo_assets", "pagimo_engine_files")
    times = in_process_times()
    on_ours, on_original, on_pixels = engine_on_inputs(args.rounds)
    added = on_ours - on_original

    engine = times["BM_OcrEngine"]
    print(f"{'clean-up level':<16}{'total ms':>10}{'engine ms':>11}{'own ms':>9}{'own share':>11}")
    for level in (1, 3, 4):
        own = times[f"BM_OcrOwnShare/{level}"]
        total = times[f"BM_OcrTotal/{level}"]
        print(f"{level:<16}{total:>10.1f}{engine:>11.1f}{own:>9.1f}{100 * own / engine:>10.2f}%")
    print()
    share = lambda ms: f"({100 * (ms - on_original) / on_original:+.1f} %)"
    print(f"engine alone, medians of {args.rounds} alternating runs each:")
    print(f"  on the original page (TIFF)        {on_original:8.1f} ms")
    print(f"  on its pixels as our BMP           {on_pixels:8.1f} ms  {share(on_pixels)}")
    print(f"  on our engine input (run, level 1) {on_ours:8.1f} ms  {share(on_ours)}")
    own = times["BM_OcrOwnShare/1"]
    cost = own + added
    print(f"our cost at level 1: {own:.1f} ms own steps {added:+.1f} ms engine time our input "
          f"adds = {cost:.1f} ms, {100 * cost / on_original:.1f} % of the engine on the "
          f"original page")
    print("goal: our cost at most 3% of the engine's time at level 1")


if __name__ == "__main__":
    sys.exit(main())
