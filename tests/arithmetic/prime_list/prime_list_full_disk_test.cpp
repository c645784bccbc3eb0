// A disk that is really full: a small tmpfs mounted in a private mount namespace, which goes
// away with the test process. Needs root (or the capability to mount); skipped otherwise.
#include "arithmetic/prime_list/prime_list.hpp"
#include "tests/support/list_files.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <regex>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zintrova::test {
namespace {

class SmallDisk : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no private mount namespace: " << std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "cannot make the mounts private: " << std::strerror(errno);
        if (::mount("zintrova-test", folder_.path().c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        mounted_ = true;
        WriteFile(list(), kOldList);
    }

    void TearDown() override {
        if (mounted_)
            ::umount2(folder_.path().c_str(), MNT_DETACH);
    }

    std::filesystem::path list() const { return folder_ / "primes.txt"; }

    void ExpectEarlierListKept() const {
        WaitForListReleases();
        EXPECT_EQ(ReadFile(list()), kOldList);
        EXPECT_EQ(TempFilesIn(folder_.path()), std::vector<std::string>{});
    }

    // Takes every free byte, as another program might while the list is written.
    void FillDisk() const {
        const int fd = ::open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        static const char chunk[4096] = {};
        while (::write(fd, chunk, sizeof chunk) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    static constexpr const char* kOldList = " 2 \r\n 3 \r\n 5 \r\n 7 \r\n earlier \r\n";
    TempFolder folder_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, DiskFillingUpWhileWritingFailsAndKeepsIt) {
    bool filled = false;
    const ListResult result = WritePrimeList(folder_.path(), 1e5, {}, [&](double) {
        if (!filled)
            FillDisk();
        filled = true;
    });
    EXPECT_TRUE(filled);
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, std::generic_category().message(ENOSPC));
    ExpectEarlierListKept();
}

TEST_F(SmallDisk, ListLargerThanTheFreeSpaceIsRefusedAndOneThatFitsIsWritten) {
    // About 8 MB of list for the 4 MB disk, then about 90 kB.
    const ListResult refused = WritePrimeList(folder_.path(), 1e7);
    EXPECT_EQ(StatusName(refused.status), "NoRoom");
    EXPECT_NE(refused.reason.find(" MB, but only "), std::string::npos) << refused.reason;
    EXPECT_NE(refused.reason.find(" MB is free"), std::string::npos) << refused.reason;
    ExpectEarlierListKept();

    const ListResult written = WritePrimeList(folder_.path(), 1e5);
    EXPECT_EQ(StatusName(written.status), "Written");
    // 4, 21, 143, 1061 and 8363 primes of one to five digits, in d + 4 bytes each.
    EXPECT_EQ(std::filesystem::file_size(list()), 4u * 5 + 21 * 6 + 143 * 7 + 1061 * 8 + 8363 * 9);
}

// A child process that is killed, at the latest when the test ends however it ends.
class KilledRun {
  public:
    explicit KilledRun(pid_t pid) : pid_(pid) {}
    ~KilledRun() { Kill(); }
    KilledRun(const KilledRun&) = delete;
    KilledRun& operator=(const KilledRun&) = delete;
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    pid_t pid_;
};

// Stands in for the naming of a complete nameless list: tells the parent through this pipe and
// waits there to be killed. The look at the start, with the name ".", goes through.
int pausedAtNaming = -1;
int PauseAtNaming(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (std::strcmp(to, ".") == 0)
        return ::linkat(fromFolder, from, toFolder, to, flags);
    const char ready = 'n';
    (void)!::write(pausedAtNaming, &ready, 1);
    for (;;)
        ::pause();
}

// A run killed with its whole list written but not yet named, and an abandoned temporary file as
// a run without nameless files would leave, together hold more than the disk can spare beside the
// new list. What they hold counts as free, so the same list is written. The killed run waits at
// the naming, so it can neither finish nor be killed before its list is on the disk.
TEST_F(SmallDisk, LeftoversOfKilledRunsDoNotCrowdOutTheList) {
    constexpr double kBound = 3e6; // about 2.4 MB of list on the 4 MB disk
    std::filesystem::remove(list());
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        pausedAtNaming = ready[1];
        PrimeListFile::SetLink(PauseAtNaming);
        WritePrimeList(folder_.path(), kBound);
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    KilledRun run(pid);
    ::close(ready[1]);
    char seen = 0;
    const ssize_t told = ::read(ready[0], &seen, 1);
    ::close(ready[0]);
    ASSERT_EQ(told, 1) << "the run ended before it came to name its list";
    {
        const int fd = ::open((folder_ / ".primes.txt.zintrova-Ab12Cd34").c_str(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'x');
        for (int i = 0; i < 24; ++i)
            ASSERT_EQ(::write(fd, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        ::close(fd);
    }
    run.Kill();

    const ListResult result = WritePrimeList(folder_.path(), kBound);
    EXPECT_EQ(StatusName(result.status), "Written") << result.reason;
    WaitForListReleases();
    EXPECT_EQ(TempFilesIn(folder_.path()), std::vector<std::string>{});
}

// primes.txt on a large disk is a link to the list on the small one: the room that counts is
// where the list goes.
TEST_F(SmallDisk, LinkOntoTheSmallDiskIsMeasuredThere) {
    const TempFolder elsewhere;
    std::filesystem::create_symlink(list(), elsewhere / "primes.txt");
    const ListResult refused = WritePrimeList(elsewhere.path(), 1e7);
    EXPECT_EQ(StatusName(refused.status), "NoRoom") << refused.reason;
    EXPECT_TRUE(refused.earlierKept);
    ExpectEarlierListKept();
    EXPECT_TRUE(std::filesystem::is_symlink(elsewhere / "primes.txt"));
}

// A list just larger than the free space: the two figures must differ as the sizes do.
TEST_F(SmallDisk, RefusalShowsTwoDifferentFigures) {
    const double available = static_cast<double>(std::filesystem::space(folder_.path()).available);
    double low = 3;
    double high = 1e9;
    while (high - low > 1) {
        const double middle = std::floor((low + high) / 2);
        (ListSizeUpperBound(middle) > available ? high : low) = middle;
    }
    const ListResult refused = WritePrimeList(folder_.path(), high);
    ASSERT_EQ(StatusName(refused.status), "NoRoom");
    const std::regex figures(R"(needs up to (.+), but only (.+) is free)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(refused.reason, match, figures)) << refused.reason;
    EXPECT_NE(match[1].str(), match[2].str()) << refused.reason;
    ExpectEarlierListKept();
}

} // namespace
} // namespace zintrova::test
