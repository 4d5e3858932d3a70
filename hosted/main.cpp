// The entry point on systems with a C library: Linux, Windows.
#include "app/console.h"
#include "app/program.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace {

// Standard I/O in text mode, so that Windows ends lines with CR LF. Each
// write is flushed, so a failure is known while it can still be reported.
class StdioConsole final : public tarven::Console {
  public:
    const char* write(tarven::Stream stream, std::string_view bytes) override
    {
        std::FILE* const file = stream == tarven::Stream::output ? stdout : stderr;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
            std::fflush(file) == 0) {
            return nullptr;
        }
        return std::strerror(errno);
    }
};

}  // namespace

void tarven::exit_process(int status)
{
    std::exit(status);
}

int main(int argc, char* argv[])
{
    // argc may be 0 when the caller passes an empty argument vector.
    std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    if (!arguments.empty()) {
        arguments = arguments.subspan(1);
    }
    StdioConsole console;
    return tarven::run(arguments, console);
}
