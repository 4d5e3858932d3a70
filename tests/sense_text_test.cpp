/*
 * Checks the two text lookups against expected wording held in case arrays. Each array is fed to
 * one of two parameterized tests, so a single comparison serves listed values, values outside the
 * tables and odd spellings alike. The error code cases separate two fallbacks: a listed code with
 * an unlisted qualifier gives "Unknown", while a code with no rows gives "Vendor Unique" whatever
 * its qualifier. A final plain test sweeps codes that lie in gaps between listed ones.
 */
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
    // The expected side is a string_view, so the characters are compared, not the pointers. The
    // key is streamed because the struct has no printer of its own.
    EXPECT_EQ(tarven::sense_key_text(GetParam().key), GetParam().text) << "key " << GetParam().key;
}

const SenseKeyCase table_cases[] = {
    {0, "No sense"},  {3, "Medium error"}, {9, "Vendor Specific"}, {10, "Copy/Compare aborted"},
    {15, "Reserved"},
};
INSTANTIATE_TEST_SUITE_P(Table, SenseKeyText, testing::ValuesIn(table_cases));

// Values next to the table's edges, and negative ones that a careless
// signed or narrowed index would map onto a row.
const SenseKeyCase outside_table_cases[] = {
    {16, "Unknown"},  {256, "Unknown"},       {-1, "Unknown"},
    {-16, "Unknown"}, {INT16_MIN, "Unknown"}, {INT16_MAX, "Unknown"},
};
// Cut to eight bits, 256 would become 0 and give "No sense"; masking -16 with 15 would do the
// same.
INSTANTIATE_TEST_SUITE_P(OutsideTable, SenseKeyText, testing::ValuesIn(outside_table_cases));

struct ErrorCodeCase {
    std::int16_t code;
    std::int16_t qualifier;
    std::string_view text;
};

class ErrorCodeText : public testing::TestWithParam<ErrorCodeCase> {};

TEST_P(ErrorCodeText, DescribesTheCode)
{
    // Code and qualifier are both printed, as neither alone identifies a row: 0 with 17 and 0 with
    // 21 have different texts.
    EXPECT_EQ(tarven::error_code_text(GetParam().code, GetParam().qualifier), GetParam().text)
        << "code " << GetParam().code << ", qualifier " << GetParam().qualifier;
}

const ErrorCodeCase listed_cases[] = {
    {0, 0, "No additional information"},     {0, 17, "Audio Play in Progress"},
    {0, 21, "No Audio Status to Return"},    {2, 0, "No Seek Complete"},
    {9, 3, "Spindle Servo Failure"},         {10, 0, "Error Log Overflow"},
    {17, 1, "Read Retries Exhausted"},       {20, 1, "Record Not Found"},
    {59, 14, "Medium Source Element Empty"}, {100, 0, "Illegal Mode for this Track"},
};
INSTANTIATE_TEST_SUITE_P(Listed, ErrorCodeText, testing::ValuesIn(listed_cases));

// Texts whose odd spelling is part of the output that scripts match.
const ErrorCodeCase exact_wording_cases[] = {
    {17, 2, "Error to Long to Correct"},      {41, 0, " Power On, Reset, or Bus Reset Occurred"},
    {48, 3, "Cleaning Cartridged Installed"}, {63, 2, "Changed Operating Defination"},
    {63, 3, "Inquiry Data has Changed"},
};
INSTANTIATE_TEST_SUITE_P(ExactWording, ErrorCodeText, testing::ValuesIn(exact_wording_cases));

// Each code here has rows, but not for this qualifier. 0 with 16 and 22 sit just outside the
// listed 17 and 21, and 256 would pass for 0 if narrowed to a byte.
const ErrorCodeCase unlisted_qualifier_cases[] = {
    {0, 6, "Unknown"},   {0, 16, "Unknown"},  {0, 22, "Unknown"},  {0, 256, "Unknown"},
    {2, 1, "Unknown"},   {9, 4, "Unknown"},   {17, -1, "Unknown"}, {19, 1, "Unknown"},
    {59, 15, "Unknown"}, {100, 1, "Unknown"},
};
INSTANTIATE_TEST_SUITE_P(UnlistedQualifier, ErrorCodeText,
                         testing::ValuesIn(unlisted_qualifier_cases));

// Codes without rows, 64 among them, whatever the qualifier; and codes
// that only a narrowed or signed comparison would take for listed ones.
const ErrorCodeCase vendor_unique_cases[] = {
    {64, 0, "Vendor Unique"},        {64, 1, "Vendor Unique"},  {64, -1, "Vendor Unique"},
    {101, 0, "Vendor Unique"},       {128, 0, "Vendor Unique"}, {256, 0, "Vendor Unique"},
    {258, 0, "Vendor Unique"},       {-1, 0, "Vendor Unique"},  {-1, -1, "Vendor Unique"},
    {INT16_MIN, 0, "Vendor Unique"},
};
// 258 narrowed to a byte is 2, which with qualifier 0 would wrongly give "No Seek Complete".
INSTANTIATE_TEST_SUITE_P(VendorUnique, ErrorCodeText, testing::ValuesIn(vendor_unique_cases));

TEST(ErrorCodeText, UnlistedCodesBetweenListedOnesAreVendorUnique)
{
    for (const std::int16_t code : std::initializer_list<std::int16_t>{
             11, 13, 14, 15, 31, 35, 46, 52, 53, 56, 60, 77, 79, 86, 93, 94, 95}) {
        // Qualifier -1 gives "Unknown" for listed code 17, but must not do so here: the missing
        // code decides first.
        for (const std::int16_t qualifier : std::initializer_list<std::int16_t>{0, 1, -1}) {
            EXPECT_EQ(tarven::error_code_text(code, qualifier), std::string_view("Vendor Unique"))
                << "code " << code << ", qualifier " << qualifier;
        }
    }
}

}  // namespace
