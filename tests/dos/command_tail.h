// DOS hands a program its command line as one text, the command tail;
// splitting it into arguments is the C runtime's job.
#ifndef TARVEN_TESTS_DOS_COMMAND_TAIL_H
#define TARVEN_TESTS_DOS_COMMAND_TAIL_H

#include <cstddef>
#include <span>
#include <string_view>

namespace dos {

// A tail holds at most 127 characters, and each argument takes at least
// two of them, a separator included.
inline constexpr std::size_t longest_command_tail = 127;
inline constexpr std::size_t most_arguments = (longest_command_tail + 1) / 2;

// Splits at blanks and tabs; a pair of double quotes keeps blanks in one
// argument and is itself dropped. The arguments are copied, each ended by
// a NUL, into the storage, which needs one byte more than the tail; their
// addresses go to `arguments`. Returns how many there are. Whatever does
// not fit is left out.
std::size_t split_command_tail(std::string_view tail, std::span<char> storage,
                               std::span<const char*> arguments);

}  // namespace dos

#endif
