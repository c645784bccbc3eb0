// Stands in for the text editor that the Windows shell starts for a .txt file: writes each
// argument it was given, as UTF-8 on a line of its own, to the file that ZINTROVA_RECORD names.
// Everything goes through the wide-character calls, so a name outside the ANSI code page comes
// through whole or not at all.
#include <cwchar>
#include <string>
#include <windows.h>

namespace {

std::string Utf8(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string bytes(static_cast<size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const wchar_t* record = _wgetenv(L"ZINTROVA_RECORD");
    if (record == nullptr) {
        return 2;
    }
    std::string lines;
    for (int i = 1; i < argc; ++i) {
        lines += Utf8(argv[i]) + "\n";
    }
    // Written whole to a name beside the record, then renamed, so a reader never sees half.
    const std::wstring partial = std::wstring(record) + L".partial";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 3;
    }
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || !MoveFileExW(partial.c_str(), record, MOVEFILE_REPLACE_EXISTING)) {
        return 4;
    }
    return 0;
}
