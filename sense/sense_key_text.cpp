#include "sense/sense_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace tarven {
namespace {

// Indexed by the sense key.
constexpr auto sense_key_names = std::to_array<const char*>({
    /* 0x0 */ "No sense",
    /* 0x1 */ "Recovered error",
    /* 0x2 */ "Not ready",
    /* 0x3 */ "Medium error",
    /* 0x4 */ "Hardware error",
    /* 0x5 */ "Illegal request",
    /* 0x6 */ "Unit attention",
    /* 0x7 */ "Write protected",
    /* 0x8 */ "Blank check",
    /* 0x9 */ "Vendor Specific",
    /* 0xA */ "Copy/Compare aborted",
    /* 0xB */ "Aborted command",
    /* 0xC */ "Equal",
    /* 0xD */ "Volume overflow",
    /* 0xE */ "Miscompare",
    /* 0xF */ "Reserved",
});

static_assert(sense_key_names.size() == 16, "a sense key is four bits");

constexpr bool all_named()
{
    return std::all_of(sense_key_names.begin(), sense_key_names.end(), [](const char* name) {
        return name != nullptr && name[0] != '\0' &&
               std::string_view(name).size() <= longest_text_length;
    });
}
static_assert(all_named(), "every sense key has a name, none longer than promised");

}  // namespace

const char* sense_key_text(std::int16_t key)
{
    // Unsigned, so that a negative key falls outside the table too.
    const auto index = static_cast<std::uint16_t>(key);
    return index < sense_key_names.size() ? sense_key_names[index] : "Unknown";
}

}  // namespace tarven
