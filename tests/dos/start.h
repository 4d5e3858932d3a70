// The start of a .COM program: what runs before its main function.
#ifndef TARVEN_TESTS_DOS_START_H
#define TARVEN_TESTS_DOS_START_H

#include <span>

namespace dos {

// Defined by each program: its main function, given the arguments split
// from the command tail (no program name). Returns the DOS return code.
int program_main(std::span<const char* const> arguments);

}  // namespace dos

#endif
