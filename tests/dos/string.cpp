// The functions of <string.h> that freestanding code still calls: the four
// that a C++ compiler may emit for copies and comparisons of its own, and
// the two that std::string_view uses to measure and search.
#include <cstddef>

// The signatures are C's own.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
extern "C" {

void* memcpy(void* destination, const void* source, std::size_t size)
{
    void* d = destination;
    asm volatile("rep movsb" : "+D"(d), "+S"(source), "+c"(size) : : "memory");
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t size)
{
    auto* d = static_cast<unsigned char*>(destination);
    const auto* s = static_cast<const unsigned char*>(source);
    if (d <= s || d >= s + size) {
        return memcpy(destination, source, size);
    }
    // Overlapping with the source below: copy from the end down.
    d += size - 1;
    s += size - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
    return destination;
}

void* memset(void* destination, int value, std::size_t size)
{
    void* d = destination;
    asm volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(value) : "memory");
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t size)
{
    const auto* l = static_cast<const unsigned char*>(left);
    const auto* r = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < size; ++i) {
        if (l[i] != r[i]) {
            return l[i] < r[i] ? -1 : 1;
        }
    }
    return 0;
}
std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

void* memchr(const void* bytes, int value, std::size_t size)
{
    auto* b = static_cast<unsigned char*>(const_cast<void*>(bytes));
    for (std::size_t i = 0; i < size; ++i) {
        if (b[i] == static_cast<unsigned char>(value)) {
            return b + i;
        }
    }
    return nullptr;
}
}
// NOLINTEND(bugprone-easily-swappable-parameters)
