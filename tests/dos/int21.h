// The DOS system call, INT 21h, for the few functions the programs use.
// Every pointer is an offset in the one segment a .COM program has.
#ifndef TARVEN_TESTS_DOS_INT21_H
#define TARVEN_TESTS_DOS_INT21_H

#include <cstdint>

namespace dos {

struct Int21Result {
    std::uint16_t ax;  // the value returned, or the DOS error code on failure
    bool failed;       // the carry flag
};

inline Int21Result int21(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                         std::uint16_t dx = 0)
{
    Int21Result result{};
    asm volatile("int $0x21"
                 : "=a"(result.ax), "=@ccc"(result.failed), "+b"(bx), "+c"(cx), "+d"(dx)
                 : "a"(ax)
                 : "memory");
    return result;
}

inline std::uint16_t offset_of(const void* pointer)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Function 40h: write to a file handle. Returns the bytes written.
inline Int21Result write_handle(std::uint16_t handle, const char* bytes, std::uint16_t size)
{
    return int21(0x4000, handle, size, offset_of(bytes));
}

// Function 4Ch: end the program with a return code.
[[noreturn]] inline void terminate(std::uint8_t return_code)
{
    asm volatile("int $0x21" : : "a"(0x4C00 | return_code));
    __builtin_unreachable();
}

}  // namespace dos

#endif
