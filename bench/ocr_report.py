#!/usr/bin/env python3
"""Runs the OCR benchmark and prints the run's total, the engine's time and our share."""
import json
import os
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "bench")


def main():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=Release",
                    "-DPAGIMO_BENCH=ON", "-DPAGIMO_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD, "--target", "ocr_bench", "pagimo_assets",
                    "pagimo_engine_files", f"-j{os.cpu_count()}"], check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run([os.path.join(BUILD, "bin", "ocr_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    times = {b["name"].split("/iterations")[0].replace("/real_time", ""): b["real_time"]
             for b in json.loads(out)["benchmarks"]}
    engine = times["BM_OcrEngine"]
    print(f"{'clean-up level':<16}{'total ms':>10}{'engine ms':>11}{'our ms':>9}{'our share':>11}")
    for level in (1, 3):
        own = times[f"BM_OcrOwnShare/{level}"]
        total = times[f"BM_OcrTotal/{level}"]
        print(f"{level:<16}{total:>10.1f}{engine:>11.1f}{own:>9.1f}{100 * own / engine:>10.2f}%")
    print("goal: our share at most 3% of the engine's time at level 1")


if __name__ == "__main__":
    sys.exit(main())
