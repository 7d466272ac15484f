// A file name as the tool keeps it, in UTF-8 on every platform, as a path
// that opens the file of that name: on Windows through the wide-character
// API, so that a name outside the ANSI code page opens too.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace text {

inline std::filesystem::path path_from_utf8(std::string_view name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace text
