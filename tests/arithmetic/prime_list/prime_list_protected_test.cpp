// What the user set up around the list is honoured. A list made read-only is kept, whether by
// its mode, by an access control list or by an attribute that keeps it unchanged, and so is a
// list another program holds open; each refusal says why, in the same words on every system.
// A symbolic link named primes.txt takes the list to where it leads and stays a link; a link
// that leads nowhere, or round in a loop, or onto something that is no file, is refused.
#include "arithmetic/prime_list/prime_list.hpp"
#include "tests/support/list_files.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <atomic>
#include <new>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif
#endif

namespace zintrova::test {
namespace {

constexpr const char* kOldList = " 2 \r\n 3 \r\n 5 \r\n 7 \r\n earlier \r\n";
constexpr const char* kNewList = " 2 \r\n 3 \r\n 5 \r\n 7 \r\n";
constexpr const char* kReadOnlyText =
    "The list file is read-only, so the new list may not replace it.";

// How the user protects the earlier list. What protect returns is held until the generation
// ends; `cannot` says why this machine cannot protect it so, and is empty where it did.
struct Protected {
    std::shared_ptr<void> held;
    std::string cannot;
};

struct Protection {
    const char* name;
    std::function<Protected(const std::filesystem::path& list)> protect;
    const char* reason;
    // Run as a user of no privilege, whom the system holds to every right: "nobody", for root.
    bool asNobody = false;
};

void PrintTo(const Protection& p, std::ostream* out) {
    *out << p.name;
}

#ifndef _WIN32
// How many temporary files a generation made, in this process or in a child forked from it:
// each is locked as it is made, so the lock counts them.
class TempFilesMade {
  public:
    TempFilesMade() {
        void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        count_ = shared == MAP_FAILED ? nullptr : new (shared) std::atomic<int>(0);
        PrimeListFile::SetLock(Lock);
    }
    ~TempFilesMade() {
        PrimeListFile::SetLock(nullptr);
        if (count_ != nullptr)
            ::munmap(count_, sizeof(std::atomic<int>));
        count_ = nullptr;
    }
    TempFilesMade(const TempFilesMade&) = delete;
    TempFilesMade& operator=(const TempFilesMade&) = delete;

    int count() const { return count_ != nullptr ? count_->load() : -1; }

  private:
    static int Lock(int fd, int operation) {
        if (count_ != nullptr)
            ++*count_;
        return ::flock(fd, operation);
    }
    static inline std::atomic<int>* count_ = nullptr;
};
#endif

class ProtectedList : public ::testing::TestWithParam<Protection> {};

TEST_P(ProtectedList, IsKeptAndTheReasonSaid) {
    const Protection& p = GetParam();
    const TempFolder folder;
    const std::filesystem::path list = folder / "primes.txt";
    WriteFile(list, kOldList);
    ListResult result;
#ifdef _WIN32
    {
        const Protected set = p.protect(list);
        result = WritePrimeList(folder.path(), 10);
    }
#else
    const passwd* nobody = test::NobodyIfRoot();
    if (p.asNobody && ::geteuid() == 0 && nobody == nullptr)
        GTEST_SKIP() << "running as root and there is no user \"nobody\" to become";
    ::chmod(folder.path().c_str(), 0777);
    const TempFilesMade made;
    {
        const Protected set = p.protect(list);
        if (!set.cannot.empty())
            GTEST_SKIP() << set.cannot;
        result = p.asNobody ? test::GenerateInChild(folder.path(), 10, test::BecomeNobody(nobody))
                            : WritePrimeList(folder.path(), 10);
    }
    // Refused at the start: nothing was written to be thrown away.
    EXPECT_EQ(made.count(), 0);
#endif
    WaitForListReleases();
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, p.reason);
    EXPECT_TRUE(result.earlierKept);
    EXPECT_FALSE(result.replaced);
    EXPECT_EQ(ReadFile(list), kOldList);
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
    std::filesystem::permissions(list, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// Read-only as each system's own tools make it: mode 0444 on POSIX, also for root, whom the
// system would let replace it; the read-only attribute on Windows.
const Protection kReadOnly{"ReadOnly",
                           [](const std::filesystem::path& list) {
                               std::filesystem::permissions(
                                   list, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
                               return Protected();
                           },
                           kReadOnlyText};

#ifdef _WIN32
// As an editor or a spreadsheet holds a file: reading and writing shared, deleting not.
const Protection kHeldOpen{
    "HeldOpenWithoutDeleteSharing",
    [](const std::filesystem::path& list) {
        const HANDLE file =
            ::CreateFileW(list.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        return Protected{std::shared_ptr<void>(file, [](HANDLE h) { ::CloseHandle(h); }), ""};
    },
    "Another program has the list file open, so the new list may not replace it."};
INSTANTIATE_TEST_SUITE_P(Ways, ProtectedList, ::testing::Values(kReadOnly, kHeldOpen),
                         [](const auto& info) { return std::string(info.param.name); });
#elif defined(__linux__)
// Runs a tool of the system's, its arguments passed as they are; its exit status, or -1.
int Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// The mode lets nobody's group write the list, and an access control list takes that back for
// nobody alone, as setfacl leaves it. Only root can give the list to nobody's group.
const Protection kAclDenied{"WriteDeniedByAnAccessControlList",
                            [](const std::filesystem::path& list) {
                                const passwd* nobody = test::NobodyIfRoot();
                                if (nobody == nullptr)
                                    return Protected{nullptr, "only root can give the list to "
                                                              "another user's group"};
                                EXPECT_EQ(::chown(list.c_str(), 0, nobody->pw_gid), 0);
                                EXPECT_EQ(::chmod(list.c_str(), 0664), 0);
                                const int set = Run({"setfacl", "-m", "u:nobody:r", list.string()});
                                EXPECT_NE(set, -1) << "setfacl, from Debian's acl, is needed";
                                if (set != 0)
                                    return Protected{nullptr, "this file system keeps no access "
                                                              "control lists"};
                                return Protected();
                            },
                            kReadOnlyText, true};

// Immutable, or open for appending only, as chattr makes a file: the system refuses to let it
// be replaced, root included.
Protection Attribute(const char* name, int flag) {
    return {name,
            [flag](const std::filesystem::path& list) {
                auto attribute = std::make_shared<test::FileAttribute>(list, flag);
                if (!attribute->error().empty())
                    return Protected{nullptr, "the attribute cannot be set here (it takes root "
                                              "and a file system that keeps it): " +
                                                  attribute->error()};
                return Protected{attribute, ""};
            },
            kReadOnlyText};
}

INSTANTIATE_TEST_SUITE_P(Ways, ProtectedList,
                         ::testing::Values(kReadOnly, kAclDenied,
                                           Attribute("Immutable", FS_IMMUTABLE_FL),
                                           Attribute("AppendOnly", FS_APPEND_FL)),
                         [](const auto& info) { return std::string(info.param.name); });

// The list made immutable after the writer looked at it, while the new list is written: the
// rename is refused, and the earlier list is kept and said to be read-only.
class ListProtectedWhileWritten : public ::testing::Test {
  protected:
    void TearDown() override {
        PrimeListFile::SetLink(nullptr);
        attribute_.reset();
    }

    // Protects the list at the writer's first attempt to name its temporary file, which comes
    // after the writer looked at the list and before the rename.
    static int ProtectThenLink(int fromFolder, const char* from, int toFolder, const char* to,
                               int flags) {
        if (!attribute_)
            attribute_ = std::make_unique<test::FileAttribute>(list_, FS_IMMUTABLE_FL);
        return ::linkat(fromFolder, from, toFolder, to, flags);
    }

    static inline std::filesystem::path list_;
    static inline std::unique_ptr<test::FileAttribute> attribute_;
};

TEST_F(ListProtectedWhileWritten, IsKeptAndTheReasonSaid) {
    const TempFolder folder;
    list_ = folder / "primes.txt";
    WriteFile(list_, kOldList);
    {
        const test::FileAttribute probe(list_, FS_IMMUTABLE_FL);
        if (!probe.error().empty())
            GTEST_SKIP() << "the list cannot be made immutable here (it takes root and a file "
                            "system that keeps the attribute): "
                         << probe.error();
    }
    PrimeListFile::SetLink(ProtectThenLink);
    const ListResult result = WritePrimeList(folder.path(), 10);
    WaitForListReleases();
    ASSERT_TRUE(attribute_);
    EXPECT_EQ(attribute_->error(), "");
    attribute_.reset();
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason, kReadOnlyText);
    EXPECT_TRUE(result.earlierKept);
    EXPECT_FALSE(result.replaced);
    EXPECT_EQ(ReadFile(list_), kOldList);
    EXPECT_EQ(TempFilesIn(folder.path()), std::vector<std::string>{});
}
#else
INSTANTIATE_TEST_SUITE_P(Ways, ProtectedList, ::testing::Values(kReadOnly),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

#ifndef _WIN32 // symbolic links, pipes and users are POSIX matters here

// A working folder "work" beside others under one root; the generation runs in "work".
struct LinkCase {
    const char* name;
    // Sets up primes.txt in root/work and whatever it leads to.
    std::function<void(const std::filesystem::path& root)> setUp;
    // "" where the list is written.
    const char* reason;
    // Where the new list must be, relative to root; "" where none is written.
    const char* listAt;
    // Files that must hold these bytes afterwards, relative to root.
    std::map<std::string, std::string> kept;
    bool asNobody = false;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

void Link(const std::string& target, const std::filesystem::path& at) {
    std::filesystem::create_symlink(target, at);
}

class LinkedList : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkedList, GoesWhereTheLinkLeadsOrIsRefused) {
    const LinkCase& c = GetParam();
    const TempFolder root;
    const std::filesystem::path work = root / "work";
    std::filesystem::create_directory(work);
    c.setUp(root.path());
    std::error_code noLink;
    const std::filesystem::path linkText =
        std::filesystem::read_symlink(work / "primes.txt", noLink);

    ListResult result;
    if (c.asNobody) {
        const passwd* nobody = test::NobodyIfRoot();
        if (::geteuid() == 0 && nobody == nullptr)
            GTEST_SKIP() << "running as root and there is no user \"nobody\" to become";
        ::chmod(root.path().c_str(), 0755);
        ::chmod(work.c_str(), 0777);
        result = test::GenerateInChild(work, 10, test::BecomeNobody(nobody));
    } else {
        result = WritePrimeList(work, 10);
    }
    WaitForListReleases();

    EXPECT_EQ(StatusName(result.status), *c.reason == '\0' ? "Written" : "Failed");
    std::string reason = c.reason;
    if (const auto at = reason.find("{root}"); at != std::string::npos)
        reason.replace(at, 6, std::filesystem::canonical(root.path()).native());
    EXPECT_EQ(result.reason, reason);
    if (*c.listAt != '\0') {
        EXPECT_EQ(ReadFile(root / c.listAt), kNewList);
        EXPECT_EQ(ReadFile(result.path), kNewList);
    }
    for (const auto& [file, bytes] : c.kept)
        EXPECT_EQ(ReadFile(root / file), bytes) << file;
    // The link is left as it was, and no temporary file anywhere.
    if (!noLink) {
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(work / "primes.txt", error), linkText);
        EXPECT_FALSE(error) << error.message();
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
        EXPECT_FALSE(PrimeListFile::IsTempName(entry.path().filename(), "primes.txt"))
            << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LinkedList,
    ::testing::Values(
        LinkCase{"RelativeIntoAnotherFolder",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directory(root / "lists");
                     WriteFile(root / "lists" / "primes.txt", kOldList);
                     Link("../lists/primes.txt", root / "work" / "primes.txt");
                 },
                 "",
                 "lists/primes.txt",
                 {}},
        // Each link read from its own folder: an absolute one, then a relative one in "a".
        LinkCase{"ChainOfAbsoluteAndRelative",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directories(root / "a");
                     std::filesystem::create_directories(root / "b");
                     WriteFile(root / "b" / "real.txt", kOldList);
                     Link("../b/real.txt", root / "a" / "next");
                     Link((root / "a" / "next").string(), root / "work" / "primes.txt");
                 },
                 "",
                 "b/real.txt",
                 {}},
        LinkCase{"DanglingToAMissingFile",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directory(root / "lists");
                     Link("../lists/primes.txt", root / "work" / "primes.txt");
                 },
                 "The list file is a symbolic link to a file that does not exist.",
                 "",
                 {}},
        LinkCase{"DanglingIntoAMissingFolder",
                 [](const std::filesystem::path& root) {
                     Link("../gone/primes.txt", root / "work" / "primes.txt");
                 },
                 "The list file is a symbolic link to a file that does not exist.",
                 "",
                 {}},
        LinkCase{"LoopOfTwo",
                 [](const std::filesystem::path& root) {
                     Link("other", root / "work" / "primes.txt");
                     Link("primes.txt", root / "work" / "other");
                 },
                 "The list file is a symbolic link that leads round in a loop.",
                 "",
                 {}},
        LinkCase{"LoopThroughAFolderLink",
                 [](const std::filesystem::path& root) {
                     Link("loop", root / "loop");
                     Link("../loop/primes.txt", root / "work" / "primes.txt");
                 },
                 "The list file is a symbolic link that leads round in a loop.",
                 "",
                 {}},
        LinkCase{"ToAFolder",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directory(root / "lists");
                     WriteFile(root / "lists" / "inside", "kept");
                     Link("../lists", root / "work" / "primes.txt");
                 },
                 "Is a directory",
                 "",
                 {{"lists/inside", "kept"}}},
        LinkCase{"ToAPipe",
                 [](const std::filesystem::path& root) {
                     ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0644), 0);
                     Link("../pipe", root / "work" / "primes.txt");
                 },
                 "Something other than a file is in the list file's place, so it is not "
                 "replaced.",
                 "",
                 {}},
        LinkCase{"ToAReadOnlyList",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directory(root / "lists");
                     WriteFile(root / "lists" / "primes.txt", kOldList);
                     ::chmod((root / "lists" / "primes.txt").c_str(), 0444);
                     Link("../lists/primes.txt", root / "work" / "primes.txt");
                 },
                 kReadOnlyText,
                 "",
                 {{"lists/primes.txt", kOldList}}},
        // The user may write the list but not its folder, where the new list must be made; the
        // folder named is the one the link leads into, not the working folder.
        LinkCase{"IntoAFolderTheUserMayNotWrite",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directory(root / "lists");
                     WriteFile(root / "lists" / "primes.txt", kOldList);
                     ::chmod((root / "lists" / "primes.txt").c_str(), 0666);
                     ::chmod((root / "lists").c_str(), 0755);
                     Link("../lists/primes.txt", root / "work" / "primes.txt");
                 },
                 "You may not write in the folder {root}/lists, so the list cannot be made "
                 "there. Start the program from a folder of your own.",
                 "",
                 {{"lists/primes.txt", kOldList}},
                 true},
        // Another name of the same file keeps the earlier list: only this name is replaced,
        // whole, never the file written over in place.
        LinkCase{"HardLinkedElsewhere",
                 [](const std::filesystem::path& root) {
                     std::filesystem::create_directory(root / "lists");
                     WriteFile(root / "lists" / "primes.txt", kOldList);
                     std::filesystem::create_hard_link(root / "lists" / "primes.txt",
                                                       root / "work" / "primes.txt");
                 },
                 "",
                 "work/primes.txt",
                 {{"lists/primes.txt", kOldList}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A link another user put into a folder must not steer the list onto the caller's own files.
TEST(LinkOfAnotherUser, IsNotFollowed) {
    const passwd* nobody = test::NobodyIfRoot();
    if (nobody == nullptr)
        GTEST_SKIP() << "only root can give a link to another user here";
    const TempFolder folder;
    WriteFile(folder / "mine.txt", kOldList);
    Link("mine.txt", folder / "primes.txt");
    ASSERT_EQ(::lchown((folder / "primes.txt").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    const ListResult result = WritePrimeList(folder.path(), 10);
    EXPECT_EQ(StatusName(result.status), "Failed");
    EXPECT_EQ(result.reason,
              "The list file is a symbolic link of another user's, so it is not followed.");
    EXPECT_EQ(ReadFile(folder / "mine.txt"), kOldList);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "primes.txt"));
}

#endif

} // namespace
} // namespace zintrova::test
