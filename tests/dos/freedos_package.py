#!/usr/bin/env python3
"""Installs the FreeDOS package as its users do, with FDINST under FreeDOS
booted in qemu: runs the installed program as the package's text shows,
checks where each file went, removes the package and checks that nothing
of it is left.

FOLDER must hold FREEDOS.IMG (a FreeDOS boot floppy), FDINST.EXE and the
FDNPKG16.CFG it reads."""

import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile
import zipfile

import qemu_dos

FOLDER_FILES = ("FREEDOS.IMG", "FDINST.EXE", "FDNPKG16.CFG")
PACKAGE = "TARVEN"
DOSDIR = "FDOS"
BOOT_TIME = 60

REPORT = b"Sense Key 4 - \tHardware error\r\nError Code 2 - \tNo Seek Complete\r\n"
# The package's text shows a batch file of these two lines; here each
# writes to a file. A report, then the same after a misuse: its message and
# usage text go to standard error, the screen, and only the batch file's
# line to the file.
REPORT_LINE = "TARVEN /S:%1 /E:%2 >>RESULT.TXT"
MISUSE_LINE = "TARVEN /S:%1 >>RESULT.TXT"
FAILED_LINE = "IF ERRORLEVEL 1 ECHO The report failed>>RESULT.TXT"
EXPECTED_RESULT = REPORT + b"The report failed\r\n"

# FDINST's environment: where packages go, and a folder for its own files.
ENVIRONMENT = [f"SET DOSDIR=A:\\{DOSDIR}", "SET TEMP=A:\\TEMP"]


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


def check(tools, folder, package, work):
    image = work / "A.IMG"
    with zipfile.ZipFile(package) as archive:
        contents = {info.filename.upper(): archive.read(info) for info in archive.infolist()
                    if not info.is_dir()}
    for name, first in ("REPORT.BAT", REPORT_LINE), ("MISUSE.BAT", MISUSE_LINE):
        (work / name).write_bytes(f"{first}\r\n{FAILED_LINE}\r\n".encode("ascii"))
    boot(tools, folder / "FREEDOS.IMG", image,
         [f"MD A:\\{DOSDIR}", "MD A:\\TEMP", *ENVIRONMENT,
          f"FDINST INSTALL {package.name.upper()} >INSTALL.TXT",
          f"SET PATH=A:\\{DOSDIR}\\BIN", "CALL REPORT.BAT 4 2", "CALL MISUSE.BAT 4"],
         [package, folder / "FDINST.EXE", folder / "FDNPKG16.CFG", work / "REPORT.BAT",
          work / "MISUSE.BAT"])
    said = (qemu_dos.read_file(tools, image, "INSTALL.TXT") or b"").decode("cp437")
    installed = files_under(tools, image, DOSDIR, work)
    print(f"FDINST INSTALL said:\n{said.strip()}\nand installed: {' '.join(installed)}")
    listing = f"PACKAGES/{PACKAGE}.LST"
    if sorted([*contents, listing]) != installed:
        raise Failure(f"the install left {installed} under %DOSDIR%, not the package's "
                      f"{sorted(contents)} and {listing}")
    for name, content in contents.items():
        if qemu_dos.read_file(tools, image, f"{DOSDIR}/{name}") != content:
            raise Failure(f"the installed {name} differs from the package's")
    result = qemu_dos.read_file(tools, image, "RESULT.TXT")
    if result != EXPECTED_RESULT:
        raise Failure(f"the installed program's batch file wrote {result!r}, "
                      f"not {EXPECTED_RESULT!r}")
    print(f"the installed program, in a batch file, wrote:\n{result.decode('ascii').strip()}")

    boot(tools, image, image, [*ENVIRONMENT, f"FDINST REMOVE {PACKAGE} >REMOVE.TXT"])
    said = (qemu_dos.read_file(tools, image, "REMOVE.TXT") or b"").decode("cp437")
    left = files_under(tools, image, DOSDIR, work)
    print(f"FDINST REMOVE said:\n{said.strip()}")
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
        except Failure as failure:
            print(f"{sys.argv[0]}: {failure}", file=sys.stderr)
            sys.exit(1)


if __name__ == "__main__":
    main()
