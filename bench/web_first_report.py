#!/usr/bin/env python3
"""Measures how soon tarven.html shows a link's report in each browser
engine, against two pages of the same size: the static floor, which holds
the report already, and the limit page, the page itself with its module
replaced by a minimal one that only writes the report: what the page's
own script and WebAssembly's start cost with next to no module. Each round
opens the three from file:// in a shuffled order, each a fresh navigation
with the link, and a watcher put in at the top of each notes the moment
the exit status holds text. Prints, per engine, the median times from the
start of the navigation in ms and the page's ratios to the floor and to
the limit. It reports; it does not judge, as a busy machine is slower.

WebKit and Firefox give a page the time in whole milliseconds, as much as
a fifth of WebKit's floor, so a plain median would jump by a millisecond
from one run to the next: each median is interpolated within the step of
the timer that holds it; and as that step is the largest share of
WebKit's times, its medians come from twice as many rounds."""

import argparse
import base64
import pathlib
import random
import re
import statistics
import struct
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import browser  # noqa: E402  pylint: disable=wrong-import-position

LINK = "/s:3%20/e:17%20/q:1"
# Enough rounds for medians that hold from one run to the next, at the step
# of each engine's timer.
ROUNDS = {"chromium": 60, "webkit": 120, "firefox": 60}

REPORT = "Sense Key 3 - \tMedium error\nError Code 17 - \tRead Retries Exhausted\n"

# Runs before anything else of the page: the time, from the start of the
# navigation, at which the status element first holds text.
WATCHER = """<script>
new MutationObserver((_, observer) => {
  const status = document.getElementById('status');
  if (status && status.textContent !== '') {
    window.firstReport = performance.now();
    observer.disconnect();
  }
}).observe(document, {childList: true, subtree: true, characterData: true});
</script>
"""

MODULE = re.compile(r'(<script type="application/wasm" id="module">)([^<]*)(</script>\n)')


def with_watcher(page):
    head = page.index("<head>") + len("<head>\n")
    return page[:head] + WATCHER + page[head:]


def padded(page, at, size):
    """The page with a comment at the offset that brings it to the size."""
    comment = "<!--" + "x" * max(0, size - len(page.encode()) - 8) + "-->\n"
    return page[:at] + comment + page[at:]


def static_floor(size):
    """A page that shows the report as it stands."""
    page = with_watcher(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>tarven</title>\n</head>\n<body>\n"
        f"<pre id=\"stdout\">{REPORT}</pre>\n<pre id=\"stderr\"></pre>\n"
        "<p id=\"status\">0</p>\n</body>\n</html>\n")
    return padded(page, page.index("</body>"), size)


def leb128(value):
    out = bytearray()
    while True:
        byte, value = value & 0x7F, value >> 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def minimal_module():
    """A module that writes the report with one fd_write and returns."""
    def section(number, *entries):
        body = leb128(len(entries)) + b"".join(entries)
        return bytes([number]) + leb128(len(body)) + body

    def name(text):
        return leb128(len(text)) + text.encode()

    i32 = 0x7F
    report = REPORT.encode()
    # At 0 the vector of one buffer, at 8 the count written, at 16 the text.
    data = struct.pack("<IIII", 16, len(report), 0, 0) + report
    start = bytes([0x41, 1, 0x41, 0, 0x41, 1, 0x41, 8, 0x10, 0, 0x1A, 0x0B])
    return (b"\0asm" + struct.pack("<I", 1)
            + section(1, bytes([0x60, 4, i32, i32, i32, i32, 1, i32]), bytes([0x60, 0, 0]))
            + section(2, name("wasi_snapshot_preview1") + name("fd_write") + bytes([0, 0]))
            + section(3, bytes([1]))
            + section(5, bytes([0, 1]))
            + section(7, name("memory") + bytes([2, 0]), name("_start") + bytes([0, 1]))
            + section(10, leb128(len(start) + 1) + b"\0" + start)
            + section(11, bytes([0, 0x41, 0, 0x0B]) + leb128(len(data)) + data))


def limit_page(page, size):
    """The page's own script, on the minimal module in the page's place."""
    module = MODULE.search(page)
    if module is None:
        raise SystemExit("web_first_report: the page holds no module where it expects one")
    minimal = base64.b64encode(minimal_module()).decode()
    page = page[:module.start(2)] + minimal + page[module.end(2):]
    return padded(page, module.start(2) + len(minimal) + len(module[3]), size)


# The smallest step of performance.now() in the page that is open.
RESOLUTION = """
let least = Infinity;
for (let step = 0; step < 5; ++step) {
  const before = performance.now();
  let after = before;
  while (after === before) {
    after = performance.now();
  }
  least = Math.min(least, after - before);
}
return least;
"""


def median(times, resolution):
    """The median of times that the timer has cut down to a multiple of its
    resolution: each stands for the interval above it, and the median is
    interpolated within the interval that holds it."""
    return statistics.median_grouped([time + resolution / 2 for time in times],
                                     interval=resolution)


def first_report(driver, url):
    driver.get(url)
    driver.wait_until(lambda: driver.script("return window.firstReport !== undefined"))
    shown = driver.script("return document.getElementById('stdout').textContent")
    if shown != REPORT:
        raise SystemExit(f"web_first_report: {url} shows {shown!r}, not the report")
    return driver.script("return window.firstReport")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    browser.add_engine_options(parser)
    parser.add_argument("--engines", nargs="+", choices=browser.ENGINES,
                        default=list(browser.ENGINES), help="the engines to measure")
    parser.add_argument("--rounds", type=int,
                        help="how many rounds to time in each engine (by default "
                        + ", ".join(f"{engine} {rounds}" for engine, rounds in ROUNDS.items()) + ")")
    parser.add_argument("page", help="the built tarven.html")
    options = parser.parse_args()

    text = pathlib.Path(options.page).read_text()
    size = len(text.encode())
    watched = with_watcher(text)
    pages = {"page": watched, "floor": static_floor(len(watched.encode())),
             "limit": limit_page(watched, len(watched.encode()))}
    shuffled = random.Random(34)
    with tempfile.TemporaryDirectory() as folder:
        urls = {}
        for kind, page in pages.items():
            path = pathlib.Path(folder) / f"{kind}.html"
            path.write_text(page)
            urls[kind] = path.as_uri()
        for engine in options.engines:
            options.engine = engine
            rounds = options.rounds or ROUNDS[engine]
            times = {kind: [] for kind in pages}
            with browser.session(options) as driver:
                for round_number in range(rounds):
                    order = list(pages)
                    shuffled.shuffle(order)
                    for kind in order:
                        times[kind].append(
                            first_report(driver, f"{urls[kind]}?{round_number}#{LINK}"))
                resolution = driver.script(RESOLUTION)
            medians = {kind: median(times[kind], resolution) for kind in pages}
            print(f"{engine}: first report, median of {rounds} rounds from file:// "
                  f"(timer {resolution:g} ms): "
                  f"tarven.html ({size} bytes) {medians['page']:.1f} ms, static floor "
                  f"{medians['floor']:.1f} ms, limit page {medians['limit']:.1f} ms; "
                  f"{medians['page'] / medians['floor']:.2f}x the floor, "
                  f"{medians['page'] / medians['limit']:.2f}x the limit")


if __name__ == "__main__":
    main()
