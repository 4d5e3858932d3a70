// Runs a program once for each line of a case file, each time with its
// standard output and standard error in files of their own, and records
// how it ended. DOS's shell can redirect only standard output, so the
// tests start the program through this instead.
//
// Usage: RUNNER PROGRAM CASES. Each line of CASES is a mode character and
// the command tail to pass: '-' runs the program as it is, 'c' with its
// standard output closed, 'r' with it open for reading only, 'e' with the
// upper half of ESP set, as a parent of 32-bit code may leave it. Three
// modes take a word before the tail: 'a' appends standard output to the
// existing file it names, instead of N.OUT, and 'n' writes it to the new
// file it names; 'm' leaves only the number of
// paragraphs it gives free, below an allocated block, and afterwards
// checks that DOS's memory chain is whole and its largest free block as
// large as before. Case N leaves N.OUT and N.ERR, and line N of STATUS.TXT
// reads "TYPE CODE": how it ended (0 for normally) and its return code, or
// "not loaded" if DOS had too little memory to load it ('m' only). A line
// "runner: ..." there says what went wrong instead.
#include "tests/dos/int21.h"
#include "tests/dos/start.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <system_error>

namespace {

using dos::int21;
using dos::Int21Result;
using dos::offset_of;

constexpr std::uint16_t standard_output = 1;
constexpr std::uint16_t standard_error = 2;

std::uint16_t status_file = 0;

void record(std::string_view text)
{
    static_cast<void>(
        dos::write_handle(status_file, text.data(), static_cast<std::uint16_t>(text.size())));
}

// Room for a 16-bit number, a suffix such as ".OUT" or " \n", and a NUL.
using DecimalText = std::array<char, sizeof "65535.OUT">;

// Formats a number into a buffer of the caller's, ended by a NUL.
std::string_view decimal(DecimalText& buffer, unsigned number, std::string_view suffix = {})
{
    char* end = std::to_chars(buffer.data(), buffer.data() + 5, number).ptr;
    end = std::copy(suffix.begin(), suffix.end(), end);
    *end = '\0';
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

[[noreturn]] void give_up(std::string_view what, std::uint16_t error)
{
    DecimalText number{};
    record("runner: ");
    record(what);
    record(" failed, DOS error ");
    record(decimal(number, error, "\n"));
    dos::terminate(1);
}

std::uint16_t checked(std::string_view what, Int21Result result)
{
    if (result.failed) {
        give_up(what, result.ax);
    }
    return result.ax;
}

std::uint16_t create_file(const char* name)
{
    return checked("create", int21(0x3C00, 0, 0, offset_of(name)));
}

void close_handle(std::uint16_t handle)
{
    checked("close", int21(0x3E00, handle));
}

// Points `target` at the file that `handle` has open, closing it there first.
void force_duplicate(std::uint16_t handle, std::uint16_t target)
{
    checked("force duplicate", int21(0x4600, handle, target));
}

std::uint16_t duplicate(std::uint16_t handle)
{
    return checked("duplicate", int21(0x4500, handle));
}

std::uint16_t current_segment()
{
    std::uint16_t segment = 0;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

struct ExecParameters {
    std::uint16_t environment;  // 0: a copy of the runner's
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t fcb1_offset;
    std::uint16_t fcb1_segment;
    std::uint16_t fcb2_offset;
    std::uint16_t fcb2_segment;
};

// The stack pointer across EXEC, which DOS 2 did not keep, where CS finds it.
extern "C" std::uint32_t runner_saved_esp;
std::uint32_t runner_saved_esp = 0;

// Function 4B00h: load and run a program, and wait for it to end. Returns
// the DOS error code, or 0 if the program ran. `esp_upper_half` goes into
// ESP's upper half for the program to find there.
std::uint16_t execute(const char* program, const ExecParameters& parameters,
                      std::uint32_t esp_upper_half)
{
    std::uint16_t ax = 0x4B00;
    std::uint16_t bx = offset_of(&parameters);
    std::uint16_t dx = offset_of(program);
    bool failed = false;
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, %%cs:runner_saved_esp\n\t"
                 "orl %%ecx, %%esp\n\t"
                 "int $0x21\n\t"
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movl %%cs:runner_saved_esp, %%esp\n\t"
                 "movw %%bp, %%ds\n\t"
                 "movw %%bp, %%es\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "=@ccc"(failed), "+b"(bx), "+d"(dx), "+c"(esp_upper_half)
                 :
                 : "esi", "edi", "memory");
    return failed ? ax : 0;
}

// The memory chain: a header of 16 bytes before each block, its type 'M',
// or 'Z' for the last, its owner (0 if free) and its size in paragraphs.
// DOS joins free blocks that follow each other only when it next needs
// them, so they count here as one, headers included.
struct MemoryChain {
    bool whole;
    unsigned largest_free;
};

struct BlockHeader {
    std::uint8_t type;
    std::uint16_t owner;
    std::uint16_t size;
};

BlockHeader read_header(std::uint16_t segment)
{
    BlockHeader header{};
    asm volatile("movw %3, %%fs\n\t"
                 "movb %%fs:0, %0\n\t"
                 "movw %%fs:1, %1\n\t"
                 "movw %%fs:3, %2"
                 : "=q"(header.type), "=r"(header.owner), "=r"(header.size)
                 : "r"(segment)
                 : "memory");
    return header;
}

MemoryChain walk_memory_chain()
{
    // Function 52h: the list of lists at ES:BX, the first header's segment
    // just below it.
    std::uint16_t segment = 0;
    asm volatile("movw %%es, %%cx\n\t"
                 "int $0x21\n\t"
                 "movw %%es:-2(%%bx), %0\n\t"
                 "movw %%cx, %%es"
                 : "=r"(segment)
                 : "a"(0x5200)
                 : "bx", "cx", "memory");
    MemoryChain chain{false, 0};
    unsigned free_run = 0;
    // The chain cannot hold more blocks than 640 KiB holds headers.
    for (unsigned count = 0; count < 0xA000; ++count) {
        const BlockHeader header = read_header(segment);
        if (header.type != 'M' && header.type != 'Z') {
            return chain;
        }
        if (header.owner != 0) {
            free_run = 0;
        } else {
            free_run += free_run == 0 ? header.size : 1U + header.size;
            chain.largest_free = std::max(chain.largest_free, free_run);
        }
        if (header.type == 'Z') {
            chain.whole = true;
            return chain;
        }
        if (header.size >= 0xFFFFU - segment) {
            return chain;
        }
        segment = static_cast<std::uint16_t>(segment + header.size + 1);
    }
    return chain;
}

// Function 48h: allocate a memory block. Returns its segment.
std::uint16_t allocate(std::uint16_t paragraphs)
{
    return checked("allocate memory", int21(0x4800, paragraphs));
}

// Asked for more than there is, function 48h tells the largest free block.
std::uint16_t largest_free_block()
{
    std::uint16_t ax = 0x4800;
    std::uint16_t bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}

// Function 49h: free the memory block at the segment.
void free_block(std::uint16_t segment)
{
    std::uint16_t ax = 0x4900;
    bool failed = false;
    asm volatile("movw %%es, %%cx\n\t"
                 "movw %2, %%es\n\t"
                 "int $0x21\n\t"
                 "movw %%cx, %%es"
                 : "+a"(ax), "=@ccc"(failed)
                 : "r"(segment)
                 : "cx", "memory");
    if (failed) {
        give_up("free memory", ax);
    }
}

// The blocks that take all free memory but a hole of a given size below
// them, given back when it goes out of scope.
class MemoryShape {
  public:
    explicit MemoryShape(std::uint16_t free_paragraphs)
    {
        const std::uint16_t hole = allocate(free_paragraphs);
        for (std::uint16_t size = largest_free_block(); size != 0; size = largest_free_block()) {
            if (count_ == fillers_.size()) {
                give_up("allocate memory (too many free blocks)", 0);
            }
            fillers_[count_++] = allocate(size);
        }
        free_block(hole);
    }
    MemoryShape(const MemoryShape&) = delete;
    MemoryShape& operator=(const MemoryShape&) = delete;
    ~MemoryShape()
    {
        for (std::size_t i = 0; i < count_; ++i) {
            free_block(fillers_[i]);
        }
    }

  private:
    std::array<std::uint16_t, 16> fillers_{};
    std::size_t count_ = 0;
};

// Sized for the tests' case files, which stay far below it.
std::array<char, 16384> cases;

std::string_view read_cases(const char* name)
{
    const std::uint16_t handle = checked("open cases", int21(0x3D00, 0, 0, offset_of(name)));
    const std::uint16_t size =
        checked("read cases", int21(0x3F00, handle, static_cast<std::uint16_t>(cases.size()),
                                    offset_of(cases.data())));
    if (size == cases.size()) {
        give_up("read cases (file too large)", 0);
    }
    close_handle(handle);
    return {cases.data(), size};
}

struct Case {
    char mode;
    std::string_view tail;
};

// Takes the word before the first blank off the tail, for the modes that
// take one.
std::string_view take_word(std::string_view& tail)
{
    const std::size_t end = std::min(tail.find(' '), tail.size());
    const std::string_view word = tail.substr(0, end);
    tail.remove_prefix(std::min(end + 1, tail.size()));
    return word;
}

// The file that a case line names for standard output, opened at its end
// ('a') or created.
std::uint16_t open_named_output(char mode, std::string_view name)
{
    std::array<char, 128> path{};
    if (name.size() >= path.size()) {
        give_up("open output (name too long)", 0);
    }
    std::copy(name.begin(), name.end(), path.begin());
    if (mode != 'a') {
        return create_file(path.data());
    }
    const std::uint16_t handle =
        checked("open output", int21(0x3D01, 0, 0, offset_of(path.data())));
    // Function 4202h: move to the end of the file.
    checked("seek output", int21(0x4202, handle));
    return handle;
}

std::uint16_t paragraphs_in(std::string_view word)
{
    std::uint16_t paragraphs = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), paragraphs);
    if (error != std::errc{} || end != word.data() + word.size()) {
        give_up("case line (no number of paragraphs)", 0);
    }
    return paragraphs;
}

void run_case(const char* program, std::size_t number, const Case& test_case)
{
    std::string_view tail = test_case.tail;
    const bool named_output = test_case.mode == 'a' || test_case.mode == 'n';
    const std::string_view word =
        named_output || test_case.mode == 'm' ? take_word(tail) : std::string_view{};
    if (tail.size() > 126) {
        give_up("command tail (longer than 126 characters)", 0);
    }
    std::array<char, 128> command_tail{};
    command_tail[0] = static_cast<char>(tail.size());
    std::copy(tail.begin(), tail.end(), command_tail.begin() + 1);
    command_tail[tail.size() + 1] = '\r';

    // An empty FCB: a drive byte, then a blank name and extension.
    std::array<char, 37> fcb{};
    std::fill(fcb.begin() + 1, fcb.begin() + 12, ' ');
    const std::uint16_t segment = current_segment();
    const ExecParameters parameters{
        0,       offset_of(command_tail.data()), segment, offset_of(fcb.data()),
        segment, offset_of(fcb.data()),          segment};

    const std::uint16_t saved_output = duplicate(standard_output);
    const std::uint16_t saved_error = duplicate(standard_error);
    DecimalText name{};
    const char* const output_name = decimal(name, static_cast<unsigned>(number), ".OUT").data();
    std::uint16_t output = 0;
    if (named_output) {
        output = open_named_output(test_case.mode, word);
    } else {
        output = create_file(output_name);
    }
    if (test_case.mode == 'r') {
        close_handle(output);
        output = checked("open output", int21(0x3D00, 0, 0, offset_of(output_name)));
    }
    force_duplicate(output, standard_output);
    close_handle(output);
    const std::uint16_t error =
        create_file(decimal(name, static_cast<unsigned>(number), ".ERR").data());
    force_duplicate(error, standard_error);
    close_handle(error);
    if (test_case.mode == 'c') {
        close_handle(standard_output);
    }

    std::uint16_t exec_error = 0;
    if (test_case.mode == 'm') {
        const MemoryChain before = walk_memory_chain();
        if (!before.whole) {
            give_up("memory chain (broken before the program ran)", 0);
        }
        {
            const MemoryShape shape(paragraphs_in(word));
            exec_error = execute(program, parameters, 0);
        }
        const MemoryChain after = walk_memory_chain();
        if (!after.whole) {
            give_up("memory chain (broken by the program)", 0);
        }
        if (after.largest_free != before.largest_free) {
            give_up("memory chain (largest free block changed)", 0);
        }
    } else {
        exec_error = execute(program, parameters, test_case.mode == 'e' ? 0xA5A50000 : 0);
    }

    force_duplicate(saved_output, standard_output);
    force_duplicate(saved_error, standard_error);
    close_handle(saved_output);
    close_handle(saved_error);

    // Error 8: not enough memory, which only shaping it may leave.
    if (exec_error == 8 && test_case.mode == 'm') {
        record("not loaded\n");
        return;
    }
    if (exec_error != 0) {
        give_up("exec", exec_error);
    }
    // Function 4Dh: AH tells how the program ended, AL its return code.
    const std::uint16_t ended = int21(0x4D00).ax;
    DecimalText number_text{};
    record(decimal(number_text, ended >> 8U, " "));
    record(decimal(number_text, ended & 0xFFU, "\n"));
}

}  // namespace

int dos::program_main(std::span<const char* const> arguments)
{
    if (arguments.size() != 2) {
        return 2;
    }
    // A .COM program owns all memory; give back what lies past its segment.
    checked("resize memory", int21(0x4A00, 0x1000));
    status_file = create_file("STATUS.TXT");

    std::string_view remaining = read_cases(arguments[1]);
    for (std::size_t number = 1; !remaining.empty(); ++number) {
        const std::size_t end = std::min(remaining.find('\n'), remaining.size());
        if (end == 0) {
            give_up("case line (empty)", 0);
        }
        const Case test_case{remaining[0], std::string_view(remaining.data() + 1, end - 1)};
        remaining.remove_prefix(std::min(end + 1, remaining.size()));
        run_case(arguments[0], number, test_case);
    }
    close_handle(status_file);
    return 0;
}
