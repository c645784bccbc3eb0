#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace zintrova {

/// The list file while it is being written: a temporary file in the same folder, which takes
/// the place of the final file in one rename, and only once it is complete and on disk. Until
/// then an earlier list stays exactly as it was. A file that is never committed is removed.
///
/// Failures are kept, not thrown: the first one is recorded as the system's error number and
/// every later operation does nothing and returns false. Write and Flush may run on two threads
/// at once.
class PrimeListFile {
  public:
    static constexpr const char* kName = "primes.txt";
    /// The error() of a list too large for any file: EFBIG, or ERROR_FILE_TOO_LARGE on Windows.
    static const int kTooLarge;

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
    /// Flushes the file to disk, renames it over the final name and makes the rename durable.
    bool Commit();
    /// Records a failure the caller found, so that the file is never committed.
    void Fail(int error);

    bool ok() const { return error_.load() == 0; }
    /// The system's error number for the first failure, 0 if none: an errno value, or a
    /// GetLastError() value on Windows.
    int error() const { return error_.load(); }
    /// Absolute path of the final file.
    const std::filesystem::path& path() const { return path_; }

    /// The system's own words for an error() value, in UTF-8.
    static std::string ErrorText(int error);

    /// Every temporary file's name starts with this, followed by six random characters.
    static std::string TempPrefix(const std::string& name) { return "." + name + "."; }

  private:
    std::string NewTempName() const;
    bool IsTempName(const std::filesystem::path& entry) const;
    void RemoveLeftovers();

    std::string name_;
    std::string tempName_;
    std::filesystem::path path_;
#ifdef _WIN32
    void CreateTemp();
    void* file_ = nullptr; // HANDLE
#else
    void CreateTemp(unsigned mode);
    int dir_ = -1;
    int fd_ = -1;
#endif
    std::atomic<int> error_ = 0;
    bool committed_ = false;
};

} // namespace zintrova
