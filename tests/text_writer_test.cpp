#include "dos/text_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using dos::TextWriter;

// What INT 21h function 40h gives back, as the writer reads it.
struct Written {
    std::uint16_t ax;
    bool failed;
};

// A DOS file handle that keeps every chunk it is given. The chunk numbered
// `failing` (from 0), if any, gets `failure` back instead of going out
// whole.
class FakeHandle {
  public:
    FakeHandle() = default;
    FakeHandle(std::size_t failing, Written failure) : failing_(failing), failure_(failure) {}

    auto writer()
    {
        return [this](const char* bytes, std::uint16_t size) {
            chunks_.emplace_back(bytes, size);
            return chunks_.size() - 1 == failing_ ? failure_ : Written{size, false};
        };
    }

    const std::vector<std::string>& chunks() const { return chunks_; }

  private:
    std::size_t failing_ = std::numeric_limits<std::size_t>::max();
    Written failure_{};
    std::vector<std::string> chunks_;
};

std::string with_cr_lf(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c == '\n') {
            result += '\r';
        }
        result += c;
    }
    return result;
}

// Line ends at many offsets, in several chunks.
std::string lines_of_growing_length()
{
    std::string text;
    for (std::size_t length = 0; length <= 40; ++length) {
        text += std::string(length, 'x') + '\n';
    }
    return text;
}

TEST(TextWriter, WritesEveryByteInChunksThatFit)
{
    const std::string texts[] = {
        "",
        "a",
        "\n",
        "a\nb\n",
        std::string(TextWriter::chunk_size - 1, 'x'),
        std::string(TextWriter::chunk_size, 'x'),
        std::string(TextWriter::chunk_size + 1, 'x'),
        // A CR LF that ends a chunk exactly, and one that cannot fit in it.
        std::string(TextWriter::chunk_size - 2, 'x') + '\n',
        std::string(TextWriter::chunk_size - 1, 'x') + '\n',
        std::string(TextWriter::chunk_size + 44, '\n'),
        lines_of_growing_length(),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message()
                     << text.size() << " bytes, \"" << text.substr(0, 20) << "\"...");
        FakeHandle handle;
        TextWriter writer;
        EXPECT_EQ(writer.write(text, handle.writer()), nullptr);
        std::string joined;
        for (const std::string& chunk : handle.chunks()) {
            EXPECT_LE(chunk.size(), TextWriter::chunk_size);
            // A write of no bytes would truncate a file at its position.
            EXPECT_FALSE(chunk.empty());
            joined += chunk;
        }
        EXPECT_EQ(joined, with_cr_lf(text));
    }
}

struct FailureCase {
    std::size_t failing_chunk;
    Written failure;
    const char* reason;
};

class TextWriterFailure : public testing::TestWithParam<FailureCase> {};

// A failure ends the write, whichever chunk meets it; a full disk shows as
// a short count, any other failure as a DOS error code.
TEST_P(TextWriterFailure, StopsAndSaysWhy)
{
    const FailureCase& c = GetParam();
    // Enough for three chunks.
    const std::string text(2 * TextWriter::chunk_size + 10, 'x');
    FakeHandle handle(c.failing_chunk, c.failure);
    TextWriter writer;
    EXPECT_STREQ(writer.write(text, handle.writer()), c.reason);
    EXPECT_EQ(handle.chunks().size(), c.failing_chunk + 1);
}

const FailureCase failure_cases[] = {
    {0, {0, false}, "Disk full"},
    {1, {100, false}, "Disk full"},
    {2, {11, false}, "Disk full"},
    {0, {5, true}, "Access denied"},
    {2, {6, true}, "Invalid handle"},
    // As "Fail" at the critical-error prompt of a write-protected floppy.
    {1, {83, true}, "DOS error 83"},
    {0, {1, true}, "DOS error 1"},
    {0, {65535, true}, "DOS error 65535"},
};
INSTANTIATE_TEST_SUITE_P(Failures, TextWriterFailure, testing::ValuesIn(failure_cases));

TEST(TextWriter, ReasonIsNotLeftOverFromTheLastOne)
{
    TextWriter writer;
    FakeHandle longest(0, {65535, true});
    EXPECT_STREQ(writer.write("x", longest.writer()), "DOS error 65535");
    FakeHandle shortest(0, {1, true});
    EXPECT_STREQ(writer.write("x", shortest.writer()), "DOS error 1");
}

}  // namespace
