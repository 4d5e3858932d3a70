#include "app/report.h"

#include "sense/sense_text.h"

#include <cstdio>

namespace tarven {

bool write_report(std::FILE* out, const Request& request)
{
    const char* const key_text = sense_key_text(request.sense_key);
    const char* const code_text = error_code_text(request.error_code, request.qualifier);
    return std::fprintf(out, "Sense Key %d - \t%s\n", request.sense_key, key_text) >= 0 &&
           std::fprintf(out, "Error Code %d - \t%s\n", request.error_code, code_text) >= 0 &&
           std::fflush(out) == 0;
}

}  // namespace tarven
