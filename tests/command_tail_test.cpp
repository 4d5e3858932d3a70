/*
 * Checks how a DOS command tail is split into arguments, and what is left when room runs out. The
 * tests share one helper that gives the splitter storage of an exact size and returns the
 * arguments as strings to compare.
 */
#include "dos/command_tail.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> split(std::string_view tail, std::size_t storage_size,
                               std::size_t most_arguments)
{
    // Filled with a non-zero byte, so that the buffer cannot supply a NUL the splitter failed to
    // write.
    std::vector<char> storage(storage_size, '#');
    std::vector<const char*> arguments(most_arguments, nullptr);
    const std::size_t count = dos::split_command_tail(tail, storage, arguments);
    return {arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(count)};
}

struct TailCase {
    std::string_view tail;
    std::vector<std::string> arguments;
};

class SplitCommandTail : public testing::TestWithParam<TailCase> {};

TEST_P(SplitCommandTail, SplitsAsDosRuntimesDo)
{
    const TailCase& c = GetParam();
    EXPECT_EQ(split(c.tail, c.tail.size() + 1, dos::most_arguments), c.arguments)
        << "tail \"" << c.tail << "\"";
}

// Quotes may open and close inside a word, an unclosed one runs to the end of the tail, and an
// empty pair is an argument of its own.
const TailCase tail_cases[] = {
    {"", {}},
    {"   \t ", {}},
    {"/s:4 /e:2", {"/s:4", "/e:2"}},
    {" \t/s:4\t\t/e:2  ", {"/s:4", "/e:2"}},
    {"\"/s: 4\" /e:2", {"/s: 4", "/e:2"}},
    {"/s:\"4\"\"\" x\"y\"z", {"/s:4", "xyz"}},
    {"\"\" a \"\"", {"", "a", ""}},
    {"a \"b c", {"a", "b c"}},
    {"a\rb\nc", {"a\rb\nc"}},
};
INSTANTIATE_TEST_SUITE_P(Tails, SplitCommandTail, testing::ValuesIn(tail_cases));

// The sizes DOS allows are enough for any tail, and nothing is written
// past smaller ones.
TEST(SplitCommandTail, FitsTheLongestTails)
{
    const std::string blanks_between(dos::longest_command_tail, ' ');
    std::string single_letters = blanks_between;
    // Letters at the even positions 0 to 126 make 64 arguments of one byte and a NUL, which fill
    // the 128 bytes exactly.
    for (std::size_t i = 0; i < single_letters.size(); i += 2) {
        single_letters[i] = 'x';
    }
    EXPECT_EQ(split(single_letters, dos::longest_command_tail + 1, dos::most_arguments).size(),
              dos::most_arguments);
    const std::string one_argument(dos::longest_command_tail, 'x');
    EXPECT_EQ(split(one_argument, dos::longest_command_tail + 1, dos::most_arguments),
              std::vector<std::string>{one_argument});
}

TEST(SplitCommandTail, LeavesOutWhatDoesNotFit)
{
    EXPECT_EQ(split("a b c", 10, 2), (std::vector<std::string>{"a", "b"}));
    // The last of the 3 bytes is the NUL's, so "abc" is cut to "ab", and "def" finds the storage
    // full.
    EXPECT_EQ(split("abc def", 3, 4), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(split("abc def", 4, 4), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(split("abc", 0, 4), std::vector<std::string>{});
}

}  // namespace
