/*
 * Turns a DOS error code into a short reason, a literal for two codes and otherwise text built in
 * the writer's own buffer.
 */
#include "dos/text_writer.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace dos {

const char* TextWriter::reason_for(unsigned error)
{
    switch (error) {
    case 5:
        return "Access denied";
    case 6:
        return "Invalid handle";
    default:
        constexpr std::string_view prefix = "DOS error ";
        char* const end = std::copy(prefix.begin(), prefix.end(), reason_.begin());
        *std::to_chars(end, reason_.end() - 1, error).ptr = '\0';
        return reason_.data();
    }
}

}  // namespace dos
