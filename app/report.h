#ifndef TARVEN_APP_REPORT_H
#define TARVEN_APP_REPORT_H

#include "app/command_line.h"
#include "app/console.h"
#include "app/texts.h"
#include "sense/sense_text.h"

#include <algorithm>
#include <cstddef>

namespace tarven {

// No report line is longer, its line end included: the longer label, the
// longest value ("-32768"), the separator and the longest text.
inline constexpr std::size_t longest_report_line =
    std::max(sense_key_label.size(), error_code_label.size()) + sizeof "-32768" - 1 +
    report_separator.size() + longest_text_length + 1;

// Writes the two report lines to the console's output. Returns nullptr
// when both went out whole, else the console's reason.
const char* write_report(Console& console, const Request& request);

}  // namespace tarven

#endif
