#include "app/usage.h"

#include "app/program.h"

#include <string_view>

namespace tarven {
namespace {

constexpr std::string_view usage_text =
    "You must use the format /o:n\n"
    "Where [o] = either /s, /e, or /q\n"
    "The /q command line flag is optional\n"
    "S = Sense Key\n"
    "E = Error Code\n"
    "Q = Additional Qualifier\n"
    "and [n] is the decimal value of the code\n"
    "If you don't know the error code, just use 0\n"
    "\nThe Adaptec BIOS routines report the sense key and error codes like: 0402,\n"
    "where 04 is the sense key and 02 is the error code.  The values reported are\n"
    "in hex and must be converted to decimal to be used by this program.\n"
    "Using the above example, you would type\n"
    "tarven /s:4 /e:2\n"
    "\nThis program was written directly from the SCSI-1 and SCSI-2 specifications\n"
    "and does not take into account vendor unique errors.  If a code is reported\n"
    "as vendor unique or unknown, you must contact the manufacturer of the SCSI\n"
    "device for the actual error.  The Additional qualifier will not print, but\n"
    "makes a difference to the error code.\n\n"
    "TARVEN V1.0 by Velmorin\n";

}  // namespace

void print_usage(Console& console)
{
    // A failure to write to standard error has nowhere to be reported.
    static_cast<void>(console.write(Stream::error, usage_text));
    exit_process(status_failure);
}

}  // namespace tarven
