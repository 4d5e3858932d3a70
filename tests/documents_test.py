#!/usr/bin/env python3
"""Holds the users' documents to the built program: README.md as it stands,
the manual page as man shows it, and the Windows and DOS zips' texts (each
a preface, then the manual page rendered for that platform, with CR LF line
ends). Every example in them is run as its reader would type it, and every
row of their tables that convert a BIOS's hexadecimal report is checked.

An example is a command at a prompt and what it prints, as
document_examples.py tells them apart. A command with nothing under it
shows no output to check. A DOS text types a batch file and runs it by its
name: those are typed to real DOS kernels by tests/dos/batch_file_test.py.

A plain text shows the report's tab as a console does, with tab stops every
eight columns from the example's indent; README.md keeps the tab itself."""

import argparse
import os
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile
import unittest
from typing import Callable, NamedTuple

from document_examples import BATCH_FILE, DOS_PROMPT, PROMPT
import document_examples
from end_to_end import Hosted

SOURCE = pathlib.Path(__file__).resolve().parent.parent
# tarven typed to COMMAND.COM or cmd.exe, in either case and after a path
# if any, and its arguments, which may follow the name without a blank.
DOS_TARVEN = re.compile(r"(?i:(?:[a-z]:)?(?:[^ \t/]*\\)?tarven)(?=[ \t/]|$)(?P<arguments>.*)")
README_BIOS_ROW = re.compile(r"\| `(?P<bios>[0-9A-F]{4})` \| 0x(?P<key_hex>[0-9A-F]{2}) = "
                             r"(?P<key>\d+) \| 0x(?P<code_hex>[0-9A-F]{2}) = (?P<code>\d+) \| "
                             r"`(?P<command>[^`]*)` \|")
HEX_DIGITS = list("0123456789ABCDEF")
NUMBER_WORDS = "zero one two three four five six seven eight nine ten eleven twelve".split()
PAGE_SOURCE = SOURCE / "man" / "tarven.1.in"

# Set by main() from the command line.
OPTIONS = None
PROGRAM = None


class Document(NamedTuple):
    """A text as its reader sees it: its lines without their ends, the line
    end they all have, whether it shows tabs as a console does, and where
    its reader finds the text of a line, by number."""

    lines: list
    line_end: bytes
    console_tabs: bool
    where: Callable[[int], str]


class Example(NamedTuple):
    where: str
    prompt: str
    command: str
    shown: list


def lines_of(text, name, line_end):
    lines = text.split(line_end)
    if lines[-1] != b"" or any(b"\r" in line or b"\n" in line for line in lines):
        raise AssertionError(f"{name}: a line does not end in {line_end!r}")
    return [line.decode() for line in lines[:-1]]


def source_document(path):
    """A document of the source tree, as it stands."""
    name = str(path.relative_to(SOURCE))
    return Document(lines_of(path.read_bytes(), name, b"\n"), b"\n", False,
                    lambda number: f"{name}:{number}")


def page_source_line(command):
    """The line of the manual page's source that shows the command at a
    prompt, if one alone does."""
    shown = re.compile(r".*(?:\\\*\[prompt\]|\$ |C:\\e>)" + re.escape(command))
    numbers = [number for number, line in enumerate(PAGE_SOURCE.read_text().splitlines(), start=1)
               if shown.fullmatch(line)]
    return f", {PAGE_SOURCE.relative_to(SOURCE)}:{numbers[0]}" if len(numbers) == 1 else ""


def rendered_document(name, text, line_end, preface=None):
    """A text that holds the manual page, after a preface if one is named:
    a line of the page is found by its section, whose heading stands at the
    start of a line, and an example by the line of the page's source too."""
    lines = lines_of(text, name, line_end)
    preface_lines = len(preface.read_text().splitlines()) if preface else 0

    def where(number):
        if number <= preface_lines:
            return f"{preface.relative_to(SOURCE)}:{number}"
        headings = [line for line in lines[preface_lines:number] if re.match(r"[A-Z]", line)]
        section = f", under {headings[-1]}" if headings else ""
        example = PROMPT.fullmatch(lines[number - 1])
        source = page_source_line(example["command"]) if example else ""
        return f"{name}:{number} (the manual page{section}{source})"

    return Document(lines, line_end, True, where)


def manual_page(platform):
    return subprocess.run([OPTIONS.groff, "-man", "-Tascii", "-P-c", "-P-b", "-P-u",
                           f"-rplatform={platform}", str(OPTIONS.page)],
                          capture_output=True, check=True).stdout


def zip_text(preface, platform):
    return subprocess.run([str(SOURCE / "packaging" / "platform_text"), str(preface),
                           str(platform), str(OPTIONS.page)],
                          env=dict(os.environ, GROFF=OPTIONS.groff),
                          capture_output=True, check=True).stdout


def documents():
    """The documents to check, by name."""
    dos_preface = SOURCE / "packaging" / "freedos" / "preface.txt"
    windows_preface = SOURCE / "packaging" / "windows" / "preface.txt"
    windows = {"README.txt": rendered_document("README.txt", zip_text(windows_preface, 1),
                                               b"\r\n", windows_preface)}
    if OPTIONS.windows:
        return windows
    return {
        "README.md": source_document(SOURCE / "README.md"),
        "tarven.1": rendered_document("tarven.1 as man shows it", manual_page(0), b"\n"),
        "TARVEN.TXT": rendered_document("TARVEN.TXT", zip_text(dos_preface, 2), b"\r\n",
                                        dos_preface),
        **windows,
    }


def examples(document):
    for found in document_examples.examples(document.lines):
        if found.shown:
            yield Example(document.where(found.number), found.prompt, found.command, found.shown)


def as_console_shows(output):
    return b"\n".join(line.expandtabs(8) for line in output.split(b"\n"))


class Run(NamedTuple):
    """What a command printed, with "\\n" line ends, or why it was not run."""

    output: bytes = b""
    not_run: str = ""


def run_in_posix_shell(command):
    if OPTIONS.windows:
        return Run(not_run="a POSIX shell's example is run against the Linux program")
    with tempfile.TemporaryDirectory() as folder:
        (pathlib.Path(folder) / "tarven").symlink_to(pathlib.Path(PROGRAM.command[-1]).resolve())
        # Standard error, of each command of the line, as a terminal shows it.
        result = subprocess.run(["bash", "-c", f"{{ {command}\n}} 2>&1"], stdin=subprocess.DEVNULL,
                                capture_output=True, check=False,
                                env={"PATH": f"{folder}:/usr/bin:/bin", "LC_ALL": "C"})
    return Run(result.stdout)


def run_in_cmd(command):
    """cmd.exe, under the emulator that runs the Windows program, in its
    folder, so that a command finds tarven.exe as cmd.exe finds it there."""
    program = pathlib.Path(PROGRAM.command[-1])
    result = subprocess.run([*PROGRAM.command[:-1], "cmd", "/c", command],
                            stdin=subprocess.DEVNULL, capture_output=True, check=False,
                            cwd=program.parent)
    output = result.stdout + result.stderr
    # At its prompt cmd.exe begins a new line for the next prompt; /c does not.
    if output and not output.endswith(b"\r\n"):
        output += b"\r\n"
    if b"\n" in output.replace(b"\r\n", b""):
        raise AssertionError(f"cmd.exe wrote a line that does not end in CR LF: {output!r}")
    return Run(output.replace(b"\r\n", b"\n"))


def run_at_dos_prompt(command):
    if OPTIONS.windows:
        return run_in_cmd(command)
    tarven = DOS_TARVEN.fullmatch(command)
    if not tarven:
        return Run(not_run="the shell's own output: cmd.exe's is checked where the Windows "
                           "build's tests run it under wine")
    # COMMAND.COM and cmd.exe split the arguments at blanks and tabs.
    result = PROGRAM.run(tarven["arguments"].split(), None)
    return Run(result.stdout + result.stderr)


def batch_file_names(document):
    """The names, upper case and without .BAT, of the batch files that the
    document types."""
    return {typed["name"].upper() for example in examples(document)
            if (typed := BATCH_FILE.fullmatch(example.command))}


def runs_batch_file(example, names):
    """Whether the example types one of the batch files named or runs it."""
    return DOS_PROMPT.fullmatch(example.prompt) is not None and (
        BATCH_FILE.fullmatch(example.command) is not None
        or example.command.split()[0].upper() in names)


def run(prompt, command):
    if prompt == "$ ":
        return run_in_posix_shell(command)
    if DOS_PROMPT.fullmatch(prompt):
        return run_at_dos_prompt(command)
    return Run(not_run="no PowerShell here")


class Examples(unittest.TestCase):
    def test_examples_print_what_they_show(self):
        for name, document in documents().items():
            found = list(examples(document))
            with self.subTest(document=name):
                self.assertTrue(found, f"{name} shows no example of a command and its output")
            for example in found:
                with self.subTest(example=example.where):
                    self.check(document, example)

    def check(self, document, example):
        typed = f"{example.prompt}{example.command}"
        if runs_batch_file(example, batch_file_names(document)):
            self.skipTest(f"{example.where}: {typed}: a batch file's run is typed to MS-DOS 2.0, "
                          "MS-DOS 4.00 and FreeDOS by the DOS build's tests")
        outcome = run(example.prompt, example.command)
        if outcome.not_run:
            self.skipTest(f"{example.where}: {typed}: {outcome.not_run}")
        output = as_console_shows(outcome.output) if document.console_tabs else outcome.output
        printed = output.replace(b"\n", document.line_end)
        shown = b"".join(line.encode() + document.line_end for line in example.shown)
        if printed != shown:
            self.fail(f"{example.where}: `{typed}` prints\n"
                      + "".join(f"    {line!r}\n" for line in printed.splitlines(keepends=True))
                      + "where the document shows\n"
                      + "".join(f"    {line!r}\n" for line in shown.splitlines(keepends=True)))


class BiosTables(unittest.TestCase):
    def setUp(self):
        if OPTIONS.windows:
            self.skipTest("the tables are in README.md and TARVEN.TXT, checked with the Linux "
                          "program")

    def test_readme_table(self):
        readme = source_document(SOURCE / "README.md")
        header = readme.lines.index("| BIOS shows | sense key | error code | command |")
        rows = []
        for number, line in enumerate(readme.lines[header + 2:], start=header + 3):
            if not line.startswith("|"):
                break
            rows.append((number, line))
        self.assertTrue(rows, "README.md's BIOS table has no rows")
        for number, line in rows:
            with self.subTest(line=readme.where(number)):
                row = README_BIOS_ROW.fullmatch(line)
                self.assertTrue(row, f"{readme.where(number)}: not a row of the BIOS table")
                self.assertEqual(row["bios"], row["key_hex"] + row["code_hex"])
                self.assertEqual(int(row["key_hex"], 16), int(row["key"]))
                self.assertEqual(int(row["code_hex"], 16), int(row["code"]))
                self.assertEqual(row["command"], f"tarven /s:{row['key']} /e:{row['code']}")
                result = PROGRAM.run(shlex.split(row["command"])[1:], None)
                self.assertRegex(result.stdout.decode("ascii"),
                                 fr"^Sense Key {row['key']} - \t.*\n"
                                 fr"Error Code {row['code']} - \t.*\n$")

    def test_tarven_txt_table(self):
        # Each pair's first digit picks the row, its second the column.
        text = documents()["TARVEN.TXT"]
        header = next(number for number, line in enumerate(text.lines)
                      if line.split() == HEX_DIGITS)
        rows = text.lines[header + 1:header + 1 + len(HEX_DIGITS)]
        for high, line in enumerate(rows):
            with self.subTest(line=text.where(header + 2 + high)):
                self.assertEqual(line.split(),
                                 [HEX_DIGITS[high], *(str(high * 16 + low) for low in range(16))])


class ReleaseFiles(unittest.TestCase):
    def test_readme_names_what_make_release_makes(self):
        if OPTIONS.windows:
            self.skipTest("README.md is checked with the Linux program")
        # The README shows the amd64 package.
        made = subprocess.run([str(SOURCE / "packaging" / "make_release"), "--list",
                               OPTIONS.version, "amd64"],
                              capture_output=True, check=True, text=True).stdout.split()
        readme = source_document(SOURCE / "README.md")
        header = readme.lines.index("| file | for whom | what it holds |")
        listed = []
        for line in readme.lines[header + 2:]:
            if not line.startswith("|"):
                break
            listed.append(re.match(r"\| `([^`]+)` \|", line)[1])
        self.assertEqual(listed, made, "README.md's table of release files")
        count = re.search(r"A release is (\w+) files", " ".join(readme.lines))
        self.assertTrue(count, "README.md does not say how many files a release is")
        self.assertEqual(NUMBER_WORDS.index(count[1]), len(made),
                         f"README.md says that a release is {count[1]} files")


def main():
    global OPTIONS, PROGRAM
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--windows", action="store_true",
                        help="the program is a Windows console program: check README.txt's "
                             "examples in cmd.exe")
    parser.add_argument("--groff", default="groff", help="the groff that renders the page")
    parser.add_argument("--page", type=pathlib.Path, required=True,
                        help="the manual page as built")
    parser.add_argument("--version", required=True,
                        help="tarven's version, which the release files' names carry")
    parser.add_argument("command", nargs="+",
                        help="the tarven executable, after an emulator and its options if any")
    OPTIONS = parser.parse_args()
    PROGRAM = Hosted(OPTIONS.command, OPTIONS.windows)
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
