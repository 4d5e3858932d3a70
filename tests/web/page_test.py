#!/usr/bin/env python3
"""Tests tarven.html in headless Chromium, opened from file:// as a user
opens a saved page: the link form against the golden files, each input
form against its command line, bad input, the tables and their search, the
page's width on a phone, its use by keyboard alone, its labels, landmarks
and contrast in both colour schemes, and that it asks for nothing over the
network."""

import argparse
import base64
import json
import random
import pathlib
import sys
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden"
USAGE = (GOLDEN / "usage.txt").read_text()
MISSING_OPTIONS = "You must supply the /s and /e options\n" + USAGE
ILLEGAL_OPTION = "Illegal command line option\n"
FALLBACKS = ("Unknown", "Vendor Unique")
FIELDS = ("bios", "key", "code", "qualifier")

# Set from the command line before the tests run.
OPTIONS = None


def golden_rows():
    """The rows of sense_tables.tsv: ("key", key, text) and ("code", code,
    qualifier, text), numbers as ints."""
    rows = []
    for line in (GOLDEN / "sense_tables.tsv").read_text().splitlines():
        if line and not line.startswith("#"):
            kind, *fields = line.split("\t")
            rows.append((kind, *map(int, fields[:-1]), fields[-1]))
    return rows


ROWS = golden_rows()
CODE_0_TEXT = next(row[3] for row in ROWS if row[:3] == ("code", 0, 0))
CODE_17_TEXT = next(row[3] for row in ROWS if row[:3] == ("code", 17, 0))


def report(key, key_text, code, code_text):
    return f"Sense Key {key} - \t{key_text}\nError Code {code} - \t{code_text}\n"


EXAMPLE = report(4, "Hardware error", 2, "No Seek Complete")
KEY_4_CODE_41 = report(4, "Hardware error", 41, " Power On, Reset, or Bus Reset Occurred")


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.chromium(OPTIONS.chromium, OPTIONS.chromedriver)
        cls.page = browser.Page(cls.browser.__enter__(), OPTIONS.page)

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)

    def type_into(self, values):
        for field, value in values.items():
            self.page.driver.find_element(By.ID, field).send_keys(value)

    def check_outputs(self, cases, load_each=True):
        """Each case is a fragment and the standard output, standard error
        and status that the page must show for it."""
        if load_each:
            results = []
            for case in cases:
                self.page.open(case[0])
                results.append(self.page.wait_for_outputs())
        else:
            self.page.open()
            results = self.page.outputs_of_fragments([case[0] for case in cases])
        for (link, *expected), result in zip(cases, results):
            with self.subTest(fragment=link):
                self.assertEqual(result, tuple(expected))


class LinkForm(PageTest):
    def test_every_golden_row(self):
        cases = []
        for kind, *numbers, text in ROWS:
            if kind == "key":
                cases.append((f"/s:{numbers[0]}%20/e:0",
                              report(numbers[0], text, 0, CODE_0_TEXT), "", "0"))
            else:
                code, qualifier = numbers
                cases.append((f"/s:4%20/e:{code}%20/q:{qualifier}",
                               report(4, "Hardware error", code, text), "", "0"))
        self.check_outputs(cases, load_each=False)

    def test_misuse(self):
        self.check_outputs([
            ("/s:4", "", MISSING_OPTIONS, "1"),
            ("s:4%20/e:2", "", ILLEGAL_OPTION, "1"),
            ("/s:4%20/e:2%20x", "", ILLEGAL_OPTION, "1"),
            ("/s4%20/e:2", "", USAGE, "1"),
            ("/x:1%20/e:2", "", USAGE, "1"),
            ("/s:4%20/e:2%20/v:1", "", USAGE, "1"),
        ])

    def test_fragment_decoded_then_split_as_dos_splits(self):
        self.check_outputs([
            ("/s:4%20/e:2", EXAMPLE, "", "0"),
            ("%20%20/s:4%09%20/e:2%20%20", EXAMPLE, "", "0"),
            ("%2Fs%3A4%20%2fe%3a2", EXAMPLE, "", "0"),
            ("/S:4%20/E:2", EXAMPLE, "", "0"),
            ('"/s:%204"%20/e:41', KEY_4_CODE_41, "", "0"),
            ('/s:"4"%20"/e:"41', KEY_4_CODE_41, "", "0"),
            ("%22/s:4%20/e:2%22", "", MISSING_OPTIONS, "1"),
            ("/s:4/e:2", "", MISSING_OPTIONS, "1"),
            ('/s:4%20""%20/e:2', "", ILLEGAL_OPTION, "1"),
            ("/s:%2D1%20/e:2", report(-1, "Unknown", 2, "No Seek Complete"), "", "0"),
            # Bytes outside ASCII reach the program as bytes.
            ("/s:4%E9%20/e:2", EXAMPLE, "", "0"),
            ("/%E9:1%20/e:2", "", USAGE, "1"),
            ("/%C3%A9:1%20/e:2", "", USAGE, "1"),
            # A % that begins no escape stays itself.
            ("/s:4%%20/e:2", EXAMPLE, "", "0"),
        ])


class InputForms(PageTest):
    def test_each_form_gives_its_command_lines_report(self):
        cases = [
            ({"bios": "0311"}, "/s:3 /e:17"),
            ({"bios": "0629", "qualifier": "0x00"}, "/s:6 /e:41 /q:0"),
            ({"key": "0x3", "code": "0x11"}, "/s:3 /e:17"),
            ({"key": "3h", "code": "11H"}, "/s:3 /e:17"),
            ({"key": "0XA", "code": "0ah"}, "/s:10 /e:10"),
            ({"key": "3", "code": "17", "qualifier": "4"}, "/s:3 /e:17 /q:4"),
            ({"key": " 15 ", "code": "255", "qualifier": "0xff"}, "/s:15 /e:255 /q:255"),
        ]
        for values, command_line in cases:
            with self.subTest(values=values):
                self.page.open()
                self.type_into(values)
                typed = self.page.outputs()
                self.assertEqual(
                    self.page.script("return document.getElementById('command').value"),
                    command_line)
                self.assertEqual(self.page.script("return location.hash"),
                                 "#" + browser.fragment(command_line))
                self.page.open(browser.fragment(command_line))
                linked = self.page.wait_for_outputs()
                self.assertEqual(typed, linked)
                self.assertEqual(typed[1:], ("", "0"))

    def test_bad_input_gets_its_message_and_no_report(self):
        cases = [
            ({"key": "x", "code": "2"}, "key"),
            ({"key": "16", "code": "2"}, "key"),
            ({"key": "0x10", "code": "2"}, "key"),
            ({"key": "-1", "code": "2"}, "key"),
            ({"key": "4", "code": "256"}, "code"),
            ({"key": "4", "code": "1g"}, "code"),
            ({"key": "4", "code": "0x"}, "code"),
            ({"key": "4", "code": "h"}, "code"),
            ({"key": "4", "code": "2", "qualifier": "0x100"}, "qualifier"),
            ({"key": "4", "code": "2", "qualifier": "2 0"}, "qualifier"),
            ({"bios": "031"}, "bios"),
            ({"bios": "03x1"}, "bios"),
            ({"bios": "03111"}, "bios"),
            ({"bios": "1000"}, "bios"),
        ]
        for values, bad_field in cases:
            with self.subTest(values=values):
                # Over a report that was there before.
                self.page.open("/s:4%20/e:2")
                self.type_into(values)
                messages = self.page.script(
                    "return arguments[0].map((id) => [document.getElementById(id + '-message')"
                    ".textContent, document.getElementById(id).getAttribute('aria-invalid')])",
                    list(FIELDS))
                for field, (message, invalid) in zip(FIELDS, messages):
                    if field == bad_field:
                        self.assertRegex(message, r"^(Not a|Out of range)")
                        self.assertEqual(invalid, "true")
                    else:
                        self.assertEqual(message, "", field)
                self.assertEqual(self.page.outputs(), ("", "", ""))
                self.assertEqual(self.page.script("return location.hash"), "")


class Tables(PageTest):
    def shown_rows(self):
        return self.page.script("""
            return Array.from(document.querySelectorAll('tbody tr'), (row) =>
              [row.closest('table').id, row.hidden,
               ...Array.from(row.cells, (c) => c.textContent)]);
            """)

    def test_every_row_present(self):
        def both_forms(number):
            return f"0x{number:02X} = {number}"
        expected = [["sense-keys", False, both_forms(key), text]
                    for kind, key, *_, text in ROWS if kind == "key" and text not in FALLBACKS]
        expected += [["error-codes", False, both_forms(code), both_forms(qualifier), text]
                     for kind, *numbers, text in ROWS if kind == "code" and text not in FALLBACKS
                     for code, qualifier in [numbers]]
        self.page.open()
        self.assertEqual(self.shown_rows(), expected)
        self.assertEqual(len([row for row in expected if row[0] == "sense-keys"]), 16)
        for text in FALLBACKS:
            self.assertIn(f'"{text}"', self.page.script("return document.body.textContent"))

    @staticmethod
    def retype(field, text):
        # A modifier stays down to the end of its send_keys.
        field.send_keys(Keys.CONTROL + "a")
        field.send_keys(Keys.DELETE)
        field.send_keys(text)

    def test_search(self):
        def words(*wanted):
            return lambda _, text: all(word in text.lower() for word in wanted)
        cases = [
            ("retries exhausted", words("retries", "exhausted")),
            ("  Medium  ", words("medium")),
            ("0x11", lambda number, _: number == 17),
            ("11h", lambda number, _: number == 17),
            # Plain digits may be hex, as the BIOS shows them, or decimal.
            ("41", lambda number, _: number in (41, 0x41)),
            ("", lambda number, _: True),
            ("no such words", lambda number, _: False),
        ]
        self.page.open()
        search = self.page.driver.find_element(By.ID, "search")
        for query, matches in cases:
            with self.subTest(query=query):
                self.retype(search, query)
                rows = self.shown_rows()
                shown = [row for row in rows if not row[1]]
                self.assertEqual(
                    [row[2:] for row in shown],
                    [row[2:] for row in rows
                     if matches(int(row[2].split("= ")[1]), row[-1])])
                self.assertEqual(
                    self.page.script("return document.getElementById('search-count').textContent"),
                    f"{len(shown)} rows shown." if shown else "No row matches.")
        # The words of a row that is there, found.
        self.retype(search, "read retries exhausted")
        self.assertEqual([row[2:] for row in self.shown_rows() if not row[1]],
                         [["0x11 = 17", "0x01 = 1", "Read Retries Exhausted"]])


class Page(PageTest):
    def test_size(self):
        size = pathlib.Path(OPTIONS.page).stat().st_size
        print(f"\ntarven.html: {size} bytes", file=sys.stderr)
        self.assertLessEqual(size, 64 * 1024)

    def test_no_network_request(self):
        driver = self.page.driver
        driver.get_log("performance")
        self.page.open("/s:3%20/e:17")
        self.page.wait_for_outputs()
        self.type_into({"bios": "0402"})
        self.type_into({"search": "medium"})
        requested = [entry for entry in driver.get_log("performance")
                     if '"Network.requestWillBeSent"' in entry["message"]]
        urls = [json.loads(entry["message"])["message"]["params"]["request"]["url"]
                for entry in requested]
        # The page itself, as it was opened, and nothing else.
        self.assertEqual([url.partition("?")[0] for url in urls], [self.page.url])

    def test_no_horizontal_overflow_at_320_pixels(self):
        # The widest things the page shows: the usage text, a long unbroken
        # command line, the longest report and the longest messages.
        states = [
            ("/s:4", {}),
            ("/s:4" + "x" * 200 + "%20/e:2", {}),
            ("/s:3%20/e:17%20/q:4", {}),
            (None, {"key": "0x10", "code": "1g", "qualifier": "x"}),
            (None, {"bios": "03x1"}),
        ]
        for link, values in states:
            with self.subTest(fragment=link, values=values):
                self.page.open(link)
                self.type_into(values)
                widths = self.page.script("""
                    const widest = Math.max(...Array.from(document.querySelectorAll('*'),
                                                          (e) => e.getBoundingClientRect().right));
                    return [document.documentElement.clientWidth,
                            document.documentElement.scrollWidth, widest];
                    """)
                self.assertEqual(widths[0], browser.PHONE_WIDTH)
                self.assertLessEqual(widths[1], browser.PHONE_WIDTH, "the page scrolls sideways")
                self.assertLessEqual(widths[2], browser.PHONE_WIDTH, "an element sticks out")


class Inflate(PageTest):
    """The page's own inflate, on each kind of block that zlib writes."""

    def test_every_block_kind(self):
        generator = random.Random(1)
        noise = bytes(generator.randrange(256) for _ in range(70000))
        data = noise[:3000] + b"tarven " * 5000 + noise + bytes(300)
        kinds = [
            ("stored", zlib.compressobj(0)),
            ("fixed Huffman codes", zlib.compressobj(9, zlib.DEFLATED, 15, 9, zlib.Z_FIXED)),
            ("dynamic Huffman codes", zlib.compressobj(9)),
        ]
        self.page.open()
        for kind, compressor in kinds:
            with self.subTest(kind):
                packed = compressor.compress(data) + compressor.flush()
                unpacked = self.page.script(
                    "const packed = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));"
                    "return btoa(String.fromCharCode(...inflate(packed)));",
                    base64.b64encode(packed).decode())
                self.assertEqual(base64.b64decode(unpacked), data)


class WithoutScript(unittest.TestCase):
    """Where JavaScript or WebAssembly is off, the page says so, and the
    tables still show."""

    def test_note_and_tables(self):
        settings = [
            ("JavaScript off", [], {"profile.managed_default_content_settings.javascript": 2}),
            ("WebAssembly off", ["--js-flags=--jitless"], None),
        ]
        table_rows = len([row for row in ROWS if row[-1] not in FALLBACKS])
        for name, arguments, preferences in settings:
            with self.subTest(name), browser.chromium(OPTIONS.chromium, OPTIONS.chromedriver,
                                                      arguments, preferences) as driver:
                driver.get(f"{pathlib.Path(OPTIONS.page).resolve().as_uri()}#/s:4%20/e:2")
                self.assertTrue(driver.find_element(By.ID, "unavailable").is_displayed())
                self.assertEqual(len(driver.find_elements(By.CSS_SELECTOR, "tbody tr")),
                                 table_rows)
                self.assertFalse(driver.find_element(By.ID, "key").is_enabled())
                self.assertEqual(driver.find_element(By.ID, "stdout").text, "")


# The WCAG contrast ratio of each kind of text against what lies behind
# it: the first ancestor with a background of its own.
CONTRAST_SCRIPT = """
    const channels = (color) => color.match(/[\\d.]+/g).map(Number);
    const luminance = (color) => channels(color).slice(0, 3)
        .map((c) => c / 255)
        .map((c) => (c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4))
        .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
    const background = (element) => {
      for (; element; element = element.parentElement) {
        const color = getComputedStyle(element).backgroundColor;
        if (channels(color)[3] !== 0) {
          return color;
        }
      }
      return 'rgb(255, 255, 255)';
    };
    return arguments[0].map((selector) => {
      const element = document.querySelector(selector);
      const [light, dark] = [luminance(getComputedStyle(element).color),
                             luminance(background(element))].sort((a, b) => b - a);
      return [selector, (light + 0.05) / (dark + 0.05)];
    });
"""


class Accessibility(unittest.TestCase):
    """What a keyboard, a screen reader and a dim screen need, in the light
    scheme and the dark one."""

    CONTROLS = ["bios", "key", "code", "qualifier", "command", "search"]
    TEXTS = ["h1", "header p", "label", "legend", "#bios-message", "#stdout", "#stderr",
             "caption", "th", "td", "footer p"]

    def test_keyboard_labels_and_contrast(self):
        for dark in (False, True):
            with self.subTest(dark=dark), browser.chromium(
                    OPTIONS.chromium, OPTIONS.chromedriver, dark=dark) as driver:
                page = browser.Page(driver, OPTIONS.page)
                page.open()
                self.check_keyboard_alone(page)
                self.check_labels_and_landmarks(page)
                page.open("/s:3%20/e:17")
                page.wait_for_outputs()
                driver.find_element(By.ID, "bios").send_keys("03x1")
                for selector, ratio in page.script(CONTRAST_SCRIPT, self.TEXTS):
                    with self.subTest(text=selector):
                        self.assertGreaterEqual(ratio, 4.5)

    def check_keyboard_alone(self, page):
        """Tab reaches every control in the page's order, and a report
        comes from keys alone."""
        reached = []
        for _ in self.CONTROLS:
            ActionChains(page.driver).send_keys(Keys.TAB).perform()
            reached.append(page.script("return document.activeElement.id"))
        self.assertEqual(reached, self.CONTROLS)
        page.open()
        ActionChains(page.driver).send_keys(Keys.TAB, "0311").perform()
        self.assertEqual(page.wait_for_outputs(),
                         (report(3, "Medium error", 17, CODE_17_TEXT), "", "0"))

    def check_labels_and_landmarks(self, page):
        labels = page.script("""
            return Array.from(document.querySelectorAll('input'),
                              (input) => [input.id, Array.from(input.labels,
                                                               (l) => l.textContent.trim())]);
            """)
        self.assertEqual([name for name, _ in labels], self.CONTROLS)
        for name, texts in labels:
            with self.subTest(control=name):
                self.assertEqual(len(texts), 1)
                self.assertNotEqual(texts[0], "")
        landmarks = page.script("""
            return ['header', 'main', 'footer', 'form[role=search]']
                .map((selector) => document.querySelectorAll(selector).length);
            """)
        self.assertEqual(landmarks, [1, 1, 1, 1])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--chromium", default="chromium", help="the Chromium to run")
    parser.add_argument("--chromedriver", default="chromedriver",
                        help="the chromedriver that drives it")
    parser.add_argument("page", help="the built tarven.html")
    parser.add_argument("tests", nargs="*", help="the tests to run (all by default)")
    OPTIONS = parser.parse_args()
    unittest.main(argv=sys.argv[:1] + OPTIONS.tests, verbosity=2)


if __name__ == "__main__":
    main()
