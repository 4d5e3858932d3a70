#include "app/program.h"

#include "app/command_line.h"
#include "app/report.h"
#include "app/texts.h"
#include "app/usage.h"

#include <span>
#include <string_view>
#include <variant>

namespace tarven {
namespace {

// A failure to write to standard error has nowhere to be reported, so
// those writes go unchecked.
void complain(Console& console, std::string_view message)
{
    static_cast<void>(console.write(Stream::error, message));
}

int report_misuse(Console& console, Misuse misuse)
{
    switch (misuse) {
    case Misuse::missing_options:
        complain(console, missing_options_message);
        print_usage(console);
    case Misuse::illegal_option:
        complain(console, illegal_option_message);
        break;
    case Misuse::malformed_option:
        print_usage(console);
    }
    return status_failure;
}

}  // namespace

int run(std::span<const char* const> arguments, Console& console)
{
    const CommandLine command_line = parse_command_line(arguments);
    if (const auto* misuse = std::get_if<Misuse>(&command_line)) {
        return report_misuse(console, *misuse);
    }
    // A report that did not reach its reader is a failure, not a success.
    if (const char* reason = write_report(console, *std::get_if<Request>(&command_line))) {
        complain(console, write_error_prefix);
        complain(console, reason);
        complain(console, "\n");
        return status_failure;
    }
    return status_success;
}

}  // namespace tarven
