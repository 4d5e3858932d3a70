#!/usr/bin/env python3
"""Runs the built tarven as a user would and checks, byte for byte, what it
writes to standard output and standard error, and its exit status: as a
Linux program, as a Windows program under wine, as a DOS program in
DOSBox, on an emulated processor, or under MS-DOS 4.00, MS-DOS 2.0 or
FreeDOS, each booted in qemu, or in its web page in a browser engine."""

import argparse
import atexit
import concurrent.futures
import contextlib
import importlib
import os
import pathlib
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from typing import NamedTuple

GOLDEN = pathlib.Path(__file__).resolve().parent / "golden"
USAGE = (GOLDEN / "usage.txt").read_bytes()
MISSING_OPTIONS = b"You must supply the /s and /e options\n" + USAGE
ILLEGAL_OPTION = b"Illegal command line option\n"


def dos_module(name):
    """A module of the DOS tests' folder, imported only where a DOS run
    needs it."""
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "dos"))
    return importlib.import_module(name)


class Result(NamedTuple):
    stdout: bytes
    stderr: bytes
    status: int


class Hosted:
    """Starts the program once for each case, as a shell would."""

    # The outputs that find no room, and what of the report each keeps:
    # /dev/full takes nothing.
    kept_when_full = {"full": 0}

    def __init__(self, command, windows):
        self.command = command
        self.windows = windows
        # A Windows console program ends its lines with CR LF.
        self.line_end = b"\r\n" if windows else b"\n"
        # Linux passes no single argument longer than 128 KiB with its
        # terminator; Windows no command line longer than 32 Ki characters.
        self.longest_argument = 32000 if windows else 128 * 1024 - 1

    def cannot_carry(self, arguments):
        if self.windows and any(isinstance(a, bytes) or not a.isascii() for a in arguments):
            return "Windows re-encodes arguments that are not ASCII text"
        return None

    def run_all(self, argument_lists, output=None):
        # Under wine too: the Windows program writes to the descriptors wine
        # was started with, and msvcrt words these errors as glibc does.
        if output == "full" and not os.path.exists("/dev/full"):
            raise unittest.SkipTest("needs /dev/full")
        return [self.run(arguments, output) for arguments in argument_lists]

    def run(self, arguments, output):
        streams = {"stdout": subprocess.PIPE}
        if output == "full":
            streams["stdout"] = open("/dev/full", "wb")  # pylint: disable=consider-using-with
        elif output == "read-only":
            streams["stdout"] = open(os.devnull, "rb")  # pylint: disable=consider-using-with
        elif output == "closed":
            # close_fds cannot close descriptor 1, so the child closes it itself.
            streams = {"stdout": None, "preexec_fn": lambda: os.close(1)}
        try:
            result = subprocess.run(self.command + arguments, stdin=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, check=False, **streams)
        finally:
            if output in ("full", "read-only"):
                streams["stdout"].close()
        return Result(result.stdout or b"", result.stderr, result.returncode)


class Dos:
    """Runs every case of a batch in one DOS session, through the runner,
    which gives each case its own files for standard output and standard
    error, as DOS's shell can redirect only standard output."""

    line_end = b"\r\n"
    # What a 126-character command tail leaves beside " /e:2".
    longest_argument = 126 - len(" /e:2")
    TYPABLE = re.compile(r"[ -~]*")
    # The bytes left free in the last cluster of the file that a full disk's
    # case appends to: fewer than the report, and none of its line ends.
    room_on_full_device = 12
    # The drive of the full floppy.
    full_drive = "A"

    def __init__(self, program, runner, tools):
        self.program = pathlib.Path(program)
        self.runner = pathlib.Path(runner)
        self.tools = tools

    @staticmethod
    def command_tail(arguments):
        return " ".join(f'"{a}"' if a == "" or " " in a else a for a in arguments)

    def cannot_carry(self, arguments):
        if any(isinstance(a, bytes) or not self.TYPABLE.fullmatch(a) for a in arguments):
            return "a DOS command line is typed in printable ASCII"
        if any(c in a for a in arguments for c in '<>|%"'):
            return "COMMAND.COM takes < > | and % for itself, and \" groups blanks"
        if len(self.command_tail(arguments)) > 126:
            return "a DOS command tail holds at most 126 characters"
        return None

    def run_all(self, argument_lists, output=None):
        return self.run_tails([self.command_tail(a) for a in argument_lists], output)

    def run_tails(self, tails, output=None):
        if output in ("full", "full, new file"):
            # Appended to a file whose last cluster fills up, or written to a
            # new file, on a disk with no free cluster.
            mode = "a" if output == "full" else "n"
            return self.run_lines([f"{mode}{self.full_drive}:\\{n}.TXT {tail}"
                                   for n, tail in enumerate(tails, start=1)])
        mode = {"closed": "c", "read-only": "r"}.get(output, "-")
        return self.run_lines([mode + tail for tail in tails])

    @contextlib.contextmanager
    def program_folder(self):
        """A folder of its own, in a temporary one, with the program in it as
        TARVEN.COM."""
        with tempfile.TemporaryDirectory() as directory:
            folder = pathlib.Path(directory) / "T"
            folder.mkdir()
            shutil.copy(self.program, folder / "TARVEN.COM")
            yield folder

    def run_lines(self, lines):
        """Runs the runner's case lines, each a mode and a command tail; a
        case that DOS had too little memory to load gives None."""
        with self.program_folder() as folder:
            shutil.copy(self.runner, folder / "RUNNER.COM")
            (folder / "CASES.TXT").write_bytes(
                "".join(f"{line}\n" for line in lines).encode("ascii"))
            appending = [n for n, line in enumerate(lines, start=1) if line.startswith("a")]
            creating = [n for n, line in enumerate(lines, start=1) if line.startswith("n")]
            floppy = None
            if appending or creating:
                floppy = FullFloppy(folder.parent / "FULL.IMG", self.tools, self.full_floppy,
                                    appending, self.room_on_full_device)
            screen = self.session(folder, floppy, len(lines))
            status_file = folder / "STATUS.TXT"
            statuses = status_file.read_text().splitlines() if status_file.exists() else []
            if (len(statuses) != len(lines)
                    or not all(re.fullmatch(r"0 \d+|not loaded", s) for s in statuses)):
                raise AssertionError(f"the DOS runner did not finish: {statuses[-5:]!r}\n"
                                     f"{screen}")
            results = []
            for n, status in enumerate(statuses, start=1):
                if status == "not loaded":
                    results.append(None)
                    continue
                if n in appending:
                    output = floppy.appended(n)
                elif n in creating:
                    output = floppy.read(n)
                else:
                    output = (folder / f"{n}.OUT").read_bytes()
                results.append(Result(output, (folder / f"{n}.ERR").read_bytes(),
                                      int(status.split()[1])))
            return results


class EmulatedDos(Dos):
    """Runs each case's line as the runner would, on an emulated processor
    under the scripted DOS of dos/emulated_dos.py (which needs unicorn): a
    full disk answers with a short count, a closed output with error 6, one
    open for reading with error 5. A write outside the block fails."""

    name = "the emulated DOS"
    kept_when_full = {"full": Dos.room_on_full_device}

    # What the copy of the environment takes of the memory left free, its
    # header included: a block of two paragraphs for the program's path.
    environment_paragraphs = 3

    def __init__(self, program):
        self.dos = dos_module("emulated_dos")
        self.program = pathlib.Path(program)
        self.machine = self.dos.Machine(self.program.read_bytes())

    def run_lines(self, lines):
        dos = self.dos
        results = []
        for line in lines:
            mode, tail = line[0], line[1:]
            word = tail.partition(" ")[0] if mode in "am" else ""
            tail = tail[len(word) + 1:] if word else tail
            paragraphs = int(word) - self.environment_paragraphs if mode == "m" else 0x1000
            if paragraphs < dos.paragraphs_for(len(self.machine.image)):
                results.append(None)
                continue
            answer = {"a": dos.full_disk(self.room_on_full_device),
                      "c": dos.on_handle(1, dos.error(6)),
                      "r": dos.on_handle(1, dos.error(5))}.get(mode, dos.write_all)
            run = self.machine.run(dos.command_tail(tail.encode("ascii")), paragraphs,
                                   dos.ESP_UPPER_SET if mode == "e" else dos.REAL_PC, answer)
            if run.outside_writes:
                raise AssertionError(f"{line!r} wrote outside its block: {run.outside_writes}")
            results.append(Result(run.stdout, run.stderr, run.code))
        return results


class DosBox(Dos):
    """Runs the runner in DOSBox, on a drive C: that is the cases' folder."""

    name = "DOSBox"
    # On a full disk DOSBox 0.74 mishandles a new file: it reports every
    # byte written and puts them in the root directory's sectors. Appended
    # to a file whose last cluster fills up, the output gets what fitted
    # and the short count that DOS gives for a full disk.
    kept_when_full = {"full": Dos.room_on_full_device}
    # A single-sided 5.25-inch floppy of 160 KB, which DOSBox knows by its size.
    full_floppy = ["-F", "12", "-g", "1/8", "-M", "0xFE", "-s", "1", "-r", "64", "-D", "0",
                   "160"]

    # A session's start and each case, in seconds, rounded well up: 0.7 s
    # for a session of one case and 1.5 s for one of 512, idle and at a
    # load of 31 on 15 cores alike. A session may take SLACK times that.
    START_TIME = 2.0
    CASE_TIME = 0.01

    def run_lines(self, lines):
        # All again, from a new folder, if DOSBox dies of a signal.
        qemu_dos = dos_module("qemu_dos")
        return qemu_dos.again_on_death(lambda: super(DosBox, self).run_lines(lines),
                                       self.tools.dosbox)

    def session(self, folder, floppy, cases):
        qemu_dos = dos_module("qemu_dos")
        commands = ["-c", f"mount c {folder}"]
        if floppy:
            commands += ["-c", f"imgmount a {floppy.image} -t floppy"]
        environment = dict(os.environ, HOME=str(folder.parent), SDL_VIDEODRIVER="dummy",
                           SDL_AUDIODRIVER="dummy")
        limit = qemu_dos.SLACK * (self.START_TIME + self.CASE_TIME * cases)
        started = time.monotonic()
        try:
            session = subprocess.run(
                [self.tools.dosbox, *commands, "-c", "c:",
                 "-c", "RUNNER TARVEN.COM CASES.TXT", "-c", "exit"],
                stdin=subprocess.DEVNULL, capture_output=True, env=environment,
                timeout=limit, check=False)
        except subprocess.TimeoutExpired as expired:
            raise AssertionError(f"DOSBox did not end within {limit:.0f} s, for {cases} cases: "
                                 f"{(expired.stdout or b'')[-2000:]!r}") from None
        if session.returncode < 0:
            raise qemu_dos.Death(f"{signal.Signals(-session.returncode).name}: "
                                 f"{session.stderr[-2000:]!r}")
        print(f"\nDOSBox: a session of {cases} cases took {time.monotonic() - started:.1f} s "
              f"of {limit:.0f}", file=sys.stderr)
        return f"DOSBox said: {session.stdout[-2000:]!r}"


class RealDos(NamedTuple):
    """A DOS to boot in qemu: its boot floppy, found in a folder given on
    the command line, how it fills a full disk, and whether its shell runs
    a command typed with a path, such as %COMSPEC%."""

    name: str
    floppy: str
    kept_when_full: dict
    runs_by_path: bool = True


REAL_DOS = {
    # MS-DOS 4.00 writes nothing of a write that does not fit whole.
    "msdos": RealDos("MS-DOS 4.00", "MSDOS4.IMG", {"full": 0, "full, new file": 0}),
    "msdos2": RealDos("MS-DOS 2.0", "MSDOS2.IMG", {"full": 0, "full, new file": 0},
                      runs_by_path=False),
    # FreeDOS fills the last cluster, then stops; a new file gets no
    # cluster at all.
    "freedos": RealDos("FreeDOS", "FREEDOS.IMG",
                       {"full": Dos.room_on_full_device, "full, new file": 0}),
}


class QemuDos(Dos):
    """Boots a real DOS in qemu, with the cases' folder on its boot floppy
    and the full floppy, if a case needs it, as drive B:."""

    full_drive = "B"
    # qemu and DOS agree on the geometry of a floppy of 360 KB and more.
    full_floppy = ["360"]
    # DOS's time to make a file grows with the files in its directory, so a
    # long batch runs as several of this many cases, side by side.
    BATCH = 64

    def __init__(self, program, runner, tools, system, floppy):
        super().__init__(program, runner, tools)
        self.qemu_dos = dos_module("qemu_dos")
        self.name = system.name
        self.floppy = floppy
        self.kept_when_full = system.kept_when_full
        self.runs_by_path = system.runs_by_path

    def boot(self, folder, commands, files, drive_b=None, cases=0):
        qemu_dos = self.qemu_dos
        machine = qemu_dos.boot(self.name, self.floppy, folder.parent / "A.IMG", commands, files,
                                drive_b, cases, qemu_dos.Tools(self.tools.qemu, self.tools.mcopy))
        # For the log: how near a boot came to its limit.
        print(f"\n{self.name}: a boot of {len(commands)} lines and {cases} cases took "
              f"{machine.seconds:.1f} s of {machine.limit:.0f}", file=sys.stderr)
        # What DOS wrote, back into the folder.
        subprocess.run([self.tools.mcopy, "-s", "-o", "-n", "-i", str(machine.image),
                        f"::{folder.name}", str(folder.parent)], check=True,
                       capture_output=True)
        # Whatever it left, a batch that ended by the time limit is no pass.
        if not machine.ended:
            raise AssertionError(f"{self.name}: {qemu_dos.describe_failure(machine)}")
        return f"{self.name}'s console showed:\n{qemu_dos.last_lines(machine)}"

    def run_lines(self, lines):
        # The cases with a file on the full floppy go in one batch, as the
        # files' names are numbered in it.
        if len(lines) <= self.BATCH or any(line[0] in "an" for line in lines):
            return super().run_lines(lines)
        batches = [lines[start:start + self.BATCH] for start in range(0, len(lines), self.BATCH)]
        with concurrent.futures.ThreadPoolExecutor(len(batches)) as pool:
            return [result for results in pool.map(super().run_lines, batches)
                    for result in results]

    def session(self, folder, floppy, cases):
        return self.boot(folder, [f"CD \\{folder.name}", "RUNNER TARVEN.COM CASES.TXT"],
                         [folder], floppy.image if floppy else None, cases)

    def run_commands(self, commands, files):
        """Boots with the program as TARVEN.COM in the current directory,
        the files beside it, and the commands in AUTOEXEC.BAT; returns the
        files there afterwards, by name."""
        with self.program_folder() as folder:
            for name, content in files.items():
                (folder / name).write_bytes(content)
            self.boot(folder, [f"CD \\{folder.name}", *commands], [folder])
            return {path.name: path.read_bytes() for path in folder.iterdir()}


def browser_module():
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "web"))
    return importlib.import_module("browser")


class Browser:
    """Runs each batch of cases in tarven.html, opened anew in a browser
    engine (tests/web/browser.py, which needs Selenium): each case's
    arguments become a link's fragment, which the page splits as DOS splits
    a command tail, and the page shows what tarven wrote."""

    name = "the web page"
    line_end = b"\n"
    # The page's console has no device to fill up; see run_all.
    kept_when_full = {"full": 0}
    # A link can be longer; these are loaded case after case.
    longest_argument = 8 * 1024

    def __init__(self, page, options):
        self.browser = browser_module()
        session = self.browser.session(options)
        self.page = self.browser.Page(session.__enter__(), page)
        atexit.register(session.__exit__, None, None, None)

    @staticmethod
    def command_line(arguments):
        def quoted(argument):
            raw = argument if isinstance(argument, bytes) else argument.encode()
            return b'"' + raw + b'"' if raw == b"" or b" " in raw or b"\t" in raw else raw
        return b" ".join(quoted(argument) for argument in arguments)

    def cannot_carry(self, arguments):
        if any((b'"' if isinstance(a, bytes) else '"') in a for a in arguments):
            return "a double quote in a link groups blanks, as in a DOS command tail"
        return None

    def run_all(self, argument_lists, output=None):
        if output is not None:
            raise unittest.SkipTest("the page's console has no device to fill, close or read")
        return self.run_tails([self.command_line(arguments) for arguments in argument_lists])

    def run_tails(self, tails):
        """Runs command lines, each as bytes or text, as the page splits them.
        An empty fragment is no command line to the page, so an empty one
        goes as a blank, which splits into no argument as well."""
        return [Result(stdout.encode(), stderr.encode(), int(status))
                for stdout, stderr, status in self.page.outputs_of_fragments(
                    [self.browser.fragment(tail or " ") for tail in tails])]


class DosTools(NamedTuple):
    dosbox: str
    mkfs_fat: str
    mcopy: str
    qemu: str


class FullFloppy:
    """A FAT12 floppy image, made by mkfs.fat with the options given, that
    has no free cluster, and for each of the cases numbered a file of its
    own whose last cluster has the given room left."""

    def __init__(self, image, tools, options, numbers, room):
        self.image = image
        self.tools = tools
        subprocess.run([tools.mkfs_fat, "-C", *options[:-1], str(image), options[-1]],
                       check=True, stdout=subprocess.DEVNULL)
        boot = image.read_bytes()[:512]
        (sector, per_cluster, reserved, fats, root_entries, sectors,
         fat_sectors) = struct.unpack_from("<HBHBHHxH", boot, 11)
        root_sectors = (root_entries * 32 + sector - 1) // sector
        clusters = (sectors - reserved - fats * fat_sectors - root_sectors) // per_cluster
        cluster = sector * per_cluster
        self.original = b"x" * (cluster - room)
        staging = image.parent / "floppy"
        staging.mkdir()
        files = [staging / f"{n}.TXT" for n in numbers]
        for file in files:
            file.write_bytes(self.original)
        files.append(staging / "FILLER.BIN")
        files[-1].write_bytes(bytes((clusters - len(numbers)) * cluster))
        subprocess.run([tools.mcopy, "-i", str(image), *map(str, files), "::"], check=True)

    def read(self, number):
        """What the file of the case holds."""
        return subprocess.run([self.tools.mcopy, "-i", str(self.image), f"::{number}.TXT", "-"],
                              check=True, capture_output=True).stdout

    def appended(self, number):
        """What the case appended to its file, once the file is seen to
        begin with what it held."""
        written = self.read(number)
        if not written.startswith(self.original):
            raise AssertionError(f"the file of case {number} lost what it held: {written!r}")
        return written[len(self.original):]


# Chosen from the command line before the tests run.
PLATFORM = None


def report(key, key_text, code, code_text):
    return (f"Sense Key {key} - \t{key_text}\n"
            f"Error Code {code} - \t{code_text}\n").encode()


EXAMPLE = report(4, "Hardware error", 2, "No Seek Complete")


def describe(arguments):
    text = repr(arguments)
    return text if len(text) <= 200 else f"{text[:200]}... ({len(arguments)} arguments)"


class ProgramTest(unittest.TestCase):
    def check(self, cases, output=None):
        """Runs the cases that the platform can carry, all at once, and
        compares each with what it should give."""
        runnable = []
        for case in cases:
            reason = PLATFORM.cannot_carry(case[0])
            if reason:
                with self.subTest(arguments=describe(case[0])):
                    self.skipTest(reason)
            else:
                runnable.append(case)
        results = PLATFORM.run_all([case[0] for case in runnable], output) if runnable else []
        for (arguments, *expected), result in zip(runnable, results):
            with self.subTest(arguments=describe(arguments)):
                self.compare(result, *expected)

    def compare(self, result, stdout, stderr, status):
        self.assertEqual(self.text(result.stdout), stdout)
        self.assertEqual(self.text(result.stderr), stderr)
        self.assertEqual(result.status, status)

    def text(self, written):
        """The bytes with the platform's line ends made "\\n", once every
        line has been seen to end in them."""
        if PLATFORM.line_end == b"\n":
            return written
        self.assertFalse(b"\n" in written.replace(PLATFORM.line_end, b""),
                         f"a line does not end in {PLATFORM.line_end!r}: {written!r}")
        return written.replace(PLATFORM.line_end, b"\n")


class Report(ProgramTest):
    def test_report_layout(self):
        # The one place the whole report is spelled out byte by byte.
        self.check([(["/s:3", "/e:17", "/q:1"],
                     b"Sense Key 3 - \tMedium error\n"
                     b"Error Code 17 - \tRead Retries Exhausted\n", b"", 0)])

    def test_values_and_texts(self):
        self.check([
            (["/s:4", "/e:2"], EXAMPLE, b"", 0),
            (["/S:4", "/E:2"], EXAMPLE, b"", 0),
            (["/e:2", "/s:4"], EXAMPLE, b"", 0),
            (["/s:4", "/s:5"], report(5, "Illegal request", 0, "No additional information"), b"", 0),
            (["/s:abc", "/e:2"], report(0, "No sense", 2, "No Seek Complete"), b"", 0),
            (["/s:", "/e:2"], report(0, "No sense", 2, "No Seek Complete"), b"", 0),
            (["/s:4xyz", "/e:2"], EXAMPLE, b"", 0),
            (["/s: 4", "/e:2"], EXAMPLE, b"", 0),
            (["/s:-1", "/e:2"], report(-1, "Unknown", 2, "No Seek Complete"), b"", 0),
            (["/s:65540", "/e:2"], EXAMPLE, b"", 0),
            (["/s:4", "/e:65535"], report(4, "Hardware error", -1, "Vendor Unique"), b"", 0),
            (["/s:-32768", "/e:32767"],
             report(-32768, "Unknown", 32767, "Vendor Unique"), b"", 0),
            (["/s:4", "/e:64", "/q:1"], report(4, "Hardware error", 64, "Vendor Unique"), b"", 0),
            (["/s:6", "/e:41"],
             report(6, "Unit attention", 41, " Power On, Reset, or Bus Reset Occurred"), b"", 0),
            (["/s:3", "/e:17", "/q:11"], report(3, "Medium error", 17, "Unknown"), b"", 0),
            # The longest line a report has.
            (["/s:3", "/e:17", "/q:4"],
             report(3, "Medium error", 17, "Unrecovered Read Error - Auto-reallocate Failed"),
             b"", 0),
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
        longest = PLATFORM.longest_argument
        self.check([
            (["/s:" + "9" * (longest - 3), "/e:2"],
             report(-1, "Unknown", 2, "No Seek Complete"), b"", 0),
            (["/s:4" + "x" * (longest - 4), "/e:2"], EXAMPLE, b"", 0),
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
        self.check([
            ([b"/\xe9:1", b"/e:2"], b"", USAGE, 1),
            (["/\u00e9:1", "/e:2"], b"", USAGE, 1),
            ([b"/s:4\xe9", b"/e:2"], EXAMPLE, b"", 0),
            ([b"/s:\xe94", b"/e:2"], report(0, "No sense", 2, "No Seek Complete"), b"", 0),
            ([b"\xe9/s:4", b"/e:2"], b"", ILLEGAL_OPTION, 1),
        ])


class WriteError(ProgramTest):
    def test_full_device(self):
        # The output keeps what the platform wrote of it, which ends before
        # the first line end.
        reason = b"Disk full" if isinstance(PLATFORM, Dos) else b"No space left on device"
        for output, kept in PLATFORM.kept_when_full.items():
            with self.subTest(output=output):
                self.check([(["/s:4", "/e:2"], EXAMPLE[:kept],
                             b"tarven: write error: " + reason + b"\n", 1)], output=output)

    def test_closed_output(self):
        reason = b"Invalid handle" if isinstance(PLATFORM, Dos) else b"Bad file descriptor"
        self.check([(["/s:4", "/e:2"], b"", b"tarven: write error: " + reason + b"\n", 1)],
                   output="closed")

    def test_output_open_for_reading(self):
        reason = b"Access denied" if isinstance(PLATFORM, Dos) else b"Bad file descriptor"
        self.check([(["/s:4", "/e:2"], b"", b"tarven: write error: " + reason + b"\n", 1)],
                   output="read-only")


class DosCommandTail(ProgramTest):
    """How the DOS build splits the command tail into arguments, and the web
    page a link's fragment, as DOS does."""

    def setUp(self):
        if not isinstance(PLATFORM, (Dos, Browser)):
            self.skipTest("only DOS and the web page hand a command line over as one text")

    def test_splitting(self):
        key_4_code_41 = report(4, "Hardware error", 41, " Power On, Reset, or Bus Reset Occurred")
        cases = [
            # As COMMAND.COM passes "tarven/s:4 /e:2", typed without a blank.
            ("/s:4 /e:2", EXAMPLE, b"", 0),
            ("   /s:4  \t /e:2   ", EXAMPLE, b"", 0),
            ('"/s: 4" /e:41', key_4_code_41, b"", 0),
            ('/s:"4" "/e:"41', key_4_code_41, b"", 0),
            ('"/s:4 /e:2"', b"", MISSING_OPTIONS, 1),
            # A slash does not split: TARVEN.TXT tells DOS users so.
            ("/s:4/e:2", b"", MISSING_OPTIONS, 1),
            ('/s:4 "" /e:2', b"", ILLEGAL_OPTION, 1),
            ('/s:4 /e:2 "', b"", ILLEGAL_OPTION, 1),
            ("", b"", MISSING_OPTIONS, 1),
            ("/s:4 /e:" + "0" * 117 + "2", EXAMPLE, b"", 0),
        ]
        results = PLATFORM.run_tails([tail for tail, *_ in cases])
        for (tail, *expected), result in zip(cases, results):
            with self.subTest(tail=tail):
                self.compare(result, *expected)


class DosStartUp(ProgramTest):
    """What the DOS build's start-up code checks before it runs."""

    def setUp(self):
        if not isinstance(PLATFORM, Dos):
            self.skipTest("only the DOS build has start-up code of its own")

    def test_low_memory(self):
        # A paragraph at a time, from a block too small for the image alone
        # up to 8 KiB past it, which .bss, the stack and the copy of the
        # environment that DOS puts in the same free memory stay below.
        image = (PLATFORM.program.stat().st_size + 0x100 + 15) // 16
        counts = range(image, image + 512)
        results = PLATFORM.run_lines([f"m{n} /s:4 /e:2" for n in counts])
        outcomes = {None: "-", Result(EXAMPLE.replace(b"\n", b"\r\n"), b"", 0): "R",
                    Result(b"", b"tarven: not enough memory\r\n", 1): "N"}
        seen = "".join(outcomes.get(result, "?") for result in results)
        # For the log, where each DOS's outcomes can be set side by side: the
        # runs of "-" (not loaded), "N" (refused) and "R" (reported).
        runs = [(match.group()[0], len(match.group()))
                for match in re.finditer(r"(.)\1*", seen)]
        print(f"\nlow memory under {PLATFORM.name} from {image} paragraphs: "
              + ", ".join(f"{length} {outcome}" for outcome, length in runs), file=sys.stderr)
        for count, result, outcome in zip(counts, results, seen):
            with self.subTest(free_paragraphs=count):
                self.assertNotEqual(outcome, "?", result)
        # DOS loads it with less than it needs, and from what it needs on it
        # reports, with nothing in between.
        self.assertRegex(seen, r"^-+N+R+$")

    def test_esp_upper_half_set(self):
        cases = [
            ("/s:4 /e:2", EXAMPLE, b"", 0),
            ("/s:4", b"", MISSING_OPTIONS, 1),
        ]
        results = PLATFORM.run_lines([f"e{tail}" for tail, *_ in cases])
        for (tail, *expected), result in zip(cases, results):
            with self.subTest(tail=tail):
                self.compare(result, *expected)


class DosShell(ProgramTest):
    """The command lines that the README and TARVEN.TXT show, typed to a
    real DOS's own shell in AUTOEXEC.BAT and in batch files, each with its
    standard output in a file and its return code as IF ERRORLEVEL sees it."""

    @staticmethod
    def status_lines(number):
        """Records the return code of the line before as line "NUMBER CODE"
        of STATUS.TXT, in lines that MS-DOS 2.0's COMMAND.COM runs as the
        other shells do: in the batch file itself, as it has no CALL; by
        GOTO, as each command with a redirection that an IF runs keeps a
        file open until none is left; and to a file that exists, as its >>
        makes none."""
        label = f"S{number}_"
        return [f"IF ERRORLEVEL 2 GOTO {label}2", f"IF ERRORLEVEL 1 GOTO {label}1",
                f"ECHO {number} 0>>STATUS.TXT", f"GOTO {label}E",
                f":{label}2", f"ECHO {number} 2 or more>>STATUS.TXT", f"GOTO {label}E",
                f":{label}1", f"ECHO {number} 1>>STATUS.TXT", f":{label}E"]

    def setUp(self):
        if not isinstance(PLATFORM, QemuDos):
            self.skipTest("only a real DOS's shell is typed to")

    @staticmethod
    def inexpressible(line):
        """Why the shell cannot run the command line, or None if it can."""
        if line.startswith("%COMSPEC%") and not PLATFORM.runs_by_path:
            return f"%COMSPEC% is a path, and {PLATFORM.name}'s shell runs nothing typed with one"
        return None

    def test_typed_forms(self):
        key_4_code_41 = report(4, "Hardware error", 41, " Power On, Reset, or Bus Reset Occurred")
        # Each a command line, what it leaves in its output file (None for
        # none), and its return code.
        cases = [
            ("TARVEN/S:4 /E:2 >{}", EXAMPLE, 0),
            ("TARVEN /S:4 /E:2 >{}", EXAMPLE, 0),
            ("tarven /s:4 /e:2 >{}", EXAMPLE, 0),
            ("Tarven /S:4 /e:2 >{}", EXAMPLE, 0),
            ("TARVEN /S:4\t/E:2 >{}", EXAMPLE, 0),
            ("TARVEN\t/S:4 \t /E:2\t>{}", EXAMPLE, 0),
            ('TARVEN "/S: 4" /E:41 >{}', key_4_code_41, 0),
            # The usage goes to standard error, which no shell redirects.
            ("TARVEN /S:4 >{}", b"", 1),
            ("TARVEN /S:4/E:2 >{}", b"", 1),
            ("TARVEN /S:4 /E:2 > NUL", None, 0),
            ("TARVEN /S:4 > NUL", None, 1),
            # A batch file that passes its %1 and %2 on, run by a second shell,
            # which takes the redirection that CALL would not pass on.
            ("%COMSPEC% /C SENSE 4 2 >{}", EXAMPLE, 0),
            ("%COMSPEC% /C SENSE 4 41 >{}", key_4_code_41, 0),
            # No case of tarven's returns more than 1: the ladder's top rung.
            ("EXIT2 >{}", b"", 2),
        ]
        commands = []
        for n, (line, *_) in enumerate(cases, start=1):
            if self.inexpressible(line):
                continue
            commands += [line.format(f"{n}.OUT"), *self.status_lines(n)]
        files = {
            "SENSE.BAT": b"@ECHO OFF\r\nTARVEN /S:%1 /E:%2\r\n"
                         b"IF ERRORLEVEL 1 ECHO The report failed\r\n",
            "STATUS.TXT": b"",
            # MOV AX,4C02h; INT 21h: ends with return code 2.
            "EXIT2.COM": bytes([0xB8, 0x02, 0x4C, 0xCD, 0x21]),
        }
        left = PLATFORM.run_commands(commands, files)
        statuses = dict(line.split(maxsplit=1)
                        for line in left.get("STATUS.TXT", b"").decode().splitlines())
        for n, (line, output, status) in enumerate(cases, start=1):
            with self.subTest(command=line):
                if self.inexpressible(line):
                    self.skipTest(self.inexpressible(line))
                if output is not None:
                    self.assertEqual(self.text(left.get(f"{n}.OUT", b"(none)")), output)
                # The batch file's second shell need not pass the return code on.
                if not line.startswith("%COMSPEC%"):
                    rung = "2 or more" if status >= 2 else str(status)
                    self.assertEqual(statuses.get(str(n), "(none)").strip(), rung)


def main():
    global PLATFORM
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--windows", action="store_true",
                        help="the program is a Windows console program")
    parser.add_argument("--dos", metavar="RUNNER",
                        help="the program is a DOS program; start it through this runner")
    parser.add_argument("--emulated-dos", action="store_true",
                        help="the program is a DOS program; run it on an emulated processor")
    parser.add_argument("--dosbox", default="dosbox", help="the DOSBox to run DOS programs in")
    for key, system in REAL_DOS.items():
        parser.add_argument(f"--{key}", metavar="FOLDER",
                            help=f"run DOS programs under {system.name} in qemu instead, booted "
                                 f"from the folder's {system.floppy}")
    parser.add_argument("--qemu", default="qemu-system-i386",
                        help="the qemu-system-i386 that boots MS-DOS or FreeDOS")
    parser.add_argument("--mkfs-fat", default="mkfs.fat",
                        help="the mkfs.fat that makes the DOS tests' floppy image")
    parser.add_argument("--mcopy", default="mcopy",
                        help="the mcopy that fills the DOS tests' floppy image")
    parser.add_argument("--browser", action="store_true",
                        help="the program is tarven.html; run it in a browser engine")
    browser_module().add_engine_options(parser)
    parser.add_argument("command", nargs="+",
                        help="the tarven executable, after an emulator and its options if any")
    options = parser.parse_args()
    chosen = [key for key in REAL_DOS if getattr(options, key)]
    if len(chosen) > 1 or (chosen and not options.dos):
        parser.error("--msdos, --msdos2 and --freedos each need --dos, and exclude each other")
    if options.browser:
        PLATFORM = Browser(options.command[-1], options)
    elif options.emulated_dos:
        PLATFORM = EmulatedDos(options.command[-1])
    elif options.dos:
        tools = DosTools(options.dosbox, options.mkfs_fat, options.mcopy, options.qemu)
        if chosen:
            system = REAL_DOS[chosen[0]]
            floppy = pathlib.Path(getattr(options, chosen[0])) / system.floppy
            if not floppy.is_file():
                parser.error(f"{floppy.parent} holds no {system.floppy}, the boot floppy of "
                             f"{system.name}")
            PLATFORM = QemuDos(options.command[-1], options.dos, tools, system, floppy)
            # For the log, where CI names each kernel with its counts.
            print(f"kernel: {system.name}", file=sys.stderr)
        else:
            PLATFORM = DosBox(options.command[-1], options.dos, tools)
    else:
        PLATFORM = Hosted(options.command, options.windows)
        # An emulator may note its own set-up on its first run; keep that
        # out of the tests' output.
        PLATFORM.run([], None)
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
