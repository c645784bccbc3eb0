#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#ifndef _WIN32
#include <sys/types.h>
#endif

namespace zintrova {

/// The list file while it is being written: a temporary file in the same folder, which takes
/// the place of the final file in one rename, and only once it is complete and on disk. Until
/// then an earlier list stays exactly as it was. A file that is never committed is removed.
///
/// Where the system offers it the temporary file has no name at all until it is complete, so a
/// killed run leaves nothing behind. Otherwise its name carries this program's mark (see
/// TempPrefix) and it is locked from before anyone else could take it for abandoned until it
/// has become the list; the clean-up removes only marked files that nobody holds locked.
///
/// Where the list's name is a symbolic link, the list is written where the chain of links ends,
/// and the temporary file lies in that folder; the links themselves stay as they are.
///
/// Failures are kept, not thrown: the first one is recorded as the system's error number and
/// every later operation does nothing and returns false. Write and Flush may run on two threads
/// at once.
class PrimeListFile {
  public:
    static constexpr const char* kName = "primes.txt";
    /// The error() of a list too large for any file: EFBIG, or ERROR_FILE_TOO_LARGE on Windows.
    static const int kTooLarge;
    /// error() values for failures this program words itself; no system error number is negative.
    /// The folder was moved or deleted while the list was written.
    static constexpr int kFolderGone = -1;
    /// The earlier list is write-protected: by its mode, which this program honours even where
    /// the system would let the list be replaced; on POSIX also by an access control list, or
    /// by an attribute that keeps it unchanged (immutable, append-only).
    static constexpr int kReadOnly = -2;
    /// Another program holds the earlier list open in a way that forbids replacing it.
    static constexpr int kInUse = -3;
    /// The list's name is a symbolic link that leads to nothing, or round in a loop.
    static constexpr int kDanglingLink = -4;
    static constexpr int kLinkLoop = -5;
    /// The list's name is a symbolic link of another user's, which is not followed.
    static constexpr int kForeignLink = -6;
    /// Something other than a file or a folder is in the list's place: a device, a pipe.
    static constexpr int kNotAFile = -7;
    /// A folder is in the list's place. Told in the same words on every system: Windows's own
    /// words for it are missing from some of its message tables.
    static constexpr int kFolderInPlace = -8;
    /// The user may not make files in the list's folder (a program folder, say), which Reason()
    /// names: the system's "Permission denied" alone leaves the user guessing which folder.
    static constexpr int kFolderNotWritable = -9;
    /// The system would not start the threads that make the list (a limit on the user's
    /// processes, say); the same words on every system.
    static constexpr int kNoThreads = -10;

    /// Opens the folder, removes the temporary files an interrupted earlier run left behind
    /// there, and starts a new temporary file.
    explicit PrimeListFile(const std::filesystem::path& folder, std::string name = kName);
    /// Removes the temporary file unless it was committed.
    ~PrimeListFile();
    PrimeListFile(const PrimeListFile&) = delete;
    PrimeListFile& operator=(const PrimeListFile&) = delete;

    /// Appends bytes.
    bool Write(const char* data, std::size_t size);
    /// Pushes the bytes written so far to the disk, while the writing goes on; `upTo` of them
    /// were written when the call began.
    bool Flush(std::uint64_t upTo);
    /// Flushes the file to disk, renames it over the final name inside the folder opened at the
    /// start, checks that path() is that file, and makes the rename durable.
    bool Commit();
    /// The bytes free for the caller on the disk that the list goes to, which a link may put on
    /// another disk than the folder's own.
    bool FreeSpace(std::uint64_t& available);
    /// Records a failure the caller found, so that the file is never committed.
    void Fail(int error);
    /// Whether path() still leads into the folder opened at the start; if that folder was moved
    /// or deleted since, or a link on the way now leads elsewhere, fails with kFolderGone.
    bool FolderInPlace();

    bool ok() const { return error_.load() == 0; }
    /// The system's error number for the first failure, 0 if none: an errno value, or a
    /// GetLastError() value on Windows; or one of this program's own values above.
    int error() const { return error_.load(); }
    /// Absolute path of the final file: by the name it was asked for, links and all; or, where
    /// its folder was moved just after the list took its place, where the list is now.
    const std::filesystem::path& path() const { return path_; }
    /// Whether a list file was in place when this one was opened.
    bool hadEarlier() const { return hadEarlier_; }
    /// Whether the new list has taken the place of path(), also when the step after that (the
    /// folder's flush) failed.
    bool replaced() const { return committed_ && error() != kFolderGone; }
    /// Bytes that the clean-up of abandoned temporary files gave back, or is about to give back
    /// on the release thread.
    std::uint64_t freed() const { return freed_; }

    /// The words for an error() value, in UTF-8: this program's own for its own values, the
    /// system's for the others.
    static std::string ErrorText(int error);
    /// The words for this file's error(), naming the folder where it is kFolderNotWritable.
    std::string Reason() const;

    /// The absolute path of name in folder, by the folder's own bytes whatever its name's
    /// encoding; a folder given as "." or ending in "." is that folder itself.
    static std::filesystem::path PathIn(const std::filesystem::path& folder,
                                        const std::string& name);

    /// Every temporary file's name starts with this, followed by kRandomChars letters and digits.
    static std::string TempPrefix(const std::string& name) { return "." + name + ".zintrova-"; }
    static constexpr std::size_t kRandomChars = 8;
    /// Whether a file name in a folder is one of this program's temporary files for name.
    static bool IsTempName(const std::filesystem::path& entry, const std::string& name);

#ifndef _WIN32
    /// A seam for tests: the call that makes the rename durable by flushing the folder.
    using FolderFlush = int (*)(int fd);
    static void SetFolderFlush(FolderFlush flush);
    /// A seam for tests: whether temporary files may be nameless, as most Linux file systems
    /// allow; without, they are named as on the file systems that do not.
    static void AllowNamelessFiles(bool allow);
    /// Seams for tests: the system calls that lock a temporary file (flock), write to it (write),
    /// flush its data while the writing goes on (fdatasync) and give it a name (linkat). nullptr
    /// restores the system's.
    using Lock = int (*)(int fd, int operation);
    static void SetLock(Lock lock);
    using DataWrite = ssize_t (*)(int fd, const void* data, std::size_t size);
    static void SetDataWrite(DataWrite write);
    using DataFlush = int (*)(int fd);
    static void SetDataFlush(DataFlush flush);
    using Link = int (*)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
    static void SetLink(Link link);
#endif

  private:
    static std::string SystemErrorText(int error);
    /// After CreateTemp: a refusal to make a file in the folder becomes kFolderNotWritable.
    void NameFolderIfNotWritable(std::string folder);
    static bool IsAccessDenied(int error);
    std::string NewTempName() const;
    void RemoveLeftovers();

    std::string name_;
    std::string tempName_; // empty while the file has no name
    std::string target_;   // the list's name in its folder, where the links end
    std::filesystem::path path_;
    std::string notWritableFolder_; // UTF-8 on Windows, the path's own bytes elsewhere
    bool hadEarlier_ = false;
    std::uint64_t freed_ = 0;
#ifdef _WIN32
    void CreateTemp();
    int RenameError(int error) const;
    void* file_ = nullptr; // HANDLE
#else
    enum class LinkWay { None, Descriptor, Proc };
    void CreateTemp();
    bool CreateNamed();
    bool CreateNamedTemp();
    LinkWay FindLinkWay() const;
    bool LinkAnonymous();
    bool CopyToNamed();
    bool InPlace() const;
    int dir_ = -1;
    int fd_ = -1;
    LinkWay linkWay_ = LinkWay::None;
    unsigned listMode_ = 0644;
    std::uint64_t dirDevice_ = 0;
    std::uint64_t dirInode_ = 0;
#endif
    std::atomic<int> error_ = 0;
    bool committed_ = false;
};

/// Runs work on a thread kept for releasing files, so that giving back the disk space of a big
/// file never holds up a result. The work finishes before the process ends normally.
void ReleaseLater(std::function<void()> work);
/// Waits until every release handed over so far is done.
void WaitForListReleases();

} // namespace zintrova
