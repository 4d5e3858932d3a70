#ifndef TARVEN_APP_USAGE_H
#define TARVEN_APP_USAGE_H

#include "app/console.h"

namespace tarven {

// Writes the usage text to standard error and ends the run with status 1.
[[noreturn]] void print_usage(Console& console);

}  // namespace tarven

#endif
