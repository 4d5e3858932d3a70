#!/usr/bin/env python3
"""Measures how soon tarven.html shows its first report: the page is opened
with a link's fragment in headless Chromium, again and again, each time as
a new load, and a watcher that the browser puts in before the page's own
scripts notes the moment the exit status appears. Prints the times from
the start of the navigation, and when the load event ended, in ms. It
reports; it does not judge, as a busy machine is slower."""

import argparse
import pathlib
import statistics
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import browser  # noqa: E402  pylint: disable=wrong-import-position

# Runs before the page's scripts, in every document: the time, from the
# start of the navigation, at which the status element first holds text.
WATCHER = """
new MutationObserver((_, observer) => {
  const status = document.getElementById('status');
  if (status && status.textContent !== '') {
    window.firstReport = performance.now();
    observer.disconnect();
  }
}).observe(document, {childList: true, subtree: true, characterData: true});
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--chromium", default="chromium", help="the Chromium to run")
    parser.add_argument("--chromedriver", default="chromedriver",
                        help="the chromedriver that drives it")
    parser.add_argument("--runs", type=int, default=20, help="how many loads to time")
    parser.add_argument("page", help="the built tarven.html")
    options = parser.parse_args()

    reports, loads = [], []
    with browser.chromium(options.chromium, options.chromedriver) as driver:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCHER})
        page = browser.Page(driver, options.page)
        for _ in range(options.runs):
            page.open("/s:3%20/e:17%20/q:1")
            page.wait_for_outputs()
            report, load = driver.execute_script(
                "return [window.firstReport,"
                " performance.getEntriesByType('navigation')[0].loadEventEnd]")
            reports.append(report)
            loads.append(load)
    size = pathlib.Path(options.page).stat().st_size
    print(f"tarven.html: {size} bytes; first report, {options.runs} loads from file://: "
          f"first load {reports[0]:.1f} ms, median {statistics.median(reports):.1f} ms, "
          f"slowest {max(reports):.1f} ms after the navigation began "
          f"(load event ended at a median {statistics.median(loads):.1f} ms)")


if __name__ == "__main__":
    main()
