// The whole dialogue with the user, for any platform that lends a console.
#ifndef TARVEN_APP_PROGRAM_H
#define TARVEN_APP_PROGRAM_H

#include "app/console.h"

#include <span>

namespace tarven {

inline constexpr int status_success = 0;
inline constexpr int status_failure = 1;

// The arguments exclude the program name. Returns the exit status, except
// where the usage text ends the run through the console.
int run(std::span<const char* const> arguments, Console& console);

}  // namespace tarven

#endif
