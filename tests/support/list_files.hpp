#pragma once
#include "arithmetic/prime_list/prime_list.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>
#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#ifndef _WIN32
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zintrova::test {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
#ifdef _WIN32
        // No mkdtemp here; create_directory refuses a name that exists, so a clash only retries.
        std::random_device random;
        do
            path_ = std::filesystem::temp_directory_path() /
                    ("zintrova-" + std::to_string(random()) + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
#else
        std::string pattern = (std::filesystem::temp_directory_path() / "zintrova-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path_ = pattern;
#endif
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const {
        return path_;
    }
    std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Names in folder that a generation's temporary file would have.
inline std::vector<std::string> TempFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (PrimeListFile::IsTempName(entry.path().filename(), PrimeListFile::kName))
            names.push_back(entry.path().filename().string());
    return names;
}

/// Where two long texts first differ, for a readable failure instead of megabytes of dump.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    std::ostringstream out;
    out << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte "
        << i << ": actual \"" << actual.substr(i, 24) << "\", expected \"" << expected.substr(i, 24)
        << "\"";
    return out.str();
}

inline std::string StatusName(ListResult::Status status) {
    return std::string(ToString(status));
}

#ifndef _WIN32
/// Runs a generation in a child process prepared by `prepare`, since limits and identities
/// belong to a whole process. The child reports its result through a pipe: the status, whether
/// the earlier list was kept, and the reason.
template <typename Prepare>
ListResult GenerateInChild(const std::filesystem::path& folder, double bound, Prepare prepare) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {ListResult::Status::Failed, "pipe: " + std::generic_category().message(errno), {}};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        prepare();
        const ListResult result = WritePrimeList(folder, bound);
        const std::string report = std::to_string(static_cast<int>(result.status)) +
                                   (result.earlierKept ? "1" : "0") + result.reason;
        [[maybe_unused]] auto written = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    if (pid < 0 || !WIFEXITED(wstatus) || report.size() < 2)
        return {ListResult::Status::Failed, "the child did not report", {}};
    ListResult result{static_cast<ListResult::Status>(report[0] - '0'), report.substr(2), {}};
    result.earlierKept = report[1] == '1';
    return result;
}

/// Whether a generation can be run as the user "nobody": as root, who must give up root to meet
/// the rights an ordinary user meets; as anyone else, who is such a user already.
inline const passwd* NobodyIfRoot() {
    return ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
}

/// A `prepare` for GenerateInChild: as root, becomes `nobody`.
inline auto BecomeNobody(const passwd* nobody) {
    return [nobody] {
        if (nobody != nullptr && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
            ::_exit(1);
    };
}

#endif

#ifdef __linux__
/// An attribute of a file's, as chattr sets it (FS_IMMUTABLE_FL, FS_APPEND_FL), taken off
/// again when this goes, so that the file can be removed. Setting it takes root, and a file
/// system that keeps such attributes.
class FileAttribute {
  public:
    FileAttribute(const std::filesystem::path& file, int flag) : file_(file), flag_(flag) {
        error_ = Change(true);
    }
    ~FileAttribute() {
        if (error_ == 0)
            Change(false);
    }
    FileAttribute(const FileAttribute&) = delete;
    FileAttribute& operator=(const FileAttribute&) = delete;

    /// The system's reason where the attribute could not be set; empty where it was.
    std::string error() const {
        return error_ == 0 ? std::string() : std::generic_category().message(error_);
    }

  private:
    int Change(bool on) const {
        const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno;
        int flags = 0;
        int error = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
            error = errno;
        flags = on ? flags | flag_ : flags & ~flag_;
        if (error == 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            error = errno;
        ::close(fd);
        return error;
    }

    std::filesystem::path file_;
    int flag_;
    int error_ = 0;
};
#endif

} // namespace zintrova::test
