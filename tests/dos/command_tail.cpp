/*
 * Splits a command tail in one pass, copying characters into the storage while quotes and blanks
 * decide where arguments end.
 */
#include "tests/dos/command_tail.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace dos {

std::size_t split_command_tail(std::string_view tail, std::span<char> storage,
                               std::span<const char*> arguments)
{
    std::size_t count = 0;
    std::size_t used = 0;
    std::size_t pos = 0;
    const auto is_blank = [](char c) {
        return c == ' ' || c == '\t';
    };
    while (count < arguments.size()) {
        while (pos < tail.size() && is_blank(tail[pos])) {
            ++pos;
        }
        // A byte left here is enough for the NUL, so any argument started can be ended.
        if (pos == tail.size() || used == storage.size()) {
            break;
        }
        arguments[count++] = &storage[used];
        bool quoted = false;
        for (; pos < tail.size() && (quoted || !is_blank(tail[pos])); ++pos) {
            if (tail[pos] == '"') {
                quoted = !quoted;
            } else if (used + 1 < storage.size()) {
                storage[used++] = tail[pos];
            }
        }
        // The copy above holds this byte back, so it fits even when the argument was cut short.
        storage[used++] = '\0';
    }
    return count;
}

}  // namespace dos
