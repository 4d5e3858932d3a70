#!/usr/bin/env python3
"""Types the batch file of TARVEN.TXT to a real DOS as a user does: boots
the kernel's floppy in qemu (qemu_dos.py) with tarven.com on it and the
batch file as the text, rendered by packaging/platform_text, prints it;
sets the prompt that the text shows, types at it the text's TYPE of the
batch file and each of its runs, a key at a time, and holds what the
screen then shows, from the typed line to the next prompt, to what the
text shows under the command.

FreeDOS's FreeCOM puts a blank line after each line that it echoes of a
batch file, and MS-DOS does not, as the text says: under MS-DOS the text's
blank line after an echoed line is not expected (qemu_dos.as_kernel_shows)."""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

import qemu_dos

SOURCE = pathlib.Path(__file__).resolve().parent.parent.parent
sys.path.insert(0, str(SOURCE / "tests"))
import document_examples  # noqa: E402  pylint: disable=wrong-import-position

# Set by main() from the command line.
OPTIONS = None
TOOLS = qemu_dos.Tools()


def tarven_txt():
    """TARVEN.TXT's lines, as the FreeDOS package has the text."""
    text = subprocess.run([str(SOURCE / "packaging" / "platform_text"),
                           str(SOURCE / "packaging" / "freedos" / "preface.txt"), "2",
                           str(OPTIONS.page)], env=dict(os.environ, GROFF=OPTIONS.groff),
                          capture_output=True, check=True).stdout
    return text.decode("ascii").split("\r\n")


class BatchFile(unittest.TestCase):
    def test_runs_as_the_text_shows(self):
        found = list(document_examples.examples(tarven_txt()))
        batch_files = document_examples.batch_files(found)
        self.assertTrue(batch_files, "TARVEN.TXT types no batch file")
        runs = document_examples.batch_file_runs(found, batch_files)
        self.assertGreater(len(runs), len(batch_files), "TARVEN.TXT runs no batch file it types")
        prompts = {example.prompt for example, _ in runs}
        self.assertEqual(len(prompts), 1, f"TARVEN.TXT shows the batch files at {prompts}")
        prompt = prompts.pop()
        with tempfile.TemporaryDirectory() as directory:
            folder = pathlib.Path(directory)
            files = [folder / "TARVEN.COM"]
            shutil.copy(OPTIONS.program, files[0])
            for name, lines in batch_files.items():
                files.append(folder / f"{name}.BAT")
                files[-1].write_bytes("".join(f"{line}\r\n" for line in lines).encode("ascii"))
            image = folder / "A.IMG"

            def session():
                # The text's prompt, on the floppy's root.
                qemu_dos.prepare(OPTIONS.floppy, image, ["PROMPT $P$G"], files, TOOLS, end=False)
                with qemu_dos.Console(image, TOOLS) as console:
                    return [console.run(prompt, example.command) for example, _ in runs]

            screens = qemu_dos.again_on_death(session, TOOLS.qemu)
        for (example, batch_file), shown in zip(runs, screens):
            print("\n".join(shown), end="\n\n")
            with self.subTest(command=example.prompt + example.command):
                self.assertEqual(shown, qemu_dos.as_kernel_shows(
                    [example.prompt + example.command, *example.shown], batch_file, prompt,
                    OPTIONS.kernel))


def main():
    global OPTIONS, TOOLS
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qemu", default=qemu_dos.Tools().qemu, help="the qemu-system-i386")
    parser.add_argument("--mcopy", default=qemu_dos.Tools().mcopy, help="the mcopy of mtools")
    parser.add_argument("--groff", default="groff", help="the groff that renders the page")
    parser.add_argument("--page", type=pathlib.Path, required=True,
                        help="the manual page as built")
    parser.add_argument("kernel", choices=qemu_dos.PACES, help="the floppy's kernel")
    parser.add_argument("floppy", type=pathlib.Path, help="the kernel's boot floppy")
    parser.add_argument("program", help="tarven.com")
    OPTIONS = parser.parse_args()
    TOOLS = qemu_dos.Tools(OPTIONS.qemu, OPTIONS.mcopy)
    # For the log, where CI names each kernel with its counts.
    print(f"kernel: {OPTIONS.kernel}", file=sys.stderr)
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
