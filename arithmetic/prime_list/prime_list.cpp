#include "arithmetic/prime_list/prime_list.hpp"

#include "arithmetic/prime_list/list_writer.hpp"
#include "arithmetic/prime_list/prime_sieve.hpp"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

namespace zintrova {

namespace {

// A stop is seen within this time, and the progress told as often.
constexpr std::chrono::milliseconds kWatchInterval{20};
// How often the folder is looked up again while the list is written, to notice it moving.
constexpr std::chrono::milliseconds kFolderCheckInterval{500};

// 2^64 as a double; every double below it converts to a 64-bit counter.
constexpr double kTwoTo64 = 18446744073709551616.0;

unsigned DecimalDigits(double x) {
    if (x < kTwoTo64) {
        auto n = static_cast<std::uint64_t>(x);
        unsigned digits = 1;
        while (n >= 10) {
            n /= 10;
            ++digits;
        }
        return digits;
    }
    return static_cast<unsigned>(std::floor(std::log10(x))) + 1;
}

std::string SizeText(double bytes, int digits) {
    static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    char text[64];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%.0f bytes", bytes);
        return text;
    }
    double value = bytes;
    std::size_t unit = 0;
    for (value /= 1000; value >= 1000 && unit + 1 < std::size(kUnits); value /= 1000)
        ++unit;
    if (value >= 1000)
        std::snprintf(text, sizeof text, "%.*g bytes", digits, bytes);
    else
        std::snprintf(text, sizeof text, "%.*g %s", digits, value, kUnits[unit]);
    return text;
}

// Three digits say enough, unless the two sizes then read the same: then as many more as it
// takes to tell them apart.
std::string NoRoomText(double needed, double available) {
    int digits = 3;
    while (digits < 17 && SizeText(needed, digits) == SizeText(available, digits))
        ++digits;
    return "The list needs up to " + SizeText(needed, digits) + ", but only " +
           SizeText(available, digits) + " is free in that folder.";
}

// A seam for the end-to-end tests, which stop a generation with Esc or Exit and check that the
// earlier list stays: with ZINTROVA_HOLD_WORK set, a complete list waits for a stop rather than
// take the earlier list's place, so that the stop lands mid-generation however fast the machine
// writes. Unset, as for every user, it changes nothing.
bool HoldCompleteList() {
    static const bool hold = std::getenv("ZINTROVA_HOLD_WORK") != nullptr;
    return hold;
}

} // namespace

double ListSizeUpperBound(double bound) {
    if (!(bound > 2))
        return 0;
    if (std::isinf(bound))
        return bound;
    const double last = std::ceil(bound) - 1;
    // Rosser and Schoenfeld: pi(x) < 1.25506 x / ln x; below 17 at most the six primes to 13.
    const double lines = last < 17 ? 6 : 1.25506 * last / std::log(last);
    return std::ceil(lines) * (DecimalDigits(last) + 4);
}

namespace {

// Fills file with the lines of the primes below bound, without committing it; a list whose
// numbers would not fit in 64 bits fails with PrimeListFile::kTooLarge, as no file system could
// hold it. The threads stay in *writer so that the caller decides when to wait for them.
ListResult::Status Fill(double bound, PrimeListFile& file, std::stop_token stop,
                        const ProgressFn& progress, std::unique_ptr<ListWriter>& writer) {
    using Status = ListResult::Status;
    if (!file.ok())
        return Status::Failed;
    if (!(bound > 2))
        return Status::Written;
    if (!(bound < kTwoTo64) ||
        static_cast<std::uint64_t>(std::ceil(bound)) - 1 > PrimeSieve::kLargestLast) {
        file.Fail(PrimeListFile::kTooLarge);
        return Status::Failed;
    }
    const std::uint64_t last = static_cast<std::uint64_t>(std::ceil(bound)) - 1;
    if (stop.stop_requested())
        return Status::Stopped;

    if (progress)
        progress(0);
    try {
        writer = std::make_unique<ListWriter>(file, last);
    } catch (const std::system_error&) {
        file.Fail(PrimeListFile::kNoThreads);
        return Status::Failed;
    }
    auto folderChecked = std::chrono::steady_clock::now();
    for (;;) {
        const ListWriter::State state = writer->Wait(kWatchInterval);
        if (state == ListWriter::State::Done) {
            if (!HoldCompleteList())
                return Status::Written;
            std::this_thread::sleep_for(kWatchInterval);
        }
        if (state == ListWriter::State::Failed)
            return Status::Failed;
        if (stop.stop_requested())
            return Status::Stopped;
        if (const auto now = std::chrono::steady_clock::now();
            now - folderChecked >= kFolderCheckInterval) {
            folderChecked = now;
            if (!file.FolderInPlace())
                return Status::Failed;
        }
        if (progress)
            progress(writer->Progress());
    }
}

// Without this the system ends the whole program, without a word, when a file size limit is
// reached; with it the write fails with EFBIG, which the user is then told. Looked at on every
// call, since a caller may have set it back; a handler of the caller's own stays.
void IgnoreFileSizeSignal() {
#ifdef SIGXFSZ
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace

std::string_view ToString(ListResult::Status status) {
    switch (status) {
    case ListResult::Status::Written:
        return "Written";
    case ListResult::Status::Stopped:
        return "Stopped";
    case ListResult::Status::NoRoom:
        return "NoRoom";
    case ListResult::Status::Failed:
        return "Failed";
    }
    return "?";
}

ListResult WritePrimeList(const std::filesystem::path& folder, double bound, std::stop_token stop,
                          const ProgressFn& progress) {
    using Status = ListResult::Status;
    IgnoreFileSizeSignal();
    std::error_code ignored;
    ListResult result{Status::Failed, {}, PrimeListFile::PathIn(folder, PrimeListFile::kName)};
    if (!std::isfinite(bound) || bound < 3) {
        // A bound past the largest double (1e309, a pasted million digits) reads as infinite:
        // to the user it is a number, only far too large.
        result.reason = bound == std::numeric_limits<double>::infinity()
                            ? "The bound is too large: no disk could hold the primes below it."
                            : "The bound must be a finite number of at least 3.";
        result.earlierKept = std::filesystem::is_regular_file(result.path, ignored);
        return result;
    }

    // Opening the file also clears away what killed runs left, so the space check below counts
    // their space as free.
    auto file = std::make_shared<PrimeListFile>(folder);
    result.path = file->path();
    std::unique_ptr<ListWriter> writer;
    std::uint64_t free = 0;
    if (file->FreeSpace(free)) {
        const double available = static_cast<double>(free) + static_cast<double>(file->freed());
        const double needed = ListSizeUpperBound(bound);
        if (needed > available) {
            result.status = Status::NoRoom;
            result.reason = NoRoomText(needed, available);
        }
    }
    if (result.status != Status::NoRoom) {
        result.status = Fill(bound, *file, stop, progress, writer);
        // Every thread is out of the file before it is committed: a flush still under way could
        // otherwise report its failure only after the list had taken the earlier one's place.
        if (result.status == Status::Written) {
            writer.reset();
            if (!file->Commit())
                result.status = Status::Failed;
            result.path = file->path();
        }
    }
    if (result.status == Status::Failed)
        result.reason = file->Reason();
    result.replaced = result.status == Status::Failed && file->replaced();
    result.earlierKept = result.status != Status::Written && !file->replaced() &&
                         file->hadEarlier() && file->error() != PrimeListFile::kFolderGone;
    // After a stop or a failure the threads may be in the middle of a flush, and the file may
    // hold gigabytes to give back; neither holds up the result.
    std::shared_ptr<ListWriter> threads = std::move(writer);
    ReleaseLater([file = std::move(file), threads = std::move(threads)]() mutable {
        threads.reset();
        file.reset();
    });
    return result;
}

} // namespace zintrova
