// The rows of both tables, as data: the lookups of sense_text.h search
// them, and the DOS program's tables are generated from them.
#ifndef TARVEN_SENSE_SENSE_TABLES_H
#define TARVEN_SENSE_SENSE_TABLES_H

#include "sense/sense_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace tarven {

// For a sense key outside the table, and for a qualifier that an error
// code does not list.
inline constexpr const char* unknown_text = "Unknown";
// For an error code that has no rows.
inline constexpr const char* vendor_unique_text = "Vendor Unique";

// Indexed by the sense key.
inline constexpr auto sense_key_names = std::to_array<const char*>({
    /* 0x0 */ "No sense",
    /* 0x1 */ "Recovered error",
    /* 0x2 */ "Not ready",
    /* 0x3 */ "Medium error",
    /* 0x4 */ "Hardware error",
    /* 0x5 */ "Illegal request",
    /* 0x6 */ "Unit attention",
    /* 0x7 */ "Write protected",
    /* 0x8 */ "Blank check",
    /* 0x9 */ "Vendor Specific",
    /* 0xA */ "Copy/Compare aborted",
    /* 0xB */ "Aborted command",
    /* 0xC */ "Equal",
    /* 0xD */ "Volume overflow",
    /* 0xE */ "Miscompare",
    /* 0xF */ "Reserved",
});

// One text and the pair of numbers that selects it. error_code_text first narrows the table to the
// rows of one code, then looks among them for the qualifier, so the order of the rows matters and
// a new one must go in its sorted place. Both numbers are widened for the comparison: a request
// for 258 does not find the rows of code 2.
struct ErrorCodeRow {
    // The binary search compares this field alone, so the rows of one code must stand together.
    // Code 0x11, for instance, yields a range of eleven rows.
    std::uint8_t code;
    // Tested one by one within the code's rows, so gaps are allowed: code 0x00 goes from 0x05 to
    // 0x11, and asking for 0x06 there gives unknown_text, while a code with no rows at all gives
    // vendor_unique_text. A request without /q searches for 0x00.
    std::uint8_t qualifier;
    // The lookup returns this very pointer, so the characters must outlive the call, as those of a
    // string literal do.
    const char* text;
};

// Sorted by code, then qualifier. A code with no rows is vendor unique.
inline constexpr auto error_code_rows = std::to_array<ErrorCodeRow>({
    {0x00, 0x00, "No additional information"},
    {0x00, 0x01, "Filemark Detected"},
    {0x00, 0x02, "End of Medium Detected"},
    {0x00, 0x03, "Setmark Detected"},
    {0x00, 0x04, "Beginning of Medium Detected"},
    {0x00, 0x05, "End of Data Detected"},
    {0x00, 0x11, "Audio Play in Progress"},
    {0x00, 0x12, "Audio Play Paused"},
    {0x00, 0x13, "Audio Play Completed"},
    {0x00, 0x14, "Audio Play Stopped Due to Error"},
    {0x00, 0x15, "No Audio Status to Return"},
    {0x01, 0x00, "No Index/Sector Signal"},
    {0x02, 0x00, "No Seek Complete"},
    {0x03, 0x00, "Write Fault"},
    {0x03, 0x01, "No Write Current"},
    {0x03, 0x02, "Excessive Write Errors"},
    {0x04, 0x00, "Unit Not Ready - No Cause"},
    {0x04, 0x01, "Unit is Becoming Ready"},
    {0x04, 0x02, "Unit Not Ready - Init Command Required"},
    {0x04, 0x03, "Unit Not Ready - Manual Intervention Required"},
    {0x04, 0x04, "Unit Not Ready - Format in Progress"},
    {0x05, 0x00, "Unit Not Responding to Selection"},
    {0x06, 0x00, "No Reference Position Found"},
    {0x07, 0x00, "Multiple Devices Selected"},
    {0x08, 0x00, "Unit Communication Failure"},
    {0x08, 0x01, "Unit Communication Timeout"},
    {0x08, 0x02, "Unit Communication Parity Error"},
    {0x09, 0x00, "Track Following Error"},
    {0x09, 0x01, "Tracking Servo Error"},
    {0x09, 0x02, "Servo Failure"},
    {0x09, 0x03, "Spindle Servo Failure"},
    {0x0A, 0x00, "Error Log Overflow"},
    {0x0C, 0x00, "Write Error"},
    {0x0C, 0x01, "Write Error - Recovered with Auto-reallocation"},
    {0x0C, 0x02, "Write Error - Auto-reallocation Failed"},
    {0x10, 0x00, "ID CRC Error"},
    {0x11, 0x00, "Unrecovered Read Error"},
    {0x11, 0x01, "Read Retries Exhausted"},
    {0x11, 0x02, "Error to Long to Correct"},
    {0x11, 0x03, "Multiple Read Errors"},
    {0x11, 0x04, "Unrecovered Read Error - Auto-reallocate Failed"},
    {0x11, 0x05, "Uncorrectable Error"},
    {0x11, 0x06, "Unrecovered Error"},
    {0x11, 0x07, "Data Resynchronization Error"},
    {0x11, 0x08, "Incomplete Block Read"},
    {0x11, 0x09, "No Gap Found"},
    {0x11, 0x0A, "Miscorrected Error"},
    {0x12, 0x00, "ID Field Address Mark Not Found"},
    {0x13, 0x00, "Data Address Mark Not Found"},
    {0x14, 0x00, "Recorded Entity Not Found"},
    {0x14, 0x01, "Record Not Found"},
    {0x14, 0x02, "Filemark Not Found"},
    {0x14, 0x03, "End of Data Not Found"},
    {0x14, 0x04, "Block Sequence Error"},
    {0x15, 0x00, "Random Positioning Error"},
    {0x15, 0x01, "Mechanical Positioning Error"},
    {0x15, 0x02, "Read Positioning Error"},
    {0x16, 0x00, "Data Synchronization Mark Error"},
    {0x17, 0x00, "Recovered Data with No ECC Applied"},
    {0x17, 0x01, "Recovered Data with Retries"},
    {0x17, 0x02, "Recovered Data with Positive Head Offset"},
    {0x17, 0x03, "Recovered Data with Negative Head Offset"},
    {0x17, 0x04, "Recovered Data with Retries and/or CDC"},
    {0x17, 0x05, "Recovered Data Using Previous Sector ID"},
    {0x17, 0x06, "Recovered Data w/o ECC - Data Auto-reallocated"},
    {0x18, 0x00, "Recovered Data with ECC"},
    {0x18, 0x01, "Recovered Data with ECC and Retries"},
    {0x18, 0x02, "Recovered Data with ECC/Retries"},
    {0x18, 0x03, "Recovered Data with CDC"},
    {0x18, 0x04, "Recovered Data"},
    {0x19, 0x00, "Defect List Error"},
    {0x19, 0x01, "Defect List Not Available"},
    {0x19, 0x02, "Defect List Error in Primary List"},
    {0x19, 0x03, "Defect List Error in Grown List"},
    {0x1A, 0x00, "Parameter List Length Error"},
    {0x1B, 0x00, "Synchronous Data Transfer Error"},
    {0x1C, 0x00, "Defect List Not Found"},
    {0x1C, 0x01, "Primary Defect List Not Found"},
    {0x1C, 0x02, "Grown Defect List Not Found"},
    {0x1D, 0x00, "Miscompare During Verify"},
    {0x1E, 0x00, "Recovered ID with ECC"},
    {0x20, 0x00, "Invalid Command Operation Code"},
    {0x21, 0x00, "Logical Block Out of Range"},
    {0x21, 0x01, "Invalid Element Address"},
    {0x22, 0x00, "Illegal Function for Device Type"},
    {0x24, 0x00, "Invalid Field in CDB"},
    {0x25, 0x00, "Logical Unit Not Supported"},
    {0x26, 0x00, "Invalid Field in Parameter List"},
    {0x26, 0x01, "Parameter Not Supported"},
    {0x26, 0x02, "Parameter Value Invalid"},
    {0x26, 0x03, "Threshold Parameters Not Supported"},
    {0x27, 0x00, "Write Protected"},
    {0x28, 0x00, "Not Ready to Ready Transition"},
    {0x28, 0x01, "Import/Export Element Accessed"},
    {0x29, 0x00, " Power On, Reset, or Bus Reset Occurred"},
    {0x2A, 0x00, "Parameters Changed"},
    {0x2A, 0x01, "Mode Parameters Changed"},
    {0x2A, 0x02, "Log Parameters Changed"},
    {0x2B, 0x00, "Copy Failed - Host Cannot Disconnect"},
    {0x2C, 0x00, "Command Sequence Error"},
    {0x2C, 0x01, "Too Many Windows Specified"},
    {0x2C, 0x02, "Invalid Combination of Windows Specified"},
    {0x2D, 0x00, "Overwrite Error on Update in Place"},
    {0x2F, 0x00, "Commands Cleared by Another Initiator"},
    {0x30, 0x00, "Incompatible Media Installed"},
    {0x30, 0x01, "Cannot Read - Unknown Format"},
    {0x30, 0x02, "Cannot Read - Incompatible Format"},
    {0x30, 0x03, "Cleaning Cartridged Installed"},
    {0x31, 0x00, "Medium Format Corrupted"},
    {0x31, 0x01, "Format Command Failed"},
    {0x32, 0x00, "No Spares Available"},
    {0x32, 0x01, "Defect List Update Failure"},
    {0x33, 0x00, "Tape Length Error"},
    {0x36, 0x00, "Ribbon/Ink/Toner Failure"},
    {0x37, 0x00, "Rounded Parameter"},
    {0x39, 0x00, "Saving Parameters Not Supported"},
    {0x3A, 0x00, "Medium Not Present"},
    {0x3B, 0x00, "Sequential Positioning Failure"},
    {0x3B, 0x01, "Tape Position Error at BOM"},
    {0x3B, 0x02, "Tape Position Error at EOM"},
    {0x3B, 0x03, "Tape/Printer Not Ready"},
    {0x3B, 0x04, "Slew Failure"},
    {0x3B, 0x05, "Paper Jam"},
    {0x3B, 0x06, "Failed to Sense Top of Form"},
    {0x3B, 0x07, "Failed to Sense Bottom of Form"},
    {0x3B, 0x08, "Reposition Error"},
    {0x3B, 0x09, "Read Past End of Media"},
    {0x3B, 0x0A, "Read Past Beginning of Media"},
    {0x3B, 0x0B, "Position Past End of Media"},
    {0x3B, 0x0C, "Position Past Beginning of Media"},
    {0x3B, 0x0D, "Medium Destination Element Full"},
    {0x3B, 0x0E, "Medium Source Element Empty"},
    {0x3D, 0x00, "Invalid Bits in Identify Message"},
    {0x3E, 0x00, "Unit Has Not Self-Configured Yet"},
    {0x3F, 0x00, "Target Operating Conditions Have Changed"},
    {0x3F, 0x01, "Microcode Has Changed"},
    {0x3F, 0x02, "Changed Operating Defination"},
    {0x3F, 0x03, "Inquiry Data has Changed"},
    // 0x40: vendor unique for every qualifier, so it has no rows.
    {0x41, 0x00, "Data Path Failure"},
    {0x42, 0x00, "Power On or Self Test Failure"},
    {0x43, 0x00, "Message Error"},
    {0x44, 0x00, "Internal Target Failure"},
    {0x45, 0x00, "Select/Reselect Failure"},
    {0x46, 0x00, "Unsuccessful Soft Reset"},
    {0x47, 0x00, "SCSI Parity Error"},
    {0x48, 0x00, "Initiator Detected Error Message Received"},
    {0x49, 0x00, "Invalid Message Error"},
    {0x4A, 0x00, "Command Phase Error"},
    {0x4B, 0x00, "Data Phase Error"},
    {0x4C, 0x00, "Unit Failed Self Configuration"},
    {0x4E, 0x00, "Overlapped Commands Attempted"},
    {0x50, 0x00, "Write Append Error"},
    {0x50, 0x01, "Write Append Position Error"},
    {0x50, 0x02, "Position Error Related to Timing"},
    {0x51, 0x00, "Erase Failure"},
    {0x52, 0x00, "Cartridge Fault"},
    {0x53, 0x00, "Media Load/Eject Failed"},
    {0x53, 0x01, "Unload Tape Failure"},
    {0x53, 0x02, "Media Removal Prevented"},
    {0x54, 0x00, "SCSI to Host Interface Failure"},
    {0x55, 0x00, "System Resource Failure"},
    {0x57, 0x00, "Unable to Recover Table of Contents"},
    {0x58, 0x00, "Generation Does Not Exist"},
    {0x59, 0x00, "Updated Block Read"},
    {0x5A, 0x00, "Operator Request or State Change Input"},
    {0x5A, 0x01, "Operator Media Removal Request"},
    {0x5A, 0x02, "Operator Selected Write Protect"},
    {0x5A, 0x03, "Operator Selected Write Permit"},
    {0x5B, 0x00, "Log Exception"},
    {0x5B, 0x01, "Threshold Condition Met"},
    {0x5B, 0x02, "Log Counter at Maximum"},
    {0x5B, 0x03, "Log List Codes Exhausted"},
    {0x5C, 0x00, "RPL Status Change"},
    {0x5C, 0x01, "Spindles Synchronized"},
    {0x5C, 0x02, "Spindles Not Synchronized"},
    {0x60, 0x00, "Lamp Failure"},
    {0x61, 0x00, "Video Acquisition Error"},
    {0x61, 0x01, "Unable to Acquire Video"},
    {0x61, 0x02, "Out of Focus"},
    {0x62, 0x00, "Scan Head Positioning Error"},
    {0x63, 0x00, "End of User Data Encountered"},
    {0x64, 0x00, "Illegal Mode for this Track"},
});

namespace table_checks {

// The test shared by both tables. longest_text_length is also a term of longest_report_line, the
// size of ReportLine's buffer. ReportLine::append copies without a bounds check, so a longer text
// has to be stopped here, during compilation.
constexpr bool fits_a_line(const char* text)
{
    // Null has to be ruled out first, since the other two tests read through the pointer. The size
    // leaves out the terminator, and a text of exactly longest_text_length passes, because the
    // line end has its own byte in the buffer.
    return text != nullptr && text[0] != '\0' &&
           std::string_view(text).size() <= longest_text_length;
}

constexpr bool all_named()
{
    // all_of is also true for an empty table, so this says nothing about the number of names,
    // which is asserted separately.
    return std::all_of(sense_key_names.begin(), sense_key_names.end(), fits_a_line);
}

// Strict order by code and then qualifier serves the lookup in two ways: equal_range needs the
// codes sorted to find a range, and with a pair listed twice find_if would return the first row
// and leave the second unreachable.
constexpr bool rows_ascend_without_repeats()
{
    // Holds for neighbours that break the order, so adjacent_find below searches for an offending
    // pair.
    const auto not_before = [](const ErrorCodeRow& row, const ErrorCodeRow& next) {
        // Pairs compare the code first and the qualifier only on a tie. From {0x00, 0x15} to
        // {0x01, 0x00} the qualifier falls, yet the pair rises, so the step is accepted. With >=
        // instead of >, two equal rows count as an offence too.
        return std::pair(row.code, row.qualifier) >= std::pair(next.code, next.qualifier);
    };
    // Reaching the end means that no offending pair was found. Comparing neighbours is enough, as
    // the order is transitive.
    return std::adjacent_find(error_code_rows.begin(), error_code_rows.end(), not_before) ==
           error_code_rows.end();
}

// Counts the places where the code changes from one row to the next, which gives the number of
// different codes only while equal codes are adjacent. A code split into two runs would be counted
// twice.
constexpr std::size_t count_codes()
{
    // The first row opens a code with no change before it, so it is counted in advance, unless the
    // table is empty.
    std::size_t codes = error_code_rows.empty() ? 0 : 1;
    for (std::size_t i = 1; i < error_code_rows.size(); ++i) {
        // Rows 0 to 10 share code 0x00 and leave the count at 1; row 11 (0x01) makes it 2, row 12
        // (0x02) 3 and row 13 (0x03) 4, where it stays for the two further rows of 0x03.
        if (error_code_rows[i].code != error_code_rows[i - 1].code) {
            ++codes;
        }
    }
    return codes;
}

constexpr bool all_texts_present()
{
    // The rows hold more than a text, so the lambda picks out the field that the shared test
    // takes.
    return std::all_of(error_code_rows.begin(), error_code_rows.end(),
                       [](const ErrorCodeRow& row) { return fits_a_line(row.text); });
}

}  // namespace table_checks

// The position is the key, so a name left out would move every later one to the wrong key. The
// count reveals that, but not two names exchanged, so their order needs care in an edit.
static_assert(sense_key_names.size() == 16, "a sense key is four bits");
static_assert(table_checks::all_named(), "every sense key has a name, none longer than promised");
static_assert(table_checks::rows_ascend_without_repeats(), "rows are in code order, each once");
// Notices a row lost or added by accident. A new qualifier for a listed code changes this number
// alone; a first row for a code not yet listed changes the 83 below as well.
static_assert(error_code_rows.size() == 182, "182 texts");
// Meaningful only together with the ordering assertion above, since count_codes counts runs of
// equal codes. Code 0x40 is not among them, having no rows.
static_assert(table_checks::count_codes() == 83, "83 codes list their qualifiers");
static_assert(table_checks::all_texts_present(),
              "no row has an empty text, none one longer than promised");

}  // namespace tarven

#endif
