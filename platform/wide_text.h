// UTF-8 text to and from the UTF-16 of the Windows API's wide functions. The
// tool keeps every file name in UTF-8 and turns it into UTF-16 only where it
// calls the system (_wopen, MoveFileExW, LoadLibraryW), so that a name outside
// the ANSI code page ("plänё_日本.csv") opens as on any other platform.
#pragma once

#if defined(_WIN32)
#include <windows.h>

#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD, as MultiByteToWideChar does.
inline std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    return wide;
}

inline std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
    return utf8;
}
#endif
