#include "sense/sense_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Transcribed from the standards' tables rather than derived from the code,
// so that a changed number or letter in any row of either table shows.
constexpr const char* tables_path = TARVEN_SENSE_TABLES_PATH;

std::vector<std::string_view> split_at_tabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (auto tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t')) {
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

std::optional<std::int16_t> to_code_value(std::string_view field)
{
    std::int16_t value = 0;
    const auto* const end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The text that the row's lookup gives, or nothing for a malformed row.
std::optional<std::string_view> look_up(const std::vector<std::string_view>& fields)
{
    if (fields.size() == 3 && fields[0] == "key") {
        if (const auto key = to_code_value(fields[1])) {
            return tarven::sense_key_text(*key);
        }
    }
    if (fields.size() == 4 && fields[0] == "code") {
        const auto code = to_code_value(fields[1]);
        const auto qualifier = to_code_value(fields[2]);
        if (code && qualifier) {
            return tarven::error_code_text(*code, *qualifier);
        }
    }
    return std::nullopt;
}

TEST(SenseTables, EveryRowGivesItsTranscribedText)
{
    // Binary, so that the texts are compared as the bytes of the file.
    std::ifstream file(tables_path, std::ios::binary);
    ASSERT_TRUE(file.is_open()) << "cannot open " << tables_path;

    int line_number = 0;
    int rows = 0;
    for (std::string line; std::getline(file, line);) {
        ++line_number;
        if (line.empty() || line.starts_with('#')) {
            continue;
        }
        ++rows;
        const auto fields = split_at_tabs(line);
        const auto looked_up = look_up(fields);
        if (!looked_up) {
            ADD_FAILURE() << tables_path << ":" << line_number << ": not a key or code row: \""
                          << line << "\"";
            continue;
        }
        const std::string_view transcribed = fields.back();
        EXPECT_EQ(*looked_up, transcribed) << tables_path << ":" << line_number;
    }
    EXPECT_GT(rows, 0) << tables_path << " has no rows";
}

}  // namespace
