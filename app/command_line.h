// Reading the command line: a pure function from the arguments to either
// the values to look up or the kind of misuse that ends the run.
#ifndef TARVEN_APP_COMMAND_LINE_H
#define TARVEN_APP_COMMAND_LINE_H

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace tarven {

struct Request {
    std::int16_t sense_key = 0;
    std::int16_t error_code = 0;
    std::int16_t qualifier = 0;

    friend bool operator==(const Request&, const Request&) = default;
};

enum class Misuse {
    missing_options,   // fewer than two arguments
    illegal_option,    // an argument that does not begin with '/'
    malformed_option,  // no ':' as third character, or an unknown letter
};

using CommandLine = std::variant<Request, Misuse>;

// The arguments exclude the program name. The first argument that fails a
// check decides the misuse; those after it are not read.
CommandLine parse_command_line(std::span<const char* const> arguments);

// Decimal after optional blanks, tabs and one sign; the rest is ignored.
// Wraps modulo 2^16 instead of failing, as the value is a 16-bit field.
std::int16_t parse_code_value(std::string_view text);

}  // namespace tarven

#endif
