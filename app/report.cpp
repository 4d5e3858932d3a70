#include "app/report.h"

#include "sense/sense_text.h"

#include <cstdio>

namespace tarven {

bool write_report(std::FILE* out, const Request& request)
{
    std::fprintf(out, "Sense Key %d - \t%s\n", request.sense_key, sense_key_text(request.sense_key));
    std::fprintf(out, "Error Code %d - \t%s\n", request.error_code,
                 error_code_text(request.error_code, request.qualifier));
    // The stream remembers a failed write, so checking once at the end
    // catches a failure in either line as well as in the flush.
    return std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace tarven
