#!/usr/bin/env python3
"""Runs the built tarven as a user would and checks, byte for byte, what it
writes to standard output and standard error, and its exit status."""

import argparse
import os
import pathlib
import subprocess
import sys
import unittest

GOLDEN = pathlib.Path(__file__).resolve().parent / "golden"
USAGE = (GOLDEN / "usage.txt").read_bytes()
MISSING_OPTIONS = b"You must supply the /s and /e options\n" + USAGE
ILLEGAL_OPTION = b"Illegal command line option\n"

# Filled in from the command line before the tests run: the command that
# starts tarven, and whether it is a Windows program.
PROGRAM = []
WINDOWS = False


def report(key, key_text, code, code_text):
    return (f"Sense Key {key} - \t{key_text}\n"
            f"Error Code {code} - \t{code_text}\n").encode()


def run(arguments, **streams):
    streams.setdefault("stdout", subprocess.PIPE)
    result = subprocess.run(PROGRAM + arguments, stdin=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, check=False, **streams)
    if WINDOWS:
        # A Windows console program ends its lines with CR LF.
        result.stdout = result.stdout.replace(b"\r\n", b"\n")
        result.stderr = result.stderr.replace(b"\r\n", b"\n")
    return result


def describe(arguments):
    text = repr(arguments)
    return text if len(text) <= 200 else f"{text[:200]}... ({len(arguments)} arguments)"


class ProgramTest(unittest.TestCase):
    def check(self, cases):
        for arguments, stdout, stderr, status in cases:
            with self.subTest(arguments=describe(arguments)):
                result = run(arguments)
                self.assertEqual(result.stdout, stdout)
                self.assertEqual(result.stderr, stderr)
                self.assertEqual(result.returncode, status)


class Report(ProgramTest):
    def test_report_layout(self):
        # The one place the whole report is spelled out byte by byte.
        self.check([(["/s:3", "/e:17", "/q:1"],
                     b"Sense Key 3 - \tMedium error\n"
                     b"Error Code 17 - \tRead Retries Exhausted\n", b"", 0)])

    def test_values_and_texts(self):
        example = report(4, "Hardware error", 2, "No Seek Complete")
        self.check([
            (["/s:4", "/e:2"], example, b"", 0),
            (["/S:4", "/E:2"], example, b"", 0),
            (["/e:2", "/s:4"], example, b"", 0),
            (["/s:4", "/s:5"], report(5, "Illegal request", 0, "No additional information"), b"", 0),
            (["/s:abc", "/e:2"], report(0, "No sense", 2, "No Seek Complete"), b"", 0),
            (["/s:", "/e:2"], report(0, "No sense", 2, "No Seek Complete"), b"", 0),
            (["/s:4xyz", "/e:2"], example, b"", 0),
            (["/s:-1", "/e:2"], report(-1, "Unknown", 2, "No Seek Complete"), b"", 0),
            (["/s:65540", "/e:2"], example, b"", 0),
            (["/s:4", "/e:65535"], report(4, "Hardware error", -1, "Vendor Unique"), b"", 0),
            (["/s:4", "/e:64", "/q:1"], report(4, "Hardware error", 64, "Vendor Unique"), b"", 0),
            (["/s:6", "/e:41"],
             report(6, "Unit attention", 41, " Power On, Reset, or Bus Reset Occurred"), b"", 0),
            (["/s:3", "/e:17", "/q:11"], report(3, "Medium error", 17, "Unknown"), b"", 0),
        ])


class Misuse(ProgramTest):
    def test_too_few_arguments(self):
        self.check([
            ([], b"", MISSING_OPTIONS, 1),
            (["/s:4"], b"", MISSING_OPTIONS, 1),
        ])

    def test_argument_without_slash(self):
        self.check([
            (["s:4", "/e:2"], b"", ILLEGAL_OPTION, 1),
            (["x", "/s4"], b"", ILLEGAL_OPTION, 1),
            (["/s:4", "/e:2", ""], b"", ILLEGAL_OPTION, 1),
        ])

    def test_malformed_option(self):
        self.check([
            (["/s4", "/e:2"], b"", USAGE, 1),
            (["/s", "/e:2"], b"", USAGE, 1),
            (["/", "/e:2"], b"", USAGE, 1),
            (["/x:1", "/e:2"], b"", USAGE, 1),
            (["/s4", "x"], b"", USAGE, 1),
            (["/s:4", "/e:2", "/v:1"], b"", USAGE, 1),
        ])


class BadInput(ProgramTest):
    def test_long_argument(self):
        # Linux passes no single argument longer than 128 KiB with its
        # terminator; Windows no command line longer than 32 Ki characters.
        longest = 32000 if WINDOWS else 128 * 1024 - 1
        self.check([
            (["/s:" + "9" * (longest - 3), "/e:2"],
             report(-1, "Unknown", 2, "No Seek Complete"), b"", 0),
            (["/s:4" + "x" * (longest - 4), "/e:2"],
             report(4, "Hardware error", 2, "No Seek Complete"), b"", 0),
            (["/x" + ":" * (longest - 2), "/e:2"], b"", USAGE, 1),
        ])

    def test_many_arguments(self):
        self.check([
            (["/s:1"] * 999 + ["/e:2"], report(1, "Recovered error", 2, "No Seek Complete"), b"", 0),
            (["/s:1"] * 999 + ["x"], b"", ILLEGAL_OPTION, 1),
        ])

    def test_empty_arguments(self):
        self.check([
            ([""], b"", MISSING_OPTIONS, 1),
            (["", ""], b"", ILLEGAL_OPTION, 1),
            (["/s:4", "", "/e:2"], b"", ILLEGAL_OPTION, 1),
        ])

    def test_bytes_outside_ascii(self):
        if WINDOWS:
            self.skipTest("Windows re-encodes arguments that are not text")
        self.check([
            ([b"/\xe9:1", b"/e:2"], b"", USAGE, 1),
            (["/\u00e9:1", "/e:2"], b"", USAGE, 1),
            ([b"/s:4\xe9", b"/e:2"], report(4, "Hardware error", 2, "No Seek Complete"), b"", 0),
            ([b"/s:\xe94", b"/e:2"], report(0, "No sense", 2, "No Seek Complete"), b"", 0),
            ([b"\xe9/s:4", b"/e:2"], b"", ILLEGAL_OPTION, 1),
        ])


class WriteError(unittest.TestCase):
    def setUp(self):
        if WINDOWS or not os.path.exists("/dev/full"):
            self.skipTest("needs /dev/full and POSIX descriptors")

    def test_full_device(self):
        with open("/dev/full", "wb") as full:
            result = run(["/s:4", "/e:2"], stdout=full)
        self.assertEqual(result.stderr, b"tarven: write error: No space left on device\n")
        self.assertEqual(result.returncode, 1)

    def test_closed_output(self):
        # close_fds cannot close descriptor 1, so the child closes it itself.
        result = run(["/s:4", "/e:2"], stdout=None, preexec_fn=lambda: os.close(1))
        self.assertEqual(result.stderr, b"tarven: write error: Bad file descriptor\n")
        self.assertEqual(result.returncode, 1)


def main():
    global WINDOWS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--windows", action="store_true",
                        help="the program is a Windows console program")
    parser.add_argument("command", nargs="+",
                        help="the tarven executable, after an emulator and its options if any")
    options = parser.parse_args()
    PROGRAM.extend(options.command)
    WINDOWS = options.windows
    # An emulator may note its own set-up on its first run; keep that out
    # of the tests' output.
    run([])
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
