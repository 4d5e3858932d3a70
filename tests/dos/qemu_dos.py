#!/usr/bin/env python3
"""Boots a DOS floppy in qemu-system-i386 with files added to it and an
AUTOEXEC.BAT of the caller's, which ends the machine from inside DOS once
DOS has flushed its buffers; what DOS wrote is then on the floppy's image,
for mtools to read, and what a kernel copies of its console to COM1 is
kept.

A machine may instead be left at its prompt, where a test types commands
as a user does and reads the screen (Console).

A boot may take as long as its kernel takes for its batch, many times
over (time_limit); a qemu that dies of a signal is booted again, a few
times at most, each death named.

As a program: KERNEL FLOPPY IMAGE AUTOEXEC [FILE...] copies the floppy to
IMAGE (unless they are one file), adds the files and the commands of
AUTOEXEC, and boots it; it fails, showing the console's last lines, unless
the machine ends."""

import argparse
import json
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from typing import NamedTuple

# Flushes DOS's buffers (INT 21h AH=0Dh), then writes a byte to port F4h,
# where qemu's isa-debug-exit ends the machine with the status 2 * byte + 1.
# The byte is one no error of qemu's own gives.
EXIT_BYTE = 0x2A
POWER_OFF = bytes([0xB4, 0x0D, 0xCD, 0x21, 0xB0, EXIT_BYTE, 0xE6, 0xF4, 0xCD, 0x20])
ENDED = 2 * EXIT_BYTE + 1
POWER_OFF_NAME = "QEMUEXIT.COM"

# The text screen: 25 rows of 80 cells, a character and its colour each;
# and where the BIOS keeps the cursor's column and row.
SCREEN = 0xB8000
COLUMNS, ROWS = 80, 25
CURSOR = 0x450


class Pace(NamedTuple):
    """What a kernel takes in qemu, in seconds: its boot up to AUTOEXEC.BAT,
    then each line of it, and each case that the DOS runner reads from its
    file."""

    boot: float
    line: float
    case: float


# Measured with the real-DOS tests, eight machines at a time, on 15 cores
# at a load of about 5, and rounded up: the slowest of the batches that the
# tests boot (the shell's, the runner's), per line and per case.
PACES = {
    "MS-DOS 4.00": Pace(boot=1.0, line=0.02, case=0.05),
    "MS-DOS 2.0": Pace(boot=1.0, line=0.1, case=0.1),
    "MS-DOS 1.25": Pace(boot=1.0, line=0.1, case=0),
    "FreeDOS": Pace(boot=1.5, line=0.02, case=0.05),
}
# How many times that pace a boot may take, for a machine many times as
# busy.
SLACK = 10
# A qemu that dies of a signal is no result of DOS's; one that does so
# this many times in a row is.
MOST_DEATHS = 3


# The kernels whose shell puts a blank line after each line that it echoes
# of a batch file.
BLANK_AFTER_ECHO = {"FreeDOS"}


def as_kernel_shows(rows, batch_file, prompt, kernel):
    """The rows of a batch file's run that a document shows as FreeDOS
    shows them, as the kernel shows them."""
    if kernel in BLANK_AFTER_ECHO:
        return rows
    echoed = {prompt + line for line in batch_file}
    return [row for number, row in enumerate(rows)
            if row or number == 0 or rows[number - 1] not in echoed]


def time_limit(kernel, lines, cases=0):
    """The seconds that a boot of the kernel may take, for an AUTOEXEC.BAT
    of the lines and a runner of the cases."""
    pace = PACES[kernel]
    return SLACK * (pace.boot + pace.line * lines + pace.case * cases)


class Tools(NamedTuple):
    qemu: str = "qemu-system-i386"
    mcopy: str = "mcopy"


class Boot(NamedTuple):
    """What a boot left: the floppy's image, whether the machine reached the
    end of AUTOEXEC.BAT in its time, the bytes that the kernel sent to COM1
    (MS-DOS 2.0 and 1.25 send their console's), if the machine did not
    end, what the screen showed, and the time limit and the seconds taken."""

    image: pathlib.Path
    ended: bool
    console: bytes
    screen: str
    limit: float
    seconds: float


def add_files(tools, image, files):
    """Copies files and folders (with what they hold) to the image's root."""
    if files:
        subprocess.run([tools.mcopy, "-o", "-s", "-i", str(image), *map(str, files), "::"],
                       check=True, capture_output=True)


def read_file(tools, image, name):
    """The bytes of the file that the DOS path names on the image, or None
    if there is no such file."""
    result = subprocess.run([tools.mcopy, "-n", "-i", str(image), "::" + name.replace("\\", "/"),
                             "-"], capture_output=True, check=False)
    return result.stdout if result.returncode == 0 else None


def screen_rows(dump):
    """The text of each row of a dump of the screen, without blanks at its
    end."""
    return [dump[row * COLUMNS * 2:(row + 1) * COLUMNS * 2:2].decode("cp437").rstrip()
            for row in range(ROWS)]


def screen_text(dump):
    return "\n".join(screen_rows(dump)).strip("\n")


def prepare(floppy, image, commands, files=(), tools=Tools(), dos_1=False, end=True):
    """Copies the boot floppy to the image and adds the files and an
    AUTOEXEC.BAT of the commands, after which the machine ends, unless
    told not to."""
    image = pathlib.Path(image)
    if pathlib.Path(floppy).resolve() != image.resolve():
        shutil.copyfile(floppy, image)
    with tempfile.TemporaryDirectory() as directory:
        staging = pathlib.Path(directory)
        (staging / POWER_OFF_NAME).write_bytes(POWER_OFF)
        # MS-DOS 2.0's COMMAND.COM knows no "@" and runs nothing typed with a
        # path, so the end is named bare, from the root; DOS 1 has neither
        # ECHO nor directories.
        ending = [POWER_OFF_NAME.removesuffix(".COM")] if end else []
        lines = [*commands, *ending] if dos_1 else ["ECHO OFF", *commands, "CD \\", *ending]
        (staging / "AUTOEXEC.BAT").write_bytes("".join(f"{line}\r\n" for line in lines)
                                              .encode("ascii"))
        add_files(tools, image, [*files, staging / POWER_OFF_NAME, staging / "AUTOEXEC.BAT"])
    return len(lines)


def boot(kernel, floppy, image, commands, files=(), drive_b=None, cases=0, tools=Tools(),
         dos_1=False):
    """Prepares the image as above and boots it, in the time that the
    kernel takes for the batch, and again from the floppy if qemu dies of
    a signal. A second floppy image, if given, is B:."""
    def attempt():
        lines = prepare(floppy, image, commands, files, tools, dos_1)
        return start(image, time_limit(kernel, lines, cases), drive_b, tools)
    return again_on_death(attempt, tools.qemu)


def again_on_death(attempt, emulator=Tools().qemu):
    """What attempt() gives, called again while the emulator dies of a
    signal in it, up to MOST_DEATHS times; each death is named."""
    deaths = []
    while True:
        try:
            return attempt()
        except Death as death:
            deaths.append(str(death))
            if len(deaths) == MOST_DEATHS:
                raise RuntimeError(f"{emulator} died in {MOST_DEATHS} sessions in a row: "
                                   + "; ".join(deaths)) from death
            print(f"{emulator} died, starting again: {death}", file=sys.stderr)


class Death(Exception):
    """The emulator itself ended by a signal."""


def machine_command(image, serial, drive_b=None, tools=Tools()):
    """qemu's command line for a machine that boots the image, copies COM1
    to the file serial, and takes QMP on its standard input."""
    drives = ["-drive", f"file={image},format=raw,if=floppy,index=0"]
    if drive_b is not None:
        drives += ["-drive", f"file={drive_b},format=raw,if=floppy,index=1"]
    return [tools.qemu, "-cpu", "486", "-m", "4", *drives, "-boot", "a", "-display", "none",
            "-no-reboot", "-serial", f"file:{serial}", "-nic", "none", "-monitor", "none",
            "-qmp", "stdio", "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]


class Qmp:
    """qemu's machine protocol over the pipes of its standard input and
    output: each command waits for its answer."""

    def __init__(self, machine):
        self.machine = machine
        self.answer()
        self.execute("qmp_capabilities")

    def answer(self):
        # Events (the guest's power-off, say) come between the answers.
        while True:
            line = self.machine.stdout.readline()
            if not line:
                status = self.machine.wait()
                if status < 0:
                    raise Death(signal.Signals(-status).name)
                raise EOFError(f"qemu ended with status {status}")
            message = json.loads(line)
            if "event" not in message:
                return message

    def execute(self, command, **arguments):
        self.machine.stdin.write(json.dumps({"execute": command, "arguments": arguments})
                                 .encode() + b"\n")
        self.machine.stdin.flush()
        message = self.answer()
        if "error" in message:
            raise RuntimeError(f"qemu refused {command}: {message['error']}")
        return message.get("return")

    def memory(self, address, size, folder):
        dump = pathlib.Path(folder) / "MEMORY.BIN"
        self.execute("pmemsave", val=address, size=size, filename=str(dump))
        return dump.read_bytes()


def start(image, limit, drive_b=None, tools=Tools()):
    """Boots a prepared image, and waits until the machine ends or the time
    limit, in seconds, is up."""
    image = pathlib.Path(image)
    started = time.monotonic()
    with tempfile.TemporaryDirectory() as directory:
        staging = pathlib.Path(directory)
        serial = staging / "CONSOLE.TXT"
        errors = staging / "QEMU.ERR"
        with open(errors, "wb") as error_file, subprocess.Popen(
                machine_command(image, serial, drive_b, tools), stdin=subprocess.PIPE,
                stdout=subprocess.PIPE, stderr=error_file) as machine:
            qmp = Qmp(machine)
            try:
                status = machine.wait(timeout=limit)
            except subprocess.TimeoutExpired:
                screen = screen_text(qmp.memory(SCREEN, COLUMNS * ROWS * 2, staging))
                qmp.execute("quit")
                machine.wait()
                return Boot(image, False, serial.read_bytes(), screen, limit,
                            time.monotonic() - started)
        if status < 0:
            raise Death(f"{signal.Signals(-status).name}: {errors.read_text(errors='replace')}")
        if status != ENDED:
            raise RuntimeError(f"{tools.qemu} ended with status {status}: "
                               f"{errors.read_text(errors='replace')}")
        return Boot(image, True, serial.read_bytes(), "", limit, time.monotonic() - started)


# The keys, by QMP's names, that type each character but letters and
# digits, with Shift or without.
PLAIN_KEYS = {" ": "spc", "/": "slash", "\\": "backslash", ".": "dot", ",": "comma",
              "-": "minus", "=": "equal", ";": "semicolon", "'": "apostrophe"}
SHIFTED_KEYS = {":": "semicolon", "%": "5", '"': "apostrophe", ">": "dot", "<": "comma",
                "$": "4", "_": "minus", "(": "9", ")": "0", "*": "8", "?": "slash"}


def keys_for(character):
    if character in PLAIN_KEYS:
        return [PLAIN_KEYS[character]]
    if character in SHIFTED_KEYS:
        return ["shift", SHIFTED_KEYS[character]]
    if character.isascii() and character.isalnum():
        return ["shift", character.lower()] if character.isupper() else [character]
    raise ValueError(f"no key types {character!r}")


class Screen(NamedTuple):
    rows: list
    cursor: tuple

    def text(self):
        return "\n".join(self.rows).strip("\n")


class Console:
    """A machine booted from a prepared image whose AUTOEXEC.BAT does not
    end it, left at its prompt, where commands are typed a key at a time,
    as a user types them, and the screen is read. Each wait is for a state
    of the screen, and fails only once the screen has stood unchanged for
    STEP_TIME seconds without reaching it."""

    STEP_TIME = 30
    # How often the screen is read while waiting, and for how many reads
    # a prompt must stand before the command is taken to have ended: a
    # batch file's echo shows a prompt for a moment.
    POLL = 0.1
    STEADY = 3

    def __init__(self, image, tools=Tools()):
        self.image = pathlib.Path(image)
        self.tools = tools
        self.directory = tempfile.TemporaryDirectory()
        self.machine = None
        self.qmp = None

    def __enter__(self):
        folder = pathlib.Path(self.directory.name)
        self.machine = subprocess.Popen(  # pylint: disable=consider-using-with
            machine_command(self.image, folder / "CONSOLE.TXT", tools=self.tools),
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.qmp = Qmp(self.machine)
        return self

    def __exit__(self, *_):
        self.machine.kill()
        self.machine.wait()
        self.machine.stdin.close()
        self.machine.stdout.close()
        self.directory.cleanup()

    def screen(self):
        cells = self.qmp.memory(SCREEN, COLUMNS * ROWS * 2, self.directory.name)
        column, row = self.qmp.memory(CURSOR, 2, self.directory.name)
        return Screen(screen_rows(cells), (column, row))

    def wait_for(self, state, what):
        """The screen once state(screens) holds of the last screens read,
        the last first."""
        screens = [self.screen()]
        changed = time.monotonic()
        while not state(screens):
            if time.monotonic() - changed > self.STEP_TIME:
                raise TimeoutError(f"{what}: the screen stood {self.STEP_TIME} s as:\n"
                                   f"{screens[0].text()}")
            time.sleep(self.POLL)
            screens.insert(0, self.screen())
            del screens[self.STEADY:]
            if screens[0] != screens[1]:
                changed = time.monotonic()
        return screens[0]

    def at_prompt(self, prompt, typed=None):
        """Whether the last screens, all alike, show the cursor after the
        prompt alone on its row, below the prompt with the line typed at it
        if one is given."""
        def state(screens):
            screen = screens[0]
            column, row = screen.cursor
            return (screens[:self.STEADY] == [screen] * self.STEADY
                    and screen.rows[row] == prompt and column == len(prompt)
                    and (typed is None or prompt + typed in screen.rows[:row]))
        return state

    def type_line(self, prompt, line):
        """Types the line at the prompt once the machine is there, a key at
        a time as each shows, then Enter."""
        self.wait_for(self.at_prompt(prompt), f"no prompt {prompt} to type {line} at")
        for typed, character in enumerate(line, start=1):
            self.qmp.execute("send-key", keys=[{"type": "qcode", "data": key}
                                               for key in keys_for(character)])
            # The row as the screen keeps it, with no blanks at its end.
            shown = prompt + line[:typed]
            self.wait_for(lambda screens, shown=shown: screens[0].cursor[0] == len(shown)
                          and screens[0].rows[screens[0].cursor[1]] == shown.rstrip(),
                          f"typing {line}")
        self.qmp.execute("send-key", keys=[{"type": "qcode", "data": "ret"}])

    def end(self, prompt):
        """Types at the prompt the program that ends the machine once DOS
        has flushed its buffers, and waits for the end."""
        self.type_line(prompt, POWER_OFF_NAME.removesuffix(".COM"))
        try:
            status = self.machine.wait(timeout=self.STEP_TIME)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"the machine did not end: the screen showed:\n"
                               f"{self.screen().text()}") from None
        if status != ENDED:
            raise RuntimeError(f"{self.tools.qemu} ended with status {status}")

    def run(self, prompt, line):
        """Types the line at the prompt and gives the screen's rows from the
        typed line up to the prompt that follows it, blank rows at the end
        left out: what a user saw the command do."""
        self.type_line(prompt, line)
        screen = self.wait_for(self.at_prompt(prompt, line), f"no prompt after {line}")
        end = screen.cursor[1]
        start = max(row for row in range(end) if screen.rows[row] == prompt + line)
        shown = screen.rows[start:end]
        while shown and not shown[-1]:
            shown.pop()
        return shown


def last_lines(result: Boot):
    """The console's last lines: from COM1 where the kernel sent them there,
    else off the screen, which is saved only when the machine did not end."""
    if result.console:
        lines = result.console.decode("cp437").replace("\r", "").splitlines()
        return "\n".join(lines[-ROWS:])
    return result.screen or "(nothing on COM1)"


def describe_failure(result: Boot):
    return (f"DOS did not reach the end of AUTOEXEC.BAT within {result.limit:.0f} s; the "
            f"console showed:\n{last_lines(result)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qemu", default=Tools().qemu, help="the qemu-system-i386 to boot in")
    parser.add_argument("--mcopy", default=Tools().mcopy, help="the mcopy that fills the image")
    parser.add_argument("kernel", choices=PACES, help="the floppy's kernel, which sets the time "
                                                      "that the boot may take")
    parser.add_argument("floppy", help="the DOS boot floppy's image")
    parser.add_argument("image", help="the image to boot, a copy of the floppy")
    parser.add_argument("autoexec", type=pathlib.Path,
                        help="a text file of the commands for AUTOEXEC.BAT, one a line")
    parser.add_argument("files", nargs="*", help="files to add to the floppy's root")
    options = parser.parse_args()
    commands = options.autoexec.read_text(encoding="ascii").splitlines()
    result = boot(options.kernel, options.floppy, options.image, commands, options.files,
                  tools=Tools(options.qemu, options.mcopy),
                  dos_1=options.kernel == "MS-DOS 1.25")
    print(f"{options.kernel}: {result.seconds:.1f} s of {result.limit:.0f}", file=sys.stderr)
    if not result.ended:
        print(describe_failure(result), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
