#include "dos/console.h"

#include "dos/int21.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

const char* DosConsole::write(tarven::Stream stream, std::string_view bytes)
{
    const std::uint16_t handle = stream == tarven::Stream::output ? 1 : 2;
    std::array<char, 256> chunk{};
    std::size_t used = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        for (; pos < bytes.size() && used + 2 <= chunk.size(); ++pos) {
            if (bytes[pos] == '\n') {
                chunk[used++] = '\r';
            }
            chunk[used++] = bytes[pos];
        }
        const Int21Result written =
            write_handle(handle, chunk.data(), static_cast<std::uint16_t>(used));
        if (written.failed) {
            return reason_for(written.ax);
        }
        // DOS reports a full disk as a short count, not as an error.
        if (written.ax != used) {
            return "Disk full";
        }
        used = 0;
    }
    return nullptr;
}

const char* DosConsole::reason_for(unsigned error)
{
    switch (error) {
    case 5:
        return "Access denied";
    case 6:
        return "Invalid handle";
    default:
        constexpr std::string_view prefix = "DOS error ";
        char* const end = std::copy(prefix.begin(), prefix.end(), reason_.begin());
        *std::to_chars(end, reason_.end() - 1, error).ptr = '\0';
        return reason_.data();
    }
}

}  // namespace dos
