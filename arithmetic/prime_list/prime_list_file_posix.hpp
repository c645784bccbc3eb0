#pragma once
// What the POSIX halves of the list file share.
#include "arithmetic/prime_list/prime_list_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace zintrova::posix {

inline bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Closing the last descriptor of a big unlinked file gives its blocks back, which can take
// seconds; that happens on the release thread.
inline void CloseLater(int fd) {
    ReleaseLater([fd] { ::close(fd); });
}

} // namespace zintrova::posix
