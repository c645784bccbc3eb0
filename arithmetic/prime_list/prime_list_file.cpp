#include "arithmetic/prime_list/prime_list_file.hpp"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <process.h>
#define ZINTROVA_GETPID _getpid
#else
#include <unistd.h>
#define ZINTROVA_GETPID ::getpid
#endif

namespace zintrova {

namespace {

constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// One thread that closes and removes what a generation leaves behind. It starts with the first
// release and is joined when the process ends normally.
class Releaser {
  public:
    Releaser() : owner_(ZINTROVA_GETPID()) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: each release is then done at once, by whoever asks.
        }
    }
    ~Releaser() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void Add(std::function<void()> work) {
        // A child forked from a process that had this thread has no such thread of its own.
        if (ZINTROVA_GETPID() != owner_ || !thread_.joinable()) {
            work();
            return;
        }
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        changed_.notify_all();
    }

    void WaitUntilIdle() {
        if (ZINTROVA_GETPID() != owner_ || !thread_.joinable())
            return;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
            if (queue_.empty())
                return;
            std::function<void()> work = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            work();
            work = nullptr;
            lock.lock();
            busy_ = false;
            changed_.notify_all();
        }
    }

    const decltype(ZINTROVA_GETPID()) owner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool closing_ = false;
    std::thread thread_; // started last, after everything above
};

Releaser& TheReleaser() {
    static Releaser releaser;
    return releaser;
}

} // namespace

void ReleaseLater(std::function<void()> work) {
    TheReleaser().Add(std::move(work));
}

void WaitForListReleases() {
    TheReleaser().WaitUntilIdle();
}

std::string PrimeListFile::ErrorText(int error) {
    switch (error) {
    case kFolderGone:
        return "The folder was moved or deleted while the list was being written.";
    case kReadOnly:
        return "The list file is read-only, so the new list may not replace it.";
    case kInUse:
        return "Another program has the list file open, so the new list may not replace it.";
    case kDanglingLink:
        return "The list file is a symbolic link to a file that does not exist.";
    case kLinkLoop:
        return "The list file is a symbolic link that leads round in a loop.";
    case kForeignLink:
        return "The list file is a symbolic link of another user's, so it is not followed.";
    case kNotAFile:
        return "Something other than a file is in the list file's place, so it is not replaced.";
    case kFolderInPlace:
        return std::generic_category().message(EISDIR);
    case kFolderNotWritable:
        return "You may not write in the list's folder, so the list cannot be made there.";
    case kNoThreads:
        return "The system would not start the threads that make the list.";
    default:
        return SystemErrorText(error);
    }
}

std::string PrimeListFile::Reason() const {
    if (error() != kFolderNotWritable)
        return ErrorText(error());
    return "You may not write in the folder " + notWritableFolder_ +
           ", so the list cannot be made there. Start the program from a folder of your own.";
}

void PrimeListFile::NameFolderIfNotWritable(std::string folder) {
    if (!IsAccessDenied(error()))
        return;
    notWritableFolder_ = std::move(folder);
    error_.store(kFolderNotWritable);
}

void PrimeListFile::Fail(int error) {
    int none = 0;
    error_.compare_exchange_strong(none, error);
}

std::string PrimeListFile::NewTempName() const {
    std::random_device device;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = TempPrefix(name_);
    for (std::size_t i = 0; i < kRandomChars; ++i)
        name += kChars[pick(device)];
    return name;
}

// Compared in the system's own encoding of names, so that no other file's name is converted.
std::filesystem::path PrimeListFile::PathIn(const std::filesystem::path& folder,
                                            const std::string& name) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(folder, ignored);
    if (absolute.filename() == ".")
        absolute = absolute.parent_path();
    return absolute / name;
}

bool PrimeListFile::IsTempName(const std::filesystem::path& entry, const std::string& name) {
    const std::filesystem::path prefix = TempPrefix(name);
    const auto& text = entry.native();
    if (text.size() != prefix.native().size() + kRandomChars || !text.starts_with(prefix.native()))
        return false;
    for (std::size_t i = prefix.native().size(); i < text.size(); ++i) {
        const auto c = text[i];
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

} // namespace zintrova
