"""Headless Chromium, driven through chromedriver by Selenium, as the web
page's tests and benchmark open tarven.html: from file://, on a profile of
its own, at a phone's width, with the browser's record of requests kept."""

import contextlib
import os
import pathlib
import re
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

PHONE_WIDTH = 320
PHONE_HEIGHT = 640

# Nothing that the browser would fetch for itself: no update, no sync, no
# QUIC probe, no first-run page.
QUIET = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         # Chromium holds back a page that changes its URL more than 200 times
         # in 10 seconds, as a test that sets one fragment after another does.
         "--disable-ipc-flooding-protection"]

# The bytes that a link's fragment carries as they are; every other one
# goes as %XX, as the page itself writes a fragment.
FRAGMENT_SAFE = re.compile(rb"[A-Za-z0-9/:.+_~-]")


def fragment(command_line):
    """The fragment of a link to the page that runs the command line, given
    as bytes or text."""
    raw = command_line if isinstance(command_line, bytes) else command_line.encode()
    return "".join(chr(byte) if FRAGMENT_SAFE.fullmatch(bytes([byte])) else f"%{byte:02X}"
                   for byte in raw)


@contextlib.contextmanager
def chromium(chromium_program, chromedriver_program, extra_arguments=(), preferences=None,
             dark=False):
    """A browser on a fresh profile, its viewport a phone's, which goes
    away again with the profile. Each program is a path, or a name to look
    up on PATH."""
    with tempfile.TemporaryDirectory() as profile:
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which(chromium_program) or str(chromium_program)
        for argument in [*QUIET, f"--user-data-dir={profile}",
                         f"--window-size={PHONE_WIDTH},{PHONE_HEIGHT}", *extra_arguments]:
            options.add_argument(argument)
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        if preferences:
            options.add_experimental_option("prefs", preferences)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        service = Service(shutil.which(chromedriver_program) or str(chromedriver_program))
        driver = webdriver.Chrome(service=service, options=options)
        try:
            set_viewport(driver, PHONE_WIDTH, PHONE_HEIGHT)
            driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
                {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
            yield driver
        finally:
            driver.quit()


def set_viewport(driver, width, height):
    """Makes the page's viewport width by height CSS pixels, as a phone's
    screen, or what a phone's on-screen keyboard leaves of it, is. Only
    Chromium emulates this (through CDP); a test that needs it skips
    another browser with the reason this raises."""
    if not hasattr(driver, "execute_cdp_cmd"):
        raise NotImplementedError("this browser cannot be given a phone's viewport")
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 2, "mobile": width < 600})


class Page:
    """tarven.html in a browser, opened anew for each fragment: a query of
    its own makes each opening a load, not a move within the page."""

    def __init__(self, driver, path):
        self.driver = driver
        self.url = pathlib.Path(path).resolve().as_uri()
        self.openings = 0

    def open(self, fragment=None):
        self.openings += 1
        link = f"{self.url}?{self.openings}"
        self.driver.get(link if fragment is None else f"{link}#{fragment}")
        # The fields take input once the module is compiled.
        WebDriverWait(self.driver, 10).until(lambda driver: driver.execute_script(
            "return !document.getElementById('decoder').disabled"))

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def outputs(self):
        """Standard output, standard error and the status, as the page
        shows them."""
        return tuple(self.script(
            "return ['stdout', 'stderr', 'status']"
            ".map((id) => document.getElementById(id).textContent)"))

    def settle(self):
        """Leaves the field being typed in, as a person does when done, so
        that the page reads it now and not once the typing pauses."""
        self.script("document.activeElement.blur()")
        WebDriverWait(self.driver, 10).until(lambda _: self.script(
            "return document.getElementById('result').getAttribute('aria-busy') !== 'true'"))

    def wait_for_outputs(self):
        WebDriverWait(self.driver, 10).until(lambda _: self.outputs()[2] != "")
        return self.outputs()

    def outputs_of_fragments(self, fragments):
        """What the page shows for each fragment, set one after another in
        the page that is open. The page runs tarven as it handles the hash
        change, so a handler added after its own reads the outputs. The
        fragment that the page has already fires no change: the page goes
        by another one first."""
        return [tuple(result) for result in self.driver.execute_async_script("""
            const [fragments, done] = arguments;
            const results = [];
            let detour = false;
            const next = () => {
              if (results.length === fragments.length) {
                window.removeEventListener('hashchange', read);
                done(results);
                return;
              }
              const wanted = fragments[results.length];
              detour = location.hash.slice(1) === wanted;
              location.hash = detour ? 'detour' : wanted;
            };
            const read = () => {
              if (!detour) {
                results.push(['stdout', 'stderr', 'status']
                             .map((id) => document.getElementById(id).textContent));
              }
              next();
            };
            window.addEventListener('hashchange', read);
            next();
            """, fragments)]
