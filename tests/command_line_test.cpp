/*
 * Checks the parser at two levels: the conversion of one number's text to 16 bits, and the reading
 * of a whole argument list into a Request or a Misuse. INSTANTIATE_TEST_SUITE_P binds each table
 * of cases to the TEST_P body that runs it, so a new case is a new row. The PrintTo overloads give
 * googletest readable text for failures, and a last plain test covers arguments of a megabyte.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarven {

// Readable failure messages for the parser's results.
void PrintTo(const Request& request, std::ostream* out)
{
    *out << "Request{" << request.sense_key << ", " << request.error_code << ", "
         << request.qualifier << "}";
}

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Misuse.
// An enumerator without a case here prints nothing.
void PrintTo(Misuse misuse, std::ostream* out)
{
    switch (misuse) {
    case Misuse::missing_options:
        *out << "missing_options";
        break;
    case Misuse::illegal_option:
        *out << "illegal_option";
        break;
    case Misuse::malformed_option:
        *out << "malformed_option";
        break;
    }
}

}  // namespace tarven

namespace {

using tarven::CommandLine;
using tarven::Misuse;
using tarven::Request;

struct ValueCase {
    std::string text;
    std::int16_t value;
};

class ParseCodeValue : public testing::TestWithParam<ValueCase> {};

TEST_P(ParseCodeValue, ConvertsLikeTheFieldItFills)
{
    EXPECT_EQ(tarven::parse_code_value(GetParam().text), GetParam().value)
        << "text \"" << GetParam().text.substr(0, 40) << "\"";
}

// A leading zero does not mean octal, so 0017 is 17, and the first character that is no digit ends
// the number, so "4 2" is 4 and not 42.
const ValueCase decimal_cases[] = {
    {"4", 4},    {"0017", 17}, {"+4", 4},    {"-4", -4},
    {"4abc", 4}, {"4 2", 4},   {" \t 4", 4}, {"\t-4", -4},
};
INSTANTIATE_TEST_SUITE_P(Decimal, ParseCodeValue, testing::ValuesIn(decimal_cases));

// No digits is 0, never a failure; and only blanks and tabs are skipped.
const ValueCase no_number_cases[] = {
    {"", 0},    {"abc", 0}, {"+", 0},   {"-", 0},   {"+-4", 0},  {"- 4", 0},
    {"\n4", 0}, {"\r4", 0}, {"\v4", 0}, {"\f4", 0}, {"0x10", 0},
};
INSTANTIATE_TEST_SUITE_P(NoNumber, ParseCodeValue, testing::ValuesIn(no_number_cases));

// Modulo 2^16, read as signed. 10^20 + 4 tells wrapping from a library
// conversion that saturates, and 20,000 nines from one that overflows.
const ValueCase wrapping_cases[] = {
    {"32767", 32767},
    {"32768", -32768},
    {"65535", -1},
    {"65536", 0},
    {"65540", 4},
    {"-32768", -32768},
    {"-32769", 32767},
    {"-65535", 1},
    {"-65536", 0},
    {"100000000000000000004", 4},
    {"-100000000000000000004", -4},
    {std::string(20000, '9'), -1},
};
// 65540 is 65536 + 4 and leaves 4; 32768 has the sign bit set and reads as -32768. 2^16 divides
// 10^20000, so that many nines, one less, leave -1.
INSTANTIATE_TEST_SUITE_P(Wrapping, ParseCodeValue, testing::ValuesIn(wrapping_cases));

struct CommandLineCase {
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    std::string_view name;
    std::vector<const char*> arguments;
    CommandLine expected;
};

class ParseCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseCommandLine, GivesRequestOrMisuse)
{
    const CommandLine parsed = tarven::parse_command_line(GetParam().arguments);
    // The expected alternative picks the branch. ASSERT_NE leaves the test before a null pointer
    // is used, and its message, which reads the other alternative, is evaluated only when the
    // check fails.
    if (const auto* expected = std::get_if<Request>(&GetParam().expected)) {
        const auto* request = std::get_if<Request>(&parsed);
        ASSERT_NE(request, nullptr)
            << "misuse: " << testing::PrintToString(std::get<Misuse>(parsed));
        EXPECT_EQ(*request, *expected);
    } else {
        const auto* misuse = std::get_if<Misuse>(&parsed);
        ASSERT_NE(misuse, nullptr)
            << "request: " << testing::PrintToString(std::get<Request>(parsed));
        EXPECT_EQ(*misuse, std::get<Misuse>(GetParam().expected));
    }
}

std::string case_name(const testing::TestParamInfo<CommandLineCase>& info)
{
    return std::string(info.param.name);
}

// Options not given stay 0, and the two arguments needed may be the same option: /s:4 /s:5 gives
// Request{5, 0, 0}.
const CommandLineCase request_cases[] = {
    {"Example", {"/s:4", "/e:2"}, Request{4, 2, 0}},
    {"WithQualifier", {"/s:3", "/e:17", "/q:1"}, Request{3, 17, 1}},
    {"UpperCase", {"/S:4", "/E:2", "/Q:7"}, Request{4, 2, 7}},
    {"AnyOrder", {"/q:7", "/e:2", "/s:4"}, Request{4, 2, 7}},
    {"LaterOptionWins", {"/s:4", "/s:5"}, Request{5, 0, 0}},
    {"EmptyNumbers", {"/s:", "/e:"}, Request{0, 0, 0}},
    {"NumbersAsConverted", {"/s:-1", "/e:65535"}, Request{-1, -1, 0}},
    {"OnlyQualifiers", {"/q:1", "/q:2"}, Request{0, 0, 2}},
};
INSTANTIATE_TEST_SUITE_P(Requests, ParseCommandLine, testing::ValuesIn(request_cases), case_name);

// Too few arguments come first, so a lone "x" is missing_options. After that the first bad
// argument from the left decides: no leading slash is illegal_option, a slash without a known
// letter and a colon is malformed_option.
const CommandLineCase misuse_cases[] = {
    {"NoArguments", {}, Misuse::missing_options},
    {"OneGoodArgument", {"/s:4"}, Misuse::missing_options},
    {"OneBadArgument", {"x"}, Misuse::missing_options},
    {"NoSlash", {"s:4", "/e:2"}, Misuse::illegal_option},
    {"EmptyArgument", {"", "/e:2"}, Misuse::illegal_option},
    {"NoSlashLast", {"/s:4", "/e:2", "x"}, Misuse::illegal_option},
    {"NoColon", {"/s4", "/e:2"}, Misuse::malformed_option},
    {"WrongSeparator", {"/s;4", "/e:2"}, Misuse::malformed_option},
    {"LetterOnly", {"/s", "/e:2"}, Misuse::malformed_option},
    {"LoneSlash", {"/", "/e:2"}, Misuse::malformed_option},
    {"NoLetter", {"/::", "/e:2"}, Misuse::malformed_option},
    {"UnknownLetter", {"/x:1", "/e:2"}, Misuse::malformed_option},
    {"UnknownLetterLast", {"/s:4", "/e:2", "/v:1"}, Misuse::malformed_option},
    {"FirstFailureDecidesMalformed", {"/s4", "x"}, Misuse::malformed_option},
    {"FirstFailureDecidesIllegal", {"x", "/s4"}, Misuse::illegal_option},
};
INSTANTIATE_TEST_SUITE_P(Misuses, ParseCommandLine, testing::ValuesIn(misuse_cases), case_name);

// Longer than any system passes to a program, so only reachable here.
TEST(ParseCommandLine, ReadsAMegabyteArgument)
{
    // 2^20 nines wrap to -1 like the shorter run above, while the x after the 2 ends the error
    // code there.
    const std::string sense_key = "/s:" + std::string(1 << 20, '9');
    const std::string error_code = "/e:2" + std::string(1 << 20, 'x');
    const std::vector<const char*> arguments = {sense_key.c_str(), error_code.c_str()};
    EXPECT_EQ(tarven::parse_command_line(arguments), CommandLine(Request{-1, 2, 0}));
}

}  // namespace
