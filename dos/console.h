#ifndef TARVEN_DOS_CONSOLE_H
#define TARVEN_DOS_CONSOLE_H

#include "app/console.h"

#include <array>
#include <string_view>

namespace dos {

// Standard output and standard error as DOS file handles 1 and 2, written
// as a text-mode program writes them: each "\n" goes out as CR LF.
class DosConsole final : public tarven::Console {
  public:
    const char* write(tarven::Stream stream, std::string_view bytes) override;

  private:
    const char* reason_for(unsigned error);

    std::array<char, sizeof "DOS error 65535"> reason_{};
};

}  // namespace dos

#endif
