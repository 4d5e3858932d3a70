#include "app/console.h"
#include "app/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// The usage text ends the run; no test here expects it to.
void tarven::exit_process(int status)
{
    std::exit(status);
}

namespace {

using tarven::Stream;

// Takes the first `room` bytes of standard output, as a full disk does,
// and keeps everything for the test to compare.
class FillingConsole final : public tarven::Console {
  public:
    explicit FillingConsole(std::size_t room) : room_(room) {}

    const char* write(Stream stream, std::string_view bytes) override
    {
        if (stream == Stream::error) {
            error_.append(bytes);
            return nullptr;
        }
        const std::size_t taken = std::min(bytes.size(), room_ - output_.size());
        output_.append(bytes.substr(0, taken));
        return taken == bytes.size() ? nullptr : "Disk full";
    }

    const std::string& output() const { return output_; }
    const std::string& error() const { return error_; }

  private:
    std::size_t room_;
    std::string output_;
    std::string error_;
};

// Fails the first write to standard output, as a full pipe or another
// passing error may, and takes every later write whole.
class FirstWriteFailingConsole final : public tarven::Console {
  public:
    const char* write(Stream stream, std::string_view bytes) override
    {
        if (stream == Stream::error) {
            error_.append(bytes);
            return nullptr;
        }
        if (!failed_) {
            failed_ = true;
            return "Resource temporarily unavailable";
        }
        output_.append(bytes);
        return nullptr;
    }

    const std::string& output() const { return output_; }
    const std::string& error() const { return error_; }

  private:
    bool failed_ = false;
    std::string output_;
    std::string error_;
};

const std::vector<const char*> arguments = {"/s:3", "/e:17", "/q:1"};
constexpr std::string_view report = "Sense Key 3 - \tMedium error\n"
                                    "Error Code 17 - \tRead Retries Exhausted\n";

TEST(Run, WritesTheReportWhenThereIsRoom)
{
    for (const std::size_t room : {report.size(), report.size() + 1}) {
        FillingConsole console(room);
        EXPECT_EQ(tarven::run(arguments, console), tarven::status_success) << "room " << room;
        EXPECT_EQ(console.output(), report) << "room " << room;
        EXPECT_EQ(console.error(), "") << "room " << room;
    }
}

// Wherever the report is cut short, in either line or between them, the
// run fails and says why.
TEST(Run, FailsWhenTheReportIsCutShortAnywhere)
{
    for (std::size_t room = 0; room < report.size(); ++room) {
        FillingConsole console(room);
        EXPECT_EQ(tarven::run(arguments, console), tarven::status_failure) << "room " << room;
        EXPECT_EQ(console.output(), report.substr(0, room)) << "room " << room;
        EXPECT_EQ(console.error(), "tarven: write error: Disk full\n") << "room " << room;
    }
}

// The second line going out does not make up for the first.
TEST(Run, FailsWhenOnlyTheFirstWriteFails)
{
    FirstWriteFailingConsole console;
    EXPECT_EQ(tarven::run(arguments, console), tarven::status_failure);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.error(), "tarven: write error: Resource temporarily unavailable\n");
}

TEST(Run, IllegalOptionWritesNothingToOutput)
{
    FillingConsole console(report.size());
    const std::vector<const char*> illegal = {"s:4", "/e:2"};
    EXPECT_EQ(tarven::run(illegal, console), tarven::status_failure);
    EXPECT_EQ(console.output(), "");
    EXPECT_EQ(console.error(), "Illegal command line option\n");
}

}  // namespace
