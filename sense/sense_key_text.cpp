#include "sense/sense_text.h"

#include "sense/sense_tables.h"

#include <cstdint>

namespace tarven {

const char* sense_key_text(std::int16_t key)
{
    // Unsigned, so that a negative key falls outside the table too.
    const auto index = static_cast<std::uint16_t>(key);
    return index < sense_key_names.size() ? sense_key_names[index] : unknown_text;
}

}  // namespace tarven
