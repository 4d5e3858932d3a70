#ifndef TARVEN_APP_REPORT_H
#define TARVEN_APP_REPORT_H

#include "app/command_line.h"

#include <cstdio>

namespace tarven {

// Writes the two report lines and flushes them. Returns false, with errno
// set, when they could not all be written.
bool write_report(std::FILE* out, const Request& request);

}  // namespace tarven

#endif
