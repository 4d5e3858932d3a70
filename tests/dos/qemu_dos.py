#!/usr/bin/env python3
"""Boots a DOS floppy in qemu-system-i386 with files added to it and an
AUTOEXEC.BAT of the caller's, which ends the machine from inside DOS once
DOS has flushed its buffers; what DOS wrote is then on the floppy's image,
for mtools to read, and what a kernel copies of its console to COM1 is
kept.

As a program: FLOPPY IMAGE AUTOEXEC [FILE...] copies the floppy to IMAGE
(unless they are one file), adds the files and the commands of AUTOEXEC,
and boots it; it fails, showing the console's last lines, unless the
machine ends."""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile
from typing import NamedTuple, Optional

# Flushes DOS's buffers (INT 21h AH=0Dh), then writes a byte to port F4h,
# where qemu's isa-debug-exit ends the machine with the status 2 * byte + 1.
# The byte is one no error of qemu's own gives.
EXIT_BYTE = 0x2A
POWER_OFF = bytes([0xB4, 0x0D, 0xCD, 0x21, 0xB0, EXIT_BYTE, 0xE6, 0xF4, 0xCD, 0x20])
ENDED = 2 * EXIT_BYTE + 1
POWER_OFF_NAME = "QEMUEXIT.COM"

# The text screen: 25 rows of 80 cells, a character and its colour each.
SCREEN = 0xB8000
COLUMNS, ROWS = 80, 25


class Tools(NamedTuple):
    qemu: str = "qemu-system-i386"
    mcopy: str = "mcopy"


class Boot(NamedTuple):
    """What a boot left: the floppy's image, whether the machine reached the
    end of AUTOEXEC.BAT in its time, the bytes that the kernel sent to COM1
    (MS-DOS 2.0 and 1.25 send their console's), and if the machine did not
    end, what the screen showed."""

    image: pathlib.Path
    ended: bool
    console: bytes
    screen: str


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


def screen_text(dump):
    rows = [dump[row * COLUMNS * 2:(row + 1) * COLUMNS * 2:2] for row in range(ROWS)]
    return "\n".join(row.decode("cp437").rstrip() for row in rows).strip("\n")


def prepare(floppy, image, commands, files=(), tools=Tools(), dos_1=False):
    """Copies the boot floppy to the image and adds the files and an
    AUTOEXEC.BAT of the commands, after which the machine ends."""
    image = pathlib.Path(image)
    if pathlib.Path(floppy).resolve() != image.resolve():
        shutil.copyfile(floppy, image)
    with tempfile.TemporaryDirectory() as directory:
        staging = pathlib.Path(directory)
        (staging / POWER_OFF_NAME).write_bytes(POWER_OFF)
        # MS-DOS 2.0's COMMAND.COM knows no "@" and runs nothing typed with a
        # path, so the end is named bare, from the root; DOS 1 has neither
        # ECHO nor directories.
        end = POWER_OFF_NAME.removesuffix(".COM")
        lines = [*commands, end] if dos_1 else ["ECHO OFF", *commands, "CD \\", end]
        (staging / "AUTOEXEC.BAT").write_bytes("".join(f"{line}\r\n" for line in lines)
                                              .encode("ascii"))
        add_files(tools, image, [*files, staging / POWER_OFF_NAME, staging / "AUTOEXEC.BAT"])


def boot(floppy, image, commands, files=(), drive_b=None, timeout=60.0, tools=Tools(),
         dos_1=False):
    """Prepares the image as above and boots it. A second floppy image, if
    given, is B:."""
    prepare(floppy, image, commands, files, tools, dos_1)
    return start(image, drive_b, timeout, tools)


def start(image, drive_b=None, timeout=60.0, tools=Tools()):
    """Boots a prepared image, and waits until the machine ends or the time
    is up."""
    image = pathlib.Path(image)
    with tempfile.TemporaryDirectory() as directory:
        staging = pathlib.Path(directory)
        dump = staging / "SCREEN.BIN"
        serial = staging / "CONSOLE.TXT"
        command = [tools.qemu, "-cpu", "486", "-m", "4",
                   "-drive", f"file={image},format=raw,if=floppy,index=0", "-boot", "a",
                   "-display", "none", "-no-reboot", "-serial", f"file:{serial}", "-nic", "none",
                   "-monitor", "stdio",
                   "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
        if drive_b is not None:
            command[command.index("-boot"):command.index("-boot")] = [
                "-drive", f"file={drive_b},format=raw,if=floppy,index=1"]
        errors = staging / "QEMU.ERR"
        with open(errors, "wb") as error_file, subprocess.Popen(
                command, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                stderr=error_file) as machine:
            try:
                status = machine.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                # Through the monitor: the screen's memory, then the end.
                machine.stdin.write(f"pmemsave {SCREEN} {COLUMNS * ROWS * 2} \"{dump}\"\nquit\n"
                                    .encode())
                machine.stdin.close()
                machine.wait()
                screen = screen_text(dump.read_bytes()) if dump.exists() else "(not saved)"
                return Boot(image, False, serial.read_bytes(), screen)
        if status != ENDED:
            raise RuntimeError(f"{tools.qemu} ended with status {status}: "
                               f"{errors.read_text(errors='replace')}")
        return Boot(image, True, serial.read_bytes(), "")


def last_lines(result: Boot):
    """The console's last lines: from COM1 where the kernel sent them there,
    else off the screen, which is saved only when the machine did not end."""
    if result.console:
        lines = result.console.decode("cp437").replace("\r", "").splitlines()
        return "\n".join(lines[-ROWS:])
    return result.screen or "(nothing on COM1)"


def describe_failure(result: Boot, timeout: Optional[float] = None):
    within = f" within {timeout:g} s" if timeout else ""
    return (f"DOS did not reach the end of AUTOEXEC.BAT{within}; the console showed:\n"
            f"{last_lines(result)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qemu", default=Tools().qemu, help="the qemu-system-i386 to boot in")
    parser.add_argument("--mcopy", default=Tools().mcopy, help="the mcopy that fills the image")
    parser.add_argument("--timeout", type=float, default=60.0,
                        help="the seconds the boot may take (default: %(default)s)")
    parser.add_argument("floppy", help="the DOS boot floppy's image")
    parser.add_argument("image", help="the image to boot, a copy of the floppy")
    parser.add_argument("autoexec", type=pathlib.Path,
                        help="a text file of the commands for AUTOEXEC.BAT, one a line")
    parser.add_argument("files", nargs="*", help="files to add to the floppy's root")
    options = parser.parse_args()
    commands = options.autoexec.read_text(encoding="ascii").splitlines()
    result = boot(options.floppy, options.image, commands, options.files,
                  timeout=options.timeout, tools=Tools(options.qemu, options.mcopy))
    if not result.ended:
        print(describe_failure(result, options.timeout), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
