"""The three engines that phones' browsers run, as the web page's tests and
benchmark open tarven.html in them: Chromium, headless, through chromedriver
and Selenium; WebKit, through WebKitWebDriver and Selenium, in a bare
WebKitGTK window of our own (webkit_browser.py) on a display of Xvfb's; and
Firefox, headless, over WebDriver BiDi. Each runs on a profile of its own at
a phone's width, and each test gets the same small Driver whatever the
engine: load a URL, run a script, press keys."""

import contextlib
import itertools
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PHONE_WIDTH = 320
PHONE_HEIGHT = 640
ENGINES = ("chromium", "webkit", "firefox")

# What a test may need beyond the common Driver, by engine: Chromium's own
# protocol (its record of requests, its installability check), and a window
# that has the system's focus, as headless Firefox's never has.
FEATURES = {"chromium": {"devtools", "focus"}, "webkit": {"focus"}, "firefox": set()}

WEBKIT_BROWSER = pathlib.Path(__file__).resolve().parent / "webkit_browser.py"

# Nothing that Chromium would fetch for itself: no update, no sync, no
# QUIC probe, no first-run page.
QUIET = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]

# Firefox's own fetches are turned off by the preferences that its remote
# agent sets; these keep its first start from asking anything.
FIREFOX_PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    # A phone's scroll bars, which take no room from the page.
    "ui.useOverlayScrollbars": 1,
}

# The bytes that a link's fragment carries as they are; every other one
# goes as %XX, as the page itself writes a fragment.
FRAGMENT_SAFE = re.compile(rb"[A-Za-z0-9/:.+_~-]")

# W3C WebDriver's codes for the keys that a test presses; a modifier stays
# down to the end of its press().
TAB, CONTROL, DELETE, ENTER, BACKSPACE = "\ue004", "\ue009", "\ue017", "\ue007", "\ue003"
MODIFIERS = {"\ue008", "\ue009", "\ue00a", "\ue03d"}


def time_limit(seconds):
    """A limit of so many seconds on an idle machine, stretched by how busy
    the machine is now, as other builds and browsers slow every step of an
    engine alike."""
    busy = os.getloadavg()[0] / (os.cpu_count() or 1)
    return seconds * max(1.0, busy)


def fragment(command_line):
    """The fragment of a link to the page that runs the command line, given
    as bytes or text."""
    raw = command_line if isinstance(command_line, bytes) else command_line.encode()
    return "".join(chr(byte) if FRAGMENT_SAFE.fullmatch(bytes([byte])) else f"%{byte:02X}"
                   for byte in raw)


class Unsupported(Exception):
    """A setting that the engine cannot be given; the test is skipped there."""


def add_engine_options(parser):
    parser.add_argument("--engine", choices=ENGINES, default="chromium",
                        help="the browser engine to run the page in")
    parser.add_argument("--chromium", default="chromium", help="the Chromium to run")
    parser.add_argument("--chromedriver", default="chromedriver",
                        help="the chromedriver that drives it")
    parser.add_argument("--webkit-driver", default="WebKitWebDriver",
                        help="the WebKitWebDriver that drives WebKitGTK")
    parser.add_argument("--xvfb", default="Xvfb", help="the Xvfb that WebKit's window is on")
    parser.add_argument("--firefox", default="firefox-esr", help="the Firefox to run")


def key_actions(keys):
    """The W3C input actions that press each key in turn, holding each
    modifier down to the end; WebDriver and BiDi take the same ones."""
    actions, held = [], []
    for key in keys:
        if key in MODIFIERS:
            actions.append({"type": "keyDown", "value": key})
            held.append(key)
        else:
            actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    actions += [{"type": "keyUp", "value": key} for key in reversed(held)]
    return [{"type": "key", "id": "keyboard", "actions": actions}]


# A script body that reaches its result through a callback, its last
# argument, as a function that gives a promise.
ASYNC_WRAPPER = """function() {
  const given = Array.from(arguments);
  return new Promise((resolve, reject) => {
    try {
      (function() { %s }).apply(null, [...given, resolve]);
    } catch (error) {
      reject(error);
    }
  });
}"""


class Driver:
    """The engine as a test drives it. script() runs a function body, which
    sees its arguments as `arguments` and gives what it returns; numbers,
    strings, booleans, null, arrays and plain objects cross both ways."""

    def __init__(self, engine):
        self.engine = engine

    def get(self, url):
        raise NotImplementedError

    def script(self, code, *arguments):
        raise NotImplementedError

    def async_script(self, code, *arguments):
        """Runs a body whose last argument is a callback that it calls with
        its result."""
        raise NotImplementedError

    def press(self, keys):
        """Presses the keys, as W3C WebDriver names them, into whatever has
        the focus."""
        raise NotImplementedError

    def new_tab(self):
        """Goes on in a new tab, the old one closed: each engine limits how
        often a tab's URL may change, as a test that sets one fragment after
        another does, and a new tab starts afresh."""
        raise NotImplementedError

    def type_into(self, element_id, keys):
        self.script("document.getElementById(arguments[0]).focus()", element_id)
        self.press(keys)

    def set_viewport(self, width, height):
        """Makes the page's viewport width by height CSS pixels, as a phone's
        screen, or what a phone's on-screen keyboard leaves of it, is."""
        raise Unsupported("no way to give the page a viewport of another size")

    def console_errors(self):
        """The errors that the engine's console has logged since the last
        call, a refusal by the page's policy among them."""
        raise Unsupported("no record of what the console logs")

    def wait_until(self, condition, seconds=10):
        """Waits for the condition, for the seconds that time_limit makes
        of them at most."""
        seconds = time_limit(seconds)
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise TimeoutError(f"{self.engine}: no change within {seconds:.0f} s")
            time.sleep(0.02)


class SeleniumDriver(Driver):
    def __init__(self, engine, selenium):
        super().__init__(engine)
        self.selenium = selenium
        self.selenium.set_script_timeout(time_limit(60))

    def get(self, url):
        self.selenium.get(url)

    def script(self, code, *arguments):
        return self.selenium.execute_script(code, *arguments)

    def async_script(self, code, *arguments):
        return self.selenium.execute_async_script(code, *arguments)

    def press(self, keys):
        from selenium.webdriver.remote.command import Command
        self.selenium.execute(Command.W3C_ACTIONS, {"actions": key_actions(keys)})

    def devtools(self, command, parameters=None):
        return self.selenium.execute_cdp_cmd(command, parameters or {})

    def new_tab(self):
        old = self.selenium.current_window_handle
        self.selenium.switch_to.new_window("tab")
        new = self.selenium.current_window_handle
        self.selenium.switch_to.window(old)
        self.selenium.close()
        self.selenium.switch_to.window(new)
        self.set_up_tab()

    def set_up_tab(self):
        """What each tab needs, given again in each new one."""


class ChromiumDriver(SeleniumDriver):
    def __init__(self, selenium, settings):
        super().__init__("chromium", selenium)
        self.settings = settings

    def set_up_tab(self):
        self.set_viewport(PHONE_WIDTH, PHONE_HEIGHT)
        self.devtools("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-color-scheme",
             "value": "dark" if self.settings.get("dark") else "light"}]})
        if self.settings.get("no_cache"):
            self.devtools("Network.setCacheDisabled", {"cacheDisabled": True})

    def console_errors(self):
        return [entry["message"] for entry in self.selenium.get_log("browser")
                if entry["level"] == "SEVERE"]

    def set_viewport(self, width, height):
        self.devtools("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 2, "mobile": width < 600})


class WebKitDriver(SeleniumDriver):
    """WebKitGTK in a bare window of its own, so that the window's size is
    the page's viewport."""

    def __init__(self, selenium):
        super().__init__("webkit", selenium)

    def set_viewport(self, width, height):
        self.selenium.set_window_size(width, height)
        # The window takes its new size a moment later.
        self.wait_until(lambda: self.script("return [innerWidth, innerHeight]") == [width, height],
                        seconds=5)


class BidiDriver(Driver):
    """Firefox over WebDriver BiDi: JSON commands over a WebSocket."""

    def __init__(self, engine, socket):
        super().__init__(engine)
        self.socket = socket
        self.sent = 0
        self.logged = []
        self.send("session.new", {"capabilities": {}})
        self.send("session.subscribe", {"events": ["log.entryAdded"]})
        self.context = self.send("browsingContext.getTree", {})["contexts"][0]["context"]

    def send(self, method, parameters):
        self.sent += 1
        self.socket.send(json.dumps({"id": self.sent, "method": method, "params": parameters}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.sent:
                break
            if message.get("method") == "log.entryAdded":
                self.logged.append(message["params"])
        if message["type"] == "error":
            raise RuntimeError(f"{method}: {message['error']}: {message['message']}")
        return message["result"]

    def get(self, url):
        self.send("browsingContext.navigate",
                  {"context": self.context, "url": url, "wait": "complete"})

    @staticmethod
    def local_value(value):
        if value is None:
            return {"type": "null"}
        if isinstance(value, bool):
            return {"type": "boolean", "value": value}
        if isinstance(value, (int, float)):
            return {"type": "number", "value": value}
        if isinstance(value, str):
            return {"type": "string", "value": value}
        if isinstance(value, (list, tuple)):
            return {"type": "array", "value": [BidiDriver.local_value(item) for item in value]}
        return {"type": "object",
                "value": [[key, BidiDriver.local_value(item)] for key, item in value.items()]}

    @staticmethod
    def python_value(remote):
        kind, value = remote["type"], remote.get("value")
        if kind in ("undefined", "null"):
            return None
        if kind == "array":
            return [BidiDriver.python_value(item) for item in value]
        if kind == "object":
            return {key: BidiDriver.python_value(item) for key, item in value}
        if kind == "number" and isinstance(value, float) and value.is_integer():
            return int(value)
        return value

    def call(self, function, arguments):
        result = self.send("script.callFunction", {
            "functionDeclaration": function, "awaitPromise": True,
            "arguments": [self.local_value(argument) for argument in arguments],
            "target": {"context": self.context},
            "serializationOptions": {"maxObjectDepth": 20}})
        if result["type"] == "exception":
            raise RuntimeError(f"script error: {result['exceptionDetails']['text']}")
        return self.python_value(result["result"])

    def script(self, code, *arguments):
        return self.call(f"function() {{ {code}\n}}", arguments)

    def async_script(self, code, *arguments):
        return self.call(ASYNC_WRAPPER % code, arguments)

    def console_errors(self):
        # A command's answer comes after what was logged before it.
        self.script("")
        errors = [entry["text"] for entry in self.logged if entry["level"] == "error"]
        self.logged.clear()
        return errors

    def press(self, keys):
        self.send("input.performActions", {"context": self.context, "actions": key_actions(keys)})

    def new_tab(self):
        old = self.context
        self.context = self.send("browsingContext.create", {"type": "tab"})["context"]
        self.send("browsingContext.close", {"context": old})
        self.set_up_tab()

    def set_up_tab(self):
        self.set_viewport(PHONE_WIDTH, PHONE_HEIGHT)

    def set_viewport(self, width, height):
        self.send("browsingContext.setViewport", {
            "context": self.context, "devicePixelRatio": 2,
            "viewport": {"width": width, "height": height}})

    def bypass_cache(self):
        self.send("network.setCacheBehavior", {"cacheBehavior": "bypass"})


@contextlib.contextmanager
def chromium(options, settings):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    with tempfile.TemporaryDirectory() as profile:
        chrome = webdriver.ChromeOptions()
        chrome.binary_location = shutil.which(options.chromium) or str(options.chromium)
        arguments = [*QUIET, f"--user-data-dir={profile}",
                     f"--window-size={PHONE_WIDTH},{PHONE_HEIGHT}"]
        if not settings.get("webassembly", True):
            arguments.append("--js-flags=--jitless")
        if settings.get("local_name"):
            arguments.append(f"--host-resolver-rules=MAP {settings['local_name']} 127.0.0.1")
        # Chromium's sandbox refuses to run as root.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        for argument in arguments:
            chrome.add_argument(argument)
        if not settings.get("javascript", True):
            chrome.add_experimental_option(
                "prefs", {"profile.managed_default_content_settings.javascript": 2})
        chrome.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        service = Service(shutil.which(options.chromedriver) or str(options.chromedriver))
        selenium = webdriver.Chrome(service=service, options=chrome)
        try:
            driver = ChromiumDriver(selenium, settings)
            driver.set_up_tab()
            yield driver
        finally:
            selenium.quit()


@contextlib.contextmanager
def xvfb_display(xvfb):
    """A display of Xvfb's own, as DISPLAY names one, for as long as it is
    in use."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "1024x768x24"],
                              pass_fds=[write_end], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as announced:
        display = announced.readline().strip()
    try:
        if not display:
            raise RuntimeError("Xvfb gave no display")
        yield f":{display}"
    finally:
        server.terminate()
        server.wait()


# As many starts as a WebKit session gets: on a busy machine its driver
# may ask the browser for a second session while the first is being made,
# which the browser refuses, and then both wait for ever.
WEBKIT_STARTS = 3


@contextlib.contextmanager
def webkit(options, settings):
    from selenium import webdriver
    from selenium.webdriver.remote.remote_connection import RemoteConnection
    from selenium.webdriver.webkitgtk.options import Options

    class WebKitGTK(webdriver.WebKitGTK):
        """Ends its driver when no session starts, which Selenium's own
        leaves running."""

        def start_session(self, *arguments, **keywords):
            try:
                super().start_session(*arguments, **keywords)
            except Exception:
                self.service.stop()
                raise
    if not settings.get("webassembly", True):
        raise Unsupported("WebKitGTK has no setting that turns WebAssembly off")
    if settings.get("local_name"):
        raise Unsupported("WebKitGTK has no way to map a name to an address")
    with tempfile.TemporaryDirectory() as data, xvfb_display(options.xvfb) as display:
        webkit_options = Options()
        webkit_options.binary_location = str(WEBKIT_BROWSER)
        webkit_options.set_capability("browserName", "tarven-webkit")
        for flag, wanted in [("--no-javascript", not settings.get("javascript", True)),
                             ("--no-cache", settings.get("no_cache")),
                             ("--dark", settings.get("dark"))]:
            if wanted:
                webkit_options.add_argument(flag)
        webkit_options.add_argument(f"--data={data}")
        webkit_options.add_argument("--automation")
        previous = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = display
        # Above the longest a script may take, so that only a hang ends.
        RemoteConnection.set_timeout(time_limit(120))
        try:
            for start in range(1, WEBKIT_STARTS + 1):
                try:
                    selenium = WebKitGTK(
                        executable_path=shutil.which(options.webkit_driver) or options.webkit_driver,
                        options=webkit_options)
                    break
                except Exception as failure:  # pylint: disable=broad-except
                    if start == WEBKIT_STARTS:
                        raise
                    print(f"webkit: no session at start {start}: {failure!r}; starting again",
                          file=sys.stderr)
        finally:
            if previous is None:
                del os.environ["DISPLAY"]
            else:
                os.environ["DISPLAY"] = previous
        try:
            yield WebKitDriver(selenium)
        finally:
            # The browser may have gone with its window already.
            with contextlib.suppress(Exception):
                selenium.quit()


@contextlib.contextmanager
def firefox(options, settings):
    import websocket
    preferences = dict(FIREFOX_PREFERENCES)
    if not settings.get("javascript", True):
        preferences["javascript.enabled"] = False
    if not settings.get("webassembly", True):
        preferences["javascript.options.wasm"] = False
    if settings.get("local_name"):
        preferences["network.dns.localDomains"] = settings["local_name"]
    # 0 is dark, 1 light.
    preferences["layout.css.prefers-color-scheme.content-override"] = (
        0 if settings.get("dark") else 1)
    with tempfile.TemporaryDirectory() as profile:
        (pathlib.Path(profile) / "user.js").write_text("".join(
            f"user_pref({json.dumps(name)}, {json.dumps(value)});\n"
            for name, value in preferences.items()))
        program = subprocess.Popen(
            [shutil.which(options.firefox) or options.firefox, "--headless", "--no-remote",
             "--profile", profile, "--remote-debugging-port=0",
             f"--window-size={PHONE_WIDTH},{PHONE_HEIGHT}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            for line in program.stderr:
                listening = re.search(r"WebDriver BiDi listening on (ws://\S+)", line)
                if listening:
                    break
            else:
                raise RuntimeError("Firefox started no WebDriver BiDi server")
            # Firefox keeps writing to standard error, which must not fill up.
            threading.Thread(target=program.stderr.read, daemon=True).start()
            # The remote agent refuses a handshake that names an origin.
            socket = websocket.create_connection(listening[1] + "/session", timeout=120,
                                                 suppress_origin=True)
            try:
                driver = BidiDriver("firefox", socket)
                driver.set_up_tab()
                if settings.get("no_cache"):
                    driver.bypass_cache()
                yield driver
                with contextlib.suppress(Exception):
                    driver.send("browser.close", {})
            finally:
                socket.close()
        finally:
            try:
                program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()


SESSIONS = {"chromium": chromium, "webkit": webkit, "firefox": firefox}


def session(options, **settings):
    """A browser of the engine that the options name, on a fresh profile
    that goes away with it. Settings: javascript=False, webassembly=False,
    dark=True, no_cache=True, local_name="NAME" (NAME reaches 127.0.0.1, as
    a name reaches a host on the local network); one that the engine cannot
    take raises Unsupported."""
    return SESSIONS[options.engine](options, settings)


# With a detour for each, 180 changes of the URL, under Chromium's and
# Firefox's 200 in 10 s.
FRAGMENTS_A_TAB = 90


# Leaves the field that has the focus. A window without the system's focus,
# as headless Firefox's is, gets no focus events, so the one that leaving a
# field sends is sent here.
LEAVE_FIELD = """
    const field = document.activeElement;
    field.blur();
    if (!document.hasFocus()) {
      field.dispatchEvent(new FocusEvent('focusout', {bubbles: true}));
    }
"""


class Page:
    """tarven.html in a browser, opened anew for each fragment: a query of
    its own makes each opening a load, not a move within the page."""

    # Shared by every Page, so that no two openings in a browser have the
    # same query.
    openings = itertools.count(1)

    def __init__(self, driver, path_or_url):
        self.driver = driver
        self.url = (path_or_url if re.match(r"https?://", str(path_or_url))
                    else pathlib.Path(path_or_url).resolve().as_uri())

    def open(self, fragment=None):
        query = f"?{next(Page.openings)}"
        link = f"{self.url}{query}"
        self.driver.get(link if fragment is None else f"{link}#{fragment}")
        # The fields take input once tarven has run. On a busy machine
        # Firefox may answer the navigation while the page before is still
        # there, or the new one is not yet parsed: its own query tells them
        # apart.
        self.driver.wait_until(lambda: self.script(
            "return location.search === arguments[0] && "
            "document.getElementById('decoder')?.disabled === false", query))

    def script(self, code, *arguments):
        return self.driver.script(code, *arguments)

    def type_into(self, values):
        """Types each value into its field, then leaves the last; decimal
        clicks that choice."""
        for field, keys in values.items():
            if field == "decimal":
                self.script("document.getElementById('decimal').click()")
            else:
                self.driver.type_into(field, keys)
        self.settle()

    def settle(self):
        """Leaves the field being typed in, as a person does when done, so
        that the page reads it now and not once the typing pauses."""
        self.script(LEAVE_FIELD)
        self.driver.wait_until(lambda: self.script(
            "return document.getElementById('result').getAttribute('aria-busy') !== 'true'"))

    def outputs(self):
        """Standard output, standard error and the status, as the page
        shows them."""
        return tuple(self.script(
            "return ['stdout', 'stderr', 'status']"
            ".map((id) => document.getElementById(id).textContent)"))

    def wait_for_outputs(self):
        self.driver.wait_until(lambda: self.outputs()[2] != "")
        return self.outputs()

    def outputs_of_fragments(self, fragments):
        """What the page shows for each fragment, set one after another, in
        a new tab for each batch, as no engine lets a tab change its URL
        more than a hundred times or so in 10 s."""
        results = []
        for first in range(0, len(fragments), FRAGMENTS_A_TAB):
            self.driver.new_tab()
            self.open()
            results += self.outputs_of_fragments_here(fragments[first:first + FRAGMENTS_A_TAB])
        return results

    def outputs_of_fragments_here(self, fragments):
        """What the page shows for each fragment, set one after another in
        the page that is open. The page runs tarven as it handles the hash
        change, so a handler added after its own reads the outputs. The
        fragment that the page has already fires no change: the page goes
        by another one first."""
        return [tuple(result) for result in self.driver.async_script("""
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
