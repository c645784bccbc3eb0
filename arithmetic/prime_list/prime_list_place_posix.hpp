#pragma once
#include <string>
#include <sys/stat.h>

namespace zintrova {

/// Where a list named `name` in `folder` really lies: the folder at the end of its chain of
/// symbolic links, held open, and the list's name in it. POSIX only; Windows lists are never
/// reached through links.
struct ListPlace {
    ListPlace() = default;
    ListPlace(ListPlace&& other) noexcept;
    ListPlace& operator=(ListPlace&& other) noexcept;
    ~ListPlace();

    /// Gives up the open folder to the caller.
    int Release();

    int folder = -1;
    std::string name;
    /// What lies at name in folder, with st_mode 0 where nothing does.
    struct stat found {};
    /// errno, or one of PrimeListFile's own values (kDanglingLink, kLinkLoop, kForeignLink).
    int error = 0;
};

/// Follows the links that `name` in `folder` is, as the system would, at most as many as the
/// system follows. Only links of the caller's own or root's are followed: a link another user
/// put into a shared folder must not steer the list onto one of the caller's files.
ListPlace FindListPlace(const char* folder, const std::string& name);

} // namespace zintrova
