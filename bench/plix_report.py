#!/usr/bin/env python3
"""Runs plix_bench and prints the page tools' figures on a 200-page bilevel A4 document
and on 40 colour A4 pages.

Usage: bench/plix_report.py [path/to/plix_bench] [extra benchmark arguments...]
The default binary is build/bench/bin/plix_bench (built there first).
Times are wall-clock medians of five runs of five iterations (the window's loops wait for
events, which CPU time would not count).
Goals: blank removal at most 1 ms per page; loading at most libtiff's decoding time plus
the thumbnails; a whole session (load, Review Blank Pages with the blank pages removed, a
drag of 10 pages, apply) shown beside the load alone; the memory the session adds at most
the document's decoded pages + 20 %; 40 colour A4 pages under 400 MB at their peak.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import build


def run_json(binary, *args):
    out = subprocess.run([binary, *args], check=True, stdout=subprocess.PIPE).stdout
    return json.loads(out)


def written(binary, *args):
    """Runs the benchmark program to write a document; the path it wrote."""
    return subprocess.run([binary, *args], check=True, stdout=subprocess.PIPE,
                          text=True).stdout.strip()


def memory(binary, empty, scratch, misses):
    """Peak memory of the window on the bilevel document and the colour ones, written to
    scratch."""
    document = written(binary, "--write-document", os.path.join(scratch, "bilevel.tif"))
    loaded = run_json(binary, "--memory", document)
    added = loaded["peak_kb"] - empty["peak_kb"]
    print(f"{'decoded pages at 1 bit per pixel (MB)':52} {loaded['page_kb'] / 1024:10.1f}")
    print(f"{'peak memory, bilevel session (MB)':52} {loaded['peak_kb'] / 1024:10.1f}")
    print(f"{'  added by the document, to its decoded pages':52} {added / loaded['page_kb']:10.2f}  <= 1.20")
    if added > 1.2 * loaded["page_kb"]:
        misses.append("memory")
    for coding in ("jpeg", "lzw"):
        colour = written(binary, "--write-colour-document", coding, os.path.join(scratch, coding + ".tif"))
        size = os.path.getsize(colour)
        used = run_json(binary, "--memory", colour)
        os.remove(colour)
        label = f"40 colour pages, {coding.upper()} ({size / 2**20:.0f} MB file; decoded"
        print(f"{label + ' ' + str(used['page_kb'] // 1024) + ' MB), peak (MB)':52} "
              f"{used['peak_kb'] / 1024:10.1f}  <= 400")
        if used["peak_kb"] > 400 * 1024:
            misses.append(f"colour {coding} memory")


def main():
    args = sys.argv[1:]
    if args and not args[0].startswith("-"):
        binary = args.pop(0)
    else:
        build.ensure("plix_bench")
        binary = os.path.join(build.BIN, "plix_bench")
    results = {b["run_name"].split("/")[0]: b for b in run_json(
        binary, "--benchmark_format=json", "--benchmark_repetitions=5",
        "--benchmark_report_aggregates_only=true", *args)["benchmarks"]
        if b.get("aggregate_name") == "median"}
    misses = []

    def ms(name):
        return results[name]["real_time"]

    print(f"{'measure':52} {'value':>10}  goal")
    for name, label in (("RemoveBlank_core", "remove blank pages, page list (ms per page)"),
                        ("RemoveBlank_window", "remove blank pages, window (ms per page)")):
        per_page = results[name]["ms_per_page"]
        print(f"{label:52} {per_page:10.3f}  <= 1.000  ({results[name]['removed']:.0f} removed)")
        if per_page > 1.0:
            misses.append(label)
    ours, libtiff, window = ms("Load_document"), ms("Load_libtiff"), ms("Load_window")
    print(f"{'libtiff reads and decodes the 200 pages (ms)':52} {libtiff:10.1f}")
    print(f"{'LoadDocument of the 200 pages (ms)':52} {ours:10.1f}")
    print(f"{'  ratio to libtiff':52} {ours / libtiff:10.2f}  <= 1.00")
    print(f"{'window: first tick, pages in the strip, drawn (ms)':52} {window:10.1f}")
    print(f"{'  ratio to libtiff':52} {window / libtiff:10.2f}")
    session = ms("Session_window")
    print(f"{'session: load, review blank, drag 10, apply (ms)':52} {session:10.1f}")
    print(f"{'  ratio to the load alone':52} {session / window:10.2f}")
    print(f"{'one thumbnail of an A4 text page (ms)':52} {ms('Thumbnail_A4'):10.2f}")
    if ours > libtiff:
        misses.append("loading")

    empty = run_json(binary, "--memory", "")
    print(f"{'peak memory, window empty (MB)':52} {empty['peak_kb'] / 1024:10.1f}")
    # The documents are written into a folder of the report's own and go with it.
    scratch = tempfile.mkdtemp(prefix="pagimo_plix_report_")
    try:
        memory(binary, empty, scratch, misses)
    finally:
        shutil.rmtree(scratch)
    print()
    print("goals met" if not misses else "goals missed: " + "; ".join(misses))


if __name__ == "__main__":
    main()
