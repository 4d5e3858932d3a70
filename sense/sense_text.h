// Texts for the numbers of a SCSI error report: the sense key, and the
// additional sense code ("error code") refined by its qualifier.
#ifndef TARVEN_SENSE_SENSE_TEXT_H
#define TARVEN_SENSE_SENSE_TEXT_H

#include <cstddef>
#include <cstdint>

namespace tarven {

// No text of either table is longer, so a caller can size a line buffer.
inline constexpr std::size_t longest_text_length = 47;

// Both lookups take the values as the user typed them, so any 16-bit value
// is valid input; each returns a non-empty text with static lifetime.

// The name of a sense key, or "Unknown" outside 0 to 15.
const char* sense_key_text(std::int16_t key);

// The text for an error code and qualifier: "Vendor Unique" for a code the
// tables do not list, "Unknown" for a qualifier the code does not list.
const char* error_code_text(std::int16_t code, std::int16_t qualifier);

}  // namespace tarven

#endif
