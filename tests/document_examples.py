"""The examples of a user's document, as its reader tells them apart: a
line that begins, after its indent, with a prompt ("$ " of a POSIX shell,
"C:\\>" of cmd.exe and COMMAND.COM, "PS C:\\...> " of PowerShell) and goes
on with a command, followed by what the command prints: the lines after it,
at its indent, up to a blank line, the next prompt or the end of a fenced
block. A DOS text shows a batch file as TYPE prints it ("C:\\>TYPE
REPORT.BAT" and its lines)."""

import re
from typing import NamedTuple

PROMPT = re.compile(r"(?P<indent> *)(?P<prompt>\$ |C:\\>|PS [A-Z]:\\[^>]*> )(?P<command>\S.*)")
BATCH_FILE = re.compile(r"(?i:TYPE (?P<name>[a-z0-9_]{1,8})\.BAT)")


class Example(NamedTuple):
    """A command at a prompt, the number of its line (from 1), and the
    lines it shows under it, without their indent."""

    number: int
    prompt: str
    command: str
    shown: list


def examples(lines):
    """Every command at a prompt in the lines, with what it shows, which
    may be nothing."""
    for number, line in enumerate(lines, start=1):
        match = PROMPT.fullmatch(line)
        if not match:
            continue
        indent = match["indent"]
        shown = []
        for following in lines[number:]:
            if (not following.strip() or following == "```" or not following.startswith(indent)
                    or PROMPT.fullmatch(following)):
                break
            shown.append(following[len(indent):])
        yield Example(number, match["prompt"], match["command"], shown)
