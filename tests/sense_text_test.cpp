#include "sense/sense_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace {

struct SenseKeyCase {
    std::int16_t key;
    std::string_view text;
};

class SenseKeyText : public testing::TestWithParam<SenseKeyCase> {};

TEST_P(SenseKeyText, NamesTheKey)
{
    EXPECT_EQ(tarven::sense_key_text(GetParam().key), GetParam().text) << "key " << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(Table, SenseKeyText, testing::Values(
    SenseKeyCase{0, "No sense"},
    SenseKeyCase{3, "Medium error"},
    SenseKeyCase{9, "Vendor Specific"},
    SenseKeyCase{10, "Copy/Compare aborted"},
    SenseKeyCase{15, "Reserved"}));

// Values next to the table's edges, and negative ones that a careless
// signed or narrowed index would map onto a row.
INSTANTIATE_TEST_SUITE_P(OutsideTable, SenseKeyText, testing::Values(
    SenseKeyCase{16, "Unknown"},
    SenseKeyCase{256, "Unknown"},
    SenseKeyCase{-1, "Unknown"},
    SenseKeyCase{-16, "Unknown"},
    SenseKeyCase{INT16_MIN, "Unknown"},
    SenseKeyCase{INT16_MAX, "Unknown"}));

struct ErrorCodeCase {
    std::int16_t code;
    std::int16_t qualifier;
    std::string_view text;
};

class ErrorCodeText : public testing::TestWithParam<ErrorCodeCase> {};

TEST_P(ErrorCodeText, DescribesTheCode)
{
    EXPECT_EQ(tarven::error_code_text(GetParam().code, GetParam().qualifier), GetParam().text)
        << "code " << GetParam().code << ", qualifier " << GetParam().qualifier;
}

INSTANTIATE_TEST_SUITE_P(Listed, ErrorCodeText, testing::Values(
    ErrorCodeCase{0, 0, "No additional information"},
    ErrorCodeCase{0, 17, "Audio Play in Progress"},
    ErrorCodeCase{0, 21, "No Audio Status to Return"},
    ErrorCodeCase{2, 0, "No Seek Complete"},
    ErrorCodeCase{9, 3, "Spindle Servo Failure"},
    ErrorCodeCase{10, 0, "Error Log Overflow"},
    ErrorCodeCase{17, 1, "Read Retries Exhausted"},
    ErrorCodeCase{20, 1, "Record Not Found"},
    ErrorCodeCase{59, 14, "Medium Source Element Empty"},
    ErrorCodeCase{100, 0, "Illegal Mode for this Track"}));

// Texts whose odd spelling is part of the output that scripts match.
INSTANTIATE_TEST_SUITE_P(ExactWording, ErrorCodeText, testing::Values(
    ErrorCodeCase{17, 2, "Error to Long to Correct"},
    ErrorCodeCase{41, 0, " Power On, Reset, or Bus Reset Occurred"},
    ErrorCodeCase{48, 3, "Cleaning Cartridged Installed"},
    ErrorCodeCase{63, 2, "Changed Operating Defination"},
    ErrorCodeCase{63, 3, "Inquiry Data has Changed"}));

INSTANTIATE_TEST_SUITE_P(UnlistedQualifier, ErrorCodeText, testing::Values(
    ErrorCodeCase{0, 6, "Unknown"},
    ErrorCodeCase{0, 16, "Unknown"},
    ErrorCodeCase{0, 22, "Unknown"},
    ErrorCodeCase{0, 256, "Unknown"},
    ErrorCodeCase{2, 1, "Unknown"},
    ErrorCodeCase{9, 4, "Unknown"},
    ErrorCodeCase{17, -1, "Unknown"},
    ErrorCodeCase{19, 1, "Unknown"},
    ErrorCodeCase{59, 15, "Unknown"},
    ErrorCodeCase{100, 1, "Unknown"}));

// Codes without rows, 64 among them, whatever the qualifier; and codes
// that only a narrowed or signed comparison would take for listed ones.
INSTANTIATE_TEST_SUITE_P(VendorUnique, ErrorCodeText, testing::Values(
    ErrorCodeCase{64, 0, "Vendor Unique"},
    ErrorCodeCase{64, 1, "Vendor Unique"},
    ErrorCodeCase{64, -1, "Vendor Unique"},
    ErrorCodeCase{11, 0, "Vendor Unique"},
    ErrorCodeCase{95, 0, "Vendor Unique"},
    ErrorCodeCase{101, 0, "Vendor Unique"},
    ErrorCodeCase{128, 0, "Vendor Unique"},
    ErrorCodeCase{256, 0, "Vendor Unique"},
    ErrorCodeCase{258, 0, "Vendor Unique"},
    ErrorCodeCase{-1, 0, "Vendor Unique"},
    ErrorCodeCase{-1, -1, "Vendor Unique"},
    ErrorCodeCase{INT16_MIN, 0, "Vendor Unique"}));

TEST(ErrorCodeText, UnlistedCodesBetweenListedOnesAreVendorUnique)
{
    for (const std::int16_t code : std::initializer_list<std::int16_t>{11, 13, 14, 15, 31, 35, 46, 52, 53, 56, 60, 77, 79, 86, 93, 94, 95}) {
        for (const std::int16_t qualifier : std::initializer_list<std::int16_t>{0, 1, -1}) {
            EXPECT_EQ(tarven::error_code_text(code, qualifier), std::string_view("Vendor Unique"))
                << "code " << code << ", qualifier " << qualifier;
        }
    }
}

}  // namespace
