#include "app/usage.h"

#include "app/program.h"
#include "app/texts.h"

namespace tarven {

void print_usage(Console& console)
{
    // A failure to write to standard error has nowhere to be reported.
    static_cast<void>(console.write(Stream::error, usage_text));
    exit_process(status_failure);
}

}  // namespace tarven
