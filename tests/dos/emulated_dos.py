"""Runs a DOS .COM program on an emulated x86 processor in real mode, under
a DOS of its own that knows three functions of INT 21h: 30h, its version
(5.0 unless the machine is given another, with an OEM and a serial number
in BX and CX); 40h, write to a file handle,
whose answers a test chooses call by call; and 4Ch, exit. Given a version
1.x it is DOS 1 instead, of which a program may use function 09h, write a
"$"-ended text to the console, and INT 20h, exit; every function past 2Eh,
which DOS 1 lacks, is answered as DOS 1 answers it, with AL 0 and nothing
else changed, so that a program run on past a 4Ch shows. Every other
interrupt, function or processor fault fails the run.

The program is loaded as DOS loads a .COM program: a program segment
prefix (PSP) at offset 0 of its segment, with INT 20h at 00h, the segment
just past its memory block at 02h and the command tail at 80h; the image
at 100h; CS, DS, ES and SS the PSP's segment and IP 100h. SP follows DOS's
rule: the end of the block if the block is smaller than 64 KiB, else
FFFEh, with a zero word pushed there (so a block of 64 KiB or more gives
FFFEh). An entry state may set SP otherwise, as some emulators do.

By default the program starts on what a PC leaves, as DOS clears nothing
for it: the block past the image, the stack included, holds what earlier
programs left there (bytes from a fixed seed, the same for every run), the
PSP's tail area past the CR the rest of an earlier, longer command line,
and the registers that DOS does not set hold anything (FLAGS with bits 12
to 15 clear). Memory outside the block holds INT 3, so that a jump there
fails at once. Every write outside the block is recorded, the emulated
INT 21h's own included: it pushes FLAGS, CS and IP on the program's stack
as the processor does, and below them the nine registers that DOS saves on
the caller's stack before it switches to its own. The run is bounded in
instructions, so a program that hangs fails.

Needs the unicorn module (Debian's python3-unicorn, for /usr/bin/python3).
"""

import random
from typing import Callable, NamedTuple

import unicorn
from unicorn import x86_const as x86

# All of real mode's memory, and the 64 KiB less 16 bytes past it that a
# segment near the top reaches.
MEMORY_SIZE = 0x110000
# What memory that the program was not given holds: INT 3, so that a jump
# into it fails at once.
PATTERN = 0xCC
# What the block past the image holds: leftovers, which an unzeroed variable
# or a read past the end of the data would show.
LEFTOVERS = random.Random(0x7A12).randbytes(MEMORY_SIZE)
PSP_SIZE = 0x100
TAIL_OFFSET = 0x80
# The command line of the program run before, longer than most: what a
# read past the CR of a shorter one finds there. Its options would change
# any report, and make a misuse a report.
EARLIER_COMMAND_LINE = (b" /s:3 /e:17 /q:1" * 8)[:127]
# The registers that DOS saves on the caller's stack (AX, BX, CX, DX, SI,
# DI, BP, DS, ES), below the interrupt's own three words.
DOS_SAVED_REGISTERS = (x86.UC_X86_REG_AX, x86.UC_X86_REG_BX, x86.UC_X86_REG_CX,
                       x86.UC_X86_REG_DX, x86.UC_X86_REG_SI, x86.UC_X86_REG_DI,
                       x86.UC_X86_REG_BP, x86.UC_X86_REG_DS, x86.UC_X86_REG_ES)
INTERRUPT_FRAME = 6
DOS_STACK_USE = INTERRUPT_FRAME + 2 * len(DOS_SAVED_REGISTERS)
CARRY = 0x0001
# The version that the DOS answers function 30h with, unless given another.
DOS_VERSION = (5, 0)
# What function 30h also gives: the OEM's number in BH (MS-DOS's), and in
# BL:CX a user's serial number, which most versions leave 0 but none
# promise to, so that a program that counts on BX or CX after it shows.
DOS_OEM = 0xFF
DOS_SERIAL = 0x5A_C3E1
# DOS 1's last function of INT 21h.
LAST_DOS_1_FUNCTION = 0x2E
DEFAULT_INSTRUCTION_LIMIT = 2_000_000


class Reply(NamedTuple):
    """DOS's answer to one write: every byte (the default), a short count
    (`count`, as for a full disk) or an error code (`error`, carry set)."""
    count: int | None = None
    error: int | None = None


def short(count):
    return Reply(count=count)


def error(code):
    return Reply(error=code)


class Call(NamedTuple):
    """One call of INT 21h function 40h: the handle, the bytes the program
    asked to write, and what DOS answered."""
    handle: int
    data: bytes
    reply: Reply


# Chooses the reply to a call, given the number of the call (from 0, over
# both handles), its handle and its bytes.
Answer = Callable[[int, int, bytes], Reply]


def write_all(_index, _handle, _data):
    return Reply()


def on_call(replies):
    """Answers the calls numbered in `replies` ({index: Reply}) so, and
    writes every byte of the others."""
    return lambda index, _handle, _data: replies.get(index, Reply())


def on_handle(handle, reply):
    """Answers every write to the handle so: a closed or read-only output."""
    return lambda _index, h, _data: reply if h == handle else Reply()


def full_disk(room, handle=1):
    """A file on a disk with `room` bytes left: the writes to the handle go
    out until the room is used up, the one that reaches it with a short
    count."""
    left = [room]

    def answer(_index, h, data):
        if h != handle or len(data) <= left[0]:
            left[0] -= len(data) if h == handle else 0
            return Reply()
        count, left[0] = left[0], 0
        return Reply(count=count)
    return answer


class Entry(NamedTuple):
    """The processor's state as the parent leaves it. The general registers
    take 32-bit values, so their upper halves can be set too; SP None
    follows DOS's rule."""
    flags: int = 0x0002
    ax: int = 0
    bx: int = 0
    cx: int = 0
    dx: int = 0
    si: int = 0
    di: int = 0
    bp: int = 0
    esp_upper: int = 0
    sp: int | None = None


GARBAGE = dict(bx=0x9C3A_B5E1, cx=0x71D4_FFFF, dx=0xE00F_8001, si=0x5AA5_FFFD,
               di=0x0F0F_FFFE, bp=0x8181_7E7F)
# What a real PC may leave: every flag but the trap flag set, bits 12-15
# clear; AX 0, as DOS reports both FCBs' drives valid, with anything in its
# upper half; anything in the other registers.
REAL_PC = Entry(flags=0x0ED7, ax=0x6B2C_0000, **GARBAGE)
# A parent that left the direction flag set, and anything in the registers.
DIRECTION_SET = Entry(flags=0x0402, **GARBAGE)
# A parent of 32-bit code, which may leave ESP's upper half set.
ESP_UPPER_SET = Entry(flags=0x0202, esp_upper=0xBEEF, **GARBAGE)
# SP at FFFEh whatever the size of the block, as some emulators start it.
SP_AT_SEGMENT_END = Entry(flags=0x0202, sp=0xFFFE, **GARBAGE)


def dosbox_entry(segment):
    """What DOSBox hands a program: FLAGS 7202h, CX 00FFh and DX its segment."""
    return Entry(flags=0x7202, cx=0x00FF, dx=segment)


ENTRIES = {"real PC": REAL_PC, "direction flag set": DIRECTION_SET,
           "ESP upper half set": ESP_UPPER_SET, "SP at FFFEh": SP_AT_SEGMENT_END}


def entries_with_dosbox(segment):
    """Every entry state by its name, DOSBox's for a program at the segment
    among them."""
    return dict(ENTRIES, DOSBox=dosbox_entry(segment))


class OutsideWrite(NamedTuple):
    """A write outside the program's block: its linear address and size,
    and where the program was (the INT 21h itself for its pushes)."""
    address: int
    size: int
    at: str


class Run(NamedTuple):
    stdout: bytes
    stderr: bytes
    code: int
    calls: list[Call]
    outside_writes: list[OutsideWrite]
    # The lowest SP of the run, the DOS calls' use of the stack counted,
    # when the machine watches the stack; else None.
    lowest_sp: int | None
    # What DOS 1's function 09h wrote to the console.
    console: bytes
    # "function 4Ch", or "INT 20h" under DOS 1 (with code 0).
    ended_by: str


class Failure(AssertionError):
    """The program did what a run must not: another interrupt or function,
    a processor fault, a hang, or an end other than the DOS's own."""


def command_tail(text):
    """The PSP's command tail for the text: its length, it, and a CR, for
    which a tail of 127 characters leaves no room."""
    return (bytes([len(text)]) + text + b"\r")[:PSP_SIZE - TAIL_OFFSET]


def earlier_line_past(tail):
    """What the earlier command line left in the PSP past the tail's bytes,
    up to the PSP's end."""
    return command_tail(EARLIER_COMMAND_LINE)[len(tail):]


def paragraphs_for(size):
    """The paragraphs that hold a PSP and an image of `size` bytes."""
    return (PSP_SIZE + size + 15) // 16


def initial_sp(paragraphs):
    """DOS's rule: the end of a block of less than 64 KiB, else FFFEh."""
    return (min(paragraphs, 0x1000) * 16 - 2) & 0xFFFF


class Machine:
    """One emulated PC, used again for each run: its translated code stays,
    so a run takes about a millisecond."""

    def __init__(self, image, segment=0x1000, watch_stack=False,
                 instruction_limit=DEFAULT_INSTRUCTION_LIMIT, version=DOS_VERSION):
        self.image = bytes(image)
        self.version = version
        self.segment = segment
        self.base = segment * 16
        self.instruction_limit = instruction_limit
        self.uc = unicorn.Uc(unicorn.UC_ARCH_X86, unicorn.UC_MODE_16)
        self.uc.mem_map(0, MEMORY_SIZE)
        self.uc.hook_add(unicorn.UC_HOOK_INTR, self._interrupt)
        self.uc.hook_add(unicorn.UC_HOOK_MEM_WRITE, self._write_outside, begin=0,
                         end=self.base - 1)
        self._beyond_hook = None
        if watch_stack:
            self.uc.hook_add(unicorn.UC_HOOK_CODE, self._watch)
        self.watch_stack = watch_stack
        self.blank = bytes([PATTERN]) * MEMORY_SIZE
        self._limit = self.base

    def run(self, tail=command_tail(b""), paragraphs=0x1000, entry=REAL_PC, answer=write_all,
            tail_filler=None):
        """Runs the program once. `tail` is the raw bytes at PSP:80h (at
        most 128), the rest of the PSP's last half `tail_filler` repeated,
        by default what the earlier command line left there; `paragraphs`
        the size of its memory block, from the PSP on."""
        if paragraphs < paragraphs_for(len(self.image)):
            raise ValueError(f"a block of {paragraphs} paragraphs cannot hold the image")
        if len(tail) > PSP_SIZE - TAIL_OFFSET:
            raise ValueError("the command tail runs past the PSP")
        uc, base = self.uc, self.base
        end = base + paragraphs * 16
        self._set_block_end(end)
        uc.mem_write(0, self.blank)
        psp = bytearray(TAIL_OFFSET)
        psp[0:2] = b"\xcd\x20"
        psp[2:4] = ((self.segment + paragraphs) & 0xFFFF).to_bytes(2, "little")
        if tail_filler is None:
            filler = earlier_line_past(tail)
        else:
            rest = PSP_SIZE - TAIL_OFFSET - len(tail)
            filler = (tail_filler * rest)[:rest]
        image_end = base + PSP_SIZE + len(self.image)
        uc.mem_write(base, bytes(psp) + tail + filler + self.image)
        uc.mem_write(image_end, LEFTOVERS[image_end:min(end, MEMORY_SIZE)])

        sp = initial_sp(paragraphs) if entry.sp is None else entry.sp
        uc.mem_write(base + sp, b"\0\0")
        for register, value in ((x86.UC_X86_REG_EAX, entry.ax), (x86.UC_X86_REG_EBX, entry.bx),
                                (x86.UC_X86_REG_ECX, entry.cx), (x86.UC_X86_REG_EDX, entry.dx),
                                (x86.UC_X86_REG_ESI, entry.si), (x86.UC_X86_REG_EDI, entry.di),
                                (x86.UC_X86_REG_EBP, entry.bp),
                                (x86.UC_X86_REG_ESP, entry.esp_upper << 16 | sp)):
            uc.reg_write(register, value)
        for register in (x86.UC_X86_REG_CS, x86.UC_X86_REG_DS, x86.UC_X86_REG_ES,
                         x86.UC_X86_REG_SS, x86.UC_X86_REG_FS, x86.UC_X86_REG_GS):
            uc.reg_write(register, self.segment)
        uc.reg_write(x86.UC_X86_REG_EFLAGS, entry.flags)

        self.answer = answer
        self.calls = []
        self.outside = []
        self.code = None
        self.console = bytearray()
        self.ended_by = None
        self.failure = None
        self.lowest_sp = sp
        try:
            uc.emu_start(base + PSP_SIZE, 0, count=self.instruction_limit)
        except unicorn.UcError as fault:
            self.failure = f"{fault} at {self._where()}"
        if self.failure is None and self.ended_by is None:
            self.failure = (f"no exit after {self.instruction_limit} instructions or a stop,"
                            f" at {self._where()}")
        if self.failure is not None:
            raise Failure(f"{self.failure}; writes so far: {self.calls!r}")
        return Run(self._written(1), self._written(2), self.code, self.calls, self.outside,
                   self.lowest_sp if self.watch_stack else None, bytes(self.console),
                   self.ended_by)

    def _set_block_end(self, end):
        if end != self._limit:
            if self._beyond_hook is not None:
                self.uc.hook_del(self._beyond_hook)
            self._beyond_hook = self.uc.hook_add(unicorn.UC_HOOK_MEM_WRITE, self._write_outside,
                                                 begin=end, end=MEMORY_SIZE - 1)
            self._limit = end

    def _written(self, handle):
        return b"".join(c.data[:len(c.data) if c.reply.count is None else c.reply.count]
                        for c in self.calls if c.handle == handle and c.reply.error is None)

    def _where(self):
        return (f"{self.uc.reg_read(x86.UC_X86_REG_CS):04X}:"
                f"{self.uc.reg_read(x86.UC_X86_REG_IP):04X}")

    def _outside(self, address, size):
        return address < self.base or address + size > self._limit

    def _write_outside(self, _uc, _access, address, size, _value, _data):
        self.outside.append(OutsideWrite(address, size, self._where()))

    def _watch(self, uc, _address, _size, _data):
        sp = uc.reg_read(x86.UC_X86_REG_SP)
        if sp < self.lowest_sp:
            self.lowest_sp = sp

    def _stop(self, failure):
        self.failure = failure
        self.uc.emu_stop()

    def _push_dos_frame(self):
        """Writes what a real INT 21h puts on the caller's stack."""
        uc = self.uc
        ss = uc.reg_read(x86.UC_X86_REG_SS)
        sp = uc.reg_read(x86.UC_X86_REG_SP)
        words = [uc.reg_read(x86.UC_X86_REG_EFLAGS) & 0xFFFF, uc.reg_read(x86.UC_X86_REG_CS),
                 uc.reg_read(x86.UC_X86_REG_IP)]
        words += [uc.reg_read(r) & 0xFFFF for r in DOS_SAVED_REGISTERS]
        for number, word in enumerate(words, start=1):
            offset = (sp - 2 * number) & 0xFFFF
            address = ss * 16 + offset
            uc.mem_write(address, word.to_bytes(2, "little"))
            if self._outside(address, 2):
                self.outside.append(OutsideWrite(address, 2, "INT 21h"))
        self.lowest_sp = min(self.lowest_sp, (sp - DOS_STACK_USE) & 0xFFFF)

    def _end(self, code, how):
        self.code = code
        self.ended_by = how
        self.uc.emu_stop()

    def _interrupt(self, uc, number, _data):
        ax = uc.reg_read(x86.UC_X86_REG_AX)
        dos_1 = self.version[0] < 2
        if number == 0x20 and dos_1:
            if uc.reg_read(x86.UC_X86_REG_CS) != self.segment:
                return self._stop(f"INT 20h with CS not the PSP's segment, at {self._where()}")
            return self._end(0, "INT 20h")
        if number != 0x21:
            return self._stop(f"interrupt {number:02X}h (AX={ax:04X}h) at {self._where()}")
        self._push_dos_frame()
        function = ax >> 8
        if dos_1:
            return self._dos_1(function, ax)
        if function == 0x30:
            major, minor = self.version
            for register, value in ((x86.UC_X86_REG_AX, minor << 8 | major),
                                    (x86.UC_X86_REG_BX, DOS_OEM << 8 | DOS_SERIAL >> 16),
                                    (x86.UC_X86_REG_CX, DOS_SERIAL & 0xFFFF)):
                uc.reg_write(register, value)
            return None
        if function == 0x4C:
            return self._end(ax & 0xFF, "function 4Ch")
        if function != 0x40:
            return self._stop(f"INT 21h function {function:02X}h at {self._where()}")
        handle = uc.reg_read(x86.UC_X86_REG_BX)
        count = uc.reg_read(x86.UC_X86_REG_CX)
        start = uc.reg_read(x86.UC_X86_REG_DS) * 16 + uc.reg_read(x86.UC_X86_REG_DX)
        if handle not in (1, 2):
            return self._stop(f"a write to handle {handle} at {self._where()}")
        if count and self._outside(start, count):
            return self._stop(f"a write of {count} bytes from {start:05X}h, outside the block,"
                              f" at {self._where()}")
        data = bytes(uc.mem_read(start, count))
        reply = self.answer(len(self.calls), handle, data)
        self.calls.append(Call(handle, data, reply))
        flags = uc.reg_read(x86.UC_X86_REG_EFLAGS)
        if reply.error is not None:
            uc.reg_write(x86.UC_X86_REG_AX, reply.error)
            uc.reg_write(x86.UC_X86_REG_EFLAGS, flags | CARRY)
        else:
            uc.reg_write(x86.UC_X86_REG_AX, count if reply.count is None else reply.count)
            uc.reg_write(x86.UC_X86_REG_EFLAGS, flags & ~CARRY)
        return None

    def _dos_1(self, function, ax):
        uc = self.uc
        if function > LAST_DOS_1_FUNCTION:
            uc.reg_write(x86.UC_X86_REG_AX, ax & 0xFF00)
            return None
        if function != 0x09:
            return self._stop(f"DOS 1's INT 21h function {function:02X}h at {self._where()}")
        start = uc.reg_read(x86.UC_X86_REG_DS) * 16 + uc.reg_read(x86.UC_X86_REG_DX)
        inside = start >= self.base
        text = bytes(uc.mem_read(start, max(0, self._limit - start))) if inside else b""
        end = text.find(b"$")
        if end < 0:
            return self._stop(f"a text from {start:05X}h with no '$' within the block,"
                              f" at {self._where()}")
        self.console += text[:end]
        return None
