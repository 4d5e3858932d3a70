#!/usr/bin/env python3
"""Installs the FreeDOS package as its users do, with FDINST under FreeDOS
booted in qemu, by the commands that the package's text gives for a boot
floppy, typed at the prompt that the text shows, in its order and as it
writes them: makes the folders, sets the variables, installs, adds the
program's folder to the PATH and runs the program by its name; then types
the text's batch files' runs; checks where each file went, and that each
command left on the screen what the text shows under it; then removes the
package, after setting the variables again as the text says, and checks
that nothing of it is left.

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

import qemu_dos

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
import document_examples  # noqa: E402  pylint: disable=wrong-import-position

FOLDER_FILES = ("FREEDOS.IMG", "FDINST.EXE", "FDNPKG16.CFG")
PACKAGE = "TARVEN"
TEXT = "DOC/TARVEN/TARVEN.TXT"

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


def examples(text):
    """The text's commands at COMMAND.COM's prompt."""
    return [found for found in document_examples.examples(text.decode("ascii").split("\r\n"))
            if document_examples.DOS_PROMPT.fullmatch(found.prompt)]


def floppy_sequence(found):
    """The commands from the text's first MD up to its FDINST REMOVE, and
    the removal."""
    words = [example.command.split()[:2] for example in found]
    starts = [number for number, command in enumerate(words) if command[0] == "MD"]
    if not starts or ["FDINST", "REMOVE"] not in words[starts[0]:]:
        raise Failure(f"{TEXT} shows no install on a floppy from MD to FDINST REMOVE")
    removal = words.index(["FDINST", "REMOVE"], starts[0])
    return found[starts[0]:removal], found[removal]


def typed(tools, origin, image, steps, batch_files=None):
    """Boots a copy of the origin's image and types each example at its
    prompt; fails unless the screen then shows what the text shows under
    it, where it shows anything; then ends the machine."""
    def session():
        qemu_dos.prepare(origin, image, [], (), tools, end=False)
        with qemu_dos.Console(image, tools) as console:
            screens = [console.run(example.prompt, example.command) for example in steps]
            console.end(steps[-1].prompt)
            return screens

    for example, screen in zip(steps, qemu_dos.again_on_death(session, tools.qemu)):
        print("\n".join(screen), end="\n\n")
        shown = [example.prompt + example.command, *example.shown]
        batch_file = document_examples.batch_file_of(example, batch_files or {})
        if batch_file is not None:
            shown = qemu_dos.as_kernel_shows(shown, batch_file, example.prompt, "FreeDOS")
        if example.shown and screen != shown:
            raise Failure(f"{example.prompt}{example.command} left the screen above, where "
                          f"{TEXT} shows:\n{textwrap.indent(chr(10).join(shown), '    ')}")


def check(tools, folder, package, work):
    image = work / "A.IMG"
    with zipfile.ZipFile(package) as archive:
        contents = {info.filename.upper(): archive.read(info) for info in archive.infolist()
                    if not info.is_dir()}
    found = examples(contents[TEXT])
    sequence, removal = floppy_sequence(found)
    dosdir = next(match["folder"] for example in sequence
                  if (match := DOSDIR.fullmatch(example.command)))
    # The text's batch files, as it types them, and its runs of them.
    batch_files = document_examples.batch_files(found)
    batch_runs = [example for example, _ in document_examples.batch_file_runs(found, batch_files)]
    if not batch_runs:
        raise Failure(f"{TEXT} shows no batch file and its run")
    for name, lines in batch_files.items():
        (work / f"{name}.BAT").write_bytes("".join(f"{line}\r\n" for line in lines).encode())
    floppy = work / "FLOPPY.IMG"
    shutil.copyfile(folder / "FREEDOS.IMG", floppy)
    qemu_dos.add_files(tools, floppy, [package, folder / "FDINST.EXE", folder / "FDNPKG16.CFG",
                                       *(work / f"{name}.BAT" for name in batch_files)])
    typed(tools, floppy, image, [*sequence, *batch_runs], batch_files)
    installed = files_under(tools, image, dosdir, work)
    print(f"installed: {' '.join(installed)}")
    listing = f"PACKAGES/{PACKAGE}.LST"
    if sorted([*contents, listing]) != installed:
        raise Failure(f"the install left {installed} under %DOSDIR%, not the package's "
                      f"{sorted(contents)} and {listing}")
    for name, content in contents.items():
        if qemu_dos.read_file(tools, image, f"{dosdir}/{name}") != content:
            raise Failure(f"the installed {name} differs from the package's")

    # Later, with the variables set again as the text says.
    variables = [example for example in sequence if FDINST_VARIABLES.fullmatch(example.command)]
    installed_image = work / "INSTALLED.IMG"
    shutil.copyfile(image, installed_image)
    typed(tools, installed_image, image, [*variables, removal])
    left = files_under(tools, image, dosdir, work)
    if left:
        raise Failure(f"the removal left {left} under %DOSDIR%")
    print("and left no file under %DOSDIR%")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qemu", default=qemu_dos.Tools().qemu, help="the qemu-system-i386")
    parser.add_argument("--mcopy", default=qemu_dos.Tools().mcopy, help="the mcopy of mtools")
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
                  options.package, pathlib.Path(work))
        except (Failure, TimeoutError) as failure:
            print(f"{sys.argv[0]}: {failure}", file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
