#include "app/report.h"

#include "app/texts.h"
#include "sense/sense_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarven {
namespace {

// One report line, built in place: no allocation, and no printf, so every
// platform formats it the same way.
class ReportLine {
  public:
    ReportLine(std::string_view label, std::int16_t value, std::string_view text)
    {
        append(label);
        end_ = std::to_chars(end_, buffer_.end(), value).ptr;
        append(report_separator);
        append(text);
        append("\n");
    }

    std::string_view bytes() const
    {
        return {buffer_.data(), static_cast<std::size_t>(end_ - buffer_.data())};
    }

  private:
    void append(std::string_view piece)
    {
        // Room is ensured by the buffer's size, which the texts' bound sets.
        end_ = std::copy(piece.begin(), piece.end(), end_);
    }

    std::array<char, longest_report_line> buffer_{};
    char* end_ = buffer_.data();
};

}  // namespace

const char* write_report(Console& console, const Request& request)
{
    const ReportLine key_line(sense_key_label, request.sense_key,
                              sense_key_text(request.sense_key));
    if (const char* reason = console.write(Stream::output, key_line.bytes())) {
        return reason;
    }
    const ReportLine code_line(error_code_label, request.error_code,
                               error_code_text(request.error_code, request.qualifier));
    return console.write(Stream::output, code_line.bytes());
}

}  // namespace tarven
