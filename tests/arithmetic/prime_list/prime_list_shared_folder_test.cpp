// The list's folder is shared with other writers and other programs, and may change under the
// writer's feet: other writers' files are never touched, a moved folder is never reported as
// written, and the folder's name is taken as the system gives it. POSIX only: these tests fork,
// rename open folders and make names that are not UTF-8.
#include "arithmetic/prime_list/prime_list.hpp"
#include "tests/support/list_files.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zintrova::test {
namespace {

// Both kinds of temporary file: nameless, and named as where the file system has no nameless
// ones.
class TemporaryFiles : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { PrimeListFile::AllowNamelessFiles(GetParam()); }
    void TearDown() override { PrimeListFile::AllowNamelessFiles(true); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, TemporaryFiles, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Nameless" : "Named");
                         });

// Several processes write lists of different bounds into one folder at once, over and over.
// Every run must succeed, and the list left at the end must be one of the complete lists.
TEST_P(TemporaryFiles, ConcurrentWritersAllSucceedAndTheListIsAlwaysComplete) {
    constexpr int kWriters = 4;
    constexpr int kRuns = 25;
    const TempFolder folder;
    std::set<std::string> complete;
    for (int w = 0; w < kWriters; ++w) {
        const TempFolder reference;
        ASSERT_EQ(StatusName(WritePrimeList(reference.path(), 100001 + 30 * w).status), "Written");
        complete.insert(ReadFile(reference / "primes.txt"));
    }
    ASSERT_EQ(complete.size(), static_cast<std::size_t>(kWriters));

    // A writer that started while another's rename was under way must still see the list's
    // own access rights, so the umask's 0644 holds to the end.
    const mode_t previousUmask = ::umask(022);
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int failures = 0;
            for (int run = 0; run < kRuns; ++run)
                failures += WritePrimeList(folder.path(), 100001 + 30 * w).status !=
                            ListResult::Status::Written;
            ::_exit(failures);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "failed runs of one writer";
    }
    ::umask(previousUmask);
    EXPECT_EQ(complete.count(ReadFile(folder / "primes.txt")), 1u);
    EXPECT_EQ(std::filesystem::status(folder / "primes.txt").permissions(),
              std::filesystem::perms(0644));
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
}

// Stands in for the flush of the list's data while it is written, which then never ends: the
// writer waits once it is a few flush steps ahead, so the list cannot be finished.
int NeverFlush(int) {
    for (;;)
        ::pause();
}

// A run killed mid-write leaves no file behind, or one that the next run clears; files of other
// programs beside it stay. The run cannot finish its list, and tells through a pipe when it has
// written part of it; only then is it killed.
TEST_P(TemporaryFiles, KilledRunLeavesNothingThatOutlastsTheNextRun) {
    const TempFolder folder;
    WriteFile(folder / ".primes.txt.backup", "a user's copy");
    int written[2];
    ASSERT_EQ(::pipe(written), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(written[0]);
        PrimeListFile::SetDataFlush(NeverFlush);
        WritePrimeList(folder.path(), 1e9, {}, [&](double fraction) {
            if (fraction > 0) {
                const char part = 'p';
                (void)!::write(written[1], &part, 1);
                for (;;)
                    ::pause();
            }
        });
        ::_exit(0);
    }
    ASSERT_GT(pid, 0);
    ::close(written[1]);
    char seen = 0;
    const ssize_t told = ::read(written[0], &seen, 1);
    ::close(written[0]);
    const std::size_t named = TempFilesIn(folder.path()).size();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_EQ(told, 1) << "the run ended before it had written part of its list";
    EXPECT_EQ(named, GetParam() ? 0u : 1u);

    const ListResult result = WritePrimeList(folder.path(), 10);
    WaitForListReleases();
    EXPECT_EQ(StatusName(result.status), "Written") << result.reason;
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(folder / ".primes.txt.backup"), "a user's copy");
}

// What happens to the folder on the writer's first progress report.
struct FolderChange {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> change;
    bool leavesOldList; // a folder by the old name holds an old list afterwards
    // Before the writing: sets up what primes.txt is, where it is more than a name.
    std::function<void(const std::filesystem::path& folder)> prepare = {};
};

// primes.txt in the folder is a link to the list in the folder "lists" beside it.
void LinkToListsBeside(const std::filesystem::path& folder) {
    std::filesystem::create_directory(folder.parent_path() / "lists");
    std::filesystem::create_symlink("../lists/primes.txt", folder / "primes.txt");
    WriteFile(folder.parent_path() / "lists" / "primes.txt", "old list");
}

std::atomic<bool> flushReleased = false;

// Stands in for the flush of the list's data while it is written, and waits until the test
// releases it: the writer, which waits once it is a few flush steps ahead, cannot finish the list
// before the change is noticed, however fast the machine. Bounded, should the release never come.
int FlushOnRelease(int) {
    for (int i = 0; i < 120'000 && !flushReleased.load(); ++i)
        ::usleep(1000);
    return 0;
}

class FolderChangedMidWrite : public ::testing::TestWithParam<FolderChange> {
  protected:
    void SetUp() override {
        flushReleased = false;
        PrimeListFile::SetDataFlush(FlushOnRelease);
    }
    void TearDown() override {
        flushReleased = true;
        WaitForListReleases();
        PrimeListFile::SetDataFlush(nullptr);
    }
};

// A list of some 650 MB, of which the writer gets at most a few flush steps ahead while its
// flush waits, so the writing is still under way when the change is noticed.
TEST_P(FolderChangedMidWrite, FailsSoonAndNeverReportsTheWrongFile) {
    const TempFolder parent;
    const std::filesystem::path folder = parent / "d";
    std::filesystem::create_directory(folder);
    if (GetParam().prepare)
        GetParam().prepare(folder);
    bool changed = false;
    double lastFraction = 0;
    const ListResult result = WritePrimeList(folder, 1e9, {}, [&](double fraction) {
        lastFraction = fraction;
        if (!changed)
            GetParam().change(folder);
        changed = true;
    });
    flushReleased = true;
    WaitForListReleases();
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, "The folder was moved or deleted while the list was being written.");
    EXPECT_FALSE(result.earlierKept);
    EXPECT_FALSE(result.replaced);
    EXPECT_LT(lastFraction, 0.9);
    if (GetParam().leavesOldList) {
        EXPECT_EQ(ReadFile(folder / "primes.txt"), "old list");
    }
    // No new list anywhere, not even in the moved folder; the old one moved along is not counted.
    int lists = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(parent.path()))
        lists += entry.path().filename() == "primes.txt" && !entry.is_symlink();
    EXPECT_EQ(lists, (GetParam().leavesOldList ? 1 : 0) + (GetParam().prepare ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FolderChangedMidWrite,
    ::testing::Values(FolderChange{"MovedAndReplacedByAnOldOne",
                                   [](const std::filesystem::path& folder) {
                                       std::filesystem::rename(folder, folder.parent_path() / "d2");
                                       std::filesystem::create_directory(folder);
                                       WriteFile(folder / "primes.txt", "old list");
                                   },
                                   true},
                      FolderChange{"Moved",
                                   [](const std::filesystem::path& folder) {
                                       std::filesystem::rename(folder, folder.parent_path() / "d2");
                                   },
                                   false},
                      FolderChange{"Deleted",
                                   [](const std::filesystem::path& folder) {
                                       std::filesystem::remove_all(folder);
                                   },
                                   false},
                      FolderChange{"LinkedFolderMoved",
                                   [](const std::filesystem::path& folder) {
                                       std::filesystem::rename(folder.parent_path() / "lists",
                                                               folder.parent_path() / "lists2");
                                   },
                                   false, LinkToListsBeside},
                      FolderChange{"LinkedFolderMovedAndReplacedByAnOldOne",
                                   [](const std::filesystem::path& folder) {
                                       const auto lists = folder.parent_path() / "lists";
                                       std::filesystem::rename(lists,
                                                               folder.parent_path() / "lists2");
                                       std::filesystem::create_directory(lists);
                                       WriteFile(lists / "primes.txt", "old list");
                                   },
                                   true, LinkToListsBeside}),
    [](const auto& info) { return std::string(info.param.name); });

// The working folder is used by its own bytes, also when they are not UTF-8; the path reported
// leads to the list.
TEST(WorkingFolder, NameThatIsNotUtf8) {
    const TempFolder parent;
    const std::filesystem::path folder = parent.path() / std::string("\xff\xfe");
    std::filesystem::create_directory(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const ListResult relative = WritePrimeList(".", 10);
    const ListResult absolute = WritePrimeList(std::filesystem::current_path(), 12);
    std::filesystem::current_path(previous);

    EXPECT_EQ(StatusName(relative.status), "Written") << relative.reason;
    EXPECT_EQ(relative.path, folder / "primes.txt");
    EXPECT_EQ(StatusName(absolute.status), "Written") << absolute.reason;
    EXPECT_EQ(absolute.path, folder / "primes.txt");
    EXPECT_EQ(ReadFile(absolute.path), " 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n");
}

// After the rename the new list is in place, even if making the rename durable fails; the
// result says so instead of claiming the earlier list is kept.
TEST(FolderFlush, FailingAfterTheRenameSaysTheListIsReplaced) {
    const TempFolder folder;
    WriteFile(folder / "primes.txt", "earlier list");
    PrimeListFile::SetFolderFlush([](int) {
        errno = EIO;
        return -1;
    });
    const ListResult result = WritePrimeList(folder.path(), 10);
    PrimeListFile::SetFolderFlush(nullptr);
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, std::generic_category().message(EIO));
    EXPECT_TRUE(result.replaced);
    EXPECT_FALSE(result.earlierKept);
    EXPECT_EQ(ReadFile(folder / "primes.txt"), " 2 \r\n 3 \r\n 5 \r\n 7 \r\n");
    EXPECT_EQ(result.path, folder / "primes.txt");
}

// The folder is moved just after the list took its place, while the rename is made durable.
// The list is complete and safe, so the result says it is written, and where it is now.
struct MovedAfterCase {
    const char* name;
    bool linked; // primes.txt is a link into "lists", and that folder is the one moved
};

class MovedJustAfterTheList : public ::testing::TestWithParam<MovedAfterCase> {};

std::filesystem::path movingFolder;

TEST_P(MovedJustAfterTheList, IsWrittenWhereTheFolderWent) {
    const TempFolder parent;
    const std::filesystem::path folder = parent / "d";
    std::filesystem::create_directory(folder);
    if (GetParam().linked)
        LinkToListsBeside(folder);
    movingFolder = GetParam().linked ? parent / "lists" : folder;
    PrimeListFile::SetFolderFlush([](int fd) {
        std::filesystem::rename(movingFolder, movingFolder.string() + "-moved");
        return ::fsync(fd);
    });
    const ListResult result = WritePrimeList(folder, 10);
    PrimeListFile::SetFolderFlush(nullptr);
    const std::filesystem::path now = movingFolder.string() + "-moved";
    EXPECT_EQ(StatusName(result.status), "Written") << result.reason;
    EXPECT_EQ(result.path, now / "primes.txt");
    EXPECT_EQ(ReadFile(result.path), " 2 \r\n 3 \r\n 5 \r\n 7 \r\n");
    EXPECT_EQ(TempFilesIn(now), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Folders, MovedJustAfterTheList,
                         ::testing::Values(MovedAfterCase{"ItsOwnFolder", false},
                                           MovedAfterCase{"LinkedFolder", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zintrova::test
