#ifndef TARVEN_DOS_CONSOLE_H
#define TARVEN_DOS_CONSOLE_H

#include "app/console.h"
#include "dos/text_writer.h"

#include <string_view>

namespace dos {

// Standard output and standard error as DOS file handles 1 and 2, written
// as a text-mode program writes them: each "\n" goes out as CR LF.
class DosConsole final : public tarven::Console {
  public:
    const char* write(tarven::Stream stream, std::string_view bytes) override;

  private:
    TextWriter text_;
};

}  // namespace dos

#endif
