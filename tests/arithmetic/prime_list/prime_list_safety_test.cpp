// An earlier list is never lost: not when the user stops, when the bound is refused, when the
// writing fails or when the process is killed. Nothing reports success after a failure.
#include "arithmetic/prime_list/prime_list.hpp"
#include "tests/support/list_files.hpp"
#ifndef _WIN32
#include "tests/support/without_threads.hpp"
#endif

#include <chrono>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>
#include <regex>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zintrova::test {
namespace {

using Status = ListResult::Status;

[[maybe_unused]] std::string SystemText(int error) { // unused on Windows, whose wording differs
    return std::generic_category().message(error);
}

// A folder holding the list of an earlier generation.
class EarlierList : public ::testing::Test {
  protected:
    void SetUp() override { WriteFile(list(), kOldList); }

    std::filesystem::path list() const { return folder_ / "primes.txt"; }

    void ExpectEarlierListKept() const {
        WaitForListReleases();
        EXPECT_EQ(ReadFile(list()), kOldList);
        EXPECT_EQ(TempFilesIn(folder_.path()), std::vector<std::string>{});
    }

    static constexpr const char* kOldList = " 2 \r\n 3 \r\n 5 \r\n 7 \r\n earlier \r\n";
    TempFolder folder_;
};

TEST_F(EarlierList, StopHalfWayKeepsIt) {
    std::stop_source stop;
    double lastFraction = -1;
    bool ordered = true;
    const ListResult result =
        WritePrimeList(folder_.path(), 1e9, stop.get_token(), [&](double fraction) {
            ordered = ordered && fraction >= lastFraction && fraction <= 1;
            lastFraction = fraction;
            if (fraction >= 0.5)
                stop.request_stop();
        });
    EXPECT_EQ(StatusName(result.status), "Stopped");
    EXPECT_TRUE(ordered);
    EXPECT_GE(lastFraction, 0.5);
    EXPECT_LT(lastFraction, 1);
    ExpectEarlierListKept();
}

TEST_F(EarlierList, StopBeforeTheStartKeepsIt) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(StatusName(WritePrimeList(folder_.path(), 1e6, stop.get_token()).status), "Stopped");
    ExpectEarlierListKept();
}

class RefusedBound : public EarlierList, public ::testing::WithParamInterface<double> {};

TEST_P(RefusedBound, KeepsItAndGivesBothSizes) {
    const ListResult result = WritePrimeList(folder_.path(), GetParam());
    EXPECT_EQ(StatusName(result.status), "NoRoom");
    const std::regex size(R"(\d(\.\d+)?(e\+\d+)? (bytes|kB|MB|GB|TB|PB|EB))");
    const auto sizes =
        std::distance(std::sregex_iterator(result.reason.begin(), result.reason.end(), size), {});
    EXPECT_EQ(sizes, 2) << result.reason;
    EXPECT_NE(result.reason.find("up to"), std::string::npos) << result.reason;
    ExpectEarlierListKept();
}

// No disk holds the list below 1e18 (some 670 PB); the other is beyond any count.
INSTANTIATE_TEST_SUITE_P(Huge, RefusedBound, ::testing::Values(1e18, 1e300));

struct ImpossibleCase {
    double bound;
    const char* reason;
};

void PrintTo(const ImpossibleCase& c, std::ostream* os) {
    *os << c.bound;
}

// The entry rules never pass these but infinity, which a bound past the largest double reads as
// (1e309, a pasted million digits); the function itself must not write an empty list for any.
class ImpossibleBound : public EarlierList, public ::testing::WithParamInterface<ImpossibleCase> {};

TEST_P(ImpossibleBound, FailsAndWritesNothing) {
    const ListResult result = WritePrimeList(folder_.path(), GetParam().bound);
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, GetParam().reason);
    ExpectEarlierListKept();
}

constexpr const char* kNotFiniteOrBelowThree = "The bound must be a finite number of at least 3.";
constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    NotFiniteOrBelowThree, ImpossibleBound,
    ::testing::Values(
        ImpossibleCase{std::numeric_limits<double>::quiet_NaN(), kNotFiniteOrBelowThree},
        ImpossibleCase{-kInfinity, kNotFiniteOrBelowThree},
        ImpossibleCase{-5.0, kNotFiniteOrBelowThree}, ImpossibleCase{0.0, kNotFiniteOrBelowThree},
        ImpossibleCase{2.0, kNotFiniteOrBelowThree}, ImpossibleCase{2.999, kNotFiniteOrBelowThree},
        ImpossibleCase{kInfinity,
                       "The bound is too large: no disk could hold the primes below it."}));

TEST(NoEarlierList, FailureDoesNotClaimOneIsKept) {
    const TempFolder folder;
    const ListResult refused = WritePrimeList(folder.path(), 2);
    EXPECT_EQ(StatusName(refused.status), "Failed");
    EXPECT_FALSE(refused.earlierKept);
    const ListResult noRoom = WritePrimeList(folder.path(), 1e18);
    EXPECT_EQ(StatusName(noRoom.status), "NoRoom");
    EXPECT_FALSE(noRoom.earlierKept);
    EXPECT_FALSE(std::filesystem::exists(folder / "primes.txt"));
}

TEST_F(EarlierList, ListInPlaceOfAFolderFailsAndKeepsTheFolder) {
    const TempFolder other;
    std::filesystem::create_directory(other / "primes.txt");
    WriteFile(other / "primes.txt" / "inside", "kept");
    const ListResult result = WritePrimeList(other.path(), 100);
    EXPECT_EQ(StatusName(result.status), "Failed");
#ifndef _WIN32 // Windows words its reasons in its own way
    EXPECT_EQ(result.reason, SystemText(EISDIR));
#endif
    EXPECT_EQ(ReadFile(other / "primes.txt" / "inside"), "kept");
    EXPECT_EQ(TempFilesIn(other.path()), std::vector<std::string>{});
}

TEST(MissingFolder, FailsWithTheSystemsReason) {
    const TempFolder folder;
    const ListResult result = WritePrimeList(folder / "missing", 100);
    EXPECT_EQ(StatusName(result.status), "Failed");
#ifndef _WIN32 // Windows words its reasons in its own way
    EXPECT_EQ(result.reason, SystemText(ENOENT));
#endif
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

#ifndef _WIN32 // child processes by fork, signals, flock, umask and POSIX access rights

// The file size limit stops the writing half-way. The child leaves the signal as the system
// sets it, so a signal death shows as a child that never reports.
TEST_F(EarlierList, FileSizeLimitFailsAsFileTooLargeAndKeepsIt) {
    const ListResult result = GenerateInChild(folder_.path(), 1e7, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{1u << 20, 1u << 20};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, SystemText(EFBIG));
    EXPECT_EQ(result.reason, "File too large");
    WaitForListReleases();
    ExpectEarlierListKept();
}

// The list is made by threads of its own: where the system starts none, the user is told so,
// and the earlier list stays as it was, with nothing left beside it.
TEST_F(EarlierList, NoThreadsToBeHadKeepsIt) {
    std::filesystem::permissions(folder_.path(), std::filesystem::perms::all);
    std::filesystem::permissions(list(), std::filesystem::perms::all);
    const int status = ExitStatusWithoutThreads([this] {
        const ListResult result = WritePrimeList(folder_.path(), 1e6);
        return StatusName(result.status) == "Failed" &&
                       result.reason ==
                           "The system would not start the threads that make the list." &&
                       result.earlierKept
                   ? 0
                   : 1;
    });
    if (status == -1)
        GTEST_SKIP() << "no child process without threads can be made here";
    EXPECT_EQ(status, 0) << "1: a wrong result; 91: an exception escaped; above 128: a signal";
    ExpectEarlierListKept();
}

// Root may write anywhere, so as root the child gives up root first; "nobody" then meets the
// same read-only folder an ordinary user would.
TEST_F(EarlierList, FolderWithoutWritePermissionKeepsIt) {
    std::filesystem::permissions(folder_.path(),
                                 std::filesystem::perms::others_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::permissions(
        folder_.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0 && nobody == nullptr)
        GTEST_SKIP() << "running as root and there is no user \"nobody\" to become";
    // The list itself is nobody's to write; only the folder stands in the way.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(list().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const ListResult result = GenerateInChild(folder_.path(), 1000, [nobody] {
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(1);
    });
    EXPECT_EQ(StatusName(result.status), "Failed");
    // The system's "Permission denied" would not say which folder; the program names it.
    EXPECT_EQ(result.reason, "You may not write in the folder " +
                                 std::filesystem::canonical(folder_.path()).native() +
                                 ", so the list cannot be made there. Start the program from a "
                                 "folder of your own.");
    ExpectEarlierListKept();
}

// An ordinary user's abandoned temporary file that its owner may write but not read, as a copy
// of a write-only list's rights once was: the clean-up must still clear it. Root reads anything,
// so as root the folder and the file go to "nobody", who then runs the generation.
TEST_F(EarlierList, WriteOnlyLeftoverIsClearedByItsOwner) {
    const std::filesystem::path leftover = folder_ / ".primes.txt.zintrova-Wr1teOn1";
    WriteFile(leftover, std::string(4096, 'x'));
    ASSERT_EQ(::chmod(leftover.c_str(), 0200), 0);
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() == 0) {
        if (nobody == nullptr)
            GTEST_SKIP() << "running as root and there is no user \"nobody\" to become";
        for (const std::filesystem::path& path : {folder_.path(), list(), leftover})
            ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const ListResult result = GenerateInChild(folder_.path(), 1000, [nobody] {
        if (::geteuid() == 0 && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(1);
    });
    EXPECT_EQ(StatusName(result.status), "Written") << result.reason;
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

// SIGKILL at random moments: before, during and after the writing. The list is then the earlier
// one or the complete new one, never anything in between, and the next generation clears up.
TEST_F(EarlierList, KilledWriterLeavesTheEarlierOrTheCompleteList) {
    // Small enough to be cheap, large enough that a kill lands mid-write: the moments below spread
    // over one and a half usual runs.
    constexpr double kBound = 1e7;
    const TempFolder reference;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(StatusName(WritePrimeList(reference.path(), kBound).status), "Written");
    const auto usual = std::chrono::steady_clock::now() - started;
    const std::string complete = ReadFile(reference / "primes.txt");

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(usual * 3 / 2).count());
    int keptEarlier = 0;
    for (int run = 0; run < 8; ++run) {
        WriteFile(list(), kOldList);
        const pid_t pid = ::fork();
        if (pid == 0) {
            WritePrimeList(folder_.path(), kBound);
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string after = ReadFile(list());
        keptEarlier += after == kOldList;
        EXPECT_TRUE(after == kOldList || after == complete)
            << "run " << run << ": a list of " << after.size() << " bytes";
    }
    RecordProperty("runs_killed_before_the_rename", keptEarlier);

    ASSERT_EQ(StatusName(WritePrimeList(folder_.path(), 100).status), "Written");
    EXPECT_EQ(TempFilesIn(folder_.path()), std::vector<std::string>{});
}

// Only this program's marked names are its own; a lock marks one still being written.
TEST_F(EarlierList, NextGenerationRemovesOnlyAbandonedTemporaryFiles) {
    const std::string abandoned = ".primes.txt.zintrova-Ab12Cd34";
    const std::string busy = ".primes.txt.zintrova-Xy34Zw56";
    const std::vector<std::string> foreign = {
        ".primes.txt.backup",           // a user's copy
        ".primes.txt.0ZVrlP",           // rsync's temporary file
        ".primes.txt.Ab12Cd",           // six characters, as other tools use
        ".primes.txt.zintrova-Ab12Cd3", // one character short
        ".primes.txt.zintrova-Ab12_d34",
        ".primes.txt.zintrova-Ab12Cd34.x",
        "primes.txt~",
        ".other.txt.zintrova-Ab12Cd34"};
    WriteFile(folder_ / abandoned, "abandoned by a killed run");
    for (const std::string& name : foreign)
        WriteFile(folder_ / name, "not ours: " + name);
    WriteFile(folder_ / busy, "still being written");
    const int held = ::open((folder_ / busy).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    ASSERT_EQ(StatusName(WritePrimeList(folder_.path(), 20).status), "Written");
    ::close(held);
    WaitForListReleases();
    EXPECT_FALSE(std::filesystem::exists(folder_ / abandoned));
    EXPECT_EQ(ReadFile(folder_ / busy), "still being written");
    for (const std::string& name : foreign)
        EXPECT_EQ(ReadFile(folder_ / name), "not ours: " + name) << name;
}

// An earlier list's access rights carry over, whatever they are; a new list gets what the
// umask leaves of 0666, as any new file.
struct ModeCase {
    const char* name;
    int earlierMode; // -1: no earlier list
    unsigned umask;
    unsigned expected;
};

class ListMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ListMode, IsTheEarlierListsOrTheUmasks) {
    const ModeCase& c = GetParam();
    const TempFolder folder;
    const std::filesystem::path list = folder / "primes.txt";
    if (c.earlierMode >= 0) {
        WriteFile(list, "earlier");
        ASSERT_EQ(::chmod(list.c_str(), static_cast<mode_t>(c.earlierMode)), 0);
    }
    const mode_t previous = ::umask(c.umask);
    const ListResult result = WritePrimeList(folder.path(), 20);
    ::umask(previous);
    EXPECT_EQ(StatusName(result.status), "Written");
    EXPECT_EQ(result.reason, "");
    EXPECT_EQ(ReadFile(list), " 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n 13 \r\n 17 \r\n 19 \r\n");
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Modes, ListMode,
                         ::testing::Values(ModeCase{"SharedWithEveryone", 0666, 022, 0666},
                                           ModeCase{"OwnerAndGroupRead", 0640, 022, 0640},
                                           ModeCase{"WriteOnly", 0200, 022, 0200},
                                           // Rights to run as another user, or to keep others'
                                           // files, are not a list's to pass on.
                                           ModeCase{"SetUserIdDropped", 04755, 022, 0755},
                                           ModeCase{"SetGroupIdAndStickyDropped", 03664, 022, 0664},
                                           ModeCase{"NewUnderUsualUmask", -1, 022, 0644},
                                           ModeCase{"NewUnderOpenUmask", -1, 0, 0666},
                                           ModeCase{"NewUnderClosedUmask", -1, 077, 0600}),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

// The list goes into the folder it is given, also when that is the working directory by a
// relative name; the path reported is absolute and plain either way, whether the list was
// written or its bound refused.
TEST(WorkingDirectory, ListGoesIntoTheGivenFolder) {
    const TempFolder working;
    const TempFolder elsewhere;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(working.path());
    const std::filesystem::path expected = std::filesystem::current_path() / "primes.txt";

    const ListResult here = WritePrimeList(".", 10);
    const ListResult refusedHere = WritePrimeList(".", 2);
    const ListResult throughDot = WritePrimeList(std::filesystem::current_path() / ".", 10);
    const ListResult there = WritePrimeList(elsewhere.path(), 12);
    std::filesystem::current_path(previous);

    EXPECT_EQ(StatusName(here.status), "Written");
    EXPECT_EQ(here.path, expected);
    EXPECT_EQ(StatusName(refusedHere.status), "Failed");
    EXPECT_EQ(refusedHere.path, expected);
    EXPECT_EQ(StatusName(throughDot.status), "Written");
    EXPECT_EQ(throughDot.path, expected);
    EXPECT_TRUE(std::filesystem::equivalent(here.path, working / "primes.txt"));
    EXPECT_EQ(ReadFile(working / "primes.txt"), " 2 \r\n 3 \r\n 5 \r\n 7 \r\n");

    EXPECT_EQ(StatusName(there.status), "Written");
    EXPECT_EQ(there.path, elsewhere / "primes.txt");
    EXPECT_EQ(ReadFile(elsewhere / "primes.txt"), " 2 \r\n 3 \r\n 5 \r\n 7 \r\n 11 \r\n");
}

} // namespace
} // namespace zintrova::test
