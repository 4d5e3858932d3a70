/*
 * Turns the arguments into a Request or the first Misuse met, checking their number, then for each
 * one the slash, the colon and the letter. The text after the colon goes through parse_code_value,
 * which cannot fail. Options may come in any order, and one left out keeps its 0.
 */
#include "app/command_line.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarven {

std::int16_t parse_code_value(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Unsigned arithmetic wraps, so any number of digits is safe and the
    // result is the number modulo 2^16.
    std::uint16_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        const auto digit = static_cast<unsigned>(text[pos] - '0');
        magnitude = static_cast<std::uint16_t>(magnitude * 10U + digit);
    }
    // For "-1", 0 - 1 wraps to 65535, which the cast to a signed 16-bit type turns into -1.
    const auto value = negative ? static_cast<std::uint16_t>(0U - magnitude) : magnitude;
    return static_cast<std::int16_t>(value);
}

CommandLine parse_command_line(std::span<const char* const> arguments)
{
    if (arguments.size() < 2) {
        return Misuse::missing_options;
    }
    Request request;
    for (const std::string_view argument : arguments) {
        if (!argument.starts_with('/')) {
            return Misuse::illegal_option;
        }
        if (argument.size() < 3 || argument[2] != ':') {
            return Misuse::malformed_option;
        }
        // At least three characters are certain here, so substr cannot throw; "/s:" leaves an
        // empty text, which reads as 0.
        const std::int16_t value = parse_code_value(argument.substr(3));
        switch (argument[1]) {
        case 'S':
        case 's':
            // A repeated option overwrites the earlier value.
            request.sense_key = value;
            break;
        case 'E':
        case 'e':
            request.error_code = value;
            break;
        case 'Q':
        case 'q':
            request.qualifier = value;
            break;
        default:
            return Misuse::malformed_option;
        }
    }
    return request;
}

}  // namespace tarven
