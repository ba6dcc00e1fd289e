#!/usr/bin/env python3
"""The benchmark pages: A4 at 300 dpi (2480 x 3508), made deterministically and kept in a
data folder so every run and both sides of a comparison read the same bytes.

- Text pages: letters of rendered text (DejaVu Serif 10 pt, antialiased, thresholded at
  50 %), about 4 % black pixels, as a scanned office page.
- Photo pages: a procedural photograph (sky gradient, fractal landscape, soft shapes,
  sensor-like grain) that LZW with the horizontal predictor codes to 40 % of raw or more.

Usage: bench/pages.py [DIR]   makes the pages and prints their black share and LZW ratio.
"""
import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile
import textwrap

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_DATA = os.path.join(ROOT, "build", "bench-data")
MAGICK = "/usr/bin/convert"
WIDTH, HEIGHT = 2480, 3508
# Bump when the pages change, so stale ones are made again.
VERSION = "2"
TEXT_PAGES = 20
PHOTO_PAGES = 5
WORDS = ("the of and to in a is that for it as was with be by on not this are or from at "
         "which but have an they were there had all one their been has more if will would "
         "who so no when can out said what up its about into than them only other new some "
         "could time these two may then do first any now such like our over even most made "
         "after also did many before must through back years where much your way well down "
         "should because each just those people how too little state good very make world "
         "still own see work long get here between both life being under never day same "
         "another know while last might great old year off come since against go came right "
         "used take three invoice delivery account payment contract reference customer "
         "office number amount signature report meeting quality section schedule").split()


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def sentence(rng):
    words = [rng.choice(WORDS) for _ in range(rng.randint(6, 18))]
    if rng.random() < 0.35:
        words[rng.randrange(len(words) - 1)] += ","
    return " ".join(words).capitalize() + "."


def letter_text(rng):
    """A one-page letter: address block, date, subject, body paragraphs, closing."""
    lines = ["%d %s Street" % (rng.randint(1, 250), rng.choice(WORDS).capitalize()),
             "%05d %s" % (rng.randint(10000, 99999), rng.choice(WORDS).capitalize() + "ville"),
             "", "%d March 2024" % rng.randint(1, 28), "",
             "Reference %d/%d" % (rng.randint(100, 999), rng.randint(10, 99)), ""]
    while len(lines) < 40:
        paragraph = " ".join(sentence(rng) for _ in range(rng.randint(3, 5)))
        lines += textwrap.wrap(paragraph, 92) + [""]
    return "\n".join(lines[:40] + ["", "Yours sincerely,", "", "", "J. %s" %
                                   rng.choice(WORDS).capitalize()])


def text_page(path, seed):
    rng = random.Random(seed)
    run([MAGICK, "-size", "%dx%d" % (WIDTH, HEIGHT), "xc:white", "-density", "300", "-units",
         "PixelsPerInch", "-fill", "black",
         "-font", "DejaVu-Serif-Bold", "-pointsize", "16", "-annotate", "+300+300",
         "%s & %s Ltd." % (rng.choice(WORDS).capitalize(), rng.choice(WORDS).capitalize()),
         "-font", "DejaVu-Serif", "-pointsize", "10", "-interline-spacing", "6",
         "-annotate", "+300+480", letter_text(rng),
         "-threshold", "50%", "-monochrome", "pbm:" + path])


def photo_page(path, seed):
    rng = random.Random(seed)
    sun_x, sun_y = rng.randint(300, 2100), rng.randint(250, 800)
    hill = rng.randint(500, 1800)
    run([MAGICK,
         "(", "-size", "%dx1300" % WIDTH, "gradient:#3a6fb0-#e8d8c0", ")",
         "(", "-seed", str(seed), "-size", "620x552", "plasma:#4a7a30-#8a6a40", "-blur", "0x1.5",
         "-resize", "%dx%d!" % (WIDTH, HEIGHT - 1300), ")", "-append",
         "-fill", "#f0e0a0", "-draw", "circle %d,%d %d,%d" % (sun_x, sun_y, sun_x, sun_y + 200),
         "-fill", "#a0a8b0", "-draw", "polygon 0,1300 %d,700 %d,1300" % (hill, 2 * hill),
         "-fill", "#2a4a20", "-draw", "ellipse %d,1500 500,300 0,360" % rng.randint(400, 2000),
         "-fill", "#6a3a2a", "-draw", "rectangle 1200,1700 1700,2600", "-blur", "0x6",
         "(", "-size", "%dx%d" % (WIDTH, HEIGHT), "xc:gray50", "-seed", str(seed + 1),
         "-attenuate", "0.9", "+noise", "Gaussian", "-blur", "0x0.8", ")",
         "-compose", "Overlay", "-composite", "-depth", "8", "-type", "TrueColor",
         "ppm:" + path])


def tiff(inputs, output, *options):
    run(["tiffcp", *options] + inputs + [output])


def paths_in(folder):
    p = lambda name: os.path.join(folder, name)
    photos = [p("photo%d.ppm" % i) for i in range(PHOTO_PAGES)]
    return {
        "texts": [p("text%02d.pbm" % i) for i in range(TEXT_PAGES)], "photo_ppms": photos,
        "text_page": p("text00.pbm"), "photo_page": photos[0],
        "text20_1strip": p("text20-g4-1strip.tif"), "text20_2strips": p("text20-g4-2strips.tif"),
        "text500": p("text500-g4.tif"), "photo5": p("photo5-raw.tif"),
    }


def make_in(folder):
    paths = paths_in(folder)
    texts, photos = paths["texts"], paths["photo_ppms"]
    jobs = [(text_page, t, 100 + i) for i, t in enumerate(texts)]
    jobs += [(photo_page, f, 500 + 7 * i) for i, f in enumerate(photos)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for f in [pool.submit(job, path, seed) for job, path, seed in jobs]:
            f.result()
    singles = []
    for page in texts + photos:
        single = page[:-4] + ".tif"
        run([MAGICK, page, "-density", "300", "-units", "PixelsPerInch", "-compress",
             "Group4" if page.endswith(".pbm") else "None", single])
        singles.append(single)
    text_tifs, photo_tifs = singles[:TEXT_PAGES], singles[TEXT_PAGES:]
    tiff(text_tifs, paths["text20_1strip"], "-c", "g4", "-r", str(HEIGHT))
    tiff(text_tifs, paths["text20_2strips"], "-c", "g4", "-r", str(HEIGHT // 2))
    tiff([paths["text20_2strips"]] * 25, paths["text500"], "-c", "g4", "-r", str(HEIGHT // 2))
    tiff(photo_tifs, paths["photo5"], "-c", "none", "-r", "71")
    for single in singles:
        os.remove(single)


def make(data=DEFAULT_DATA):
    """Makes the pages and documents once; returns a dict of their paths. They are made in
    a private folder that is then renamed into place, so runs at once never share one
    half made."""
    folder = os.path.join(data, "v" + VERSION)
    if not os.path.isdir(folder):
        os.makedirs(data, exist_ok=True)
        scratch = tempfile.mkdtemp(prefix="making-", dir=data)
        try:
            make_in(scratch)
            os.rename(scratch, folder)
        except OSError:
            if not os.path.isdir(folder):
                raise
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    return paths_in(folder)


def black_share(pbm):
    """Share of black pixels of a P4 page."""
    with open(pbm, "rb") as f:
        data = f.read()
    header_end = data.index(b"\n", data.index(b"\n") + 1) + 1
    bits = data[header_end:]
    return sum(bin(b).count("1") for b in bits) / (WIDTH * HEIGHT)  # row padding is 0 at 2480


def lzw_ratio(ppm):
    """LZW with predictor (tiffcp -c lzw:2, 71-row strips) size / raw size of one page."""
    with tempfile.TemporaryDirectory(prefix="pagimo_pages_") as scratch:
        raw, coded = os.path.join(scratch, "raw.tif"), os.path.join(scratch, "lzw.tif")
        run([MAGICK, ppm, "-compress", "None", raw])
        tiff([raw], coded, "-c", "lzw:2", "-r", "71")
        return os.path.getsize(coded) / os.path.getsize(raw)


def describe(paths):
    text = black_share(paths["text_page"])
    photo = lzw_ratio(paths["photo_page"])
    return ("pages: A4 300 dpi %dx%d; text page %.1f %% black; photo page LZW+predictor "
            "%.0f %% of raw (tiffcp -c lzw:2)" % (WIDTH, HEIGHT, 100 * text, 100 * photo))


def main():
    paths = make(sys.argv[1] if len(sys.argv) > 1 else DEFAULT_DATA)
    for key, value in paths.items():
        print("%-15s %s" % (key, value if isinstance(value, str) else " ".join(value)))
    print(describe(paths))


if __name__ == "__main__":
    main()
