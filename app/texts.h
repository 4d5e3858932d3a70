// Every text that the front end writes, in one place: the front end
// writes them, and the DOS program's texts are generated from them.
#ifndef TARVEN_APP_TEXTS_H
#define TARVEN_APP_TEXTS_H

#include <string_view>

namespace tarven {

inline constexpr std::string_view usage_text =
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

inline constexpr std::string_view missing_options_message =
    "You must supply the /s and /e options\n";
inline constexpr std::string_view illegal_option_message = "Illegal command line option\n";
// Followed by the reason and a line end.
inline constexpr std::string_view write_error_prefix = "tarven: write error: ";

// A report line is the label, the value in signed decimal, the separator,
// the text and a line end.
inline constexpr std::string_view sense_key_label = "Sense Key ";
inline constexpr std::string_view error_code_label = "Error Code ";
inline constexpr std::string_view report_separator = " - \t";

}  // namespace tarven

#endif
