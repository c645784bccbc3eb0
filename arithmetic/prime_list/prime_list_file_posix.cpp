#include "arithmetic/prime_list/prime_list_file_posix.hpp"

#include "arithmetic/prime_list/prime_list_file.hpp"
#include "arithmetic/prime_list/prime_list_place_posix.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace zintrova {

namespace {

std::atomic<PrimeListFile::FolderFlush> folderFlush = ::fsync;
std::atomic<PrimeListFile::DataWrite> dataWrite = ::write;
#ifdef __APPLE__
std::atomic<PrimeListFile::DataFlush> dataFlush = ::fsync; // macOS has no fdatasync in its headers
#else
std::atomic<PrimeListFile::DataFlush> dataFlush = ::fdatasync;
#endif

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

bool InGroup(gid_t group) {
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(static_cast<std::size_t>(count > 0 ? count : 0));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + (got > 0 ? got : 0), group) != groups.end();
}

// Whether the file's mode lets the caller write it. Root counts as the owner here, although the
// system lets root write anything: a file its owner made read-only is meant to stay.
bool WritableByMode(const struct stat& file) {
    const uid_t user = ::geteuid();
    if (user == 0 || user == file.st_uid)
        return (file.st_mode & S_IWUSR) != 0;
    if (InGroup(file.st_gid))
        return (file.st_mode & S_IWGRP) != 0;
    return (file.st_mode & S_IWOTH) != 0;
}

// Whether the system itself refuses to let the caller write the file, or replace it: an access
// control list that denies writing, or an attribute that keeps the file as it is (immutable,
// append-only). The mode tells neither, and a rename over such a file is refused only after the
// whole list was written. Asked without opening the file, so no read right is needed. Where the
// system cannot say, the rename is left to find out.
bool RefusedBySystem(int folder, const std::string& name) {
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM))
        return true;
#ifdef STATX_ATTR_IMMUTABLE
    constexpr std::uint64_t kUnchangeable = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    struct statx found {};
    if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, 0, &found) == 0 &&
        (found.stx_attributes & found.stx_attributes_mask & kUnchangeable) != 0)
        return true;
#endif
    return false;
}

// Where an open folder is now, by the system's own account; empty where it cannot tell, or
// where the folder is gone.
std::filesystem::path FolderNow(int folder, const struct stat& opened) {
    std::error_code error;
    const std::filesystem::path now =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder), error);
    struct stat there {};
    if (error || ::stat(now.c_str(), &there) != 0 || !posix::SameFile(there, opened))
        return {};
    return now;
}

} // namespace

const int PrimeListFile::kTooLarge = EFBIG;

bool PrimeListFile::IsAccessDenied(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

std::string PrimeListFile::SystemErrorText(int error) {
    return std::generic_category().message(error);
}

void PrimeListFile::SetFolderFlush(FolderFlush flush) {
    folderFlush = flush != nullptr ? flush : ::fsync;
}

void PrimeListFile::SetDataWrite(DataWrite write) {
    dataWrite = write != nullptr ? write : ::write;
}

void PrimeListFile::SetDataFlush(DataFlush flush) {
#ifdef __APPLE__
    dataFlush = flush != nullptr ? flush : ::fsync;
#else
    dataFlush = flush != nullptr ? flush : ::fdatasync;
#endif
}

PrimeListFile::PrimeListFile(const std::filesystem::path& folder, std::string name)
    : name_(std::move(name)) {
    path_ = PathIn(folder, name_);
    ListPlace place = FindListPlace(path_.parent_path().c_str(), name_);
    dir_ = place.Release();
    target_ = place.name;
    if (place.error != 0) {
        Fail(place.error);
        return;
    }
    struct stat dir {};
    if (::fstat(dir_, &dir) != 0) {
        Fail(errno);
        return;
    }
    dirDevice_ = dir.st_dev;
    dirInode_ = dir.st_ino;
    // A rename cannot put a file in a folder's place, and must not put one in a device's; and a
    // list its owner protected, or the system keeps, stays. Said now rather than after the
    // writing.
    const struct stat& old = place.found;
    hadEarlier_ = S_ISREG(old.st_mode);
    if (old.st_mode != 0 && !hadEarlier_) {
        Fail(S_ISDIR(old.st_mode) ? EISDIR : kNotAFile);
        return;
    }
    if (hadEarlier_ && (!WritableByMode(old) || RefusedBySystem(dir_, target_))) {
        Fail(kReadOnly);
        return;
    }
    // The list replaces an earlier one as that one's owner set it up, but never as a program
    // that runs as someone else; a new one gets the umask's say, as any new file would.
    listMode_ = hadEarlier_ ? (old.st_mode & 0777) : (0666 & ~CurrentUmask());
    RemoveLeftovers();
    CreateTemp();
    // Where the links end, which is the folder the user has to do something about.
    const std::filesystem::path where = FolderNow(dir_, dir);
    NameFolderIfNotWritable(where.empty() ? path_.parent_path().native() : where.native());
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

bool PrimeListFile::InPlace() const {
    const ListPlace place = FindListPlace(path_.parent_path().c_str(), name_);
    struct stat opened {};
    struct stat found {};
    return place.error == 0 && ::fstat(dir_, &opened) == 0 && opened.st_nlink > 0 &&
           ::fstat(place.folder, &found) == 0 && found.st_dev == dirDevice_ &&
           found.st_ino == dirInode_ && place.name == target_;
}

bool PrimeListFile::FolderInPlace() {
    if (!ok())
        return false;
    if (InPlace())
        return true;
    Fail(kFolderGone);
    return false;
}

bool PrimeListFile::FreeSpace(std::uint64_t& available) {
    struct statvfs disk {};
    if (!ok())
        return false;
    if (::fstatvfs(dir_, &disk) != 0) {
        Fail(errno);
        return false;
    }
    available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    return true;
}

bool PrimeListFile::Write(const char* data, std::size_t size) {
    while (ok() && size > 0) {
        const ssize_t n = dataWrite.load()(fd_, data, size);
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
    if (dataFlush.load()(fd_) != 0) {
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
    if (::renameat(dir_, tempName_.c_str(), dir_, target_.c_str()) != 0) {
        // The list may have been protected after it was looked at: then that is the reason.
        const int error = errno;
        const bool protectedSince =
            (error == EPERM || error == EACCES) && RefusedBySystem(dir_, target_);
        Fail(protectedSince ? kReadOnly : error);
        return false;
    }
    tempName_.clear();
    committed_ = true;
    if ((listMode_ & 0600) != 0600)
        ::fchmod(fd_, listMode_);
    // Makes the rename itself durable. Some file systems cannot flush a folder, which is fine.
    if (folderFlush.load()(dir_) != 0 && errno != EINVAL) {
        Fail(errno);
        return false;
    }
    // The list is complete in the folder opened at the start. If that folder has moved since,
    // the path to report is where it is now. (The file itself may already be another writer's
    // newer list, which is as it should be.)
    if (InPlace())
        return true;
    struct stat opened {};
    const std::filesystem::path now =
        ::fstat(dir_, &opened) == 0 ? FolderNow(dir_, opened) : std::filesystem::path();
    if (now.empty()) {
        Fail(kFolderGone);
        return false;
    }
    path_ = now / target_;
    return true;
}

} // namespace zintrova
