#include "arithmetic/prime_list/prime_list_place_posix.hpp"

#include "arithmetic/prime_list/prime_list_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zintrova {

namespace {

// Linux's own limit on the links followed in one lookup.
constexpr int kMaxLinks = 40;

// The text of the link at name in folder; errno set where it cannot be read.
bool ReadLink(int folder, const std::string& name, std::string& text) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// A missing file or folder at the end of a link is a dangling link, not a missing list.
int LinkError(int error) {
    if (error == ENOENT)
        return PrimeListFile::kDanglingLink;
    if (error == ELOOP)
        return PrimeListFile::kLinkLoop;
    return error;
}

} // namespace

ListPlace::ListPlace(ListPlace&& other) noexcept
    : folder(std::exchange(other.folder, -1)), name(std::move(other.name)), found(other.found),
      error(other.error) {}

ListPlace& ListPlace::operator=(ListPlace&& other) noexcept {
    if (this != &other) {
        if (folder >= 0)
            ::close(folder);
        folder = std::exchange(other.folder, -1);
        name = std::move(other.name);
        found = other.found;
        error = other.error;
    }
    return *this;
}

ListPlace::~ListPlace() {
    if (folder >= 0)
        ::close(folder);
}

int ListPlace::Release() {
    return std::exchange(folder, -1);
}

ListPlace FindListPlace(const char* folder, const std::string& name) {
    ListPlace place;
    place.name = name;
    place.folder = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (place.folder < 0) {
        place.error = errno;
        return place;
    }
    for (int links = 0;; ++links) {
        if (::fstatat(place.folder, place.name.c_str(), &place.found, AT_SYMLINK_NOFOLLOW) != 0) {
            place.found.st_mode = 0;
            if (errno != ENOENT || links > 0)
                place.error = links > 0 ? LinkError(errno) : errno;
            return place;
        }
        if (!S_ISLNK(place.found.st_mode))
            return place;
        if (links == kMaxLinks) {
            place.error = PrimeListFile::kLinkLoop;
            return place;
        }
        if (place.found.st_uid != ::geteuid() && place.found.st_uid != 0) {
            place.error = PrimeListFile::kForeignLink;
            return place;
        }
        std::string text;
        if (!ReadLink(place.folder, place.name, text)) {
            place.error = errno;
            return place;
        }
        const std::filesystem::path target(text);
        const std::string leaf = target.filename().native();
        if (leaf.empty() || leaf == "." || leaf == "..") {
            // A link to a folder by a name such as "lists/" or "..": no list can go there.
            struct stat folderThere {};
            place.error = ::fstatat(place.folder, text.c_str(), &folderThere, 0) == 0
                              ? EISDIR
                              : LinkError(errno);
            return place;
        }
        if (target.has_parent_path()) {
            const int next = ::openat(place.folder, target.parent_path().c_str(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) {
                place.error = LinkError(errno);
                return place;
            }
            ::close(place.folder);
            place.folder = next;
        }
        place.name = leaf;
    }
}

} // namespace zintrova
