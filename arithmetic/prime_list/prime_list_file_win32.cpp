#include "arithmetic/prime_list/prime_list_file.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace zintrova {

namespace {

// GetLastError() after a failed call. Never 0, which would read as no failure at all.
int LastError() {
    const DWORD error = ::GetLastError();
    return static_cast<int>(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
}

std::string Utf8(const wchar_t* text, int length) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::filesystem::path Beside(const std::filesystem::path& file, const std::string& name) {
    return file.parent_path() / name;
}

} // namespace

const int PrimeListFile::kTooLarge = ERROR_FILE_TOO_LARGE;

bool PrimeListFile::IsAccessDenied(int error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
}

// In the user's language, which the narrow FormatMessageA of some runtimes would garble.
std::string PrimeListFile::SystemErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return std::system_category().message(error);
    DWORD end = length;
    while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' || text[end - 1] == L' '))
        --end;
    std::string utf8 = Utf8(text, static_cast<int>(end));
    ::LocalFree(text);
    return utf8;
}

PrimeListFile::PrimeListFile(const std::filesystem::path& folder, std::string name)
    : name_(std::move(name)) {
    path_ = PathIn(folder, name_);
    const DWORD folderAttributes = ::GetFileAttributesW(path_.parent_path().c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) {
        Fail(LastError());
        return;
    }
    if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        Fail(ERROR_DIRECTORY);
        return;
    }
    // The replacing move would refuse a folder or a read-only file in the list's place; say so
    // now rather than after the writing.
    const DWORD old = ::GetFileAttributesW(path_.c_str());
    if (old != INVALID_FILE_ATTRIBUTES) {
        hadEarlier_ = (old & FILE_ATTRIBUTE_DIRECTORY) == 0;
        if ((old & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Fail(kFolderInPlace);
            return;
        }
        if ((old & FILE_ATTRIBUTE_READONLY) != 0) {
            Fail(kReadOnly);
            return;
        }
    }
    RemoveLeftovers();
    CreateTemp();
    const std::wstring shown = path_.parent_path().make_preferred().wstring();
    NameFolderIfNotWritable(Utf8(shown.data(), static_cast<int>(shown.size())));
}

// Marked for deletion while still open, so that it goes the moment its handle closes: a
// deletion after closing would leave a moment in which another program could open it and make
// the deletion fail.
PrimeListFile::~PrimeListFile() {
    bool deleting = false;
    if (file_ != nullptr && !committed_) {
        FILE_DISPOSITION_INFO dispose{};
        dispose.DeleteFile = TRUE;
        deleting =
            ::SetFileInformationByHandle(file_, FileDispositionInfo, &dispose, sizeof dispose) != 0;
    }
    if (file_ != nullptr)
        ::CloseHandle(file_);
    if (!committed_ && !deleting && !tempName_.empty())
        ::DeleteFileW(Beside(path_, tempName_).c_str());
}

// A generation keeps its temporary file open, sharing nothing, from its creation until it is
// the list, and the system closes the file when the process dies; so a marked file that can be
// deleted is an abandoned one, and one still being written simply refuses.
void PrimeListFile::RemoveLeftovers() {
    WIN32_FIND_DATAW found;
    const HANDLE search =
        ::FindFirstFileExW(Beside(path_, TempPrefix(name_) + "*").c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const DWORD notAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & notAFile) == 0 && IsTempName(found.cFileName, name_) &&
            ::DeleteFileW((path_.parent_path() / found.cFileName).c_str()))
            freed_ += (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

void PrimeListFile::CreateTemp() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = NewTempName();
        // Shared with nobody from its first moment, so no clean-up can delete it, and it can
        // still be renamed through this handle.
        const HANDLE file = ::CreateFileW(Beside(path_, candidate).c_str(), GENERIC_WRITE | DELETE,
                                          0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            file_ = file;
            tempName_ = std::move(candidate);
            return;
        }
        const int error = LastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            Fail(error);
            return;
        }
    }
    Fail(ERROR_FILE_EXISTS);
}

// An open file keeps its folder from being moved or deleted on Windows.
bool PrimeListFile::FolderInPlace() {
    return ok();
}

bool PrimeListFile::FreeSpace(std::uint64_t& available) {
    ULARGE_INTEGER free{};
    if (!ok())
        return false;
    if (!::GetDiskFreeSpaceExW(path_.parent_path().c_str(), &free, nullptr, nullptr)) {
        Fail(LastError());
        return false;
    }
    available = free.QuadPart;
    return true;
}

bool PrimeListFile::Write(const char* data, std::size_t size) {
    while (ok() && size > 0) {
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file_, data, step, &written, nullptr))
            Fail(LastError());
        else if (written == 0)
            Fail(ERROR_WRITE_FAULT);
        data += written;
        size -= written;
    }
    return ok();
}

// Windows runs one call at a time on a handle opened for synchronous use, so the writer waits
// while this flushes. There is no advice to drop the written pages from the cache either.
bool PrimeListFile::Flush(std::uint64_t /*upTo*/) {
    if (!ok())
        return false;
    if (!::FlushFileBuffers(file_)) {
        Fail(LastError());
        return false;
    }
    return true;
}

// Why the list could not take the earlier one's place, in the user's terms where the system's
// "Access is denied." says too little: the earlier list was made read-only meanwhile, or another
// program holds it open without letting it be deleted.
int PrimeListFile::RenameError(int error) const {
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
        return error;
    const DWORD attributes = ::GetFileAttributesW(path_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return kReadOnly;
    const HANDLE old =
        ::CreateFileW(path_.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? kInUse : error;
    ::CloseHandle(old);
    return error;
}

// Renamed through its own handle, so it is never closed, and so never deletable by another
// run's clean-up, while it still has its temporary name.
bool PrimeListFile::Commit() {
    if (!ok())
        return false;
    if (!::FlushFileBuffers(file_)) {
        Fail(LastError());
        return false;
    }
    const std::wstring target = path_.wstring();
    const std::size_t nameBytes = target.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(target.begin(), target.end(), rename->FileName);
    if (!::SetFileInformationByHandle(file_, FileRenameInfo, rename,
                                      static_cast<DWORD>(buffer.size()))) {
        Fail(RenameError(LastError()));
        return false;
    }
    committed_ = true;
    tempName_.clear();
    // Flushing the file once more takes its new name to the disk with it.
    const bool flushed = ::FlushFileBuffers(file_);
    const int flushError = flushed ? 0 : LastError();
    const HANDLE file = file_;
    file_ = nullptr;
    if (!flushed || !::CloseHandle(file)) {
        Fail(flushed ? LastError() : flushError);
        return false;
    }
    return true;
}

} // namespace zintrova
