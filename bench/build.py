"""Configures build/bench (the bench preset: Release, benchmarks on) when it has no build
yet, builds the given targets there, and reads the medians of a benchmark program."""
import json
import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "build", "bench")
BIN = os.path.join(FOLDER, "bin")


def ensure(*targets):
    if not os.path.exists(os.path.join(FOLDER, "CMakeCache.txt")):
        subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", FOLDER, "-j4", "--target", *targets], check=True,
                   stdout=subprocess.DEVNULL)


def medians(binary, repetitions, *args):
    """Runs a Google Benchmark program with `repetitions` repetitions and returns its median
    entries by run name, each with "cpu_ms" (its CPU time in milliseconds) added."""
    command = [os.path.join(BIN, binary), "--benchmark_format=json",
               "--benchmark_repetitions=%d" % repetitions,
               "--benchmark_report_aggregates_only=true", *args]
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    found = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            b["cpu_ms"] = b["cpu_time"] * scale[b["time_unit"]]
            found[b["run_name"]] = b
    return found
