// Text for a DOS file handle, apart from the system call that writes it,
// so that the host's tests can reach every chunk boundary and DOS error.
#ifndef TARVEN_DOS_TEXT_WRITER_H
#define TARVEN_DOS_TEXT_WRITER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dos {

// Writes text as a text-mode program does, each "\n" as CR LF, in chunks
// of at most chunk_size bytes. Each chunk goes to write_chunk(bytes, size),
// which returns what INT 21h function 40h does: `ax`, the count written
// or, when `failed` (the carry flag), the DOS error code.
class TextWriter {
  public:
    static constexpr std::size_t chunk_size = 256;

    // Returns nullptr when every byte went out, else a short reason.
    template <typename WriteChunk> const char* write(std::string_view bytes, WriteChunk write_chunk)
    {
        std::array<char, chunk_size> chunk{};
        std::size_t used = 0;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            for (; pos < bytes.size() && used + 2 <= chunk.size(); ++pos) {
                if (bytes[pos] == '\n') {
                    chunk[used++] = '\r';
                }
                chunk[used++] = bytes[pos];
            }
            const auto written = write_chunk(chunk.data(), static_cast<std::uint16_t>(used));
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

  private:
    const char* reason_for(unsigned error);

    std::array<char, sizeof "DOS error 65535"> reason_{};
};

}  // namespace dos

#endif
