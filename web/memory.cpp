// The module's allocator, copies and fill, linked in place of the C
// library's, which are most of its size: tarven allocates nothing itself,
// and each run is a fresh instance whose only allocations are the C
// library's room for the arguments, so memory is handed out in turn and
// never given back; and a run copies and fills a few hundred bytes, so a
// byte at a time is soon enough.
// The page carries the module as it is, and the smaller it is, the sooner
// an engine has compiled it.
#include <cstddef>
#include <cstdint>

// Where the linker ends the module's own data; memory beyond is free.
extern "C" unsigned char __heap_base;

namespace {

constexpr std::uintptr_t page_size = 65536;
std::uintptr_t heap_end = 0;

}  // namespace

extern "C" {

void* malloc(std::size_t size)
{
    constexpr std::uintptr_t alignment = alignof(std::max_align_t);
    if (heap_end == 0) {
        heap_end = reinterpret_cast<std::uintptr_t>(&__heap_base);
    }
    const std::uintptr_t start = (heap_end + alignment - 1) & ~(alignment - 1);
    if (size > SIZE_MAX - start) {
        return nullptr;
    }
    const std::uintptr_t end = start + size;
    const std::uintptr_t memory_end = __builtin_wasm_memory_size(0) * page_size;
    if (end > memory_end) {
        const std::uintptr_t pages = (end - memory_end + page_size - 1) / page_size;
        if (__builtin_wasm_memory_grow(0, pages) == SIZE_MAX) {
            return nullptr;
        }
    }
    heap_end = end;
    return reinterpret_cast<void*>(start);
}

void free(void* /*allocated*/) {}

// Memory that malloc hands out has never been used, so it holds zeros.
void* calloc(std::size_t count, std::size_t size)
{
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    return malloc(count * size);
}

// Compiled with -fno-builtin, which keeps a compiler from taking these
// loops for what they are and calling memcpy, memmove or memset for them.
void* memcpy(void* to, const void* from, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    for (std::size_t at = 0; at < size; ++at) {
        out[at] = in[at];
    }
    return to;
}

void* memmove(void* to, const void* from, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (out < in) {
        return memcpy(to, from, size);
    }
    for (std::size_t at = size; at > 0; --at) {
        out[at - 1] = in[at - 1];
    }
    return to;
}

void* memset(void* to, int value, std::size_t size)
{
    auto* out = static_cast<unsigned char*>(to);
    for (std::size_t at = 0; at < size; ++at) {
        out[at] = static_cast<unsigned char>(value);
    }
    return to;
}
}
