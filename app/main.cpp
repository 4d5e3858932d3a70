#include "app/command_line.h"
#include "app/report.h"
#include "app/usage.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <variant>

namespace {

// A failure to write to standard error has nowhere to be reported, so
// those writes go unchecked.
[[noreturn]] void report_misuse(tarven::Misuse misuse)
{
    switch (misuse) {
    case tarven::Misuse::missing_options:
        static_cast<void>(std::fputs("You must supply the /s and /e options\n", stderr));
        tarven::print_usage();
    case tarven::Misuse::illegal_option:
        static_cast<void>(std::fputs("Illegal command line option\n", stderr));
        std::exit(EXIT_FAILURE);
    case tarven::Misuse::malformed_option:
        tarven::print_usage();
    }
    std::abort();
}

}  // namespace

int main(int argc, char* argv[])
{
    // argc may be 0 when the caller passes an empty argument vector.
    std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    if (!arguments.empty()) {
        arguments = arguments.subspan(1);
    }

    const tarven::CommandLine command_line = tarven::parse_command_line(arguments);
    if (const auto* misuse = std::get_if<tarven::Misuse>(&command_line)) {
        report_misuse(*misuse);
    }
    // A report that did not reach its reader is a failure, not a success.
    if (!tarven::write_report(stdout, *std::get_if<tarven::Request>(&command_line)) ||
        std::fclose(stdout) != 0) {
        static_cast<void>(std::fprintf(stderr, "tarven: write error: %s\n", std::strerror(errno)));
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
