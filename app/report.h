#ifndef TARVEN_APP_REPORT_H
#define TARVEN_APP_REPORT_H

#include "app/command_line.h"
#include "app/console.h"

namespace tarven {

// Writes the two report lines to the console's output. Returns nullptr
// when both went out whole, else the console's reason.
const char* write_report(Console& console, const Request& request);

}  // namespace tarven

#endif
