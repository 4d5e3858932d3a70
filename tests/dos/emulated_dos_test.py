#!/usr/bin/env python3
"""Tests tarven.com through the only interface it has, DOS's: started as
DOS starts a .COM program, on an emulated processor, under a DOS whose
INT 21h answers each write as the test chooses (emulated_dos.py). These
reach what a real DOS cannot be made to do on cue: a short count or an
error on any chunk of a write, every size of memory block, and any state
the parent leaves the processor in."""

import argparse
import pathlib
import struct
import subprocess
import sys
import unittest
from typing import NamedTuple

import emulated_dos
from emulated_dos import Machine, command_tail, error, on_call, short
from unicorn import x86_const as x86

GOLDEN = pathlib.Path(__file__).resolve().parent.parent / "golden"
USAGE = (GOLDEN / "usage.txt").read_bytes()
MISSING_OPTIONS = b"You must supply the /s and /e options\n"
ILLEGAL_OPTION = b"Illegal command line option\n"
CHUNK_SIZE = 256
SEGMENT = 0x1234
DOS_1 = (1, 25)
DOS_5 = (5, 0)

# Set by main() from the command line and the program's symbols.
IMAGE = b""
MEMORY_PARAGRAPHS = 0
STACK_SIZE = 0
# The end of the program's data, below its stack.
DATA_END = 0
# The end of the start-up code and its refusals, the first of the image.
START_UP_END = 0
# The bytes of the stack that dos/CMakeLists.txt keeps for the hardware
# interrupts, below the deepest point that the program itself reaches.
INTERRUPT_STACK = 408


def chunks(text):
    """The chunks in which tarven.com writes a text: each "\\n" as CR LF,
    and a chunk takes the next byte while it has room for two more, so a
    CR LF is never split and a chunk holds at most 256 bytes."""
    result = []
    chunk = b""
    for byte in text:
        if len(chunk) + 2 > CHUNK_SIZE:
            result.append(chunk)
            chunk = b""
        chunk += b"\r\n" if byte == 0x0A else bytes([byte])
    return result + [chunk] if chunk else result


def report(key, key_text, code, code_text):
    return (f"Sense Key {key} - \t{key_text}\n".encode(),
            f"Error Code {code} - \t{code_text}\n".encode())


EXAMPLE = report(4, "Hardware error", 2, "No Seek Complete")
# The longest line a report has.
EXAMPLE_3_17_4 = report(3, "Medium error", 17, "Unrecovered Read Error - Auto-reallocate Failed")


class Expected(NamedTuple):
    stdout: bytes
    stderr: bytes
    code: int


REPORTED = Expected(b"".join(EXAMPLE), b"", 0)
MISSING = Expected(b"", MISSING_OPTIONS + USAGE, 1)
ILLEGAL = Expected(b"", ILLEGAL_OPTION, 1)
MALFORMED = Expected(b"", USAGE, 1)


def crlf(text):
    return text.replace(b"\n", b"\r\n")


def describe(writes):
    """The first writes outside the block, their addresses in hex."""
    return ", ".join(f"{w.size} at {w.address:05X}h from {w.at}" for w in writes[:4]) or "none"


class EmulatedTest(unittest.TestCase):
    machine = None

    @classmethod
    def setUpClass(cls):
        cls.machine = Machine(IMAGE, segment=SEGMENT)

    def run_tail(self, text, **options):
        return self.machine.run(command_tail(text), paragraphs=0x1000, **options)

    def check_run(self, run, expected):
        """The run wrote what was expected, with CR LF line ends, and
        nothing outside its block."""
        self.assertEqual((run.stdout, run.stderr, run.code),
                         (crlf(expected.stdout), crlf(expected.stderr), expected.code))
        self.assertFalse(run.outside_writes, describe(run.outside_writes))

    def assert_calls(self, run, expected):
        self.assertEqual([(c.handle, c.data) for c in run.calls], expected)


def usage_calls(usage=USAGE):
    return [(2, chunk) for chunk in chunks(usage)]


class TextWriter(EmulatedTest):
    """How the console writes: CR LF line ends, chunks, and what a failed
    write of a chunk does."""

    def test_chunks_of_each_text(self):
        cases = [
            (b"/s:4 /e:2", [(1, crlf(line)) for line in EXAMPLE]),
            (b"/s:4", [(2, crlf(MISSING_OPTIONS))] + usage_calls()),
            (b"/s4 /e:2", usage_calls()),
            (b"s:4 /e:2", [(2, crlf(ILLEGAL_OPTION))]),
        ]
        # The usage text fills its first chunks to the last byte a CR LF
        # would leave room for.
        self.assertEqual([len(data) for _, data in usage_calls()], [255, 255, 255, 140])
        for tail, calls in cases:
            with self.subTest(tail=tail):
                self.assert_calls(self.run_tail(tail), calls)

    def test_line_end_at_a_chunk_end(self):
        # The usage text with one line end moved to where it fills the
        # first chunk to 256 bytes, or needs the room of the 256th and a
        # 257th, which it cannot have.
        for old, new, first_chunk in [(b"\nThe Ada", b"The Ada\n", 256),
                                      (b"\nThe Adap", b"The Adap\n", 255)]:
            with self.subTest(moved=new):
                usage = USAGE.replace(old, new, 1)
                self.assertEqual(len(chunks(usage)[0]), first_chunk)
                machine = Machine(patched(IMAGE, old, new), segment=SEGMENT)
                run = machine.run(command_tail(b"/s4 /e:2"))
                self.assert_calls(run, usage_calls(usage))
                self.check_run(run, Expected(b"", usage, 1))

    def test_report_write_fails(self):
        key_line, code_line = (crlf(line) for line in EXAMPLE)
        cases = [
            # DOS reports a full disk as a short count.
            (0, short(0), b"", "Disk full"),
            (0, short(len(key_line) - 1), key_line[:-1], "Disk full"),
            (1, short(11), key_line + code_line[:11], "Disk full"),
            (0, error(5), b"", "Access denied"),
            (1, error(6), key_line, "Invalid handle"),
            # As "Fail" at the critical-error prompt of a write-protected floppy.
            (1, error(83), key_line, "DOS error 83"),
            (0, error(1), b"", "DOS error 1"),
            (0, error(65535), b"", "DOS error 65535"),
            (1, error(0), key_line, "DOS error 0"),
        ]
        for failing, reply, stdout, reason in cases:
            with self.subTest(call=failing, reply=reply):
                run = self.run_tail(b"/s:4 /e:2", answer=on_call({failing: reply}))
                self.assertEqual(run.stdout, stdout)
                # The message goes out in three writes, the reason alone in
                # the second.
                self.assertEqual([(c.handle, c.data) for c in run.calls[failing + 1:]],
                                 [(2, b"tarven: write error: "), (2, reason.encode()),
                                  (2, b"\r\n")])
                self.assertEqual(run.code, 1)
                self.assertFalse(run.outside_writes, describe(run.outside_writes))

    def test_a_failed_chunk_ends_its_write(self):
        # On standard error too, where the failure goes unreported: that
        # write's later chunks are not written, and the program goes on to
        # its next write.
        whole = [(2, crlf(MISSING_OPTIONS))] + usage_calls()
        for failing in range(len(whole)):
            for reply in (short(0), short(len(whole[failing][1]) - 1), error(5), error(6),
                          error(83)):
                with self.subTest(call=failing, reply=reply):
                    run = self.run_tail(b"/s:4", answer=on_call({failing: reply}))
                    expected = whole[:failing + 1] if failing else whole
                    self.assert_calls(run, expected)
                    self.assertEqual(run.stdout, b"")
                    self.assertEqual(run.code, 1)

    def test_failed_write_error_message(self):
        # Each of the message's three writes goes out, whichever fails.
        for failing in (1, 2, 3):
            with self.subTest(call=failing):
                run = self.run_tail(b"/s:4 /e:2",
                                    answer=on_call({0: error(6), failing: error(6)}))
                self.assert_calls(run, [(1, crlf(EXAMPLE[0])), (2, b"tarven: write error: "),
                                        (2, b"Invalid handle"), (2, b"\r\n")])
                self.assertEqual(run.code, 1)


def patched(image, old, new):
    """The image with its one copy of the text `old` made `new`, written with
    the line ends that the image holds its texts in."""
    for ends in (b"\n", b"\r\n"):
        before, after = old.replace(b"\n", ends), new.replace(b"\n", ends)
        if image.count(before) == 1:
            return image.replace(before, after)
    raise AssertionError(f"the image holds no single copy of {old!r} to change")


class CommandTail(EmulatedTest):
    """How the command tail becomes arguments, seen in what the program
    then does."""

    def test_splitting(self):
        quoted = report(4, "Hardware error", 41, " Power On, Reset, or Bus Reset Occurred")
        cases = [
            (b"", MISSING),
            (b"   \t ", MISSING),
            (b"/s:4 /e:2", REPORTED),
            (b" \t/s:4\t\t/e:2  ", REPORTED),
            (b'"/s: 4" /e:41', Expected(b"".join(quoted), b"", 0)),
            (b'/s:"4""" /e"":"41"', Expected(b"".join(quoted), b"", 0)),
            (b'"/s:4 /e:2"', MISSING),
            (b'/s:4 "" /e:2', ILLEGAL),
            (b'"" /s:4 /e:2', ILLEGAL),
            # An unended quote runs to the end of the tail.
            (b'/s:4 "/e:2 /q:4', REPORTED),
            (b'/s:4 /e:2 "', ILLEGAL),
            # A CR or LF inside the tail's length is part of an argument.
            (b"/s:4 \r /e:2", ILLEGAL),
            (b"/s:4\n/e:2", MISSING),
            (b"/s:4/e:2", MISSING),
            # A NUL ends an argument's text, as it ends a C string, but not
            # the argument: what follows it up to a blank is read as nothing.
            (b"/s:4\0/q:1 /e:2", REPORTED),
            (b'/s:4\0" /e:9" /e:2', REPORTED),
            (b"/s:4 \0/e:2", ILLEGAL),
            # The most options a tail can hold, the last one deciding.
            (b"  " + b"/q: " * 29 + b"/s:4 /e:2", REPORTED),
            (b"/s:4 " + b"x" * 122, ILLEGAL),
            (b"/s:4 /e:" + b"0" * 118 + b"2", REPORTED),
        ]
        for text, expected in cases:
            with self.subTest(tail=text):
                self.assertLessEqual(len(text), 127)
                self.check_run(self.run_tail(text), expected)

    def test_length_byte_rules(self):
        # Only the length byte ends the tail: past it lie digits that would
        # change the report, and past 127 the program's own image.
        blanks_then_code = b"/s:4 /e:2" + b" " * 118
        cases = [
            (bytes([9]) + b"/s:4 /e:2", b"7", REPORTED),
            (bytes([9]) + b"/s:4 /e:2\r", b"7", REPORTED),
            (bytes([8]) + b"/s:4 /e:2\r", b"7",
             Expected(b"".join(report(4, "Hardware error", 0, "No additional information")),
                      b"", 0)),
            (bytes([0]) + b"/s:4 /e:2\r", b" ", MISSING),
            (bytes([127]) + blanks_then_code, b"", REPORTED),
            (bytes([128]) + blanks_then_code, b"", REPORTED),
            (bytes([255]) + blanks_then_code, b"", REPORTED),
        ]
        for tail, filler, expected in cases:
            with self.subTest(tail=tail[:20], length=tail[0]):
                run = self.machine.run(tail, tail_filler=filler or b"\xcc")
                self.check_run(run, expected)


class Memory(EmulatedTest):
    """Every size of memory block, in every state a parent may leave."""

    def test_every_block_size(self):
        first = emulated_dos.paragraphs_for(len(IMAGE))
        self.assertGreater(MEMORY_PARAGRAPHS, first)
        sizes = [*range(first, first + 16 * 1024 // 16 + 1), 0x0FFF, 0x1000, 0x1001, 0x9000]
        refused = Expected(b"", b"tarven: not enough memory\n", 1)
        entries = emulated_dos.entries_with_dosbox(SEGMENT)
        for name, entry in entries.items():
            with self.subTest(entry=name):
                wrong = []
                for paragraphs in sizes:
                    run = self.machine.run(command_tail(b" /s:4 /e:2"), paragraphs=paragraphs,
                                           entry=entry)
                    expected = refused if paragraphs < MEMORY_PARAGRAPHS else REPORTED
                    if ((run.stdout, run.stderr, run.code) != (
                            crlf(expected.stdout), crlf(expected.stderr), expected.code)
                            or run.outside_writes):
                        wrong.append(f"{paragraphs} paragraphs: {run.stderr!r}, written outside:"
                                     f" {describe(run.outside_writes)}")
                if wrong:
                    self.fail(f"{len(wrong)} sizes wrong, first " + "; ".join(wrong[:3]))

    def test_longest_paths_at_the_edge(self):
        # The usage text and a write error's message, which go deepest.
        cases = [(b"/s:4", {}, MISSING),
                 (b"/s:3 /e:17 /q:4", {1: error(65535)},
                  Expected(EXAMPLE_3_17_4[0], b"tarven: write error: DOS error 65535\n", 1))]
        for name, entry in emulated_dos.ENTRIES.items():
            for paragraphs in (MEMORY_PARAGRAPHS, MEMORY_PARAGRAPHS + 1):
                for tail, replies, expected in cases:
                    with self.subTest(entry=name, paragraphs=paragraphs, tail=tail):
                        run = self.machine.run(command_tail(tail), paragraphs=paragraphs,
                                               entry=entry, answer=on_call(replies))
                        self.check_run(run, expected)


class Row(NamedTuple):
    tail: bytes
    lines: tuple[bytes, bytes]


def corpus_rows():
    """Each row of the table's golden file as a command line and the report
    it must give: a key with code 0, a code with key 0."""
    keys, codes = {}, {}
    for line in (GOLDEN / "sense_tables.tsv").read_text().splitlines():
        fields = line.split("\t")
        if fields[0] == "key":
            keys[int(fields[1])] = fields[2]
        elif fields[0] == "code":
            codes[int(fields[1]), int(fields[2])] = fields[3]
    rows = [Row(f"/s:{key} /e:0".encode(), report(key, text, 0, codes[0, 0]))
            for key, text in keys.items()]
    rows += [Row(f"/s:0 /e:{code} /q:{qualifier}".encode(), report(0, keys[0], code, text))
             for (code, qualifier), text in codes.items()]
    return rows


class Corpus(EmulatedTest):
    def test_every_row(self):
        rows = corpus_rows()
        self.assertGreater(len(rows), 300)
        for row in rows:
            with self.subTest(tail=row.tail):
                self.check_run(self.run_tail(row.tail), Expected(b"".join(row.lines), b"", 0))


class Stack(unittest.TestCase):
    """How deep the stack goes, the DOS calls' use of it counted, over the
    paths that go deepest and the whole corpus."""

    def test_lowest_sp(self):
        machine = Machine(IMAGE, segment=SEGMENT, watch_stack=True)
        runs = [(b"/s:3 /e:17 /q:4", {}), (b"/s:4", {}), (b"/s4 /e:2", {}), (b"x /e:2", {}),
                (b"/s:3 /e:17 /q:4", {0: error(65535)}), (b"/s:3 /e:17 /q:4", {1: short(3)}),
                (b"/s:-32768 /e:-32768 /q:-32768", {}),
                (b"  " + b"/q: " * 29 + b"/s:4 /e:2", {})]
        runs = [(paragraphs, tail, replies) for paragraphs in (MEMORY_PARAGRAPHS, 0x1000)
                for tail, replies in runs]
        runs += [(MEMORY_PARAGRAPHS, row.tail, {}) for row in corpus_rows()]
        lowest = 0x10000
        for paragraphs, tail, replies in runs:
            run = machine.run(command_tail(tail), paragraphs=paragraphs, answer=on_call(replies))
            self.assertFalse(run.outside_writes, describe(run.outside_writes))
            lowest = min(lowest, run.lowest_sp)
        # The stack never reached down into the image, and left the hardware
        # interrupts their room above the data.
        self.assertGreaterEqual(lowest, emulated_dos.PSP_SIZE + len(IMAGE))
        print(f"\nlowest SP over {len(runs)} runs: {lowest:04X}h (the image ends at"
              f" {emulated_dos.PSP_SIZE + len(IMAGE):04X}h, the data at {DATA_END:04X}h)",
              file=sys.stderr)
        self.assertGreaterEqual(lowest - DATA_END, INTERRUPT_STACK)

    def test_refusals_leave_interrupts_a_stack(self):
        # A refusal runs on the block's end, so that the hardware interrupts
        # that run on its stack have as much room as the program keeps for
        # its own, above all that the refusal reads: its code and text at
        # the image's start, and the PSP.
        first = emulated_dos.paragraphs_for(len(IMAGE))
        for version in (DOS_1, emulated_dos.DOS_VERSION):
            machine = Machine(IMAGE, segment=SEGMENT, watch_stack=True, version=version)
            too_low = [f"{paragraphs} paragraphs: {run.lowest_sp:04X}h"
                       for paragraphs in range(first, MEMORY_PARAGRAPHS)
                       for run in [machine.run(command_tail(b"/s:4 /e:2"), paragraphs=paragraphs)]
                       if run.lowest_sp < START_UP_END + STACK_SIZE]
            if too_low:
                self.fail(f"under DOS {version}, the lowest SP went below"
                          f" {START_UP_END + STACK_SIZE:04X}h in {', '.join(too_low[:3])}")


class DosVersion(EmulatedTest):
    """tarven.com asks DOS its version before any other call: DOS 1, whose
    INT 21h would do nothing for its writes and its exit, gets one line on
    the console."""

    def test_dos_1_refused(self):
        first = emulated_dos.paragraphs_for(len(IMAGE))
        entries = emulated_dos.entries_with_dosbox(SEGMENT)
        machine = Machine(IMAGE, segment=SEGMENT, version=DOS_1)
        for name, entry in entries.items():
            for paragraphs in (first, MEMORY_PARAGRAPHS - 1, MEMORY_PARAGRAPHS, 0x1000):
                for tail in (b"/s:4 /e:2", b"", b"/s4"):
                    with self.subTest(entry=name, paragraphs=paragraphs, tail=tail):
                        run = machine.run(command_tail(tail), paragraphs=paragraphs,
                                          entry=entry)
                        self.assertEqual(run.console, b"tarven: needs DOS 2.0 or later\r\n")
                        self.assertEqual((run.calls, run.ended_by), ([], "INT 20h"))
                        self.assertFalse(run.outside_writes, describe(run.outside_writes))

    def test_dos_2_and_later_run_it(self):
        refused = Expected(b"", b"tarven: not enough memory\n", 1)
        for version in ((2, 0), (2, 11), (3, 30), (4, 0), (7, 10)):
            machine = Machine(IMAGE, segment=SEGMENT, version=version)
            for paragraphs, tail, expected in ((0x1000, b"/s:4 /e:2", REPORTED),
                                               (MEMORY_PARAGRAPHS, b"/s:4", MISSING),
                                               (MEMORY_PARAGRAPHS - 1, b"/s:4 /e:2", refused)):
                with self.subTest(version=version, paragraphs=paragraphs):
                    run = machine.run(command_tail(tail), paragraphs=paragraphs)
                    self.check_run(run, expected)
                    self.assertEqual((run.console, run.ended_by), (b"", "function 4Ch"))


class Harness(unittest.TestCase):
    """The emulated DOS itself fails what tarven.com must not do: programs
    of a few instructions, in a block of 1 KiB."""

    def test_fails_what_a_program_must_not_do(self):
        exit_0 = b"\xb8\x00\x4c\xcd\x21"  # mov ax, 4C00h; int 21h
        cases = [
            (b"\xeb\xfe", DOS_5, "no exit"),  # jmp $
            (b"\xcd\x20", DOS_5, "interrupt 20h"),
            (b"\xb4\x09\xcd\x21", DOS_5, "function 09h"),
            # mov ah, 40h; mov bx, 1; mov cx, 5; mov dx, 0FF00h; int 21h
            (b"\xb4\x40\xbb\x01\x00\xb9\x05\x00\xba\x00\xff\xcd\x21" + exit_0,
             DOS_5, "outside the block"),
            (b"\xb4\x40\xbb\x03\x00\xcd\x21" + exit_0, DOS_5, "handle 3"),
            (b"\xeb\xfe", DOS_1, "no exit"),
            (b"\xb4\x01\xcd\x21", DOS_1, "function 01h"),
            # mov ah, 9; mov dx, 0FF00h; int 21h: no "$" before the block ends.
            (b"\xb4\x09\xba\x00\xff\xcd\x21\xcd\x20", DOS_1, "no '\\$'"),
            # jmp 1010h:0005h, to the INT 20h at 1000h:0105h.
            (b"\xea\x05\x00\x10\x10\xcd\x20", DOS_1, "CS not the PSP's"),
        ]
        for code, version, failure in cases:
            with self.subTest(code=code, version=version):
                with self.assertRaisesRegex(emulated_dos.Failure, failure):
                    Machine(code, instruction_limit=10_000, version=version).run(paragraphs=0x40)

    def test_dos_1_answers_a_later_function_with_al_0(self):
        # mov ax, 4C07h; int 21h; mov ah, 30h; int 21h; int 20h: DOS 1 runs
        # on past the exit, and changes only AL, twice; DOS 5 ends there.
        code = b"\xb8\x07\x4c\xcd\x21\xb4\x30\xcd\x21\xcd\x20"
        entry = emulated_dos.REAL_PC
        registers = (x86.UC_X86_REG_AX, x86.UC_X86_REG_BX, x86.UC_X86_REG_CX, x86.UC_X86_REG_DX,
                     x86.UC_X86_REG_SI, x86.UC_X86_REG_DI, x86.UC_X86_REG_BP,
                     x86.UC_X86_REG_EFLAGS)
        for version, code_and_end, ax in ((DOS_1, (0, "INT 20h"), 0x3000),
                                          (DOS_5, (7, "function 4Ch"), 0x4C07)):
            with self.subTest(version=version):
                machine = Machine(code, version=version)
                run = machine.run(paragraphs=0x40)
                self.assertEqual((run.code, run.ended_by), code_and_end)
                self.assertEqual([machine.uc.reg_read(r) & 0xFFFF for r in registers],
                                 [ax] + [v & 0xFFFF for v in (entry.bx, entry.cx, entry.dx,
                                                              entry.si, entry.di, entry.bp,
                                                              entry.flags)])

    def test_entry_as_a_real_dos_leaves_it(self):
        # A program that writes out what it starts on: the registers (pushf,
        # then AX to BP), 32 bytes of the stack under the INT 21h's frame,
        # the PSP's tail area and 64 bytes past its image.
        def write(start, count):  # mov dx, start; mov cx, count; mov ah, 40h; int 21h
            return (b"\xba" + start.to_bytes(2, "little") + b"\xb9" + count.to_bytes(2, "little")
                    + b"\xb4\x40\xcd\x21")
        code = (b"\x9c\x50\x53\x51\x52\x56\x57\x55\xbb\x01\x00"
                b"\x89\xe2\xb9\x10\x00\xb4\x40\xcd\x21"  # mov dx, sp; mov cx, 16; ...
                b"\x83\xea\x40\xb9\x20\x00\xb4\x40\xcd\x21"  # sub dx, 64; mov cx, 32; ...
                + write(0x80, 0x80))
        code += write(0x100 + len(code) + 2 * len(write(0, 0)), 64) + b"\xb8\x00\x4c\xcd\x21"
        machine = Machine(code)
        runs = [machine.run(command_tail(b"/s:4"), paragraphs=0x40) for _ in range(2)]
        self.assertEqual(runs[0].stdout, runs[1].stdout, "the leftovers differ between runs")
        registers, stack, tail_area, past_image = (c.data for c in runs[0].calls)
        entry = emulated_dos.REAL_PC
        self.assertEqual(struct.unpack("<8H", registers),
                         tuple(v & 0xFFFF for v in (entry.bp, entry.di, entry.si, entry.dx,
                                                    entry.cx, entry.bx, entry.ax, entry.flags)))
        self.assertEqual(entry.flags & 0xF100, 0, "bits 12-15 or the trap flag set")
        # CH set, as it is, makes a tail's length wrong unless cleared.
        self.assertNotIn(0, struct.unpack("<6H", registers[:12]), "a register left zero")
        self.assertNotEqual(entry.cx & 0xFF00, 0)
        # Leftovers, not zeros or a fill, and not the same in both places.
        for data in (stack, past_image):
            self.assertGreater(len(set(data)), 8, data.hex())
        self.assertNotEqual(stack, past_image[:32])
        self.assertEqual(tail_area[:6], b"\x04/s:4\r")
        self.assertIn(b" /e:17 ", tail_area[6:])

    def test_records_writes_outside_the_block(self):
        # mov sp, 0FFF0h; push ax; then exit: the push and the INT 21h's
        # own words land past the block.
        run = Machine(b"\xbc\xf0\xff\x50\xb8\x00\x4c\xcd\x21").run(paragraphs=0x40)
        self.assertEqual(run.code, 0)
        self.assertEqual([(w.address - 0x10000, w.size, w.at) for w in run.outside_writes],
                         [(0xFFEE, 2, "1000:0103")] + [(0xFFEE - n, 2, "INT 21h")
                                                       for n in range(2, 26, 2)])


def symbols(elf, nm):
    """The values of the program's symbols, from its ELF file."""
    listing = subprocess.run([nm, elf], check=True, capture_output=True, text=True).stdout
    return {fields[2]: int(fields[0], 16) for fields in map(str.split, listing.splitlines())
            if len(fields) == 3}


def main():
    global IMAGE, MEMORY_PARAGRAPHS, STACK_SIZE, DATA_END, START_UP_END
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--elf", required=True,
                        help="the program's ELF file, for the symbols of its memory and stack")
    parser.add_argument("--nm", default="nm", help="the nm that reads the ELF file's symbols")
    parser.add_argument("program", help="tarven.com")
    options, rest = parser.parse_known_args()
    IMAGE = pathlib.Path(options.program).read_bytes()
    values = symbols(options.elf, options.nm)
    # What the program needs: a block that reaches its stack's top, in
    # whole paragraphs from the PSP. Worked out here, not taken from the
    # figure that the program checks, so that the block sizes' tests hold
    # that figure to it.
    MEMORY_PARAGRAPHS = (values["__stack_top"] + 15) // 16
    STACK_SIZE = values["dos_stack_size"]
    DATA_END = values["__bss_end"]
    START_UP_END = values["__start_up_end"]
    unittest.main(argv=sys.argv[:1] + rest, verbosity=2)


if __name__ == "__main__":
    main()
