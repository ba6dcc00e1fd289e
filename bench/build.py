"""Configures build/bench (the bench preset: Release, benchmarks on) when it has no build
yet, and builds the given targets there."""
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
