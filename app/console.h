// What a platform gives the front end, beside the arguments: its two output
// streams, and the end of the process. All that the program decides stays
// in the front end.
#ifndef TARVEN_APP_CONSOLE_H
#define TARVEN_APP_CONSOLE_H

#include <string_view>

namespace tarven {

enum class Stream { output, error };

class Console {
  public:
    // Sends every byte, each "\n" as the platform ends a line. Returns
    // nullptr when all went out, else a short reason such as "Disk full".
    virtual const char* write(Stream stream, std::string_view bytes) = 0;

  protected:
    Console() = default;
    Console(const Console&) = default;
    Console& operator=(const Console&) = default;
    ~Console() = default;
};

// Ends the process with the status. Each platform defines it: a virtual
// call is not known not to return, and the usage text must not return.
[[noreturn]] void exit_process(int status);

}  // namespace tarven

#endif
