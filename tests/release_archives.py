#!/usr/bin/env python3
"""Holds every tar and zip of a release to what an unpacking root must be
able to trust, whoever made the release: each member is owned by 0:0, by
number, with no name but root's, which tar would map before the number;
modes are 0755 for directories and programs and 0644 for other files,
whatever the maker's umask; and every member has the one time given.

A .deb is checked as the two tars that dpkg unpacks; a zip's members must
carry no extra field, where a zip keeps an owner and further times."""

import argparse
import io
import pathlib
import struct
import subprocess
import sys
import tarfile
import time
import zipfile

DIRECTORY_MODE = 0o755
FILE_MODES = (0o644, 0o755)
OWNER_NAMES = ("", "root")
ZIP_FILE_MODE = 0o100644
ZIP_UNIX = 3
# A zip's local file header: its signature, then the lengths of its name and
# extra field at offset 26.
LOCAL_HEADER = struct.Struct("<4s22xHH")


def tar_faults(name, tar, mtime):
    for member in tar:
        where = f"{name}: {member.name}"
        if (member.uid, member.gid) != (0, 0):
            yield f"{where} is owned by {member.uid}:{member.gid}"
        if member.uname not in OWNER_NAMES or member.gname not in OWNER_NAMES:
            yield f"{where} names its owner {member.uname!r}:{member.gname!r}"
        if member.isdir():
            modes = (DIRECTORY_MODE,)
        elif member.isreg():
            modes = FILE_MODES
        else:
            yield f"{where} is neither a file nor a directory"
            continue
        if member.mode not in modes:
            yield f"{where} has mode {member.mode:04o}"
        if member.mtime != mtime:
            yield f"{where} has time {member.mtime}, not {mtime}"


def deb_faults(name, path, mtime):
    for part in "--ctrl-tarfile", "--fsys-tarfile":
        content = subprocess.run(["dpkg-deb", part, str(path)], capture_output=True,
                                 check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(content)) as tar:
            yield from tar_faults(f"{name} {part}", tar, mtime)


def zip_faults(name, path, mtime):
    # A zip's time is local time in two-second steps, an odd second rounded
    # up; the release's zone is UTC.
    date_time = time.gmtime(mtime + mtime % 2)[:6]
    with zipfile.ZipFile(path) as archive, open(path, "rb") as raw:
        for member in archive.infolist():
            where = f"{name}: {member.filename}"
            raw.seek(member.header_offset)
            signature, _, local_extra = LOCAL_HEADER.unpack(raw.read(LOCAL_HEADER.size))
            if signature != b"PK\x03\x04":
                yield f"{where} has no local header where the directory says"
            if member.extra or local_extra:
                yield f"{where} carries an extra field, which may hold an owner"
            if member.create_system != ZIP_UNIX or member.external_attr >> 16 != ZIP_FILE_MODE:
                yield f"{where} has mode {member.external_attr >> 16:o} of system " \
                      f"{member.create_system}, not a plain file's 0644 of Unix"
            if member.date_time != date_time:
                yield f"{where} has time {member.date_time}, not {date_time}"


def faults(path, mtime):
    name = path.name
    if name.endswith(".deb"):
        return deb_faults(name, path, mtime)
    if name.endswith(".zip") or name.endswith(".ZIP"):
        return zip_faults(name, path, mtime)
    if name.endswith(".tar.gz"):
        return tar_faults(name, tarfile.open(path), mtime)
    raise SystemExit(f"{sys.argv[0]}: {path} is no archive of a release")


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--time", type=int, required=True,
                        help="the time, in seconds since 1970, of every member")
    parser.add_argument("archives", nargs="+", type=pathlib.Path)
    options = parser.parse_args()
    found = [fault for path in options.archives for fault in faults(path, options.time)]
    for fault in found:
        print(f"{sys.argv[0]}: {fault}", file=sys.stderr)
    if found:
        sys.exit(1)
    print(f"owned by 0:0, with normalised modes and one time: "
          f"{' '.join(path.name for path in options.archives)}")


if __name__ == "__main__":
    main()
