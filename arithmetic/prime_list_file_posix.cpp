#include "arithmetic/prime_list_file.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zintrova {

const int PrimeListFile::kTooLarge = EFBIG;

std::string PrimeListFile::ErrorText(int error) {
    return std::generic_category().message(error);
}

PrimeListFile::PrimeListFile(const std::filesystem::path& folder, std::string name)
    : name_(std::move(name)) {
    std::error_code ignored;
    path_ = std::filesystem::absolute(folder, ignored) / name_;
    dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_ < 0) {
        Fail(errno);
        return;
    }
    // A rename cannot put a file in a folder's place; say so now rather than after the writing.
    unsigned mode = 0666;
    struct stat old {};
    if (::fstatat(dir_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(old.st_mode)) {
            Fail(EISDIR);
            return;
        }
        if (S_ISREG(old.st_mode))
            mode = old.st_mode & 07777;
    }
    RemoveLeftovers();
    CreateTemp(mode);
}

PrimeListFile::~PrimeListFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !tempName_.empty())
        ::unlinkat(dir_, tempName_.c_str(), 0);
    if (dir_ >= 0)
        ::close(dir_);
}

// A generation holds a lock on its temporary file for as long as it writes, and the kernel
// drops the lock when the process dies, so an unlocked temporary file is an abandoned one.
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
        if (!IsTempName(entry->d_name))
            continue;
        const int fd =
            ::openat(dir_, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dir_, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

void PrimeListFile::CreateTemp(unsigned mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTempName();
        fd_ = ::openat(dir_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            tempName_ = std::move(candidate);
            break;
        }
        if (errno != EEXIST) {
            Fail(errno);
            return;
        }
    }
    if (fd_ < 0) {
        Fail(EEXIST);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        Fail(errno);
        return;
    }
    // The list replaces an earlier one as that one's owner set it up; a new one gets the
    // umask's say through the 0666 above.
    if (mode != 0666)
        ::fchmod(fd_, mode);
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

bool PrimeListFile::Commit() {
    if (!ok())
        return false;
    if (::fsync(fd_) != 0) {
        Fail(errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        Fail(errno);
        return false;
    }
    if (::renameat(dir_, tempName_.c_str(), dir_, name_.c_str()) != 0) {
        Fail(errno);
        return false;
    }
    committed_ = true;
    // Makes the rename itself durable. Some file systems cannot flush a folder, which is fine.
    if (::fsync(dir_) != 0 && errno != EINVAL) {
        Fail(errno);
        return false;
    }
    return true;
}

} // namespace zintrova
