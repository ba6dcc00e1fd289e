#!/usr/bin/env python3
"""Peak memory of one large page: pagimo-cli info, convert to PDF and to TIFF, and the
main window showing it, each beside the size of the page's pixels as read.

The pages, 16384 x 16384 each, are made once into the data folder: a grey PNG of one
flat shade (300 KB; 268 MB of grey pixels), the same page as a grey LZW TIFF (read as
colour: 805 MB) and a bilevel Group 4 page of stripes (33.5 MB). The processes' largest
resident sets come from GNU time; the window's from its VmHWM once it has shown the page
and gone idle. The program's own memory (info of a one-pixel file, the window with a
one-pixel page) is taken off before the ratio to the page's pixels is formed.
Goal: every ratio at most 2.0 (info of any page: a few MB).

Usage: bench/page_memory.py [--cli PATH] [--window PATH] [--data DIR]
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIME = "/usr/bin/time"
SIDE = 16384
MB = 1 << 20


def png(path, width, height, value):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    coder = zlib.compressobj(9)
    row = b"\0" + bytes([value]) * width
    data = b"".join(coder.compress(row) for _ in range(height)) + coder.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def pbm(path, width, height):
    with open(path, "wb") as f:
        f.write(b"P4 %d %d\n" % (width, height))
        white, stripes = bytes(width // 8), bytes([0x0F]) * (width // 8)
        for y in range(height):
            f.write(white if y % 128 < 64 else stripes)


def make_pages(cli, data):
    os.makedirs(data, exist_ok=True)
    paths = {name: os.path.join(data, name) for name in
             ("grey.png", "grey-lzw.tif", "bilevel.tif", "tiny.png")}
    if not os.path.exists(paths["grey.png"]):
        png(paths["grey.png"], SIDE, SIDE, 200)
    if not os.path.exists(paths["tiny.png"]):
        png(paths["tiny.png"], 1, 1, 200)
    if not os.path.exists(paths["grey-lzw.tif"]):
        subprocess.run([cli, "convert", paths["grey.png"], paths["grey-lzw.tif"],
                        "--compression", "lzw"], check=True)
    if not os.path.exists(paths["bilevel.tif"]):
        source = os.path.join(data, "bilevel.pbm")
        pbm(source, SIDE, SIDE)
        subprocess.run([cli, "convert", source, paths["bilevel.tif"], "--compression", "g4"], check=True)
        os.remove(source)
    return paths


def peak_of_process(argv):
    with tempfile.NamedTemporaryFile() as report:
        subprocess.run([TIME, "-f", "%M", "-o", report.name] + argv, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(open(report.name).read().split()[-1]) * 1024


def peak_of_window(window, path, work):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=os.path.join(work, "config"),
               XDG_STATE_HOME=os.path.join(work, "state"), TEMP=os.path.join(work, "temp"))
    os.makedirs(env["TEMP"], exist_ok=True)
    process = subprocess.Popen([window, "nosplash", path], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # Shown and idle: the CPU time stops growing.
        last, still = -1, 0
        while still < 4:
            time.sleep(0.5)
            with open("/proc/%d/stat" % process.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            used = int(fields[11]) + int(fields[12])
            still = still + 1 if used == last else 0
            last = used
        with open("/proc/%d/status" % process.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    finally:
        process.kill()
        process.wait()
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "bench", "bin", "pagimo-cli"))
    parser.add_argument("--window", default=os.path.join(ROOT, "build", "bench", "bin", "pagimo"))
    parser.add_argument("--data", default=os.path.join(ROOT, "build", "bench-data", "large-pages"))
    args = parser.parse_args()
    for program in (args.cli, args.window):
        if not os.access(program, os.X_OK):
            sys.exit("page_memory: no program at %s (build it, or pass --cli/--window)" % program)
    paths = make_pages(args.cli, args.data)
    pixels = {"grey.png": SIDE * SIDE, "grey-lzw.tif": 3 * SIDE * SIDE, "bilevel.tif": SIDE * SIDE // 8}
    misses = []
    with tempfile.TemporaryDirectory() as work:
        out = lambda extension: os.path.join(work, "out" + extension)
        cli_base = peak_of_process([args.cli, "info", paths["tiny.png"]])
        window_base = peak_of_window(args.window, paths["tiny.png"], work)
        print("%-14s %-16s %10s %10s %7s" % ("page", "work", "peak MB", "pixels MB", "ratio"))
        for name, size in pixels.items():
            runs = [("info", lambda: peak_of_process([args.cli, "info", paths[name]]), cli_base),
                    ("convert to PDF", lambda: peak_of_process([args.cli, "convert", paths[name], out(".pdf")]), cli_base),
                    ("convert to TIFF", lambda: peak_of_process([args.cli, "convert", paths[name], out(".tif")]), cli_base),
                    ("window", lambda: peak_of_window(args.window, paths[name], work), window_base)]
            for work_name, measure, base in runs:
                peak = measure()
                ratio = max(peak - base, 0) / size
                limit = 0.05 if work_name == "info" else 2.0
                if ratio > limit:
                    misses.append("%s %s" % (name, work_name))
                print("%-14s %-16s %10.1f %10.1f %7.2f" % (name, work_name, peak / MB, size / MB, ratio),
                      flush=True)
    print("ratio: (peak - the program's own) / the page's pixels; goal at most 2.0, info 0.05")
    print("goals met" if not misses else "goals missed: " + "; ".join(misses))


if __name__ == "__main__":
    main()
