#!/usr/bin/env python3
"""Start time of pagimo-cli: median wall time of `pagimo-cli --help` over many runs
(hyperfine, no shell), and the shared libraries it loads (no Qt among them).

Usage: bench/cli_start.py [--runs N]
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import build


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=1000)
    args = parser.parse_args()
    build.ensure("pagimo-cli")
    cli = os.path.join(build.BIN, "pagimo-cli")
    with tempfile.NamedTemporaryFile(suffix=".json") as result:
        subprocess.run(["hyperfine", "-N", "--warmup", "50", "--runs", str(args.runs),
                        "--style", "none", "--export-json", result.name, cli + " --help"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        median = json.load(open(result.name))["results"][0]["median"]
    libraries = [line.split()[0] for line in subprocess.run(
        ["ldd", cli], check=True, capture_output=True, text=True).stdout.splitlines()]
    print("pagimo-cli --help: median %.2f ms over %d runs" % (1000 * median, args.runs))
    print("loads: " + " ".join(libraries))
    if any("Qt" in library for library in libraries):
        print("a Qt library is loaded")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
