// The prover's paced progress lines, read as the program reads them: from a pipe on standard
// output.

#include "arithmetic/proof/prover/progress_lines.hpp"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace zintrova::test {
namespace {

using namespace std::chrono_literals;

// Standard output on a pipe for the test's length; lines read as they come.
class StdoutPipe {
  public:
    StdoutPipe() {
        std::fflush(stdout);
        int ends[2];
        if (::pipe(ends) != 0)
            return;
        read_ = ends[0];
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
    }
    ~StdoutPipe() {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        ::close(read_);
    }
    bool ok() const { return read_ >= 0; }
    // The next whole line, or nothing if none comes within a bound far past any pace.
    std::optional<std::string> Line() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end + 1);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd wanted{read_, POLLIN, 0};
            if (::poll(&wanted, 1, 30000) != 1)
                return std::nullopt;
            char chunk[256];
            const ssize_t got = ::read(read_, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

  private:
    int read_ = -1;
    int saved_ = -1;
    std::string buffer_;
};

// A state that does not change, as in a first level of many seconds, is written again, so the
// program hears from the proof however long the state stands; what changes is written as it
// changes.
TEST(ProgressLines, AStateThatStandsIsWrittenAgain) {
    StdoutPipe out;
    ASSERT_TRUE(out.ok());
    std::vector<std::string> lines;
    {
        prover::ProgressLines progress;
        progress.Tell({.bits = 3319, .levelBits = 3319});
        for (int i = 0; i < 3; ++i) {
            const auto line = out.Line();
            ASSERT_TRUE(line) << "no line " << i;
            lines.push_back(*line);
        }
        progress.Tell({.bits = 3319, .levelBits = 3300, .levels = 1});
        for (;;) {
            const auto line = out.Line();
            ASSERT_TRUE(line) << "the new state was not written";
            if (*line != lines[0]) {
                lines.push_back(*line);
                break;
            }
        }
    }
    const std::string first = ProgressLine({.bits = 3319, .levelBits = 3319});
    EXPECT_EQ(lines[0], first);
    EXPECT_EQ(lines[1], first);
    EXPECT_EQ(lines[2], first);
    EXPECT_EQ(lines[3], ProgressLine({.bits = 3319, .levelBits = 3300, .levels = 1}));
}

// The first state with a level settled is written at once, as the first and the check's are,
// so that a proof of a fraction of a second still tells its way down; the states between wait
// out the interval, and one that the check overtakes is not written.
TEST(ProgressLines, TheFirstLevelIsWrittenAtOnce) {
    StdoutPipe out;
    ASSERT_TRUE(out.ok());
    const ProverReport top{.bits = 1262, .levelBits = 1262};
    const ProverReport first{.bits = 1262, .levelBits = 1230, .levels = 1};
    const ProverReport second{.bits = 1262, .levelBits = 1200, .levels = 2};
    const ProverReport check{.bits = 1262, .levelBits = 60, .levels = 40, .checking = true};
    std::vector<std::string> lines;
    {
        prover::ProgressLines progress;
        progress.Tell(top);
        progress.Tell(first);
        progress.Tell(second);
        progress.Tell(check);
        for (;;) {
            const auto line = out.Line();
            ASSERT_TRUE(line) << "no check line after " << lines.size() << " lines";
            lines.push_back(*line);
            if (*line == ProgressLine(check))
                break;
        }
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], ProgressLine(top));
    EXPECT_EQ(lines[1], ProgressLine(first));
    // Only a test thread held back for the whole interval sees the second level written.
    EXPECT_LE(lines.size(), 4u);
    if (lines.size() == 4) {
        EXPECT_EQ(lines[2], ProgressLine(second));
    }
}

} // namespace
} // namespace zintrova::test
