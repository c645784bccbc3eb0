// The list file's temporary file on POSIX systems: made nameless where the system allows and
// can name it at the end, named and locked otherwise; and the clean-up of those that killed
// runs left.
#include "arithmetic/prime_list/prime_list_file.hpp"
#include "arithmetic/prime_list/prime_list_file_posix.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zintrova {

using posix::CloseLater;
using posix::SameFile;

namespace {

std::atomic<bool> namelessAllowed = true;
std::atomic<PrimeListFile::Lock> lockFile = ::flock;
std::atomic<PrimeListFile::Link> linkFile = ::linkat;

} // namespace

void PrimeListFile::AllowNamelessFiles(bool allow) {
    namelessAllowed = allow;
}

void PrimeListFile::SetLock(Lock lock) {
    lockFile = lock != nullptr ? lock : ::flock;
}

void PrimeListFile::SetLink(Link link) {
    linkFile = link != nullptr ? link : ::linkat;
}

// A generation holds a lock on its temporary file from before the file is seen as abandoned
// until it is the list, and the kernel drops the lock when the process dies, so an unlocked
// marked file is an abandoned one. Its space is counted at once and given back on the release
// thread.
void PrimeListFile::RemoveLeftovers() {
    const int listing = ::fcntl(dir_, F_DUPFD_CLOEXEC, 0);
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
        // Where locks are kept by the server, as on NFS, an exclusive lock needs a file open
        // for writing; a leftover its owner may only read is opened for reading at least.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        int fd = -1;
        for (const int access : {O_RDWR, O_WRONLY, O_RDONLY})
            if (fd < 0 && (fd = ::openat(dir_, entry->d_name, access | flags)) < 0 &&
                errno != EACCES)
                break;
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            lockFile.load()(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir_, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named) && ::unlinkat(dir_, entry->d_name, 0) == 0 && held.st_nlink == 1)
            freed_ += static_cast<std::uint64_t>(held.st_blocks) * 512;
        CloseLater(fd);
    }
    ::closedir(dir);
}

void PrimeListFile::CreateTemp() {
#ifdef O_TMPFILE
    // No name at all until the list is complete, where the system can give it one then.
    const int fd = namelessAllowed ? ::openat(dir_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        if (lockFile.load()(fd, LOCK_EX | LOCK_NB) != 0) {
            Fail(errno);
            ::close(fd);
            return;
        }
        fd_ = fd;
        linkWay_ = FindLinkWay();
        if (linkWay_ != LinkWay::None)
            return;
        // It could never be named, so the list would be lost at the end.
        fd_ = -1;
        ::close(fd);
    } else if (namelessAllowed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL &&
               errno != ENOENT) {
        Fail(errno);
        return;
    }
#endif
    CreateNamed();
}

bool PrimeListFile::CreateNamed() {
    for (int attempt = 0; attempt < 100; ++attempt)
        if (CreateNamedTemp() || !ok())
            return ok();
    Fail(EEXIST);
    return false;
}

// Creating and locking are two steps, so another writer's clean-up may take the new file for
// abandoned in between: the lock then fails as busy, or the name no longer leads to this file,
// and the next name is tried. Any other failure to lock is final. What was made goes again.
bool PrimeListFile::CreateNamedTemp() {
    std::string candidate = NewTempName();
    const int fd = ::openat(dir_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno != EEXIST)
            Fail(errno);
        return false;
    }
    const bool locked = lockFile.load()(fd, LOCK_EX | LOCK_NB) == 0;
    const int lockError = errno;
    struct stat held {};
    struct stat named {};
    const bool stillNamed = ::fstat(fd, &held) == 0 &&
                            ::fstatat(dir_, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                            SameFile(held, named);
    if (locked && stillNamed) {
        // The owner always may read and write it, whatever the umask, so that a clean-up can
        // open it once it is abandoned.
        ::fchmod(fd, 0600);
        fd_ = fd;
        tempName_ = std::move(candidate);
        return true;
    }
    if (stillNamed)
        ::unlinkat(dir_, candidate.c_str(), 0);
    ::close(fd);
    if (!locked && lockError != EWOULDBLOCK)
        Fail(lockError);
    return false;
}

// Whether the nameless file can be given a name: directly, as Linux allows its owner from 6.10
// on and a privileged caller before; or through /proc, where it is mounted. Asked with the name
// ".", which always exists: a lookup of the file that fails says the way is closed, and one
// that succeeds ends in "File exists" without making anything.
PrimeListFile::LinkWay PrimeListFile::FindLinkWay() const {
#ifndef O_TMPFILE
    return LinkWay::None;
#else
    const Link link = linkFile.load();
    if (link(fd_, "", dir_, ".", AT_EMPTY_PATH) != 0 && errno == EEXIST)
        return LinkWay::Descriptor;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (link(AT_FDCWD, self.c_str(), dir_, ".", AT_SYMLINK_FOLLOW) != 0 && errno == EEXIST)
        return LinkWay::Proc;
    return LinkWay::None;
#endif
}

// Gives the nameless file a marked name, locked as it is, so that a rename can put it in the
// list's place. Should the way found at the start have closed since, the list is copied into a
// named file rather than lost.
bool PrimeListFile::LinkAnonymous() {
#ifdef O_TMPFILE
    const Link link = linkFile.load();
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTempName();
        const int linked =
            linkWay_ == LinkWay::Descriptor
                ? link(fd_, "", dir_, candidate.c_str(), AT_EMPTY_PATH)
                : link(AT_FDCWD, self.c_str(), dir_, candidate.c_str(), AT_SYMLINK_FOLLOW);
        if (linked == 0) {
            tempName_ = std::move(candidate);
            return true;
        }
        if (errno != EEXIST)
            break;
    }
#endif
    return CopyToNamed();
}

bool PrimeListFile::CopyToNamed() {
    const int nameless = fd_;
    fd_ = -1;
    bool copied = CreateNamed();
    std::vector<char> buffer(copied ? 1 << 20 : 0);
    for (off_t offset = 0; copied;) {
        const ssize_t n = ::pread(nameless, buffer.data(), buffer.size(), offset);
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR) {
            Fail(errno);
            copied = false;
        } else if (n > 0) {
            copied = Write(buffer.data(), static_cast<std::size_t>(n));
            offset += n;
        }
    }
    CloseLater(nameless);
    if (copied && ::fsync(fd_) != 0) {
        Fail(errno);
        copied = false;
    }
    return copied;
}

} // namespace zintrova
