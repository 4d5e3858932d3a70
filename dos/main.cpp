// tarven on DOS: the front end, given the DOS console.
#include "app/console.h"
#include "app/program.h"
#include "dos/console.h"
#include "dos/int21.h"
#include "dos/start.h"

#include <cstdint>
#include <span>

void tarven::exit_process(int status)
{
    dos::terminate(static_cast<std::uint8_t>(status));
}

int dos::program_main(std::span<const char* const> arguments)
{
    DosConsole console;
    return tarven::run(arguments, console);
}
