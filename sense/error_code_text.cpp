#include "sense/sense_text.h"

#include "sense/sense_tables.h"

#include <algorithm>
#include <cstdint>

namespace tarven {
namespace {

// Orders rows against a wanted code in both directions, for std::equal_range.
struct ByCode {
    constexpr bool operator()(const ErrorCodeRow& row, std::uint16_t code) const
    {
        return row.code < code;
    }
    constexpr bool operator()(std::uint16_t code, const ErrorCodeRow& row) const
    {
        return code < row.code;
    }
};

}  // namespace

// The pair comes in the order of the report, code then qualifier.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
const char* error_code_text(std::int16_t code, std::int16_t qualifier)
{
    // Compared unsigned and unnarrowed, so that neither a negative value
    // nor one past 255 can match a row.
    const auto wanted_code = static_cast<std::uint16_t>(code);
    const auto wanted_qualifier = static_cast<std::uint16_t>(qualifier);

    const auto [first, last] =
        std::equal_range(error_code_rows.begin(), error_code_rows.end(), wanted_code, ByCode{});
    if (first == last) {
        return vendor_unique_text;
    }
    const auto* const row = std::find_if(first, last, [=](const ErrorCodeRow& candidate) {
        return candidate.qualifier == wanted_qualifier;
    });
    return row != last ? row->text : unknown_text;
}

}  // namespace tarven
