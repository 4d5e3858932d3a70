/*
 * Maps the stream to a DOS handle and lets TextWriter cut and translate the bytes, calling
 * write_handle for each chunk.
 */
#include "dos/console.h"

#include "dos/int21.h"

#include <cstdint>
#include <string_view>

namespace dos {

const char* DosConsole::write(tarven::Stream stream, std::string_view bytes)
{
    const std::uint16_t handle = stream == tarven::Stream::output ? 1 : 2;
    return text_.write(bytes, [handle](const char* chunk, std::uint16_t size) {
        return write_handle(handle, chunk, size);
    });
}

}  // namespace dos
