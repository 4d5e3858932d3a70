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

INSTANTIATE_TEST_SUITE_P(Decimal, ParseCodeValue, testing::Values(
    ValueCase{"4", 4},
    ValueCase{"0017", 17},
    ValueCase{"+4", 4},
    ValueCase{"-4", -4},
    ValueCase{"4abc", 4},
    ValueCase{"4 2", 4},
    ValueCase{" \t 4", 4},
    ValueCase{"\t-4", -4}));

// No digits is 0, never a failure; and only blanks and tabs are skipped.
INSTANTIATE_TEST_SUITE_P(NoNumber, ParseCodeValue, testing::Values(
    ValueCase{"", 0},
    ValueCase{"abc", 0},
    ValueCase{"+", 0},
    ValueCase{"-", 0},
    ValueCase{"+-4", 0},
    ValueCase{"- 4", 0},
    ValueCase{"\n4", 0},
    ValueCase{"\r4", 0},
    ValueCase{"\v4", 0},
    ValueCase{"\f4", 0},
    ValueCase{"0x10", 0}));

// Modulo 2^16, read as signed. 10^20 + 4 tells wrapping from a library
// conversion that saturates, and 20,000 nines from one that overflows.
INSTANTIATE_TEST_SUITE_P(Wrapping, ParseCodeValue, testing::Values(
    ValueCase{"32767", 32767},
    ValueCase{"32768", -32768},
    ValueCase{"65535", -1},
    ValueCase{"65536", 0},
    ValueCase{"65540", 4},
    ValueCase{"-32768", -32768},
    ValueCase{"-32769", 32767},
    ValueCase{"-65535", 1},
    ValueCase{"-65536", 0},
    ValueCase{"100000000000000000004", 4},
    ValueCase{"-100000000000000000004", -4},
    ValueCase{std::string(20000, '9'), -1}));

struct CommandLineCase {
    std::string_view name;
    std::vector<const char*> arguments;
    CommandLine expected;
};

class ParseCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ParseCommandLine, GivesRequestOrMisuse)
{
    const CommandLine parsed = tarven::parse_command_line(GetParam().arguments);
    if (const auto* expected = std::get_if<Request>(&GetParam().expected)) {
        const auto* request = std::get_if<Request>(&parsed);
        ASSERT_NE(request, nullptr) << "misuse: " << testing::PrintToString(std::get<Misuse>(parsed));
        EXPECT_EQ(*request, *expected);
    } else {
        const auto* misuse = std::get_if<Misuse>(&parsed);
        ASSERT_NE(misuse, nullptr) << "request: " << testing::PrintToString(std::get<Request>(parsed));
        EXPECT_EQ(*misuse, std::get<Misuse>(GetParam().expected));
    }
}

std::string case_name(const testing::TestParamInfo<CommandLineCase>& info)
{
    return std::string(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Requests, ParseCommandLine, testing::Values(
    CommandLineCase{"Example", {"/s:4", "/e:2"}, Request{4, 2, 0}},
    CommandLineCase{"WithQualifier", {"/s:3", "/e:17", "/q:1"}, Request{3, 17, 1}},
    CommandLineCase{"UpperCase", {"/S:4", "/E:2", "/Q:7"}, Request{4, 2, 7}},
    CommandLineCase{"AnyOrder", {"/q:7", "/e:2", "/s:4"}, Request{4, 2, 7}},
    CommandLineCase{"LaterOptionWins", {"/s:4", "/s:5"}, Request{5, 0, 0}},
    CommandLineCase{"EmptyNumbers", {"/s:", "/e:"}, Request{0, 0, 0}},
    CommandLineCase{"NumbersAsConverted", {"/s:-1", "/e:65535"}, Request{-1, -1, 0}},
    CommandLineCase{"OnlyQualifiers", {"/q:1", "/q:2"}, Request{0, 0, 2}}),
    case_name);

INSTANTIATE_TEST_SUITE_P(Misuses, ParseCommandLine, testing::Values(
    CommandLineCase{"NoArguments", {}, Misuse::missing_options},
    CommandLineCase{"OneGoodArgument", {"/s:4"}, Misuse::missing_options},
    CommandLineCase{"OneBadArgument", {"x"}, Misuse::missing_options},
    CommandLineCase{"NoSlash", {"s:4", "/e:2"}, Misuse::illegal_option},
    CommandLineCase{"EmptyArgument", {"", "/e:2"}, Misuse::illegal_option},
    CommandLineCase{"NoSlashLast", {"/s:4", "/e:2", "x"}, Misuse::illegal_option},
    CommandLineCase{"NoColon", {"/s4", "/e:2"}, Misuse::malformed_option},
    CommandLineCase{"WrongSeparator", {"/s;4", "/e:2"}, Misuse::malformed_option},
    CommandLineCase{"LetterOnly", {"/s", "/e:2"}, Misuse::malformed_option},
    CommandLineCase{"LoneSlash", {"/", "/e:2"}, Misuse::malformed_option},
    CommandLineCase{"NoLetter", {"/::", "/e:2"}, Misuse::malformed_option},
    CommandLineCase{"UnknownLetter", {"/x:1", "/e:2"}, Misuse::malformed_option},
    CommandLineCase{"UnknownLetterLast", {"/s:4", "/e:2", "/v:1"}, Misuse::malformed_option},
    CommandLineCase{"FirstFailureDecidesMalformed", {"/s4", "x"}, Misuse::malformed_option},
    CommandLineCase{"FirstFailureDecidesIllegal", {"x", "/s4"}, Misuse::illegal_option}),
    case_name);

}  // namespace
