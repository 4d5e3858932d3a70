#!/usr/bin/env python3
"""Holds tarven.com to the C++ program. Each case runs twice: as tarven.com
on the emulated processor (emulated_dos.py), and through the reference
(reference/reference.cpp), which is the C++ front end and lookups started
on the command tail as the DOS test runner splits it (command_tail.cpp),
so the two splitters are held to each other too. Both must give the same
standard output, the same standard error, CR LF for each line end aside,
and the same return code.

A case is the program segment prefix's last half, the length byte and all
127 bytes after it, and the writes it cuts. The reference cuts a write of
the front end's at a length of its text; tarven.com writes each text in
chunks of its CR LF form, so the same cut is a short count (a full disk)
on the chunk that holds that place, after whole chunks before it, and a
failure with a DOS error on the chunk that starts there. tarven.com's cuts
that fall between the CR and the LF of a line end have no counterpart:
the C++ program's texts hold no CR to cut after.

Thousands of random tails run from a fixed seed; --random-cases and --seed
ask for a longer run or another seed (--seed random takes one from the
system), and every run prints the seed it used."""

import argparse
import pathlib
import random
import subprocess
import sys
import unittest
from typing import NamedTuple

import emulated_dos
from emulated_dos import Machine, error, on_call, short
from emulated_dos_test import chunks, crlf

SEGMENT = 0x1234
DISK_FULL = "Disk full"
# The DOS errors that a failed chunk gives, by the reason tarven.com gives
# for them.
DOS_ERRORS = {"Access denied": 5, "Invalid handle": 6, "DOS error 83": 83}
TAIL_AREA = emulated_dos.PSP_SIZE - emulated_dos.TAIL_OFFSET
# The entry states the cases take turns in.
ENTRIES = list(emulated_dos.entries_with_dosbox(SEGMENT).items())

# Set by main() from the command line.
IMAGE = b""
REFERENCE = ""
RANDOM_CASES = 3000
SEED = 22


class Cut(NamedTuple):
    """The write numbered `write` (from 0, over both streams) gives `kept`
    bytes of its text, then fails with `reason`."""
    write: int
    kept: int
    reason: str = DISK_FULL


class Case(NamedTuple):
    area: bytes
    cuts: tuple[Cut, ...] = ()


class Answer(NamedTuple):
    stdout: bytes
    stderr: bytes
    code: int
    # Each write the program asked for: the handle (1 or 2) and the text.
    writes: tuple[tuple[int, bytes], ...]


def tail_area(text, length=None, rest=None):
    """The PSP's bytes from 80h on for a command tail: the length byte (by
    default the text's), the text, a CR and, past it, what `rest` or the
    earlier command line left."""
    area = bytes([len(text) if length is None else length]) + text
    if rest is None:
        area += b"\r"
        rest = emulated_dos.earlier_line_past(area)
    area += rest
    if len(area) < TAIL_AREA:
        raise ValueError(f"the tail area {area!r} is short of {TAIL_AREA} bytes")
    return area[:TAIL_AREA]


def reference(cases):
    """The reference's answer to each case, from one run of it."""
    lines = []
    for case in cases:
        lines.append("\t".join([case.area.hex()] + [f"{c.write} {c.kept} {c.reason}"
                                                    for c in case.cuts]))
    result = subprocess.run([REFERENCE], input="".join(line + "\n" for line in lines).encode(),
                            capture_output=True, check=False)
    if result.returncode != 0:
        raise AssertionError(f"the reference failed: {result.stderr.decode()}")
    answers = []
    for line in result.stdout.decode().splitlines():
        code, stdout, stderr, writes = line.split("\t")
        answers.append(Answer(bytes.fromhex(stdout), bytes.fromhex(stderr), int(code),
                              tuple((1 if w[0] == "o" else 2, bytes.fromhex(w[1:]))
                                    for w in writes.split())))
    if len(answers) != len(cases):
        raise AssertionError(f"the reference answered {len(answers)} of {len(cases)} cases")
    return answers


def replies_for(answer, cuts):
    """tarven.com's INT 21h replies, by the number of the call, that cut its
    writes where the cuts cut the reference's."""
    replies = {}
    by_write = {cut.write: cut for cut in cuts}
    call = 0
    for number, (_handle, text) in enumerate(answer.writes):
        cut = by_write.get(number)
        place = None if cut is None else len(crlf(text[:cut.kept]))
        start = 0
        for chunk in chunks(text):
            if place is not None and place < start + len(chunk):
                if cut.reason == DISK_FULL:
                    replies[call] = short(place - start)
                elif place == start:
                    replies[call] = error(DOS_ERRORS[cut.reason])
                else:
                    raise ValueError(f"{cut} fails a write within a chunk")
                call += 1
                break
            start += len(chunk)
            call += 1
    return replies


def chunk_starts(text):
    """Where, in the text, each of tarven.com's chunks of it begins."""
    starts, place = [], 0
    for chunk in chunks(text):
        starts.append(place)
        place += len(chunk) - chunk.count(b"\r")
    return starts


def describe(case):
    length = case.area[0]
    return (f"length byte {length}, tail {case.area[1:1 + min(length, 127)]!r}"
            + (f", cuts {list(case.cuts)}" if case.cuts else ""))


class Differential(unittest.TestCase):
    machine = None
    # Over every test of the run, for its summary.
    cases_run = 0

    @classmethod
    def setUpClass(cls):
        cls.machine = Machine(IMAGE, segment=SEGMENT)

    def compare(self, cases):
        """Runs the cases both ways and fails, showing those that differ, at
        the third of them, as a program that hangs takes long to fail each."""
        answers = reference(cases)
        wrong = []
        for number, (case, answer) in enumerate(zip(cases, answers)):
            Differential.cases_run += 1
            entry_name, entry = ENTRIES[number % len(ENTRIES)]
            expected = (crlf(answer.stdout), crlf(answer.stderr), answer.code)
            try:
                run = self.machine.run(case.area, entry=entry,
                                       answer=on_call(replies_for(answer, case.cuts)))
                got = (run.stdout, run.stderr, run.code)
                if run.outside_writes:
                    got += (f"writes outside the block: {run.outside_writes[:3]}",)
            except emulated_dos.Failure as failure:
                got = (str(failure),)
            if got != expected:
                wrong.append(f"{describe(case)}, started as {entry_name}:\n"
                             f"  tarven.com: {got!r}\n  reference:  {expected!r}")
                if len(wrong) == 3:
                    break
        if wrong:
            self.fail(f"{len(wrong)} of the first {number + 1} of {len(cases)} cases differ:\n"
                      + "\n".join(wrong))
        return answers


# Where each byte value goes in a tail, as a template's {}.
BYTE_PLACES = [
    b"/{}:4 /e:2",  # the first option's letter
    b"/s:4 /e:17 /{}:1",  # the last one's
    b"{}s:4 /e:2",  # the slash
    b"/s{}4 /e:2",  # the colon
    b"/s:4 /e:{}2",  # a value's first character
    b"/s:4 /e:1{}7",  # a value's middle
    b"/s:4{}/e:2",  # between arguments
    b"/s:4 /e:2{}",  # after the last
]


class CommandTail(Differential):
    def test_every_byte_in_every_place(self):
        self.compare([Case(tail_area(place.replace(b"{}", bytes([byte]))))
                      for place in BYTE_PLACES for byte in range(256)])

    def test_every_length_byte(self):
        # Each length byte over three areas: options whose last value grows
        # digit by digit up to the area's end; options with a CR inside the
        # area; and bytes from a fixed seed.
        digits = (b"/s:4 /e:" + b"1234567890" * 13)[:TAIL_AREA - 1]
        options = b"/s:1 /q:2 /e:17 /q:1 /e:4\r/s:6 /e:41 " + emulated_dos.EARLIER_COMMAND_LINE
        noise = random.Random(0x80).randbytes(TAIL_AREA - 1)
        self.compare([Case(tail_area(b"", length, body)) for body in (digits, options, noise)
                      for length in range(256)])


def option_cases(template, values):
    return [Case(tail_area(template.format(value).encode())) for value in values]


class Values(Differential):
    def test_every_error_code_with_each_qualifier(self):
        self.compare(option_cases("/s:0 /e:{0[0]} /q:{0[1]}",
                                  [(code, qualifier) for code in range(-1, 301)
                                   for qualifier in (0, 1, 2, 3, 256, 257, 258, 259)]))

    def test_every_qualifier_of_listed_codes(self):
        # The codes with the most qualifiers listed, and one with a few.
        self.compare(option_cases("/s:0 /e:{0[0]} /q:{0[1]}",
                                  [(code, qualifier) for code in (0, 4, 17, 59, 24)
                                   for qualifier in range(-1, 301)]))

    def test_every_sense_key(self):
        self.compare(option_cases("/s:{} /e:0", range(-1, 261)))

    def test_16_bit_wrap_signs_and_blanks(self):
        values = ["32767", "32768", "65535", "65536", "65540", "65553", "-32768", "-32769",
                  "-65535", "-65536", "65536000017", "4294967313", "0000000000000000000004",
                  "+4", "-4", "+-4", "-+4", "--4", "++4", "+", "-", "", "4x7", "x4", "+0", "-0"]
        # Blanks before a value reach it only within quotes.
        quoted = [" 4", "\t-17", " \t +41", "  - 4", " +", "4 1"]
        for plain, within_quotes in (("/s:{} /e:2", '"/s:{}" /e:2'),
                                     ("/s:4 /e:{} /q:1", '/s:4 "/e:{}" /q:1'),
                                     ("/s:4 /e:17 /q:{}", '/s:4 /e:17 "/q:{}"')):
            with self.subTest(option=plain):
                self.compare(option_cases(plain, values) + option_cases(within_quotes, quoted))


# One case of each of the program's ends, whose writes are cut.
WRITE_TAILS = [
    b"/s:3 /e:17 /q:4",  # the report with the longest line
    b"/s:-32768 /e:41",  # a negative value, and a text that starts with a blank
    b"/s:4",  # the missing options' message, then the usage text
    b"/s4 /e:2",  # the usage text alone
    b"x /e:2",  # an illegal option
]


def every_cut(answer, before=()):
    """Each write of the answer after the cuts `before`, cut at every length
    from 0 to one less than its text's, and failed with each DOS error on
    each of its chunks."""
    first = max((cut.write + 1 for cut in before), default=0)
    cases = []
    for number in range(first, len(answer.writes)):
        text = answer.writes[number][1]
        cuts = [Cut(number, kept) for kept in range(len(text))]
        cuts += [Cut(number, start, reason) for start in chunk_starts(text)
                 for reason in DOS_ERRORS]
        cases += [(*before, cut) for cut in cuts]
    return cases


class Writes(Differential):
    def test_each_write_cut_at_every_length_or_failed(self):
        areas = [tail_area(tail) for tail in WRITE_TAILS]
        whole = self.compare([Case(area) for area in areas])
        self.assertEqual([len(answer.writes) for answer in whole], [2, 2, 2, 1, 1])
        cases = [Case(area, cuts) for area, answer in zip(areas, whole)
                 for cuts in every_cut(answer)]
        self.compare(cases)
        # A report cut short: the write error's message, its writes cut in
        # turn, once for each kind of reason.
        for reason in (DISK_FULL, *DOS_ERRORS):
            with self.subTest(reason=reason):
                failed = [Case(area, (Cut(write, 0, reason),)) for area in areas[:2]
                          for write in (0, 1)]
                answers = self.compare(failed)
                self.compare([Case(case.area, cuts) for case, answer in zip(failed, answers)
                              for cuts in every_cut(answer, case.cuts)])


def random_text(rng):
    """A command tail's text: mostly options that are right or nearly so,
    sometimes other bytes, between blanks, tabs, quotes and other bytes."""
    pieces = []
    for _ in range(rng.choice([0, 1, 2, 2, 3, 3, 3, 4, 4, 5, 8])):
        if rng.random() < 0.9:
            letter = rng.choice(b"seqSEQ" * 6 + bytes([rng.randrange(256)]))
            colon = b":" if rng.random() < 0.95 else bytes([rng.randrange(256)])
            # Blanks before a value reach it only within quotes.
            quote = b'"' if rng.random() < 0.1 else b""
            sign = rng.choice([b""] * 6 + [b"+", b"-", b"+-"]
                              + ([b" ", b"\t", b" -", b"\t +"] if quote else []))
            digits = str(rng.randrange(10 ** rng.randrange(8))).encode()
            junk = rng.choice([b""] * 8 + [bytes([rng.randrange(256)])])
            slash = b"/" if rng.random() < 0.95 else bytes([rng.randrange(256)])
            pieces.append(quote + slash + bytes([letter]) + colon + sign + digits + quote
                          + junk)
        else:
            pieces.append(rng.randbytes(rng.randrange(1, 6)))
        pieces.append(rng.choice([b" "] * 8 + [b"  ", b"\t", b'"', b"\0", b"\r",
                                                bytes([rng.randrange(256)])]))
    return b"".join(pieces)[:127]


def random_case(rng):
    text = random_text(rng)
    length = len(text) if rng.random() < 0.8 else rng.randrange(256)
    rest = None if rng.random() < 0.7 else rng.randbytes(TAIL_AREA)
    return Case(tail_area(text, length, rest))


class RandomTails(Differential):
    def test_random_tails(self):
        print(f"\n{RANDOM_CASES} random tails from seed {SEED}", file=sys.stderr)
        rng = random.Random(SEED)
        self.compare([random_case(rng) for _ in range(RANDOM_CASES)])


def main():
    global IMAGE, REFERENCE, RANDOM_CASES, SEED
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reference", required=True, help="the reference program")
    parser.add_argument("--random-cases", type=int, default=RANDOM_CASES,
                        help="how many random tails to run (default %(default)s)")
    parser.add_argument("--seed", default=str(SEED),
                        help="the random tails' seed, or 'random' (default %(default)s)")
    parser.add_argument("program", help="tarven.com")
    options, rest = parser.parse_known_args()
    IMAGE = pathlib.Path(options.program).read_bytes()
    REFERENCE = options.reference
    RANDOM_CASES = options.random_cases
    SEED = random.SystemRandom().randrange(2 ** 32) if options.seed == "random" else int(
        options.seed)
    result = unittest.main(argv=sys.argv[:1] + rest, verbosity=2, exit=False).result
    print(f"{Differential.cases_run} cases run both ways", file=sys.stderr)
    sys.exit(not result.wasSuccessful())


if __name__ == "__main__":
    main()
