#!/usr/bin/env python3
"""Boots MS-DOS 1.25 in qemu (qemu_dos.py) with tarven.com on its floppy
and an AUTOEXEC.BAT of a few command lines, and reads the console from
COM1, where that kernel copies it, as DOS 1 has no redirection: each line
must get the refusal alone and give the batch file back, and the floppy
must be left as it was."""

import argparse
import pathlib
import shutil
import sys
import tempfile
import unittest

import qemu_dos

REFUSAL = b"tarven: needs DOS 2.0 or later\r\n"
KERNEL = "MS-DOS 1.25"

# Set by main() from the command line.
FLOPPY = None
PROGRAM = None
TOOLS = qemu_dos.Tools()


class Dos1(unittest.TestCase):
    def test_each_command_line_refused(self):
        lines = [
            "TARVEN /S:4 /E:2",
            "TARVEN",
            "TARVEN /S4",
            # The longest tail a command line carries.
            "TARVEN /S:4 /E:" + "0" * 116 + "2",
        ]
        with tempfile.TemporaryDirectory() as directory:
            folder = pathlib.Path(directory)
            shutil.copy(PROGRAM, folder / "TARVEN.COM")
            image = folder / "A.IMG"
            prepared = {}

            def attempt():
                count = qemu_dos.prepare(FLOPPY, image, lines, [folder / "TARVEN.COM"], TOOLS,
                                         dos_1=True)
                prepared["image"] = image.read_bytes()
                return qemu_dos.start(image, qemu_dos.time_limit(KERNEL, count), tools=TOOLS)

            machine = qemu_dos.again_on_death(attempt, TOOLS.qemu)
            before = prepared["image"]
            self.assertTrue(machine.ended, qemu_dos.describe_failure(machine))
            # COMMAND.COM shows each batch line after its prompt, and a CR LF
            # before each prompt; the last line ends the machine.
            expected = b"".join(b"\r\nA>" + line.encode() + b"\r\n" + REFUSAL for line in lines)
            expected += b"\r\nA>" + qemu_dos.POWER_OFF_NAME.removesuffix(".COM").encode() + b"\r\n"
            self.assertEqual(machine.console, expected)
            after = image.read_bytes()
            written = next((offset for offset, (old, new) in enumerate(zip(before, after))
                            if old != new), None)
            self.assertIsNone(written, f"the floppy was written to, first at byte {written}")


def main():
    global FLOPPY, PROGRAM, TOOLS
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--qemu", default=qemu_dos.Tools().qemu, help="the qemu-system-i386")
    parser.add_argument("--mcopy", default=qemu_dos.Tools().mcopy, help="the mcopy of mtools")
    parser.add_argument("folder", type=pathlib.Path,
                        help="a folder holding MSDOS1.IMG, an MS-DOS 1.25 boot floppy")
    parser.add_argument("program", help="tarven.com")
    options = parser.parse_args()
    FLOPPY = options.folder / "MSDOS1.IMG"
    if not FLOPPY.is_file():
        parser.error(f"{options.folder} holds no MSDOS1.IMG, the boot floppy of MS-DOS 1.25")
    PROGRAM = options.program
    TOOLS = qemu_dos.Tools(options.qemu, options.mcopy)
    # For the log, where CI names each kernel with its counts.
    print("kernel: MS-DOS 1.25", file=sys.stderr)
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
