#include "arithmetic/prime_list_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zintrova {

namespace {

std::atomic<PrimeListFile::FolderFlush> folderFlush = ::fsync;
std::atomic<bool> namelessAllowed = true;

// The umask without changing it, where the system tells it; setting it back at once otherwise.
mode_t CurrentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr)
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Closing the last descriptor of a big unlinked file gives its blocks back, which can take
// seconds; that happens on the release thread.
void CloseLater(int fd) {
    ReleaseLater([fd] { ::close(fd); });
}

} // namespace

const int PrimeListFile::kTooLarge = EFBIG;

std::string PrimeListFile::ErrorText(int error) {
    return std::generic_category().message(error);
}

void PrimeListFile::SetFolderFlush(FolderFlush flush) {
    folderFlush = flush != nullptr ? flush : ::fsync;
}

void PrimeListFile::AllowNamelessFiles(bool allow) {
    namelessAllowed = allow;
}

PrimeListFile::PrimeListFile(const std::filesystem::path& folder, std::string name)
    : name_(std::move(name)) {
    // The working folder's own bytes, whatever its name's encoding; "." reads as the folder.
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
    if (absolute.filename() == ".")
        absolute = absolute.parent_path();
    path_ = absolute / name_;
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        Fail(errno);
        return;
    }
    struct stat dir {};
    if (::fstat(dir_, &dir) != 0) {
        Fail(errno);
        return;
    }
    dirDevice_ = dir.st_dev;
    dirInode_ = dir.st_ino;
    // A rename cannot put a file in a folder's place; say so now rather than after the writing.
    struct stat old {};
    if (::fstatat(dir_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode)) {
            Fail(EISDIR);
            return;
        }
        hadEarlier_ = S_ISREG(old.st_mode);
    }
    // The list replaces an earlier one as that one's owner set it up; a new one gets the
    // umask's say, as any new file would.
    listMode_ = hadEarlier_ ? (old.st_mode & 07777) : (0666 & ~CurrentUmask());
    RemoveLeftovers();
    CreateTemp();
}

PrimeListFile::~PrimeListFile() {
    // Still locked while it goes, so no other writer's clean-up can meet it half-removed.
    if (!committed_ && !tempName_.empty())
        ::unlinkat(dir_, tempName_.c_str(), 0);
    if (fd_ >= 0)
        ::close(fd_);
    if (dir_ >= 0)
        ::close(dir_);
}

// A generation holds a lock on its temporary file from before the file is seen as abandoned
// until it is the list, and the kernel drops the lock when the process dies, so an unlocked
// marked file is an abandoned one. Its space is counted at once and given back on the release
// thread.
void PrimeListFile::RemoveLeftovers() {
    const int listing = ::dup(dir_);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name, name_))
            continue;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = ::openat(dir_, entry->d_name, O_RDONLY | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::openat(dir_, entry->d_name, O_WRONLY | flags);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir_, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named) && ::unlinkat(dir_, entry->d_name, 0) == 0 && held.st_nlink == 1)
            freed_ += static_cast<std::uint64_t>(held.st_blocks) * 512;
        CloseLater(fd);
    }
    ::closedir(dir);
}

void PrimeListFile::CreateTemp() {
#ifdef O_TMPFILE
    // No name at all until the list is complete.
    fd_ = namelessAllowed ? ::openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (!namelessAllowed)
        errno = EOPNOTSUPP;
    if (fd_ >= 0) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0)
            Fail(errno);
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
        Fail(errno);
        return;
    }
#endif
    for (int attempt = 0; attempt < 100; ++attempt)
        if (CreateNamedTemp() || !ok())
            return;
    Fail(EEXIST);
}

// Creating and locking are two steps, so another writer's clean-up may take the new file for
// abandoned in between. The lock then fails, or the name no longer leads to this file, and the
// next name is tried.
bool PrimeListFile::CreateNamedTemp() {
    std::string candidate = NewTempName();
    const int fd = ::openat(dir_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST)
            Fail(errno);
        return false;
    }
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 ||
        ::fstatat(dir_, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(held, named)) {
        ::close(fd);
        return false;
    }
    // The owner always may read and write it, whatever the umask, so that a clean-up can open
    // it once it is abandoned.
    ::fchmod(fd, 0600);
    fd_ = fd;
    tempName_ = std::move(candidate);
    return true;
}

// Gives the nameless file a marked name, locked as it is, so that a rename can put it in the
// list's place. Linking a descriptor directly needs a privilege; the /proc way does not.
bool PrimeListFile::LinkAnonymous() {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTempName();
        if (::linkat(fd_, "", dir_, candidate.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, self.c_str(), dir_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            tempName_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST) {
            Fail(errno);
            return false;
        }
    }
    Fail(EEXIST);
    return false;
}

bool PrimeListFile::FolderInPlace() {
    if (!ok())
        return false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(dir_, &opened) == 0 && opened.st_nlink > 0 &&
        ::stat(path_.parent_path().c_str(), &named) == 0 && named.st_dev == dirDevice_ &&
        named.st_ino == dirInode_)
        return true;
    Fail(kFolderGone);
    return false;
}

bool PrimeListFile::Write(const char* data, std::size_t size) {
    while (ok() && size > 0) {
        const ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno != EINTR)
                Fail(errno);
            continue;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return ok();
}

bool PrimeListFile::Flush(std::uint64_t upTo) {
    if (!ok())
        return false;
        // Its error must be kept here: the kernel reports a failed writeback to one flush only.
#ifdef __APPLE__
    const int flushed = ::fsync(fd_); // macOS has no fdatasync in its headers
#else
    const int flushed = ::fdatasync(fd_);
#endif
    if (flushed != 0) {
        Fail(errno);
        return false;
    }
#ifdef POSIX_FADV_DONTNEED
    // Nobody reads the list back here, so its pages need not crowd the cache.
    ::posix_fadvise(fd_, 0, static_cast<off_t>(upTo), POSIX_FADV_DONTNEED);
#else
    (void)upTo;
#endif
    return true;
}

// The file stays open, and so locked, until it is the list: a temporary name is never seen
// unlocked.
bool PrimeListFile::Commit() {
    if (!ok())
        return false;
    if (::fsync(fd_) != 0) {
        Fail(errno);
        return false;
    }
    if (!FolderInPlace())
        return false;
    // The list's own rights before it takes the list's place, where another writer may copy
    // them; but never fewer than the owner's reading and writing while it has a temporary name.
    ::fchmod(fd_, listMode_ | 0600);
    if (tempName_.empty() && !LinkAnonymous())
        return false;
    if (::renameat(dir_, tempName_.c_str(), dir_, name_.c_str()) != 0) {
        Fail(errno);
        return false;
    }
    tempName_.clear();
    committed_ = true;
    if ((listMode_ & 0600) != 0600)
        ::fchmod(fd_, listMode_);
    // The list is in the folder opened at the start; if that folder has moved meanwhile, the
    // path reported would lead elsewhere. (The file itself may already be another writer's
    // newer list, which is as it should be.)
    if (!FolderInPlace())
        return false;
    // Makes the rename itself durable. Some file systems cannot flush a folder, which is fine.
    if (folderFlush.load()(dir_) != 0 && errno != EINVAL) {
        Fail(errno);
        return false;
    }
    return true;
}

} // namespace zintrova
