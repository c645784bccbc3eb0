// The system lets the writer down: no working locks, no way to name a nameless file, a flush
// that fails only after the writing, locks kept by a server as on NFS. Each is brought about
// through the list file's seams for its system calls. Whatever happens, a finished list is not
// lost, a failure gives its real reason, and nothing is left behind. POSIX only.
#include "arithmetic/prime_list/prime_list.hpp"
#include "tests/support/list_files.hpp"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace zintrova::test {
namespace {

constexpr const char* kOldList = " 2 \r\n 3 \r\n 5 \r\n 7 \r\n earlier \r\n";
constexpr const char* kListTo20 = " 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n 13 \r\n 17 \r\n 19 \r\n";

// Puts the system's own calls back after each test.
class SystemSeams : public ::testing::Test {
  protected:
    void TearDown() override {
        PrimeListFile::AllowNamelessFiles(true);
        PrimeListFile::SetLock(nullptr);
        PrimeListFile::SetLink(nullptr);
        PrimeListFile::SetDataFlush(nullptr);
        PrimeListFile::SetDataWrite(nullptr);
    }
};

std::atomic<int> lockCalls = 0;

// How locking a new temporary file goes.
struct LockCase {
    const char* name;
    bool nameless;
    PrimeListFile::Lock lock;
    const char* reason; // "" where the list is written
};

class Locks : public SystemSeams, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Locks, OnlyALostRaceIsRetriedAndNothingIsLeft) {
    const LockCase& c = GetParam();
    const TempFolder folder;
    WriteFile(folder / "primes.txt", kOldList);
    lockCalls = 0;
    PrimeListFile::AllowNamelessFiles(c.nameless);
    PrimeListFile::SetLock(c.lock);
    const ListResult result = WritePrimeList(folder.path(), 20);
    WaitForListReleases();
    EXPECT_EQ(result.reason, c.reason);
    if (*c.reason == '\0') {
        EXPECT_EQ(StatusName(result.status), "Written");
        EXPECT_EQ(ReadFile(folder / "primes.txt"), kListTo20);
    } else {
        EXPECT_EQ(StatusName(result.status), "Failed");
        EXPECT_TRUE(result.earlierKept);
        EXPECT_EQ(ReadFile(folder / "primes.txt"), kOldList);
        EXPECT_EQ(lockCalls.load(), 1) << "a real failure is not retried";
    }
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
}

int NoLocks(int, int) {
    ++lockCalls;
    errno = ENOLCK;
    return -1;
}

// Another writer's clean-up takes the first new file for abandoned and locks it first.
int LostFirstRace(int fd, int operation) {
    if (lockCalls++ == 0) {
        errno = EWOULDBLOCK;
        return -1;
    }
    return ::flock(fd, operation);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Locks,
    ::testing::Values(LockCase{"NoLocksForANamedFile", false, NoLocks, "No locks available"},
                      LockCase{"NoLocksForANamelessFile", true, NoLocks, "No locks available"},
                      LockCase{"LostRaceForANamedFile", false, LostFirstRace, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Naming the nameless file needs /proc, or a privilege on Linux before 6.10.
struct LinkCase {
    const char* name;
    PrimeListFile::Link link;
    bool namedWhileWriting; // the writing goes into a named file from the start
};

int NoWayToLink(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if ((flags & AT_EMPTY_PATH) != 0 || std::strncmp(from, "/proc/", 6) == 0) {
        errno = ENOENT;
        return -1;
    }
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

// The way is open when the writing starts and closed when the list is complete, as when /proc
// is unmounted meanwhile. The look at the start makes no name; only the last step does.
int WayClosedAtTheEnd(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (std::strcmp(to, ".") != 0)
        return NoWayToLink(fromFolder, from, toFolder, to, flags);
    return ::linkat(fromFolder, from, toFolder, to, flags);
}

class NamelessFile : public SystemSeams, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(NamelessFile, ThatCannotBeNamedStillBecomesTheList) {
    const TempFolder folder;
    WriteFile(folder / "primes.txt", kOldList);
    PrimeListFile::SetLink(GetParam().link);
    std::vector<std::string> whileWriting;
    bool looked = false;
    const ListResult result = WritePrimeList(folder.path(), 20, {}, [&](double) {
        if (!looked)
            whileWriting = TempFilesIn(folder.path());
        looked = true;
    });
    WaitForListReleases();
    EXPECT_EQ(StatusName(result.status), "Written") << result.reason;
    EXPECT_EQ(ReadFile(folder / "primes.txt"), kListTo20);
    ASSERT_TRUE(looked);
    EXPECT_EQ(whileWriting.size(), GetParam().namedWhileWriting ? 1u : 0u);
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, NamelessFile,
                         ::testing::Values(LinkCase{"NoWayFromTheStart", NoWayToLink, true},
                                           LinkCase{"WayClosedAtTheEnd", WayClosedAtTheEnd, false}),
                         [](const auto& info) { return std::string(info.param.name); });

std::atomic<int> flushCalls = 0;
std::atomic<std::uint64_t> listSize = 0;
std::atomic<std::uint64_t> bytesWritten = 0;

// Bounded waits of the stand-ins below, should what they wait for never come.
template <class Condition> void WaitUntil(Condition condition) {
    for (int i = 0; i < 120'000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A write-back error that the flush running beside the writing finds only after the last
// line is written. The kernel tells it to that one flush, so it must not be lost.
int FailOnceAllIsWritten(int) {
    ++flushCalls;
    WaitUntil([] { return bytesWritten.load() == listSize.load(); });
    errno = EIO;
    return -1;
}

// The writing, whose last write waits until a flush has started beside it.
ssize_t WriteLastAfterAFlush(int fd, const void* data, std::size_t size) {
    if (bytesWritten.load() + size >= listSize.load())
        WaitUntil([] { return flushCalls.load() > 0; });
    const ssize_t n = ::write(fd, data, size);
    if (n > 0)
        bytesWritten += static_cast<std::uint64_t>(n);
    return n;
}

TEST_F(SystemSeams, FlushFailingAfterTheLastLineKeepsTheEarlierList) {
    const TempFolder folder;
    // Some 22 MB of list, more than the writing goes before a flush starts beside it.
    constexpr double kBound = 3e7;
    ASSERT_EQ(StatusName(WritePrimeList(folder.path(), kBound).status), "Written");
    listSize = std::filesystem::file_size(folder / "primes.txt");
    WriteFile(folder / "primes.txt", kOldList);
    PrimeListFile::SetDataWrite(WriteLastAfterAFlush);
    PrimeListFile::SetDataFlush(FailOnceAllIsWritten);
    const ListResult result = WritePrimeList(folder.path(), kBound);
    WaitForListReleases();
    EXPECT_EQ(flushCalls.load(), 1) << "flushes that started while the list was written";
    EXPECT_EQ(bytesWritten.load(), listSize.load());
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, std::generic_category().message(EIO));
    EXPECT_TRUE(result.earlierKept);
    EXPECT_EQ(ReadFile(folder / "primes.txt"), kOldList);
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
}

// Locks as NFS keeps them, on the server: an exclusive one needs a file open for writing.
int LockAsOnNfs(int fd, int operation) {
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

TEST_F(SystemSeams, AbandonedFileIsClearedWhereLocksNeedWriting) {
    const TempFolder folder;
    const std::filesystem::path leftover = folder / ".primes.txt.zintrova-Nf5Left0";
    WriteFile(leftover, "abandoned by a killed run");
    PrimeListFile::SetLock(LockAsOnNfs);
    const ListResult result = WritePrimeList(folder.path(), 20);
    WaitForListReleases();
    EXPECT_EQ(StatusName(result.status), "Written") << result.reason;
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

} // namespace
} // namespace zintrova::test
