#!/usr/bin/env python3
"""Measures how soon tarven.html shows its first report in each browser
engine, against a static page of the same size that holds the report
already: each is opened from file:// with a link's fragment, again and
again, each time as a new load, and a watcher put in at the top of each
notes the moment the exit status holds text. Prints, per engine, the
median times from the start of the navigation in ms and their ratio. It
reports; it does not judge, as a busy machine is slower."""

import argparse
import pathlib
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import browser  # noqa: E402  pylint: disable=wrong-import-position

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

REPORT = "Sense Key 3 - \tMedium error\nError Code 17 - \tUnrecovered Read Error\n"


def with_watcher(page):
    head = page.index("<head>") + len("<head>\n")
    return page[:head] + WATCHER + page[head:]


def static_page(size):
    """A page that shows the report as it stands, padded to the size."""
    page = with_watcher(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>tarven</title>\n</head>\n<body>\n"
        f"<pre id=\"stdout\">{REPORT}</pre>\n<pre id=\"stderr\"></pre>\n"
        "<p id=\"status\">0</p>\n<!--\n-->\n"
        "</body>\n</html>\n")
    padding = max(0, size - len(page.encode()))
    return page.replace("<!--\n", "<!--\n" + "x" * padding)


def first_reports(driver, path, runs):
    page = browser.Page(driver, path)
    reports = []
    for _ in range(runs):
        page.openings += 1
        driver.get(f"{page.url}?{page.openings}#/s:3%20/e:17%20/q:1")
        page.wait_for_outputs()
        driver.wait_until(lambda: driver.script("return window.firstReport !== undefined"))
        reports.append(driver.script("return window.firstReport"))
    return reports


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    browser.add_engine_options(parser)
    parser.add_argument("--engines", nargs="+", choices=browser.ENGINES,
                        default=list(browser.ENGINES), help="the engines to measure")
    parser.add_argument("--runs", type=int, default=10, help="how many loads to time")
    parser.add_argument("page", help="the built tarven.html")
    options = parser.parse_args()

    text = pathlib.Path(options.page).read_text()
    size = len(text.encode())
    with tempfile.TemporaryDirectory() as folder:
        watched = pathlib.Path(folder) / "tarven.html"
        watched.write_text(with_watcher(text))
        still = pathlib.Path(folder) / "static.html"
        still.write_text(static_page(len(watched.read_bytes())))
        for engine in options.engines:
            options.engine = engine
            with browser.session(options) as driver:
                page = statistics.median(first_reports(driver, watched, options.runs))
                static = statistics.median(first_reports(driver, still, options.runs))
            print(f"{engine}: first report, median of {options.runs} loads of tarven.html "
                  f"({size} bytes) from file://: {page:.1f} ms; of a static page as large "
                  f"that holds it: {static:.1f} ms; ratio {page / static:.2f}")


if __name__ == "__main__":
    main()
