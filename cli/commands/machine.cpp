#include "cli/commands/machine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <cpuid.h>

#include "text/file_name.h"
#include "text/sha256.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <gnu/libc-version.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace cli {

namespace {

// The processor's brand string from cpuid leaves 0x80000002 to 0x80000004.
std::string processor_brand() {
    unsigned top = __get_cpuid_max(0x80000000u, nullptr);
    if (top < 0x80000004u) return {};
    char brand[49] = {};
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
        unsigned regs[4];
        __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        std::memcpy(brand + 16 * leaf, regs, sizeof regs);
    }
    std::string s(brand);
    const auto first = s.find_first_not_of(' ');
    const auto last = s.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

#if defined(_WIN32)
std::string environment(wchar_t const* name) {
    wchar_t const* v = _wgetenv(name);
    return v ? utf8_from_wide(v) : "";
}
#else
std::string environment(char const* name) {
    char const* v = std::getenv(name);
    return v ? v : "";
}
#endif

#if defined(_WIN32)
// Wine's version where the tool runs under wine ("8.0"), else empty.
std::string wine_version() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (!ntdll) return {};
    using Version = char const*(__cdecl*)();
    auto version = reinterpret_cast<Version>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    return version ? version() : "";
}
#endif

}  // namespace

std::string c_runtime_name() {
#if defined(_WIN32)
    const std::string wine = wine_version();
    return "msvcrt.dll" + (wine.empty() ? std::string() : " (wine " + wine + ")");
#else
    return std::string("glibc ") + gnu_get_libc_version();
#endif
}

MachineFacts machine_facts() {
    MachineFacts m;
    m.processor = processor_brand();
    m.c_runtime = c_runtime_name();
#if defined(_WIN32)
    // RtlGetVersion tells the real version (GetVersionEx answers for the
    // compatibility mode the executable declares).
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto get = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    if (get && get(&info) == 0)
        m.operating_system = "Windows " + std::to_string(info.dwMajorVersion) + "." +
                             std::to_string(info.dwMinorVersion) + " build " + std::to_string(info.dwBuildNumber);
    const std::string wine = wine_version();
    if (!wine.empty()) m.operating_system += (m.operating_system.empty() ? "" : ", ") + std::string("wine ") + wine;
    m.user = environment(L"USERNAME");
    m.host = environment(L"COMPUTERNAME");
#else
    struct utsname u;
    if (uname(&u) == 0) {
        m.operating_system = std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
        m.host = u.nodename;
    }
    if (struct passwd const* pw = getpwuid(geteuid()); pw && pw->pw_name) m.user = pw->pw_name;
    if (m.user.empty()) m.user = environment("LOGNAME");
#endif
    return m;
}

std::string executable_path() {
#if defined(_WIN32)
    // In UTF-8, as every path the tool keeps (the ANSI form cannot name
    // every folder).
    wchar_t buffer[4096];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return {};
    return utf8_from_wide(std::wstring_view(buffer, n));
#else
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
#endif
}

std::string shipped_path(std::string const& beside, std::string const& installed) {
    const std::string exe = executable_path();
    if (exe.empty()) return {};
#if defined(_WIN32)
    const char separator = '\\';
#else
    const char separator = '/';
#endif
    const auto slash = exe.find_last_of("\\/");
    const std::string dir = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    const std::string here = dir + separator + beside;
    if (installed.empty()) return here;
    const auto up = dir.find_last_of("\\/");
    const std::string prefix = up == std::string::npos ? dir + separator + ".." : dir.substr(0, up);
    const std::string there = prefix + separator + installed;
    std::error_code ignored;
    if (!std::filesystem::exists(text::path_from_utf8(here), ignored) &&
        std::filesystem::exists(text::path_from_utf8(there), ignored))
        return there;
    return here;
}

std::string default_module_path() {
#if defined(_WIN32)
    return shipped_path("tirsolek.dll", "");
#else
    return shipped_path("tirsolek.so", "lib/tirsolek/tirsolek.so");
#endif
}

bool file_sha256(std::string const& path, std::string* hex, std::string* error) {
    std::ifstream in(text::path_from_utf8(path), std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    text::Sha256 hash;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        hash.update(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
    if (!in.eof()) {
        *error = "cannot read " + path + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    *hex = hash.hex();
    return true;
}

}  // namespace cli
