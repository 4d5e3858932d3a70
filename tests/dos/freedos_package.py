#!/usr/bin/env python3
"""Installs the FreeDOS package as its users do, with FDINST under FreeDOS
booted in qemu, by the commands that the package's text gives for a boot
floppy, in its order and as it writes them: makes the folders, sets the
variables, installs, adds the program's folder to the PATH and runs the
program by its name; checks where each file went and what the run and the
text's batch files wrote; then removes the package, after setting the
variables again as the text says, and checks that nothing of it is left.

FOLDER must hold FREEDOS.IMG (a FreeDOS boot floppy), FDINST.EXE and the
FDNPKG16.CFG it reads."""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import zipfile
from typing import NamedTuple

import qemu_dos

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import document_examples  # noqa: E402  pylint: disable=wrong-import-position

FOLDER_FILES = ("FREEDOS.IMG", "FDINST.EXE", "FDNPKG16.CFG")
PACKAGE = "TARVEN"
TEXT = "DOC/TARVEN/TARVEN.TXT"
BOOT_TIME = 60

DOSDIR = re.compile(r"SET DOSDIR=A:\\(?P<folder>[A-Z0-9_\\]+)")
# What FDINST needs set again, in a later session, to remove the package.
FDINST_VARIABLES = re.compile(r"SET (DOSDIR|TEMP)=.*")


class Failure(Exception):
    pass


def files_under(tools, image, folder, work):
    """The paths of the files under the folder of the image, relative to
    it, upper case, with "/" between their parts."""
    copy = work / "COPY"
    shutil.rmtree(copy, ignore_errors=True)
    copy.mkdir()
    subprocess.run([tools.mcopy, "-s", "-n", "-i", str(image), f"::/{folder}", str(copy)],
                   capture_output=True, check=False)
    return sorted(str(path.relative_to(copy / folder)).upper()
                  for path in copy.rglob("*") if path.is_file())


def boot(tools, floppy, image, commands, files=()):
    result = qemu_dos.boot(floppy, image, commands, files, timeout=BOOT_TIME, tools=tools)
    if not result.ended:
        raise Failure(qemu_dos.describe_failure(result, BOOT_TIME))


class Example(NamedTuple):
    """A command of the text, and the lines it shows under it, CR LF each."""

    command: str
    shown: bytes


def examples(text):
    """The text's commands at COMMAND.COM's prompt."""
    for found in document_examples.examples(text.decode("ascii").split("\r\n")):
        if found.prompt == "C:\\>":
            yield Example(found.command, "".join(f"{line}\r\n" for line in found.shown).encode())


def floppy_sequence(found):
    """The commands from the text's first MD up to its FDINST REMOVE, and
    the removal."""
    words = [example.command.split()[:2] for example in found]
    starts = [number for number, command in enumerate(words) if command[0] == "MD"]
    if not starts or ["FDINST", "REMOVE"] not in words[starts[0]:]:
        raise Failure(f"{TEXT} shows no install on a floppy from MD to FDINST REMOVE")
    removal = words.index(["FDINST", "REMOVE"], starts[0])
    return found[starts[0]:removal], found[removal]


def on_screen(tools, image, dump):
    """The rows of text that a dump of the screen holds, blank ones at the
    end left out; the cursor's two bytes after the cells are not text."""
    screen = qemu_dos.read_file(tools, image, dump)
    if screen is None:
        raise Failure(f"the screen was not saved to {dump}")
    return qemu_dos.screen_text(screen[:qemu_dos.COLUMNS * qemu_dos.ROWS * 2])


def at_console(examples, screen_dump, saved, run=""):
    """The commands that run each example at a cleared screen, with RUN
    before it if given, and save the screen that it leaves in SAVED0.BIN,
    SAVED1.BIN and so on."""
    commands = []
    for number, example in enumerate(examples):
        commands += ["CLS", f"{run}{example.command}", screen_dump.stem,
                     f"REN SCREEN.BIN {saved}{number}.BIN"]
    return commands


def expect_screens(tools, image, examples, saved):
    """Prints what each example left on the screen, and fails unless that
    is what the text shows under the example, where it shows anything."""
    for number, example in enumerate(examples):
        screen = on_screen(tools, image, f"{saved}{number}.BIN")
        print(example.command + "".join(f"\n    {line}" for line in screen.splitlines()))
        shown = "\n".join(line.rstrip() for line in example.shown.decode().splitlines())
        if example.shown and screen != shown:
            raise Failure(f"{example.command} left the screen above, where {TEXT} shows:\n"
                          f"{textwrap.indent(shown, '    ')}")


def check(tools, folder, package, screen_dump, work):
    image = work / "A.IMG"
    with zipfile.ZipFile(package) as archive:
        contents = {info.filename.upper(): archive.read(info) for info in archive.infolist()
                    if not info.is_dir()}
    found = list(examples(contents[TEXT]))
    sequence, removal = floppy_sequence(found)
    dosdir = next(match["folder"] for example in sequence
                  if (match := DOSDIR.fullmatch(example.command)))
    # The text's batch files, as it types them, and its runs of them; from
    # AUTOEXEC.BAT a batch file runs with CALL, as at a prompt by its name.
    batch_files = {}
    for example in found:
        batch = document_examples.BATCH_FILE.fullmatch(example.command)
        if batch:
            batch_files[batch["name"]] = work / f"{batch['name']}.BAT"
            batch_files[batch["name"]].write_bytes(example.shown)
    batch_runs = [example for example in found if example.command.split()[0] in batch_files]
    if not batch_runs:
        raise Failure(f"{TEXT} shows no batch file and its run")
    dump = work / "SCRDUMP.COM"
    shutil.copyfile(screen_dump, dump)
    boot(tools, folder / "FREEDOS.IMG", image,
         [*at_console(sequence, dump, "STEP"), *at_console(batch_runs, dump, "BATCH", "CALL ")],
         [package, folder / "FDINST.EXE", folder / "FDNPKG16.CFG", dump, *batch_files.values()])
    expect_screens(tools, image, sequence, "STEP")
    installed = files_under(tools, image, dosdir, work)
    print(f"installed: {' '.join(installed)}")
    listing = f"PACKAGES/{PACKAGE}.LST"
    if sorted([*contents, listing]) != installed:
        raise Failure(f"the install left {installed} under %DOSDIR%, not the package's "
                      f"{sorted(contents)} and {listing}")
    for name, content in contents.items():
        if qemu_dos.read_file(tools, image, f"{dosdir}/{name}") != content:
            raise Failure(f"the installed {name} differs from the package's")
    expect_screens(tools, image, batch_runs, "BATCH")

    # Later, with the variables set again as the text says.
    variables = [example for example in sequence if FDINST_VARIABLES.fullmatch(example.command)]
    boot(tools, image, image,
         [*(example.command for example in variables), *at_console([removal], dump, "REMOVE")])
    expect_screens(tools, image, [removal], "REMOVE")
    left = files_under(tools, image, dosdir, work)
    if left:
        raise Failure(f"the removal left {left} under %DOSDIR%")
    print("and left no file under %DOSDIR%")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qemu", default=qemu_dos.Tools().qemu, help="the qemu-system-i386")
    parser.add_argument("--mcopy", default=qemu_dos.Tools().mcopy, help="the mcopy of mtools")
    parser.add_argument("--screen-dump", type=pathlib.Path, required=True,
                        help="the DOS program that saves the screen in SCREEN.BIN")
    parser.add_argument("folder", type=pathlib.Path, help="the folder of FreeDOS and FDINST")
    parser.add_argument("package", type=pathlib.Path, help="the package's zip")
    options = parser.parse_args()
    missing = [name for name in FOLDER_FILES if not (options.folder / name).is_file()]
    if missing:
        parser.error(f"{options.folder} lacks {', '.join(missing)}: it must hold "
                     f"{', '.join(FOLDER_FILES)} (a FreeDOS boot floppy, FDINST and its "
                     "configuration)")
    with tempfile.TemporaryDirectory() as work:
        try:
            check(qemu_dos.Tools(options.qemu, options.mcopy), options.folder,
                  options.package, options.screen_dump, pathlib.Path(work))
        except Failure as failure:
            print(f"{sys.argv[0]}: {failure}", file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
