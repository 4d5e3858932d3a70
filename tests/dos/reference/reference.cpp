// The C++ program that tarven.com is held to: the front end and the
// lookups, started on a DOS command tail split as the DOS test runner
// splits it, on a console that keeps what each write gives it and can cut
// any write short or fail it. differential_test.py runs both on the same
// cases and compares them.
//
// It reads one case a line from standard input and answers each with one
// line on standard output:
//
//   case:   TAIL [TAB WRITE KEPT REASON]...
//   answer: STATUS TAB STDOUT TAB STDERR TAB WRITES
//
// TAIL is the program segment prefix's bytes from 80h on, in hex: the
// length byte, then the text and whatever lies past it. Each cut names a
// write by its number (from 0, over both streams), how many of its bytes
// go out, and the reason that the write then gives. STDOUT and STDERR are
// what went out, in hex; WRITES is each write as the program asked for
// it, blank-separated, 'o' or 'e' for the stream and its bytes in hex, so
// that the test can lay out the chunks in which tarven.com writes them.
//
// The usage text ends the process, so each case runs in a child process of
// its own, which gives its answer in exit_process or when run returns.
#include "app/console.h"
#include "app/program.h"
#include "tests/dos/command_tail.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

struct Cut {
    std::size_t write = 0;
    std::size_t kept = 0;
    std::string reason;
};

struct Case {
    std::string tail;
    std::vector<Cut> cuts;
};

void append_hex(std::string& text, std::string_view bytes)
{
    static constexpr std::string_view digits = "0123456789abcdef";
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text += digits[value >> 4U];
        text += digits[value & 0xFU];
    }
}

std::optional<std::string> from_hex(std::string_view hex)
{
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (std::size_t pos = 0; pos < hex.size(); pos += 2) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(&hex[pos], &hex[pos] + 2, value, 16);
        if (error != std::errc{} || end != &hex[pos] + 2) {
            return std::nullopt;
        }
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::optional<std::size_t> from_decimal(std::string_view text)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Cut> parse_cut(std::string_view field)
{
    const std::size_t first_blank = field.find(' ');
    const std::size_t second_blank = field.find(' ', first_blank + 1);
    if (second_blank == std::string_view::npos) {
        return std::nullopt;
    }
    const auto write = from_decimal(field.substr(0, first_blank));
    const auto kept = from_decimal(field.substr(first_blank + 1, second_blank - first_blank - 1));
    if (!write || !kept) {
        return std::nullopt;
    }
    return Cut{*write, *kept, std::string(field.substr(second_blank + 1))};
}

std::optional<Case> parse_case(std::string_view line)
{
    const std::size_t tail_end = std::min(line.find('\t'), line.size());
    auto tail = from_hex(line.substr(0, tail_end));
    if (!tail || tail->empty()) {
        return std::nullopt;
    }
    Case test_case{*tail, {}};
    for (std::size_t pos = tail_end; pos < line.size();) {
        const std::size_t end = std::min(line.find('\t', pos + 1), line.size());
        const auto cut = parse_cut(line.substr(pos + 1, end - pos - 1));
        if (!cut) {
            return std::nullopt;
        }
        test_case.cuts.push_back(*cut);
        pos = end;
    }
    return test_case;
}

class ScriptedConsole final : public tarven::Console {
  public:
    explicit ScriptedConsole(std::span<const Cut> cuts) : cuts_(cuts) {}

    const char* write(tarven::Stream stream, std::string_view bytes) override
    {
        const bool output = stream == tarven::Stream::output;
        if (writes_asked_ > 0) {
            writes_ += ' ';
        }
        writes_ += output ? 'o' : 'e';
        append_hex(writes_, bytes);
        std::string& kept = output ? stdout_ : stderr_;
        const std::size_t number = writes_asked_++;
        const auto cut = std::ranges::find(cuts_, number, &Cut::write);
        if (cut == cuts_.end()) {
            kept += bytes;
            return nullptr;
        }
        // A reference, not the iterator, lets cppcheck see the reason used.
        const Cut& found = *cut;
        kept += bytes.substr(0, std::min(found.kept, bytes.size()));
        return found.reason.c_str();
    }

    // Writes the case's answer line and ends the child process; a write
    // error shows in its exit status.
    [[noreturn]] void answer(int status) const
    {
        std::string line = std::to_string(status) + '\t';
        append_hex(line, stdout_);
        line += '\t';
        append_hex(line, stderr_);
        line += '\t' + writes_ + '\n';
        std::string_view rest = line;
        while (!rest.empty()) {
            const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                _exit(1);
            }
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        _exit(0);
    }

  private:
    std::span<const Cut> cuts_;
    std::size_t writes_asked_ = 0;
    std::string writes_;
    std::string stdout_;
    std::string stderr_;
};

// The child's console, which exit_process answers on.
std::optional<ScriptedConsole> child_console;

[[noreturn]] void run_case(const Case& test_case)
{
    ScriptedConsole& console = child_console.emplace(test_case.cuts);
    // As DOS start-up takes it: the length byte gives the text, 127 bytes
    // at most, whatever the byte says and wherever a CR lies.
    const std::size_t length =
        std::min<std::size_t>(static_cast<unsigned char>(test_case.tail[0]),
                              std::min(dos::longest_command_tail, test_case.tail.size() - 1));
    const std::string_view text = std::string_view(test_case.tail).substr(1, length);
    std::array<char, dos::longest_command_tail + 1> storage{};
    std::array<const char*, dos::most_arguments> arguments{};
    const std::size_t count = dos::split_command_tail(text, storage, arguments);
    console.answer(tarven::run(std::span<const char* const>(arguments.data(), count), console));
}

}  // namespace

void tarven::exit_process(int status)
{
    child_console->answer(status);
}

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<Case> test_case = parse_case(line);
        if (!test_case) {
            std::cerr << "tarven_reference: not a case: " << line << '\n';
            return 1;
        }
        const pid_t child = fork();
        if (child < 0) {
            std::cerr << "tarven_reference: fork: " << std::strerror(errno) << '\n';
            return 1;
        }
        if (child == 0) {
            run_case(*test_case);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) {
                std::cerr << "tarven_reference: waitpid: " << std::strerror(errno) << '\n';
                return 1;
            }
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::cerr << "tarven_reference: write error: a case's answer did not go out\n";
            return 1;
        }
    }
    if (std::cin.bad()) {
        std::cerr << "tarven_reference: read error\n";
        return 1;
    }
    return 0;
}
