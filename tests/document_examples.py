"""The examples of a user's document, as its reader tells them apart: a
line that begins, after its indent, with a prompt ("$ " of a POSIX shell,
"C:\\>" of cmd.exe, a drive's "C:\\>" or "A:\\>" of COMMAND.COM, "PS
C:\\...> " of PowerShell) and goes on with a command, followed by what the
command prints: the lines after it, at its indent, up to a blank line, the
next prompt or the end of a fenced block.

A DOS text shows a batch file as TYPE prints it ("A:\\>TYPE REPORT.BAT"
and its lines), and then its runs by its name as the screen shows them:
DOS echoes a batch file's lines after its prompt until ECHO OFF, and may
put blank lines between, so what a run prints goes on past blank lines and
the prompts of the batch file's own lines, up to the next prompt at which
a command is typed, or the end of the indented block."""

import re
from typing import NamedTuple

PROMPT = re.compile(r"(?P<indent> *)(?P<prompt>\$ |[A-Z]:\\>|PS [A-Z]:\\[^>]*> )(?P<command>\S.*)")
DOS_PROMPT = re.compile(r"[A-Z]:\\>")
BATCH_FILE = re.compile(r"(?i:TYPE (?P<name>[a-z0-9_]{1,8})\.BAT)")


class Example(NamedTuple):
    """A command at a prompt, the number of its line (from 1), and the
    lines it shows under it, without their indent."""

    number: int
    prompt: str
    command: str
    shown: list


def batch_file_of(example, files):
    """The lines of the batch file, of those by name in files, that the
    example types or runs, if any."""
    if not DOS_PROMPT.fullmatch(example.prompt) or not example.command.split():
        return None
    typed = BATCH_FILE.fullmatch(example.command)
    return files.get((typed["name"] if typed else example.command.split()[0]).upper())


def examples(lines):
    """Every command at a prompt in the lines, with what it shows, which
    may be nothing."""
    batch_files = {}
    number = 0
    while number < len(lines):
        match = PROMPT.fullmatch(lines[number])
        number += 1
        if not match:
            continue
        indent = match["indent"]
        found = Example(number, match["prompt"], match["command"], [])
        batch_file = batch_file_of(found, batch_files)
        for following in lines[number:]:
            within = following.startswith(indent) and following != "```"
            prompted = PROMPT.fullmatch(following)
            if batch_file is not None and (not following.strip() or (
                    within and (not prompted or prompted["command"] in batch_file))):
                pass
            elif not following.strip() or not within or prompted:
                break
            found.shown.append(following[len(indent):])
            number += 1
        while found.shown and not found.shown[-1]:
            found.shown.pop()
            number -= 1
        typed = BATCH_FILE.fullmatch(found.command)
        if typed and DOS_PROMPT.fullmatch(found.prompt):
            batch_files[typed["name"].upper()] = found.shown
        yield found


def batch_files(found):
    """The lines of each batch file that the examples type, by its name,
    upper case and without .BAT."""
    return {typed["name"].upper(): example.shown for example in found
            if DOS_PROMPT.fullmatch(example.prompt)
            and (typed := BATCH_FILE.fullmatch(example.command))}


def batch_file_runs(found, files):
    """The examples that type or run one of the batch files, each with the
    batch file's lines."""
    return [(example, batch_file) for example in found
            if (batch_file := batch_file_of(example, files)) is not None]
