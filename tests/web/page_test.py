#!/usr/bin/env python3
"""Tests tarven.html in one browser engine (Chromium, WebKit or Firefox),
opened from file:// as a user opens a saved page: the link form against the
golden files, typed input against its command line, bad input and its
messages, a long burst of typing, the tables and their search, the answer's
words and its place on a phone's screen, the page's width on a phone, its
use by keyboard alone, its labels, landmarks, ties for screen readers and
contrast in both colour schemes, that it asks for nothing over the network
and lets no script of its own do so, and the page as a site keeps it for
use offline, and a link's report before the tables are parsed and where the
engine cannot decode base64 itself. A test that the engine cannot run is
skipped with its reason."""

import argparse
import contextlib
import functools
import http.server
import itertools
import json
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

import browser
import reading_rules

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


def needs(feature, reason):
    """Skips the test, saying why, in an engine that lacks the feature."""
    def decorate(test):
        @functools.wraps(test)
        def run(self, *arguments):
            if feature not in browser.FEATURES[OPTIONS.engine]:
                self.skipTest(f"{OPTIONS.engine}: {reason}")
            return test(self, *arguments)
        return run
    return decorate


@contextlib.contextmanager
def session(test, **settings):
    """A browser of its own for the test, skipped with the reason where
    the engine cannot be set up so."""
    try:
        context = browser.session(OPTIONS, **settings)
        driver = context.__enter__()
    except browser.Unsupported as reason:
        test.skipTest(f"{OPTIONS.engine}: {reason}")
    try:
        yield driver
    finally:
        context.__exit__(None, None, None)


def retype(driver, field, text):
    """Selects all that the field holds and types the text over it."""
    driver.type_into(field, browser.CONTROL + "a")
    driver.press(browser.DELETE + text)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.session(OPTIONS)
        cls.page = browser.Page(cls.browser.__enter__(), OPTIONS.page)

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)

    def type_into(self, values):
        self.page.type_into(values)

    def retype(self, field, text):
        retype(self.page.driver, field, text)

    def wait_for_hash(self, wanted):
        """The URL follows the page a moment later; what it holds in the end
        is compared, so that a wrong one shows."""
        with contextlib.suppress(TimeoutError):
            self.page.driver.wait_until(lambda: self.page.script("return location.hash") == wanted)
        return self.page.script("return location.hash")

    def check_outputs(self, cases, load_each=True):
        """Each case is a fragment and the standard output, standard error
        and status that the page must show for it."""
        if load_each:
            results = []
            for case in cases:
                self.page.open(case[0])
                results.append(self.page.wait_for_outputs())
        else:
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


# Empties every field and turns decimal off, as a person would before the
# next code: the page sees the BIOS field emptied. Then types the BIOS code
# given, if any, so that a report is there.
RESET_SCRIPT = """
    for (const id of ['bios', 'key', 'code', 'qualifier', 'command']) {
      document.getElementById(id).value = '';
    }
    document.getElementById('decimal').checked = false;
    const bios = document.getElementById('bios');
    bios.value = arguments[0] ?? '';
    bios.dispatchEvent(new Event('input', {bubbles: true}));
    return document.getElementById('status').textContent;
"""

# Leaves the field typed in, and gives what then shows: each field's value,
# message and aria-invalid, the command line, the fragment and the outputs.
LEAVE_SCRIPT = browser.LEAVE_FIELD + """
    const fields = Object.fromEntries(arguments[0].map((id) => [id, [
        document.getElementById(id).value, document.getElementById(id + '-message').textContent,
        document.getElementById(id).getAttribute('aria-invalid')]]));
    return [fields, document.getElementById('command').value, location.hash,
            ['stdout', 'stderr', 'status'].map((id) => document.getElementById(id).textContent)];
"""

HEX_DIGITS = "0123456789abcdefABCDEF"


def typed_cases():
    """Typed values and the command line they make: every digit, in either
    case, in each form and each field, plain digits as hex unless decimal
    is chosen."""
    cases = []
    hex_forms = [lambda digits: digits, lambda digits: "0x" + digits,
                 lambda digits: "0X" + digits, lambda digits: digits + "h",
                 lambda digits: digits + "H"]
    pairs = list(zip(HEX_DIGITS[::2], HEX_DIGITS[1::2]))
    for at, form in enumerate(hex_forms):
        # Each pair plain; in 0x and 0X between them, and in h and H.
        for first, second in pairs if at == 0 else pairs[at % 2::2]:
            key, code, qualifier = int(first, 16), int(first + second, 16), int(second + first, 16)
            cases.append(({"key": form(first), "code": form(first + second),
                           "qualifier": form(second + first)},
                          f"/s:{key} /e:{code} /q:{qualifier}"))
    for first, second in pairs[:5]:
        cases.append(({"decimal": True, "key": first, "code": first + second,
                       "qualifier": second + first},
                      f"/s:{first} /e:{int(first + second)} /q:{second}{first}"))
    for at in range(0, len(HEX_DIGITS), 3):
        digits = (HEX_DIGITS * 2)[at:at + 3]
        cases.append(({"bios": "0" + digits},
                      f"/s:{int(digits[0], 16)} /e:{int(digits[1:], 16)}"))
    return cases + [
        ({"key": " 0F ", "code": "FF", "qualifier": "ff"}, "/s:15 /e:255 /q:255"),
        ({"decimal": True, "key": "0x0f", "code": "0x29", "qualifier": "29h"},
         "/s:15 /e:41 /q:41"),
        ({"decimal": True, "key": "15", "code": "255", "qualifier": "0"}, "/s:15 /e:255 /q:0"),
        ({"bios": "0FFF"}, "/s:15 /e:255"),
        ({"bios": "0fff"}, "/s:15 /e:255"),
        ({"bios": "0311", "qualifier": "1"}, "/s:3 /e:17 /q:1"),
        ({"bios": "0x0A0B"}, "/s:10 /e:11"),
        ({"bios": "0X0c0d"}, "/s:12 /e:13"),
        ({"bios": "0E0Fh"}, "/s:14 /e:15"),
        ({"bios": "0e0fH"}, "/s:14 /e:15"),
    ]


class InputForms(PageTest):
    def leave(self):
        return self.page.script(LEAVE_SCRIPT, list(FIELDS))

    def field_value(self, field):
        return self.page.script(f"return document.getElementById('{field}').value")

    def test_typed_inputs_and_their_command_lines(self):
        self.page.open()
        driver = self.page.driver
        for values, command_line in typed_cases():
            with self.subTest(values=values):
                self.page.script(RESET_SCRIPT)
                if values.get("decimal"):
                    self.page.script("document.getElementById('decimal').click()")
                if "bios" in values:
                    driver.type_into("bios", values["bios"])
                # The numbers one field after another, by Tab, as a keyboard goes.
                numbers = [field for field in ("key", "code", "qualifier") if field in values]
                if numbers:
                    driver.type_into(numbers[0],
                                     browser.TAB.join(values[field] for field in numbers))
                _, shown_line, _, (stdout, stderr, status) = self.leave()
                self.assertEqual(shown_line, command_line)
                key, code = (int(option[3:]) for option in command_line.split()[:2])
                self.assertRegex(stdout, f"^Sense Key {key} - \t.*\nError Code {code} - \t")
                self.assertEqual((stderr, status), ("", "0"))

    def test_typed_report_is_the_links(self):
        cases = [
            ({"bios": "0311"}, "/s:3 /e:17"),
            ({"bios": "0629", "qualifier": "0x00"}, "/s:6 /e:41 /q:0"),
            ({"key": "3", "code": "11", "qualifier": "1"}, "/s:3 /e:17 /q:1"),
        ]
        for values, command_line in cases:
            with self.subTest(values=values):
                self.page.open()
                self.type_into(values)
                typed = self.page.outputs()
                self.assertEqual(self.field_value("command"), command_line)
                self.assertEqual(self.wait_for_hash("#" + browser.fragment(command_line)),
                                 "#" + browser.fragment(command_line))
                self.page.open(browser.fragment(command_line))
                self.assertEqual(typed, self.page.wait_for_outputs())
                self.assertEqual(typed[1:], ("", "0"))

    def test_bad_input_gets_its_message_and_no_report(self):
        not_a_number = "^Not a number: give "
        out_of_range = "^Out of range: "
        not_bios = "^Not a BIOS code: it is four hex digits"
        cases = [
            ({"key": "x", "code": "2"}, "key", not_a_number),
            ({"key": "10", "code": "2"}, "key", out_of_range + "a Sense Key is 0 to 15 "),
            ({"key": "0x10", "code": "2"}, "key", out_of_range),
            ({"key": "-1", "code": "2"}, "key", out_of_range),
            ({"decimal": True, "key": "16", "code": "2"}, "key", out_of_range),
            ({"decimal": True, "key": "f", "code": "2"}, "key", not_a_number + ".* in decimal"),
            ({"key": "4", "code": "100"}, "code", out_of_range + "an Error Code is 0 to 255 "),
            ({"key": "4", "code": "-0x1"}, "code", out_of_range),
            ({"key": "4", "code": "1g"}, "code", not_a_number),
            ({"key": "4", "code": "0x1g"}, "code", not_a_number),
            ({"key": "4", "code": "4:"}, "code", not_a_number),
            ({"key": "4", "code": "0x"}, "code", not_a_number),
            ({"key": "4", "code": "h"}, "code", not_a_number),
            ({"key": "4", "code": "-"}, "code", not_a_number),
            ({"key": "O", "code": "2"}, "key", '^Not a number: "O" is the letter O: .* digit 0'),
            ({"key": "4", "code": "1l"}, "code", '^Not a number: "l" is the letter l: .* digit 1'),
            ({"key": "i", "code": "2"}, "key", '^Not a number: "i" is the letter i: .* digit 1'),
            ({"key": "4", "code": "2", "qualifier": "0x100"}, "qualifier", out_of_range),
            ({"key": "4", "code": "2", "qualifier": "2 0"}, "qualifier", not_a_number),
            ({"bios": "031"}, "bios", not_bios + r".*, such as 0402; you typed 3 digits\.$"),
            ({"bios": "0"}, "bios", not_bios + r".*; you typed 1 digit\.$"),
            ({"bios": "0x031"}, "bios", not_bios),
            ({"bios": "03x1"}, "bios", not_bios),
            ({"bios": "03111"}, "bios", not_bios),
            ({"bios": "0x0311h"}, "bios", not_bios),
            ({"bios": "1000"}, "bios", out_of_range + "the first two digits"),
            ({"bios": "O402"}, "bios", '^Not a BIOS code: "O" is the letter O: .* digit 0'),
            ({"bios": "04I1"}, "bios", '^Not a BIOS code: "I" is the letter I: .* digit 1'),
            ({"bios": "03i1"}, "bios", '^Not a BIOS code: "i" is the letter i: .* digit 1'),
        ]
        self.page.open()
        for values, bad_field, message in cases:
            with self.subTest(values=values):
                # Over the report of a code typed before: each value is typed
                # over what is in its field, as a person selects it and types.
                self.assertEqual(self.page.script(RESET_SCRIPT, "0402"), "0")
                for field, value in values.items():
                    if field == "decimal":
                        self.page.script("document.getElementById('decimal').click()")
                        continue
                    self.page.script(f"document.getElementById('{field}').select()")
                    self.page.driver.type_into(field, value)
                fields, command_line, _, outputs = self.leave()
                for field, (_, shown, invalid) in fields.items():
                    if field == bad_field:
                        self.assertRegex(shown, message)
                        self.assertEqual(invalid, "true")
                    else:
                        self.assertEqual((shown, invalid), ("", "false"), field)
                self.assertEqual((command_line, outputs), ("", ["", "", ""]))
                if bad_field == "bios":
                    # The numbers of the code before go with its report.
                    self.assertEqual((fields["key"][0], fields["code"][0]), ("", ""))

    def test_bios_field_waits_for_four_digits(self):
        """No message while a code is still being typed; a message at the
        fourth character."""
        self.page.open()
        for code in ("O402", "0x0O11"):
            self.page.script(RESET_SCRIPT)
            for typed in range(1, len(code) + 1):
                self.page.driver.type_into("bios", code[typed - 1])
                with self.subTest(typed=code[:typed]):
                    message = self.page.script(
                        "return document.getElementById('bios-message').textContent")
                    self.assertEqual(message != "", typed == len(code))

    def test_emptied_bios_field_clears_its_report(self):
        """Emptied a digit at a time, or all at once, the field takes its
        numbers, its command line and its report away."""
        self.page.open()
        driver = self.page.driver
        emptyings = [
            ("a digit at a time", lambda: driver.type_into("bios", browser.BACKSPACE * 4)),
            ("all at once", lambda: self.retype("bios", "")),
        ]
        for name, empty in emptyings:
            with self.subTest(name):
                driver.type_into("bios", "0402")
                self.assertEqual(self.page.outputs(), (EXAMPLE, "", "0"))
                empty()
                self.assertEqual(self.page.outputs(), ("", "", ""))
                self.assertEqual(
                    [self.field_value(field) for field in ("bios", "key", "code", "command")],
                    ["", "", "", ""])
                self.assertEqual(self.wait_for_hash(""), "")

    def test_value_runs_once_typing_pauses(self):
        """Each value is run once, when whole: no run of 1 and 11 on the
        way to 11h, and the answer region changes once for each."""
        self.page.open()
        self.page.script("""
            window.runs = [];
            window.changes = 0;
            new MutationObserver(() => {
              window.changes += 1;
              const status = document.getElementById('status').textContent;
              if (status !== '') {
                window.runs.push(document.getElementById('command').value);
              }
            }).observe(document.getElementById('result'), {
              subtree: true, childList: true, characterData: true, attributeFilter: ['hidden']});
            """)
        driver = self.page.driver
        driver.type_into("bios", "0402")
        self.retype("bios", "")
        self.page.script("document.getElementById('decimal').click()")
        driver.type_into("key", "3")
        driver.type_into("code", "11h")
        driver.wait_until(lambda: self.page.outputs()[2] != "")
        # The BIOS code's report, its clearing, the typed numbers' report.
        self.assertEqual(self.page.script("return [window.runs, window.changes]"),
                         [["/s:4 /e:2", "/s:3 /e:17"], 3])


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
            ("29", lambda number, _: number in (29, 0x29)),
            ("11", lambda number, _: number in (11, 0x11)),
            # Hex digits with a letter are hex, whatever the form or case.
            ("0B", lambda number, _: number == 11),
            ("0b", lambda number, _: number == 11),
            ("0x0B", lambda number, _: number == 11),
            ("0Bh", lambda number, _: number == 11),
            ("1d", lambda number, _: number == 29),
            ("", lambda number, _: True),
            ("no such words", lambda number, _: False),
        ]
        self.page.open()
        search = "search"
        for query, matches in cases:
            with self.subTest(query=query):
                self.retype(search, query)
                rows = self.shown_rows()
                shown = [row for row in rows if not row[1]]
                self.assertEqual(
                    [row[2:] for row in shown],
                    [row[2:] for row in rows
                     if matches(int(row[2].split("= ")[1]), row[-1])])
                count = {0: "No row matches.", 1: "1 row shown."}
                self.assertEqual(
                    self.page.script("return document.getElementById('search-count').textContent"),
                    count.get(len(shown), f"{len(shown)} rows shown."))
        # The words of a row that is there, found.
        self.retype(search, "read retries exhausted")
        self.assertEqual([row[2:] for row in self.shown_rows() if not row[1]],
                         [["0x11 = 17", "0x01 = 1", "Read Retries Exhausted"]])
        self.assertEqual(
            self.page.script("return document.getElementById('search-count').textContent"),
            "1 row shown.")
        # Code 29 (0x1D) and code 41 (0x29) have one row each besides their fallback.
        self.retype(search, "29")
        self.assertEqual([row[2] for row in self.shown_rows() if not row[1]],
                         ["0x1D = 29", "0x29 = 41"])
        # Four hex digits, as the BIOS shows them: the Sense Key's row, then
        # the Error Code's, whatever its qualifier.
        for query in ("0311", "0x0311", "0311h", "0X0311"):
            with self.subTest(query=query):
                self.retype(search, query)
                rows = self.shown_rows()
                shown = [row[0] + " " + row[2] for row in rows if not row[1]]
                code_rows = sum(row[0] == "error-codes" and row[2] == "0x11 = 17" for row in rows)
                self.assertEqual(shown, ["sense-keys 0x03 = 3"] +
                                 ["error-codes 0x11 = 17"] * code_rows)
                self.assertGreater(code_rows, 1)


class Page(PageTest):
    def test_size(self):
        size = pathlib.Path(OPTIONS.page).stat().st_size
        print(f"\ntarven.html: {size} bytes", file=sys.stderr)
        self.assertLessEqual(size, 64 * 1024)

    @needs("devtools", "no record of the requests that the page makes")
    def test_no_network_request(self):
        driver = self.page.driver.selenium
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
            (None, {"bios": "O402"}),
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


class Answer(PageTest):
    """What a person reads around tarven's output, where it shows, what a
    screen reader hears, and what the address bar holds."""

    def text_of(self, *ids):
        return self.page.script(
            "return arguments[0].map((id) => { const e = document.getElementById(id);"
            " return e.checkVisibility() ? e.textContent : null; })", list(ids))

    def test_words_beside_the_output(self):
        """The report's numbers in the BIOS's hex too, and "Decoded" only
        where the tables give the code a meaning."""
        decoded = "Decoded (exit status 0)"
        makers = "No standard meaning: the device maker's own code (exit status 0)"
        numbers = "Sense Key 0x{:02X} = {}, Error Code 0x{:02X} = {}"
        cases = [
            ("/s:4%20/e:2", [decoded, "BIOS code 0402: " + numbers.format(4, 4, 2, 2)]),
            ("/s:3%20/e:17%20/q:1", [decoded, "BIOS code 0311: " + numbers.format(3, 3, 17, 17)]),
            ("/s:15%20/e:255", [makers, "BIOS code 0FFF: " + numbers.format(15, 15, 255, 255)]),
            ("/s:3%20/e:128", [makers, "BIOS code 0380: " + numbers.format(3, 3, 128, 128)]),
            ("/s:4%20/e:2%20/q:99", [makers, "BIOS code 0402: " + numbers.format(4, 4, 2, 2)]),
            # No BIOS code has a Sense Key past 0x0F.
            ("/s:16%20/e:2", [makers, numbers.format(16, 16, 2, 2)]),
            # Nor has a negative number a hex form.
            ("/s:%2D1%20/e:2", [makers, ""]),
            ("/s:4", ["Not decoded (exit status 1)", ""]),
        ]
        for link, shown in cases:
            with self.subTest(fragment=link):
                self.page.open(link)
                stdout, stderr, _ = self.page.wait_for_outputs()
                self.assertEqual(self.text_of("outcome", "conversion"), shown)
                self.assertEqual(self.text_of("stdout", "stderr"),
                                 [stdout or None, stderr or None])
                # The words follow from what tarven wrote, which holds a
                # fallback where the page says there is no standard meaning.
                fallback = any(line.endswith("\t" + text) for text in FALLBACKS
                               for line in stdout.splitlines())
                self.assertEqual(fallback, shown[0] == makers)
        self.assertEqual(self.text_of("unavailable"), [None])
        # A typed qualifier, which the report has no line for, is said too.
        self.page.open()
        self.type_into({"bios": "0311", "qualifier": "0x0A"})
        self.assertEqual(self.text_of("conversion"), [
            "BIOS code 0311: Sense Key 0x03 = 3, Error Code 0x11 = 17, Qualifier 0x0A = 10"])
        help_line = self.page.script(
            "return Array.from(document.querySelectorAll('.help'), (p) => p.textContent).join(' ')")
        for words in ("Sense Key", "Error Code", '"Vendor Unique"', '"Unknown"', "maker"):
            self.assertIn(words, help_line)

    def test_no_fragment_shows_no_report(self):
        self.page.open("")
        self.assertEqual(self.page.outputs(), ("", "", ""))
        self.page.open()
        self.page.script("location.hash = '/s:4%20/e:2'")
        self.assertEqual(self.page.wait_for_outputs(), (EXAMPLE, "", "0"))
        self.page.script("history.back()")
        self.page.driver.wait_until(lambda: self.page.outputs()[2] == "")
        self.assertEqual(self.page.outputs(), ("", "", ""))
        self.assertEqual(self.text_of("waiting", "command"),
                         ["Type a code, and tarven's answer shows here.", ""])
        self.assertNotIn("#", self.page.script("return location.href"))

    def test_answer_before_stays_until_the_pause(self):
        """A value being typed leaves the answer before in its place, so
        that nothing under it moves, until the new one replaces it."""
        cases = [("code", "11", report(4, "Hardware error", 17, CODE_17_TEXT)),
                 ("command", "/s:4 /e:0", report(4, "Hardware error", 0, CODE_0_TEXT))]
        for field, keys, shown in cases:
            with self.subTest(field=field):
                self.page.open()
                self.page.driver.type_into("bios", "0402")
                self.page.script("""
                    window.shown = [];
                    const stdout = document.getElementById('stdout');
                    new MutationObserver(() => window.shown.push(stdout.textContent))
                        .observe(stdout, {childList: true, characterData: true, subtree: true});
                    """)
                self.page.driver.type_into(field, browser.CONTROL + "a")
                self.page.driver.press(browser.DELETE + keys)
                self.page.driver.wait_until(lambda: self.page.outputs()[0] == shown)
                self.assertEqual(self.page.script("return window.shown"), [shown])

    def test_typed_command_line_becomes_the_link(self):
        self.page.open()
        self.type_into({"command": '/s:4 /e:2 ["x"]'})
        self.assertEqual(self.page.outputs(), ("", ILLEGAL_OPTION, "1"))
        self.assertEqual(self.wait_for_hash("#/s:4%20/e:2%20%5B%22x%22%5D"),
                         "#/s:4%20/e:2%20%5B%22x%22%5D")

    # What tells a screen reader which message is a field's, and what to
    # announce as it appears.
    TIES = [
        *[(f"#{field}", "aria-describedby", f"{field}-message") for field in FIELDS],
        *[(f"#{field}-message", "aria-live", "polite") for field in FIELDS],
        ("#command", "aria-describedby", "conversion"),
        ("#search", "aria-describedby", "search-count"),
        ("#search-count", "aria-live", "polite"),
        ("#result", "aria-live", "polite"),
        ("#result", "aria-labelledby", "result-heading"),
        ("#stderr", "aria-labelledby", "misuse-heading"),
        ("main section:first-of-type", "aria-labelledby", "decode-heading"),
        ("main section:last-of-type", "aria-labelledby", "tables-heading"),
    ]

    def test_messages_tied_and_present(self):
        self.page.open()
        ties = self.page.script("""
            return arguments[0].map(([selector, name]) => {
              const value = document.querySelector(selector).getAttribute(name);
              const named = name === 'aria-live' ? null : document.getElementById(value);
              return [value, named === null || getComputedStyle(named).display !== 'none'];
            });
            """, self.TIES)
        for (selector, name, value), (shown_value, present) in zip(self.TIES, ties):
            with self.subTest(selector=selector, attribute=name):
                self.assertEqual(shown_value, value)
                # Empty, and still there for a screen reader to follow.
                self.assertTrue(present)

    # The report's two lines on screen, where a person looks: beside the
    # field typed in with a phone's keyboard up, and on a link's first
    # screen.
    def viewport(self, width, height):
        try:
            self.page.driver.set_viewport(width, height)
        except browser.Unsupported as reason:
            self.skipTest(f"{OPTIONS.engine}: {reason}")
        self.addCleanup(self.page.driver.set_viewport, browser.PHONE_WIDTH, browser.PHONE_HEIGHT)

    # Which of the elements are wholly within the visual viewport, and the
    # boxes of those that are not.
    IN_SIGHT_SCRIPT = """
        const view = window.visualViewport ?? {offsetTop: 0, height: innerHeight};
        return arguments[0].map((id) => {
          const box = document.getElementById(id).getBoundingClientRect();
          const seen = box.height > 0 && box.top >= view.offsetTop - 0.5 &&
                       box.bottom <= view.offsetTop + view.height + 0.5;
          return seen || [id, box.top, box.bottom, view.offsetTop, view.height, scrollY];
        });
    """

    def assert_in_sight(self, *ids):
        self.assertEqual(self.page.script(self.IN_SIGHT_SCRIPT, list(ids)), [True] * len(ids))

    # A phone's screen, and what its keyboard leaves of it.
    PHONES = [(360, 740, 400), (320, 568, 300)]

    # A field reached as a browser moves to a tapped one: the focus with no
    # scroll, the keyboard up, then the least scroll that shows the field;
    # or with the keyboard up, what focus() itself does.
    REACH_SCRIPT = """
        const [id, tapped] = arguments;
        const field = document.getElementById(id);
        if (!tapped) {
          field.focus();
          return;
        }
        const box = field.getBoundingClientRect();
        const view = window.visualViewport ?? {offsetTop: 0, height: innerHeight};
        const bottom = view.offsetTop + view.height;
        scrollBy(0, box.bottom > bottom ? box.bottom - bottom
                                        : Math.min(0, box.top - view.offsetTop));
    """

    # What a person types, field after field, and where the report comes:
    # a BIOS code; the numbers as they are filled in; a Sense Key corrected
    # once the Error Code is in; a command line.
    TYPINGS = {
        "bios": [("bios", "0311", True)],
        "numbers": [("key", "03", False), ("code", "11", True), ("qualifier", "00", True)],
        "correction": [("key", "11", False), ("code", "11", False), ("key", "03", True)],
        "command": [("command", "/s:3 /e:17", True)],
    }

    def test_typed_report_in_sight(self):
        shown = report(3, "Medium error", 17, CODE_17_TEXT)
        for (width, height, left), tapped, (typing, steps) in itertools.product(
                self.PHONES, (True, False), self.TYPINGS.items()):
            with self.subTest(width=width, left=left, tapped=tapped, typing=typing):
                self.viewport(width, height)
                self.page.open()
                for at, (field, keys, reported) in enumerate(steps):
                    if tapped:
                        self.page.script(
                            "document.getElementById(arguments[0]).focus({preventScroll: true})",
                            field)
                    if at == 0:
                        self.page.driver.set_viewport(width, left)
                    self.page.script(self.REACH_SCRIPT, field, tapped)
                    # Over what the field holds, as a person selects it and types.
                    self.page.driver.press(browser.CONTROL + "a")
                    self.page.driver.press(browser.DELETE + keys)
                    if reported:
                        self.page.driver.wait_until(lambda: self.page.script(
                            "return document.getElementById('result')"
                            ".getAttribute('aria-busy') !== 'true'"))
                        self.assertEqual(self.page.outputs(), (shown, "", "0"))
                        self.assertEqual(self.page.script("return document.activeElement.id"),
                                         field)
                        self.assert_in_sight(field, "conversion", "stdout", "outcome")
                        self.assertRegex(
                            self.text_of("conversion")[0],
                            "^BIOS code 0311: Sense Key 0x03 = 3, Error Code 0x11 = 17")

    def test_link_report_on_first_screen(self):
        for dark in (False, True):
            with self.subTest(dark=dark), session(self, dark=dark) as driver:
                page = browser.Page(driver, OPTIONS.page)
                for width, height in ((320, 454), (320, 640), (375, 667), (1280, 720)):
                    with self.subTest(width=width, height=height):
                        try:
                            driver.set_viewport(width, height)
                        except browser.Unsupported as reason:
                            self.skipTest(f"{OPTIONS.engine}: {reason}")
                        page.open("/s:6%20/e:41")
                        page.wait_for_outputs()
                        self.assertEqual(page.script("return scrollY"), 0)
                        self.assertEqual(page.script(self.IN_SIGHT_SCRIPT,
                                                     ["conversion", "stdout", "outcome"]),
                                         [True] * 3)


class StartUp(PageTest):
    """How a link's report comes as the page opens: before the parser has
    reached the tables, and where the engine cannot decode base64 itself."""

    LINK = "/s:3%20/e:17%20/q:1"
    REPORT = (report(3, "Medium error", 17,
                     next(row[3] for row in ROWS if row[:3] == ("code", 17, 1))), "", "0")

    def open_with(self, first_script):
        """Opens a copy of the page with the link, whose <head> begins with
        the script."""
        text = pathlib.Path(OPTIONS.page).read_text()
        head = text.index("<head>\n") + len("<head>\n")
        with tempfile.TemporaryDirectory() as folder:
            copy = pathlib.Path(folder) / "tarven.html"
            copy.write_text(f"{text[:head]}<script>{first_script}</script>\n{text[head:]}")
            page = browser.Page(self.page.driver, copy)
            page.open(self.LINK)
            return page.wait_for_outputs()

    def test_report_before_the_tables_are_parsed(self):
        # The observer runs as soon as the script that wrote the report
        # ends, before the parser goes on.
        outputs = self.open_with("""
            new MutationObserver((_, observer) => {
              if (document.getElementById('status')?.textContent) {
                window.tablesAtReport = document.getElementById('sense-keys') !== null;
                observer.disconnect();
              }
            }).observe(document, {childList: true, subtree: true, characterData: true});""")
        self.assertEqual(outputs, self.REPORT)
        self.assertIs(self.page.script("return window.tablesAtReport"), False)

    def test_report_without_base64_decoding_of_the_engines(self):
        """As in Safari before 18.2, which lacks Uint8Array.fromBase64."""
        outputs = self.open_with("delete Uint8Array.fromBase64;")
        self.assertEqual(outputs, self.REPORT)
        self.assertEqual(self.page.script("return typeof Uint8Array.fromBase64"), "undefined")


class WithoutScript(unittest.TestCase):
    """Where JavaScript or WebAssembly is off, the page says so, the tables
    still show, and nothing that needs a script shows as if it worked."""

    def test_note_and_tables(self):
        table_rows = len([row for row in ROWS if row[-1] not in FALLBACKS])
        for setting in ("javascript", "webassembly"):
            with self.subTest(f"{setting} off"), session(self, **{setting: False}) as driver:
                driver.get(f"{pathlib.Path(OPTIONS.page).resolve().as_uri()}#/s:4%20/e:2")
                shown = driver.script("""
                    const shown = (id) => document.getElementById(id).getClientRects().length > 0;
                    return {note: shown('unavailable'), result: shown('result'),
                            rows: document.querySelectorAll('tbody tr').length,
                            on: ['key', 'command', 'search'].filter(
                                (id) => !document.getElementById(id).matches(':disabled')),
                            stdout: document.getElementById('stdout').textContent,
                            // A field that is off looks it: drawn at 60%, whatever holds it.
                            undimmed: Array.from(document.querySelectorAll('input:disabled'))
                                .filter((input) => {
                                  let opacity = 1;
                                  for (let e = input; e; e = e.parentElement) {
                                    opacity *= getComputedStyle(e).opacity;
                                  }
                                  return Math.abs(opacity - 0.6) > 0.01;
                                }).map((input) => input.id)};
                    """)
                self.assertEqual(shown, {"note": True, "result": False, "rows": table_rows,
                                         "on": [] if setting == "javascript" else ["search"],
                                         "stdout": "", "undimmed": []})


class Engine(PageTest):
    """What differs from engine to engine: how often a page may change its
    URL, and when WebAssembly is refused."""

    def test_burst_of_typing(self):
        """Hundreds of keys at once into the BIOS field, which the page runs
        at each key, so that the command line and its link change with
        every one: each step's report is its command line's, the URL
        changes at most a few times a second and ends at the last state,
        and nothing throws."""
        line = "/s:4 /e:2"
        expected = {"": ("", "", ""),
                    line: self.page.outputs_of_fragments([browser.fragment(line)])[0]}
        self.page.open()
        self.page.script("""
            window.seen = [];
            window.thrown = [];
            window.urlChanges = 0;
            const replaceState = history.replaceState.bind(history);
            history.replaceState = (...given) => {
              ++window.urlChanges;
              return replaceState(...given);
            };
            addEventListener('error', (event) => window.thrown.push(String(event.message)));
            document.getElementById('fields').addEventListener('input', () => seen.push(
              [document.getElementById('command').value,
               ...['stdout', 'stderr', 'status'].map((id) =>
                 document.getElementById(id).textContent)]));
            window.burstStart = performance.now();
            """)
        # 0402 and 040 by turns, two hundred times each.
        keys = "040" + ("2" + browser.BACKSPACE) * 200 + "2"
        self.page.driver.type_into("bios", keys)
        seen = self.page.script("return window.seen")
        self.assertEqual(len(seen), len(keys))
        self.assertEqual({step[0] for step in seen}, {"", line})
        wrong = [step for step, (shown_line, *outputs) in enumerate(seen)
                 if tuple(outputs) != expected[shown_line]]
        self.assertEqual(wrong, [], "steps whose report is not their command line's")
        self.assertEqual(self.wait_for_hash("#" + browser.fragment(line)),
                         "#" + browser.fragment(line))
        changes, seconds, thrown = self.page.script(
            "return [urlChanges, (performance.now() - burstStart) / 1000, thrown]")
        self.assertEqual(thrown, [])
        print(f"\n{OPTIONS.engine}: {len(keys)} keys in {seconds:.1f} s, "
              f"{changes} changes of the URL", file=sys.stderr)
        self.assertLessEqual(changes, 5 * seconds + 2)

    def test_webassembly_refused_by_the_policy(self):
        """WebKit compiles a module under a policy that refuses WebAssembly,
        and refuses it only as it starts: the note stays all the same."""
        with tempfile.TemporaryDirectory() as folder:
            refusing = pathlib.Path(folder) / "tarven.html"
            text = pathlib.Path(OPTIONS.page).read_text()
            self.assertIn(" 'wasm-unsafe-eval'", text)
            refusing.write_text(text.replace(" 'wasm-unsafe-eval'", ""))
            driver = self.page.driver
            driver.get(f"{refusing.as_uri()}#/s:4%20/e:2")
            driver.wait_until(lambda: driver.script("return document.readyState") == "complete")
            time.sleep(0.5)
            state = driver.script("""
                return [document.getElementById('unavailable').hidden,
                        document.getElementById('decoder').disabled,
                        document.getElementById('status').textContent]""")
            self.assertEqual(state, [False, True, ""])


def one_pixel_png():
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\0\0\0\0")) + chunk(b"IEND", b""))


class RequestCounter(http.server.BaseHTTPRequestHandler):
    """Answers every request with an image that any page may use, and
    notes its path."""

    requests = []
    image = one_pixel_png()

    def do_GET(self):  # noqa: N802  pylint: disable=invalid-name
        RequestCounter.requests.append(self.path)
        self.send_response(200)
        self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Type", "image/png")
        self.send_header("Content-Length", str(len(self.image)))
        self.end_headers()
        self.wfile.write(self.image)

    def log_message(self, *_):
        pass


@contextlib.contextmanager
def request_counter(handler=RequestCounter):
    """A server on 127.0.0.1 that answers as the handler does."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()
        server.server_close()


# A fetch and an image that a script in the page tries; each must be
# refused, and nothing reach the server.
REACH_OUT = """
    const [address, done] = arguments;
    const tried = fetch(address + '/fetch', {mode: 'no-cors'})
        .then(() => 'fetched', () => 'refused');
    const image = new Promise((resolve) => {
      const picture = new Image();
      picture.onload = () => resolve('loaded');
      picture.onerror = () => resolve('refused');
      picture.src = address + '/image.png';
    });
    Promise.all([tried, image]).then(done);
"""


class Policy(PageTest):
    """The page's content security policy lets nothing out, whatever a
    script in it tries."""

    def test_script_in_the_page_reaches_nothing(self):
        with request_counter() as address:
            RequestCounter.requests.clear()
            self.page.open()
            # A request that went out was noted before its answer came.
            self.assertEqual(self.page.driver.async_script(REACH_OUT, address),
                             ["refused", "refused"])
            self.assertEqual(RequestCounter.requests, [])


@contextlib.contextmanager
def static_host(folder):
    """The folder served on 127.0.0.1 by a process of its own, which
    ending ends every connection too. Gives the address and a function
    that ends the server."""
    server = subprocess.Popen(
        [sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
         str(folder), "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def end():
        server.kill()
        server.wait()
    try:
        port = server.stdout.readline().split(" port ")[1].split(" ")[0]
        yield f"http://127.0.0.1:{port}", end
    finally:
        end()


# Waits until a service worker controls the page and has kept copies.
KEPT = """
    const done = arguments[0];
    const kept = () => caches.keys()
        .then((names) => Promise.all(names.map((name) => caches.open(name)
            .then((cache) => cache.keys()))))
        .then((copies) => copies.some((keys) => keys.length > 0));
    const check = () => kept().then((yes) => (yes && navigator.serviceWorker.controller
                                              ? done(true) : setTimeout(check, 50)));
    navigator.serviceWorker.ready.then(check);
"""


# The names of the copies kept.
CACHE_NAMES = "caches.keys().then(arguments[0])"

# What a host on the local network is called in the tests.
LOCAL_NAME = "tarven.test"

# A page that says it cannot be kept: the line's text and place, and
# whether the decoder is on and its answer in sight.
NOT_KEPT = """
    const line = document.getElementById('not-kept');
    return line && [line.textContent, line.nextElementSibling.id, line.offsetHeight > 0,
                    document.getElementById('decoder').disabled,
                    document.getElementById('result').hidden];
"""


def shown_build(page):
    """The build that the page's version line names."""
    line = page.script("return document.getElementById('version').textContent")
    return re.fullmatch(r"tarven \d+\.\d+, build ([0-9a-f]{8})", line)[1]


def version_of(site):
    return re.search(r'"tarven-([0-9a-f]{8})"', (site / "service-worker.js").read_text())[1]


def luminance(color):
    """The WCAG relative luminance of a colour given as #rrggbb."""
    channels = [int(color[at:at + 2], 16) / 255 for at in (1, 3, 5)]
    return sum(weight * (c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4)
               for weight, c in zip((0.2126, 0.7152, 0.0722), channels))


class Site(unittest.TestCase):
    """site/, as a web host serves it: it opens once, and then again with
    no network at all; a new build put in its place reaches a page kept
    before; where it cannot be kept it says so; Chromium would install
    it."""

    def setUp(self):
        if OPTIONS.site is None:
            self.skipTest("no --site given")

    def test_offline_after_one_visit(self):
        with tempfile.TemporaryDirectory() as folder, \
                session(self, no_cache=True) as driver:
            served = pathlib.Path(folder) / "site"
            shutil.copytree(OPTIONS.site, served)
            with static_host(served) as (address, end_server):
                page = browser.Page(driver, f"{address}/index.html")
                page.open("/s:4%20/e:2")
                self.assertEqual(page.wait_for_outputs(), (EXAMPLE, "", "0"))
                self.assertTrue(driver.async_script(KEPT))
                end_server()
                page.open("/s:3%20/e:17")
                self.assertEqual(page.wait_for_outputs(),
                                 (report(3, "Medium error", 17, CODE_17_TEXT), "", "0"))

    def test_update_replaces_the_kept_version(self):
        """A served a month, as a host that sends Last-Modified and no
        Cache-Control does, so that the browser's HTTP cache counts its
        files fresh for days; then B, a rebuild, in its place. A rebuild
        differs from A in its version, which the page shows and the worker
        names its copies by: B is A with another version in both. Another
        page of the same host keeps copies of its own, which must stay."""
        with tempfile.TemporaryDirectory() as folder, session(self) as driver:
            served = pathlib.Path(folder) / "site"
            shutil.copytree(OPTIONS.site, served)
            month_ago = time.time() - 30 * 24 * 3600
            for file in served.iterdir():
                os.utime(file, (month_ago, month_ago))
            old = version_of(served)
            new = f"{int(old, 16) ^ 0xFFFFFFFF:08x}"
            with static_host(served) as (address, end_server):
                page = browser.Page(driver, f"{address}/index.html")
                for _ in range(2):
                    page.open()
                    self.assertTrue(driver.async_script(KEPT))
                driver.async_script("""
                    caches.open('another-page').then((cache) => cache.put(
                        'another-page.html', new Response('kept'))).then(arguments[0]);""")
                self.assertEqual(shown_build(page), old)
                for name in ("index.html", "service-worker.js"):
                    text = (served / name).read_text()
                    self.assertIn(old, text)
                    (served / name).write_text(text.replace(old, new))
                # The old page, from its copy, while the new version is kept.
                page.open()
                self.assertEqual(shown_build(page), old)
                driver.wait_until(lambda: page.script(
                    "return document.getElementById('newer')?.textContent ?? ''").startswith(
                        "A newer version has been kept: reload"), seconds=30)
                page.open()
                self.assertEqual(shown_build(page), new)
                self.assertEqual(sorted(driver.async_script(CACHE_NAMES)),
                                 ["another-page", f"tarven-{new}"])
                end_server()
                page.open("/s:4%20/e:2")
                self.assertEqual(page.wait_for_outputs(), (EXAMPLE, "", "0"))
                self.assertEqual(shown_build(page), new)
                self.assertIsNone(page.script("return document.getElementById('newer')"))

    def test_says_where_it_cannot_be_kept(self):
        """Over plain http from another machine on the local network, by
        its name, the page cannot be kept, and says so beside the decoder; at 127.0.0.1, which is the browser's own machine, it is
        kept, and from a file it needs no keeping: neither says anything of
        it."""
        with contextlib.ExitStack() as stack:
            try:
                driver = stack.enter_context(browser.session(OPTIONS, local_name=LOCAL_NAME))
                address, _ = stack.enter_context(static_host(OPTIONS.site))
                elsewhere = address.replace("127.0.0.1", LOCAL_NAME)
            except browser.Unsupported as reason:
                # A page at this machine's own address on its network would
                # stand for another machine, but the tests reach no address
                # but loopback.
                driver = stack.enter_context(browser.session(OPTIONS))
                address, _ = stack.enter_context(static_host(OPTIONS.site))
                elsewhere = None
                unreached = reason
            for where in (OPTIONS.page, f"{address}/index.html"):
                with self.subTest(page=where):
                    page = browser.Page(driver, where)
                    page.open("/s:4%20/e:2")
                    self.assertEqual(page.wait_for_outputs(), (EXAMPLE, "", "0"))
                    if where != OPTIONS.page:
                        self.assertTrue(driver.async_script(KEPT))
                    self.assertIsNone(page.script(NOT_KEPT))
            with self.subTest(page="elsewhere on the network"):
                if not elsewhere:
                    self.skipTest(f"{OPTIONS.engine}: {unreached}")
                page = browser.Page(driver, f"{elsewhere}/index.html")
                page.open("/s:4%20/e:2")
                self.assertEqual(page.wait_for_outputs(), (EXAMPLE, "", "0"))
                self.assertEqual(page.script(NOT_KEPT), [
                    "Not kept for use offline here: that needs HTTPS.", "fields", True,
                    False, False])

    def test_home_screen_in_either_scheme(self):
        """The bar above the page is the page's own background, in either
        scheme; the splash before it is no white flash in the dark one; and
        the home screen names it as the manifest does."""
        manifest = json.loads((pathlib.Path(OPTIONS.site) / "manifest.webmanifest").read_text())
        for dark in (False, True):
            with self.subTest(dark=dark), session(self, dark=dark) as driver, \
                    static_host(OPTIONS.site) as (address, _):
                page = browser.Page(driver, f"{address}/index.html")
                page.open()
                theme, background, title = page.script("""
                    return [Array.from(document.querySelectorAll('meta[name=theme-color]'))
                                .filter((meta) => matchMedia(meta.media).matches)
                                .map((meta) => meta.content),
                            getComputedStyle(document.body).backgroundColor,
                            document.querySelector('meta[name=apple-mobile-web-app-title]')
                                ?.content];
                    """)
                self.assertEqual(len(theme), 1)
                red, green, blue = (int(theme[0][at:at + 2], 16) for at in (1, 3, 5))
                self.assertEqual(background, f"rgb({red}, {green}, {blue})")
                self.assertEqual(title, manifest["short_name"])
                if dark:
                    # Against white, as contrast goes: far from it.
                    self.assertGreater(1.05 / (luminance(manifest["background_color"]) + 0.05),
                                       3)

    @needs("devtools", "no installability check of the browser's own")
    def test_installable(self):
        with session(self) as driver, static_host(OPTIONS.site) as (address, _):
            page = browser.Page(driver, f"{address}/index.html")
            page.open()
            self.assertTrue(driver.async_script(KEPT))
            self.assertEqual(driver.devtools("Page.getInstallabilityErrors"),
                             {"installabilityErrors": []})

    def test_policy_lets_in_only_the_site(self):
        with session(self) as driver, request_counter() as elsewhere, \
                static_host(OPTIONS.site) as (address, _):
            RequestCounter.requests.clear()
            page = browser.Page(driver, f"{address}/index.html")
            page.open()
            self.assertEqual(driver.async_script(REACH_OUT, elsewhere), ["refused", "refused"])
            self.assertEqual(RequestCounter.requests, [])


class Inputs(PageTest):
    def test_phone_keyboards_leave_codes_alone(self):
        self.page.open()
        # The fields that take text; the checkbox opens no keyboard.
        attributes = self.page.script("""
            const fields = document.querySelectorAll('input:not([type=checkbox])');
            return Array.from(fields, (input) => [input.id,
                ...['autocapitalize', 'autocomplete', 'autocorrect', 'spellcheck']
                    .map((name) => input.getAttribute(name)),
                ['text', 'search'].includes(input.getAttribute('inputmode'))]);
            """)
        for field, *values in attributes:
            with self.subTest(field=field):
                self.assertEqual(values, ["off", "off", "off", "false", True])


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

    CONTROLS = ["bios", "key", "code", "qualifier", "decimal", "command", "search"]
    TEXTS = ["h1", "#introduction", "label", "legend", "#bios-message", "#stdout", "#stderr",
             "#waiting", "#outcome", "#misuse-heading", ".help", "#conversion",
             "caption", "th", "td", "footer p"]
    TEXT_FIELDS = ["bios", "key", "code", "qualifier", "command", "search"]

    def test_keyboard_labels_and_contrast(self):
        for dark in (False, True):
            with self.subTest(dark=dark), session(self, dark=dark) as driver:
                page = browser.Page(driver, OPTIONS.page)
                page.open()
                self.check_keyboard_alone(page)
                self.check_labels_and_landmarks(page)
                page.open("/s:3%20/e:17")
                page.wait_for_outputs()
                self.assertEqual(
                    page.script("return matchMedia('(prefers-color-scheme: dark)').matches"),
                    dark)
                page.type_into({"bios": "03x1"})
                for selector, ratio in page.script(CONTRAST_SCRIPT, self.TEXTS):
                    with self.subTest(text=selector):
                        self.assertGreaterEqual(ratio, 4.5)
                self.check_fields_seen_and_tapped(page, dark)

    def check_fields_seen_and_tapped(self, page, dark):
        """Each field's edge stands out from what is around it (3:1), its
        text is large enough that a phone does not zoom in, and each
        control is a target of at least 24 by 24 pixels; the palette is
        the scheme's own."""
        edges = page.script(CONTRAST_SCRIPT.replace(
            "getComputedStyle(element).color", "getComputedStyle(element).borderTopColor")
            .replace("luminance(background(element))",
                     "luminance(background(element.parentElement))"),
            [f"#{field}" for field in self.TEXT_FIELDS])
        for selector, ratio in edges:
            with self.subTest(edge=selector):
                self.assertGreaterEqual(ratio, 3)
        controls = page.script("""
            return arguments[0].map((id) => {
              const control = document.getElementById(id);
              const box = control.getBoundingClientRect();
              return [id, parseFloat(getComputedStyle(control).fontSize), box.width, box.height];
            });
            """, self.CONTROLS)
        for control, font_size, width, height in controls:
            with self.subTest(control=control):
                self.assertGreaterEqual(width, 24)
                self.assertGreaterEqual(height, 24)
                if control in self.TEXT_FIELDS:
                    self.assertGreaterEqual(font_size, 16)
        background = page.script(CONTRAST_SCRIPT.replace(
            "luminance(getComputedStyle(element).color)", "1"), ["body"])[0][1]
        # Against white: 1.05 over the luminance, so near 1 for a light page.
        if dark:
            self.assertGreater(background, 10)
        else:
            self.assertLess(background, 1.2)

    def check_keyboard_alone(self, page):
        """Tab reaches every control in the page's order, and a report
        comes from keys alone."""
        reached = []
        for _ in self.CONTROLS:
            page.driver.press(browser.TAB)
            reached.append(page.script("return document.activeElement.id"))
        self.assertEqual(reached, self.CONTROLS)
        page.open()
        page.driver.press(browser.TAB + "0311")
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


# Runs axe-core's rules on the page and gives what they found: each rule
# that a node breaks (a violation), or that axe could not settle for a node
# (incomplete), as a line.
AXE_RUN = """
    const done = arguments[0];
    const kinds = ['violations', 'incomplete'];
    axe.run(document, {resultTypes: kinds}).then(
      (results) => done(kinds.flatMap((kind) => results[kind].map((rule) =>
        `${kind}: ${rule.id} (${rule.impact}), ${rule.help}: ` +
        rule.nodes.map((node) => node.target.join(' ')).join(', ')))),
      (error) => done([`axe-core failed: ${error}`]));
"""

# The roles that may not be named (ARIA 1.2), as a <pre> is without one.
ROLES_WITHOUT_NAMES = {"caption", "code", "deletion", "emphasis", "generic", "insertion",
                       "none", "paragraph", "presentation", "strong", "subscript",
                       "superscript"}


class ScreenReaders(PageTest):
    """axe-core in each state that a person brings the page to, in both
    colour schemes, and what Chromium's accessibility tree tells a screen
    reader."""

    def states(self, page):
        """Brings the page to each state in turn, as a person does, and
        names it once it is there."""
        page.open()
        self.assertEqual(page.outputs(), ("", "", ""))
        yield "the bare page"
        page.type_into({"bios": "0311"})
        self.assertEqual(page.outputs()[1:], ("", "0"))
        yield "a typed BIOS code"
        page.driver.type_into("bios", browser.CONTROL + "a")
        page.driver.press(browser.DELETE + "03x1")
        page.settle()
        self.assertEqual(
            page.script("return document.getElementById('bios').getAttribute('aria-invalid')"),
            "true")
        yield "a bad value left"
        page.open("/s:3%20/e:17")
        self.assertEqual(page.wait_for_outputs()[1:], ("", "0"))
        yield "a link's report"
        page.open("/s:4")
        self.assertEqual(page.wait_for_outputs()[1:], (MISSING_OPTIONS, "1"))
        yield "tarven's own message"

    def test_axe_finds_nothing(self):
        """In every state of the page, and on the bare index.html of the
        site, served as a host serves it, which adds its own lines to the
        same page; in both schemes."""
        try:
            axe = pathlib.Path(OPTIONS.axe).read_text()
        except FileNotFoundError:
            self.fail(f"no axe-core at {OPTIONS.axe}: run 'npm ci --ignore-scripts' in tests/web")
        with contextlib.ExitStack() as held:
            pages = [(OPTIONS.page, None)]
            if OPTIONS.site is not None:
                address, _ = held.enter_context(static_host(OPTIONS.site))
                pages.append((f"{address}/index.html", 1))
            for dark in (False, True):
                driver = held.enter_context(session(self, dark=True)) if dark else self.page.driver
                for page, states in pages:
                    self.check_with_axe(browser.Page(driver, page), axe, dark, states)

    def check_with_axe(self, page, axe, dark, states):
        """Runs axe-core in the first states of the page, or all of them."""
        for state in itertools.islice(self.states(page), states):
            with self.subTest(page=page.url.rpartition("/")[2], state=state, dark=dark):
                # The page's policy lets no script in: the driver puts it
                # in, once for each page loaded.
                if page.script("return typeof axe === 'undefined'"):
                    page.script(axe)
                self.assertEqual(page.driver.async_script(AXE_RUN), [])

    def element(self, expression):
        """The element that the expression gives, as Chromium's protocol
        refers to it."""
        return self.page.driver.devtools(
            "Runtime.evaluate", {"expression": expression})["result"]["objectId"]

    def accessibility_node(self, element_id):
        """Chromium's node of the accessibility tree for the element, and
        its properties as a dict."""
        node = self.page.driver.devtools("Accessibility.getPartialAXTree", {
            "objectId": self.element(f"document.getElementById('{element_id}')"),
            "fetchRelatives": False})["nodes"][0]
        properties = {item["name"]: item["value"].get("value")
                      for item in node.get("properties", [])}
        return node, properties

    def check_named(self, element_id):
        node, _ = self.accessibility_node(element_id)
        self.assertFalse(node["ignored"])
        self.assertNotEqual(node["name"]["value"], "")
        self.assertNotIn(node["role"]["value"], ROLES_WITHOUT_NAMES)

    @needs("devtools", "no accessibility tree of the browser's own to read")
    def test_accessibility_tree(self):
        page = self.page
        page.open()
        page.type_into({"bios": "0311"})
        answer, properties = self.accessibility_node("result")
        self.assertEqual((answer["role"]["value"], properties.get("live"),
                          properties.get("atomic")), ("region", "polite", True))
        self.check_named("stdout")
        # The word before the command field is there to be seen, not heard.
        form = "document.getElementById('command').form"
        seen = page.script(f"""
            return Array.from({form}.querySelectorAll('*'), (element) =>
              element.textContent.trim() === 'tarven' && element.checkVisibility())
              .includes(true);
            """)
        self.assertTrue(seen, "no word tarven to be seen in the form")
        heard = page.driver.devtools("Accessibility.queryAXTree", {
            "objectId": self.element(form), "accessibleName": "tarven"})["nodes"]
        self.assertEqual([node["role"]["value"] for node in heard if not node["ignored"]], [])
        page.open("/s:4")
        page.wait_for_outputs()
        self.check_named("stderr")


# The tests below hold the page to the README at every edge of what can
# be typed, pin its look in each colour scheme, and check what it asks of
# a host and what its link keeps readable.

class TypedEdges(PageTest):
    """Each form of each field with every character at the edge of a
    class of digits, and junk around a number, typed as keys: the README's
    rules, in reading_rules.py, give the command line or the message that
    each must make."""

    def test_each_form_at_every_edge(self):
        self.page.open()
        driver = self.page.driver
        for typed, plain_is_decimal, command_line, messages in reading_rules.typed_cases():
            with self.subTest(typed=typed, decimal=plain_is_decimal):
                self.page.script(RESET_SCRIPT)
                if plain_is_decimal:
                    self.page.script("document.getElementById('decimal').click()")
                if "bios" in typed:
                    driver.type_into("bios", typed["bios"])
                else:
                    # The numbers one field after another, by Tab, as a keyboard goes.
                    driver.type_into("key", browser.TAB.join(typed.values()))
                fields, shown_line, _, outputs = self.page.script(LEAVE_SCRIPT, list(FIELDS))
                self.assertEqual(shown_line, command_line)
                self.assertEqual({field: (message.partition(":")[0] + ":", invalid)
                                  for field, (_, message, invalid) in fields.items() if message},
                                 {field: (message, "true") for field, message in messages.items()})
                if command_line:
                    self.assertRegex(outputs[0], "^Sense Key .*\nError Code ")
                    self.assertEqual(outputs[1:], ["", "0"])
                else:
                    self.assertEqual(outputs, ["", "", ""])

    def test_value_read_once_typing_pauses(self):
        """A whole value is run at a pause in the typing, without the field
        left: one that ends in 0 is no unfinished 0x."""
        cases = [("10", False, "/s:4 /e:16"), ("0x10", False, "/s:4 /e:16"),
                 ("a0", False, "/s:4 /e:160"), ("90", True, "/s:4 /e:90")]
        self.page.open()
        driver = self.page.driver
        busy = "return document.getElementById('result').getAttribute('aria-busy')"
        for code, plain_is_decimal, command_line in cases:
            with self.subTest(code=code, decimal=plain_is_decimal):
                self.page.script(RESET_SCRIPT)
                if plain_is_decimal:
                    self.page.script("document.getElementById('decimal').click()")
                driver.type_into("key", "4" + browser.TAB + code)
                driver.wait_until(lambda: self.page.script(busy) == "false")
                self.assertEqual(self.page.script("return document.activeElement.id"), "code")
                self.assertEqual(self.page.script(
                    "return document.getElementById('command').value"), command_line)

    def test_search_at_the_edges(self):
        self.page.open()
        for query in reading_rules.SEARCHES:
            with self.subTest(query=query):
                self.retype("search", query)
                rows = Tables.shown_rows(self)
                self.assertEqual(
                    [row[2:] for row in rows if not row[1]],
                    [row[2:] for row in rows if reading_rules.search_matches(
                        query, row[0], int(row[2].split("= ")[1]), row[-1])])


PALETTES = {
    "light": {"text": "#1a1a1a", "back": "#ffffff", "muted": "#4d4d4d", "line": "#c4c4c4",
              "panel": "#f1f1f1", "accent": "#0b4f8a", "bad": "#a4001d"},
    "dark": {"text": "#e6e6e6", "back": "#121212", "muted": "#b3b3b3", "line": "#4d4d4d",
             "panel": "#1f1f1f", "accent": "#8cb8f0", "bad": "#ff9a8f"},
}

# What each element shows, found by its id, and the palette's colour for
# it: first with a link's report, then with a bad Error Code typed. The
# least contrast of each text and each field's edge is Accessibility's.
LOOK = {
    "report": [
        ("body", "color", "text"), ("body", "background-color", "back"),
        ("#key", "color", "text"), ("#key", "background-color", "back"),
        ("#key", "border-top-color", "muted"), ("#command", "border-top-color", "muted"),
        ("#stdout", "color", "text"), ("#stdout", "background-color", "panel"),
        ("#conversion", "color", "muted"),
        ("#sense-keys th", "border-bottom-color", "line"),
        ("#error-codes td", "border-bottom-color", "line"),
    ],
    "bad input": [
        ("#code-message", "color", "bad"), ("#code", "border-top-color", "bad"),
        ("#key", "border-top-color", "muted"), ("#stderr", "background-color", "panel"),
        ("#waiting", "color", "muted"),
    ],
}

COMPUTED_STYLE = """
    return arguments[0].map(([selector, property]) =>
        getComputedStyle(document.querySelector(selector)).getPropertyValue(property));
"""

# The colour that the browser draws its own controls' text in, as the
# page's colour scheme makes it.
CONTROLS_TEXT = """
    const probe = document.createElement('span');
    probe.style.color = 'CanvasText';
    document.getElementById('fields').append(probe);
    const color = getComputedStyle(probe).color;
    probe.remove();
    return color;
"""

# The focus ring of the field that has the focus, as a keyboard's Tab
# puts it there.
FOCUS_RING = """
    const field = document.activeElement;
    const style = getComputedStyle(field);
    return [field.id, field.matches(':focus-visible'), style.outlineStyle, style.outlineWidth,
            style.outlineColor];
"""


BLACK, WHITE = "rgb(0, 0, 0)", "rgb(255, 255, 255)"


def rgb(hex_colour):
    return "rgb({}, {}, {})".format(*bytes.fromhex(hex_colour[1:]))


def contrast(first, second):
    """The WCAG contrast ratio of two computed colours."""
    def luminance(colour):
        channels = [float(c) / 255 for c in re.findall(r"[\d.]+", colour)[:3]]
        linear = [c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4 for c in channels]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    light, dark = sorted((luminance(first), luminance(second)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


class Look(unittest.TestCase):
    """The palette of each colour scheme where each element shows it, the
    focus ring on every field, and the browser's own controls drawn in the
    scheme."""

    def test_each_scheme(self):
        for scheme, palette in PALETTES.items():
            with self.subTest(scheme), session(self, dark=scheme == "dark") as driver:
                page = browser.Page(driver, OPTIONS.page)
                self.check_focus_rings(page, palette)
                self.check_empty_panels_hidden(page)
                page.open("/s:3%20/e:17")
                page.wait_for_outputs()
                shown = {"report": page.script(COMPUTED_STYLE, LOOK["report"])}
                retype(driver, "key", "4")
                retype(driver, "code", "1g")
                page.settle()
                shown["bad input"] = page.script(COMPUTED_STYLE, LOOK["bad input"])
                for state, roles in LOOK.items():
                    for (selector, property_name, colour), value in zip(roles, shown[state]):
                        with self.subTest(state=state, element=selector, property=property_name):
                            self.assertEqual(value, rgb(palette[colour]))
                back = shown["report"][1]
                self.assertGreaterEqual(contrast(shown["bad input"][1], back), 3)
                # Drawn light on dark in the dark scheme, dark on light in the light one.
                controls_text = page.script(CONTROLS_TEXT)
                self.assertEqual(contrast(controls_text, BLACK) > contrast(controls_text, WHITE),
                                 scheme == "dark")

    def check_focus_rings(self, page, palette):
        """Tab from the top reaches each control with a ring of the accent
        colour that stands out from the page (3:1)."""
        with self.subTest("focus ring"):
            if "focus" not in browser.FEATURES[OPTIONS.engine]:
                self.skipTest(f"{OPTIONS.engine}: its window never has the system's focus")
            page.open()
            rings = []
            for _ in Accessibility.CONTROLS:
                page.driver.press(browser.TAB)
                rings.append(page.script(FOCUS_RING))
            self.assertEqual(rings, [[control, True, "solid", "3px", rgb(palette["accent"])]
                                     for control in Accessibility.CONTROLS])
            back = page.script("return getComputedStyle(document.body).backgroundColor")
            for control, *_, colour in rings:
                with self.subTest(control=control):
                    self.assertGreaterEqual(contrast(colour, back), 3)

    def check_empty_panels_hidden(self, page):
        """The answer's parts show only with something in them: on the bare
        page, with a report, with a message, and once the entry is
        emptied."""
        driver = page.driver
        states = [("bare page", page.open),
                  ("report", lambda: page.open("/s:4%20/e:2")),
                  ("message", lambda: page.open("/s:4")),
                  ("entry emptied", lambda: [retype(driver, "bios", text) for text in ("0402", "")])]
        for state, reach in states:
            with self.subTest(state):
                reach()
                shown = page.script("""
                    const shown = (id) => document.getElementById(id).getClientRects().length > 0;
                    const text = (id) => document.getElementById(id).textContent;
                    return [[shown('stdout'), text('stdout') !== ''],
                            [shown('misuse'), text('stderr') !== ''],
                            [shown('outcome'), text('status') !== ''],
                            [shown('waiting'), text('status') === '']];
                    """)
                self.assertEqual([was for was, _ in shown], [wanted for _, wanted in shown])


class SiteFiles(http.server.SimpleHTTPRequestHandler):
    """Serves the site's folder, and notes each path asked for, without its
    query, with the status it got."""

    asked = []

    def log_request(self, code="-", size="-"):
        SiteFiles.asked.append((self.path.partition("?")[0], int(code)))

    def log_message(self, *_):
        pass


def go_through_states(page):
    """What a person does with the page: a link's report and its misuse, a
    lone #, the bare page, a code typed, bad, then emptied, bad numbers, a
    command line typed and the search. (Back to the bare page is
    Answer's: on the site, under load, WebKit's driver may wait for ever
    after it.)"""
    driver = page.driver
    for link in ("/s:3%20/e:17", "/s:4", "", None):
        page.open(link)
        # Loaded whole, as a person sees it before going on.
        driver.wait_until(lambda: driver.script("return document.readyState") == "complete")
    for field, text in [("bios", "0402"), ("bios", "03x1"), ("bios", ""), ("key", "x"),
                        ("code", "1g"), ("command", "/s:4 /e:2"), ("search", "medium"),
                        ("search", "no such words")]:
        retype(driver, field, text)
        page.settle()


class Host(PageTest):
    """What the page asks of a web host, and what either page logs: the
    site asks only for its own files, and neither page logs an error, a
    refusal by its policy among them, in any state."""

    def test_what_each_page_asks_and_logs(self):
        driver = self.page.driver
        with contextlib.suppress(browser.Unsupported):
            driver.console_errors()
        SiteFiles.asked.clear()
        own = {"/", *(f"/{file.name}" for file in pathlib.Path(OPTIONS.site).iterdir())}
        with request_counter(functools.partial(SiteFiles, directory=OPTIONS.site)) as address:
            site = browser.Page(driver, f"{address}/index.html")
            site.open()
            # The service worker keeps every file of the site.
            driver.wait_until(lambda: own <= {path for path, _ in SiteFiles.asked})
            go_through_states(site)
            self.check_console("the site")
            # The host stays up, so that what the browser asks of it late is
            # seen too.
            go_through_states(self.page)
            self.check_console("the page alone")
        stray = [(path, status) for path, status in SiteFiles.asked
                 if path not in own or status not in (200, 304)]
        self.skip_firefox_tab_icon([path for path, _ in stray])
        self.assertEqual(stray, [])

    def check_console(self, page):
        with self.subTest(f"the console of {page}"):
            try:
                errors = self.page.driver.console_errors()
            except browser.Unsupported as reason:
                self.skipTest(f"{OPTIONS.engine}: {reason}")
            self.skip_firefox_tab_icon(errors)
            self.assertEqual(errors, [])

    def skip_firefox_tab_icon(self, found):
        """Firefox loads a tab's icon of its own accord: now and then
        /favicon.ico, whatever icon the page names, and the home screen's
        icon too; one that a page left cuts short, its service worker's
        answer included, it logs as failed."""
        if OPTIONS.engine == "firefox" and found and all(
                re.search(r"/(favicon\.ico|icon-\d+\.png)\b", item) for item in found):
            self.skipTest(f"firefox: loaded a tab's icon of its own accord: {found}")


# A command line for each character that a link keeps as it is, and one of
# the characters beside them in ASCII, which it writes as %XX; with the
# fragment that the page must keep in the address bar.
KEPT_LINKS = [
    *[(f"/s:4 /e:2 {raw}", f"/s:4%20/e:2%20{raw}") for raw in "./:+_~-09AZaz"],
    ("/s:4 /e:2 ,;@[^`{}*%#", "/s:4%20/e:2%20%2C%3B%40%5B%5E%60%7B%7D%2A%25%23"),
]


class KeptLink(PageTest):
    def test_safe_characters_kept_raw(self):
        self.page.open()
        for command_line, kept in KEPT_LINKS:
            with self.subTest(command_line=command_line):
                retype(self.page.driver, "command", command_line + browser.ENTER)
                self.assertEqual(self.wait_for_hash("#" + kept), "#" + kept)

def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__)
    browser.add_engine_options(parser)
    parser.add_argument("--site", help="the built site's folder, to test it offline")
    parser.add_argument("--axe", default=pathlib.Path(__file__).resolve().parent
                        / "node_modules/axe-core/axe.min.js",
                        help="axe-core's axe.min.js, as npm installs it")
    parser.add_argument("page", help="the built tarven.html")
    parser.add_argument("tests", nargs="*", help="the tests to run (all by default)")
    OPTIONS = parser.parse_args()
    program = unittest.main(argv=sys.argv[:1] + OPTIONS.tests, verbosity=2, exit=False)
    result = program.result

    # A test counts once, whichever of its cases failed or were skipped.
    def tests(outcomes):
        return {getattr(test, "test_case", test).id() for test, _ in outcomes}
    failed = tests(result.failures + result.errors)
    skipped = tests(result.skipped) - failed
    print(f"{OPTIONS.engine}: {result.testsRun} tests, "
          f"{result.testsRun - len(failed) - len(skipped)} passed, "
          f"{len(skipped)} skipped in whole or in part, {len(failed)} failed", file=sys.stderr)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
