// Turns any input into an argument list, split at NUL bytes, and checks what
// the command line and the lookups promise for it.
#include "app/command_line.h"
#include "sense/sense_text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace {

// Each argument lives in an allocation of exactly its own size, so that
// AddressSanitizer stops any read past its terminator.
class ArgumentList {
  public:
    ArgumentList(const std::uint8_t* data, std::size_t size)
    {
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        std::size_t start = 0;
        while (start < input.size()) {
            const std::size_t end = std::min(input.find('\0', start), input.size());
            add(input.substr(start, end - start));
            start = end + 1;
        }
    }

    std::span<const char* const> arguments() const { return pointers_; }

  private:
    void add(std::string_view argument)
    {
        auto& copy = storage_.emplace_back(std::make_unique<char[]>(argument.size() + 1));
        std::memcpy(copy.get(), argument.data(), argument.size());
        pointers_.push_back(copy.get());
    }

    std::vector<std::unique_ptr<char[]>> storage_;
    std::vector<const char*> pointers_;
};

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

enum class Form { option, no_slash, malformed };

Form form_of(std::string_view argument)
{
    if (argument.empty() || argument.front() != '/') {
        return Form::no_slash;
    }
    if (argument.size() < 3 || argument[2] != ':' ||
        std::string_view("SsEeQq").find(argument[1]) == std::string_view::npos) {
        return Form::malformed;
    }
    return Form::option;
}

// The value of a number text worked out in wide arithmetic, for texts whose
// digits fit in it; nothing for longer ones.
std::optional<std::int16_t> reference_value(std::string_view text)
{
    std::size_t pos = std::min(text.find_first_not_of(" \t"), text.size());
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    long long number = 0;
    for (int digits = 0; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        if (++digits > 18) {
            return std::nullopt;
        }
        number = number * 10 + (text[pos] - '0');
    }
    long long held = (negative ? -number : number) % 65536;
    held = (held + 65536) % 65536;
    return static_cast<std::int16_t>(held >= 32768 ? held - 65536 : held);
}

// What the last option with the given letter sets, if it is short enough
// to be worked out independently; 0 when the letter is never given.
std::optional<std::int16_t> expected_value(std::span<const char* const> arguments,
                                           std::string_view letters)
{
    std::optional<std::int16_t> value = 0;
    for (const std::string_view argument : arguments) {
        if (letters.find(argument[1]) != std::string_view::npos) {
            value = reference_value(argument.substr(3));
        }
    }
    return value;
}

void check_value(std::optional<std::int16_t> expected, std::int16_t parsed)
{
    require(!expected || *expected == parsed);
}

void check_text(const char* text)
{
    require(text != nullptr && text[0] != '\0');
}

void check_command_line(std::span<const char* const> arguments)
{
    const tarven::CommandLine parsed = tarven::parse_command_line(arguments);

    if (arguments.size() < 2) {
        require(parsed == tarven::CommandLine(tarven::Misuse::missing_options));
        return;
    }
    const auto first_fault =
        std::find_if(arguments.begin(), arguments.end(),
                     [](const char* argument) { return form_of(argument) != Form::option; });
    if (first_fault != arguments.end()) {
        const auto misuse = form_of(*first_fault) == Form::no_slash
                                ? tarven::Misuse::illegal_option
                                : tarven::Misuse::malformed_option;
        require(parsed == tarven::CommandLine(misuse));
        return;
    }

    const auto* const request = std::get_if<tarven::Request>(&parsed);
    require(request != nullptr);
    check_value(expected_value(arguments, "Ss"), request->sense_key);
    check_value(expected_value(arguments, "Ee"), request->error_code);
    check_value(expected_value(arguments, "Qq"), request->qualifier);
    check_text(tarven::sense_key_text(request->sense_key));
    check_text(tarven::error_code_text(request->error_code, request->qualifier));
}

// The lookups over raw 16-bit values, not only those a command line yields.
void check_lookups(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return;
    }
    std::int16_t code = 0;
    std::int16_t qualifier = 0;
    std::memcpy(&code, data, sizeof code);
    std::memcpy(&qualifier, data + 2, sizeof qualifier);
    check_text(tarven::sense_key_text(code));
    check_text(tarven::error_code_text(code, qualifier));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ArgumentList list(data, size);
    check_command_line(list.arguments());
    check_lookups(data, size);
    return 0;
}
