// The reference host. It builds the host's side of every exchange from the
// byte layouts alone: the HostContext (service directory at 0x00, usage flags
// at 0x08, allocator at 0x50), the allocator and the service entries the
// module calls back, the argument frames, and the readers of the
// identification blocks and catalogue lists. Nothing of the module's own
// headers is included.
//
// Platform sections: loading and symbol lookup (dlopen / LoadLibrary) and the
// exception recorder (SIGFPE handler / vectored exception handler).
#include "host/refhost.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#if defined(_WIN32)
#include <windows.h>

#include "platform/wide_text.h"
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace refhost {

namespace {

// ---- Byte access ------------------------------------------------------------

template <class T>
T read_at(void const* base, std::size_t offset) {
    // The bytes are copied out instead of being read through a cast pointer, so base + offset
    // needs no particular alignment. T must be trivially copyable.
    T value;
    std::memcpy(&value, static_cast<unsigned char const*>(base) + offset, sizeof value);
    return value;
}

// T is deduced from the value, so the argument's type sets how many bytes are written. Callers
// cast for that reason: the argument count goes in as a four-byte std::int32_t, an address as a
// pointer.
template <class T>
void write_at(void* base, std::size_t offset, T value) {
    std::memcpy(static_cast<unsigned char*>(base) + offset, &value, sizeof value);
}

// A text in a fixed area of `width` bytes: up to the first NUL, or the whole
// area when it holds none.
std::string area_text(void const* base, std::size_t offset, std::size_t width) {
    char const* p = static_cast<char const*>(base) + offset;
    // The width is tested before the byte is read, so a six-byte area filled with six characters
    // and no NUL yields those six and nothing beyond them.
    std::size_t length = 0;
    while (length < width && p[length] != '\0') ++length;
    return std::string(p, length);
}

// A NUL-terminated text the module points to (bounded, in case of a fault).
std::string pointed_text(char const* p) {
    if (p == nullptr) return {};
    // A longer text is cut to its first 4096 characters.
    constexpr std::size_t limit = 4096;
    std::size_t length = 0;
    while (length < limit && p[length] != '\0') ++length;
    return std::string(p, length);
}

// ---- Host-facing layouts (offsets as the module publishes them) -------------

constexpr std::size_t CONTEXT_SIZE = 0x100;
constexpr std::size_t CONTEXT_SERVICE_DIRECTORY = 0x00;
constexpr std::size_t CONTEXT_USAGE_FLAGS = 0x08;
constexpr std::size_t CONTEXT_ALLOCATOR = 0x50;

// The areas follow each other without gaps: the tag takes 24 bytes up to 0x18, the short version 6
// up to 0x26, the release 20 up to 0x3A, the build date 30 up to 0x58. The sequence takes the last
// 8 bytes, 0x68 to 0x70, which is 112.
constexpr std::size_t IMAGE_BLOCK_SIZE = 112;
constexpr std::size_t IMAGE_MARKER = 0x18;
constexpr std::size_t IMAGE_BLOCK_VERSION = 0x1C;
constexpr std::size_t IMAGE_SHORT_VERSION = 0x20;
constexpr std::size_t IMAGE_RELEASE = 0x26;
constexpr std::size_t IMAGE_BUILD_DATE = 0x3A;
constexpr std::size_t IMAGE_MODULE_LIST = 0x58;
constexpr std::size_t IMAGE_LEGAL_NOTICE = 0x60;
constexpr std::size_t IMAGE_SEQUENCE = 0x68;

// The name's 12 bytes run from 0x0C to the handler pointer at 0x18; two 32-bit fields at 0x20 and
// 0x24 complete the 40 bytes.
constexpr std::size_t RECORD_SIZE = 40;
constexpr std::size_t RECORD_NAME = 0x0C;
constexpr std::size_t RECORD_CATALOGUE = 0x18;

constexpr std::size_t VERSION_RECORD_WORDS = 26;

// Descriptors lie back to back, so this is also the step from one to the next. The name fills the
// first 24 bytes, and the argument types end the descriptor at 0x24 + 4 = 40.
constexpr std::size_t DESCRIPTOR_SIZE = 40;
constexpr std::size_t DESCRIPTOR_MIN_ARGS = 0x18;
constexpr std::size_t DESCRIPTOR_MAX_ARGS = 0x1A;
constexpr std::size_t DESCRIPTOR_ARG_TYPES = 0x24;
// An offset in the list header that query 1 returns, not in a descriptor: the count is at 0 and
// the pointer to the first descriptor at 8.
constexpr std::size_t DESCRIPTOR_LIST_POINTER = 0x08;

constexpr std::size_t FRAME_COUNT = 0x20;
constexpr std::size_t SLOT_FLAGS = 0x01;
constexpr std::size_t SLOT_VALUE = 0x08;
// Slot 0 starts at 0x28, with its flag byte at 0x29 and its value pointer at 0x30; slot 1 starts
// at 0x38.
constexpr std::size_t slot_offset(std::size_t i) { return 0x28 + 16 * i; }  // i from 0

using MainEntry = void const* (*)(void* context, std::uint64_t reserved);
using VersionEntry = std::uint64_t (*)(void* buffer);
using CatalogueHandler = void* (*)(std::int32_t query);
using EvaluationRoutine = std::int32_t (*)(void* frame, double* result);
using ServiceEntry = std::int64_t (*)(std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                                      std::int32_t service, std::int32_t arg_count);
using AllocateEntry = void* (*)(void* self, std::uint64_t size, std::uint32_t flags);

// ---- Platform: loading ------------------------------------------------------

#if defined(_WIN32)
using LibraryHandle = HMODULE;
LibraryHandle open_library(std::string const& path, std::string* error) {
    // The path is UTF-8: the wide call loads any name, not only those of the
    // ANSI code page.
    HMODULE module = LoadLibraryW(wide_from_utf8(path).c_str());
    if (module == nullptr && error) *error = "LoadLibrary failed, error " + std::to_string(GetLastError());
    return module;
}
void close_library(LibraryHandle library) { FreeLibrary(library); }
void* find_symbol(LibraryHandle library, char const* name) {
    return reinterpret_cast<void*>(GetProcAddress(library, name));
}
// The base of the image holding address, or null.
void const* image_base_of(void const* address) {
    HMODULE module = nullptr;
    // The flags make the call take an address in place of a module name and leave the reference
    // count alone, so no FreeLibrary is owed for the handle.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return nullptr;
    return module;
}
#else
using LibraryHandle = void*;
LibraryHandle open_library(std::string const& path, std::string* error) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call. RTLD_LOCAL
    // keeps the module's symbols from resolving references in libraries loaded later.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr && error) {
        // dlerror clears its message when read, so it is called once and the result kept; it can
        // also be null.
        char const* message = dlerror();
        *error = message ? message : "dlopen failed";
    }
    return library;
}
void close_library(LibraryHandle library) { dlclose(library); }
void* find_symbol(LibraryHandle library, char const* name) { return dlsym(library, name); }
void const* image_base_of(void const* address) {
    Dl_info info;
    if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
    return info.dli_fbase;
}
#endif

// ---- Platform: the module's file --------------------------------------------
//
// The module is named by a file path, never looked up on the loader's search
// path: a name without a directory is the file in the current directory. The
// file is opened before it is loaded and stays open while it is loaded, its
// bytes are read through that descriptor, and the image the loader mapped is
// checked against them, so that the bytes a caller hashes are the module
// that runs.

// The largest module file read, far above any build of the module: a file
// beyond it is refused before its bytes are held.
constexpr long long MAX_MODULE_BYTES = 0x40000000;  // 1 GiB
constexpr char TOO_LARGE[] = "the file is larger than 1 GiB, which no module is";

#if defined(_WIN32)
struct ModuleFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
};

bool resolve_module_path(std::string const& path, std::string* absolute, std::string* error) {
    const std::wstring wide = wide_from_utf8(path);
    const DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(n == 0 ? 0 : n, L'\0');
    const DWORD m = n == 0 ? 0 : GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
    if (m == 0 || m >= n) {
        if (error) *error = "cannot tell the file's full path, error " + std::to_string(GetLastError());
        return false;
    }
    full.resize(m);
    *absolute = utf8_from_wide(full);
    return true;
}

// Opened for reading, shared for reading only: while it is open the file can
// be neither written nor renamed nor deleted.
bool open_module_file(std::string const& absolute, ModuleFile* file, std::string* error) {
    file->handle = CreateFileW(wide_from_utf8(absolute).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) {
        if (error) *error = "cannot open the file, error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void close_module_file(ModuleFile* file) {
    if (file->handle != INVALID_HANDLE_VALUE) CloseHandle(file->handle);
    file->handle = INVALID_HANDLE_VALUE;
}

bool read_module_file(ModuleFile const& file, std::string* bytes, std::string* error) {
    LARGE_INTEGER size{};
    LARGE_INTEGER start{};
    if (!GetFileSizeEx(file.handle, &size) || !SetFilePointerEx(file.handle, start, nullptr, FILE_BEGIN)) {
        if (error) *error = "cannot read the file, error " + std::to_string(GetLastError());
        return false;
    }
    if (size.QuadPart > MAX_MODULE_BYTES) {
        if (error) *error = TOO_LARGE;
        return false;
    }
    bytes->assign(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes->size() - done, 1u << 20));
        if (!ReadFile(file.handle, bytes->data() + done, want, &got, nullptr) || got == 0) {
            if (error) *error = "cannot read the file, error " + std::to_string(GetLastError());
            return false;
        }
        done += got;
    }
    return true;
}

// The file the loader mapped is the open one: the same volume and file index.
bool loaded_from(LibraryHandle library, ModuleFile const& file, std::string const&, std::string const&) {
    std::wstring name(32768, L'\0');
    const DWORD n = GetModuleFileNameW(library, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0 || n >= name.size()) return false;
    name.resize(n);
    HANDLE loaded = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (loaded == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    const bool same = GetFileInformationByHandle(file.handle, &a) && GetFileInformationByHandle(loaded, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                      a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(loaded);
    return same;
}
#else
struct ModuleFile {
    int fd = -1;
    struct stat identity {};
};

bool resolve_module_path(std::string const& path, std::string* absolute, std::string* error) {
    const std::string named = path.find('/') == std::string::npos ? "./" + path : path;
    char* resolved = realpath(named.c_str(), nullptr);
    if (resolved == nullptr) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    *absolute = resolved;
    std::free(resolved);
    return true;
}

// Opened without waiting (a FIFO's open waits for a writer) and without
// taking a terminal as the controlling one; only a regular file is kept.
bool open_module_file(std::string const& absolute, ModuleFile* file, std::string* error) {
    file->fd = open(absolute.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (file->fd < 0 || fstat(file->fd, &file->identity) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(file->identity.st_mode)) {
        if (error) *error = "not a regular file";
        return false;
    }
    return true;
}

void close_module_file(ModuleFile* file) {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
}

bool read_module_file(ModuleFile const& file, std::string* bytes, std::string* error) {
    struct stat now {};
    if (fstat(file.fd, &now) != 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    if (now.st_size > MAX_MODULE_BYTES) {
        if (error) *error = TOO_LARGE;
        return false;
    }
    bytes->assign(static_cast<std::size_t>(now.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t got = pread(file.fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (error) *error = got < 0 ? std::strerror(errno) : "the file grew shorter while it was read";
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The object the loader mapped from the open file: the path still names the
// open file, and every segment the loader maps without write access (the
// code, the constants, the symbol and relocation tables: all but the data
// that relocation changes) holds the file's bytes.
struct SegmentCheck {
    ElfW(Addr) base;
    std::string const* bytes;
    bool found = false;
    bool same = true;
};

// Whether the loaded image's bytes at image equal bytes. Read one at a time
// and past the sanitizers: the image of an instrumented module holds the
// redzones of its globals, which no code of the module reads but which are
// bytes of its file all the same.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address", "hwaddress")))
#endif
bool image_holds(ElfW(Addr) image, char const* bytes, std::size_t size) {
    auto const volatile* p = reinterpret_cast<unsigned char const volatile*>(image);
    for (std::size_t i = 0; i < size; ++i)
        if (p[i] != static_cast<unsigned char>(bytes[i])) return false;
    return true;
}

int compare_segments(dl_phdr_info* info, std::size_t, void* data) {
    auto* check = static_cast<SegmentCheck*>(data);
    if (info->dlpi_addr != check->base || check->found) return 0;
    check->found = true;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        ElfW(Phdr) const& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
        if (ph.p_offset > check->bytes->size() || ph.p_filesz > check->bytes->size() - ph.p_offset ||
            !image_holds(info->dlpi_addr + ph.p_vaddr, check->bytes->data() + ph.p_offset, ph.p_filesz))
            check->same = false;
    }
    return 1;
}

bool loaded_from(LibraryHandle library, ModuleFile const& file, std::string const& bytes, std::string const& absolute) {
    struct stat named {};
    if (stat(absolute.c_str(), &named) != 0 || named.st_dev != file.identity.st_dev ||
        named.st_ino != file.identity.st_ino)
        return false;
    link_map* map = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return false;
    SegmentCheck check{map->l_addr, &bytes};
    dl_iterate_phdr(&compare_segments, &check);
    return check.found && check.same;
}
#endif

// ---- Hosts reachable from the service entries ------------------------------
//
// A service entry receives the module's arguments and the service number but
// no context, so each loaded Host takes one of a fixed set of slots and its
// service vector points at the entries bound to that slot.

constexpr int HOST_SLOTS = 16;
// Null marks a free slot. Host::load claims one by compare-and-exchange and Host::unload stores
// null again, so hosts on different threads cannot take the same slot.
std::atomic<Host::State*> g_hosts[HOST_SLOTS];

// Declared ahead of its definition because the entries below call it while Host::State is still
// incomplete.
std::int64_t record_service_call(Host::State* state, bool error_entry, std::int64_t a1, std::int64_t a2,
                                 std::int64_t a3, std::int64_t a4, std::int32_t service,
                                 std::int32_t arg_count);

// The slot is a template argument so that each slot gets a function with its own address. That
// address is the one thing that tells which host a call belongs to.
template <int Slot>
std::int64_t error_service_entry(std::int64_t a1, std::int64_t a2, std::int64_t a3, std::int64_t a4,
                                 std::int32_t service, std::int32_t arg_count) {
    return record_service_call(g_hosts[Slot].load(), true, a1, a2, a3, a4, service, arg_count);
}

template <int Slot>
std::int64_t stray_service_entry(std::int64_t a1, std::int64_t a2, std::int64_t a3, std::int64_t a4,
                                 std::int32_t service, std::int32_t arg_count) {
    return record_service_call(g_hosts[Slot].load(), false, a1, a2, a3, a4, service, arg_count);
}

// Expands to one function pointer per slot, in slot order, so that element i is the entry bound to
// g_hosts[i].
template <int... Slot>
constexpr std::array<ServiceEntry, HOST_SLOTS> entries(bool error, std::integer_sequence<int, Slot...>) {
    return {(error ? &error_service_entry<Slot> : &stray_service_entry<Slot>)...};
}
constexpr auto ERROR_ENTRIES = entries(true, std::make_integer_sequence<int, HOST_SLOTS>{});
constexpr auto STRAY_ENTRIES = entries(false, std::make_integer_sequence<int, HOST_SLOTS>{});

void* allocate_entry(void* self, std::uint64_t size, std::uint32_t flags);

}  // namespace

// ---- The host's state -------------------------------------------------------

// The allocator object the context points to: its first word is the
// allocation entry point, the host's own data follows.
struct AllocatorObject {
    AllocateEntry allocate;
    // The allocator does receive an object, its own address as self, so it reaches the host
    // through this pointer and needs no slot.
    Host::State* state;
};

struct Host::State {
    LibraryHandle library{};
    ModuleFile file;
    std::string file_path, file_bytes;
    int slot = -1;
    void const* image_base = nullptr;
    MainEntry main_entry = nullptr;
    VersionEntry version_entry = nullptr;
    void const* image_block = nullptr;
    CatalogueHandler catalogue = nullptr;

    alignas(16) unsigned char context[CONTEXT_SIZE] = {};
    // Indexed by service, then by argument count. The module reaches a row through
    // service_directory.
    ServiceEntry service_tables[SERVICE_COUNT][SERVICE_TABLE_SIZE] = {};
    ServiceEntry const* service_directory[SERVICE_COUNT] = {};
    std::uint8_t usage_flags[SERVICE_COUNT] = {};
    AllocatorObject allocator{};

    // Records and owned blocks.
    mutable std::mutex records_mutex;
    // Guarded by records_mutex, like the three lists below it.
    bool refuse = false;
    std::vector<Allocation> allocations;
    std::vector<ServiceCall> service_calls;
    // Blocks given to the module and owned by the host. They are freed in unload and not by
    // clear_records, since the module may still hold them.
    std::vector<void*> blocks;

    // The function list, fetched once.
    std::mutex functions_mutex;
    // Stays false while the module returns an empty list, so that the next find asks again.
    bool functions_cached = false;
    std::vector<Function> functions;

    std::uint8_t usage_flag(int service) const {
        // A service number comes from the module and may lie outside the table; it then reads as
        // not flagged.
        if (service < 0 || service >= SERVICE_COUNT) return 0;
        // The module holds a pointer to these bytes, hence the atomic read. atomic_ref needs a
        // non-const object, hence the cast; relaxed order is enough because no other data depends
        // on the flag.
        return std::atomic_ref<std::uint8_t>(const_cast<std::uint8_t&>(usage_flags[service]))
            .load(std::memory_order_relaxed);
    }
};

namespace {

std::int64_t record_service_call(Host::State* state, bool error_entry, std::int64_t a1, std::int64_t a2,
                                 std::int64_t a3, std::int64_t a4, std::int32_t service,
                                 std::int32_t arg_count) {
    // No host holds this slot: the call is answered with 0 and leaves no record.
    if (state == nullptr) return 0;
    // The flag is sampled now, so the record shows its state at the time of the call. The
    // initialisers are positional: a3 and a4 come after the flag.
    ServiceCall call{a1, a2, service, arg_count, state->usage_flag(service) != 0, a3, a4, error_entry};
    std::lock_guard<std::mutex> lock(state->records_mutex);
    state->service_calls.push_back(call);
    return 0;
}

void* allocate_entry(void* self, std::uint64_t size, std::uint32_t flags) {
    Host::State* const state = static_cast<AllocatorObject*>(self)->state;
    std::lock_guard<std::mutex> lock(state->records_mutex);
    // A refusal is recorded too, with a null block, so a test can see that the module asked.
    if (state->refuse) {
        state->allocations.push_back({size, flags, true, nullptr});
        return nullptr;
    }
    // malloc(0) may return null, which would look like a failed allocation, so an empty request
    // gets one byte.
    void* block = std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
    if (block != nullptr) {
        // The fill makes reads of memory that the module has not yet written show up as a known
        // pattern. It covers the requested size, so nothing is filled for size 0.
        std::memset(block, BLOCK_FILL, static_cast<std::size_t>(size));
        state->blocks.push_back(block);
    }
    // A failure of malloc itself is recorded the same way as a refusal, with the flag true and a
    // null block.
    state->allocations.push_back({size, flags, block == nullptr, block});
    return block;
}

}  // namespace

// ---- Host -------------------------------------------------------------------

Host::Host() : state_(new State) {}

Host::~Host() {
    // Must come before the delete: closing the library can run module code that calls back into
    // the state.
    unload();
    delete state_;
}

bool Host::load(std::string const& path, std::string* error, std::function<void()> const& opened) {
    unload();
    State& s = *state_;

    int slot = -1;
    for (int i = 0; i < HOST_SLOTS && slot < 0; ++i) {
        State* expected = nullptr;
        if (g_hosts[i].compare_exchange_strong(expected, &s)) slot = i;
    }
    if (slot < 0) {
        if (error) *error = "too many hosts loaded at once";
        return false;
    }
    s.slot = slot;

    if (!resolve_module_path(path, &s.file_path, error) || !open_module_file(s.file_path, &s.file, error)) {
        unload();
        return false;
    }
    if (opened) opened();
    s.library = open_library(s.file_path, error);
    if (!s.library) {
        unload();
        return false;
    }
    if (!read_module_file(s.file, &s.file_bytes, error)) {
        unload();
        return false;
    }
    if (!loaded_from(s.library, s.file, s.file_bytes, s.file_path)) {
        if (error) *error = "the file changed while it was loaded (the loaded image is not the file that was opened)";
        unload();
        return false;
    }
    s.main_entry = reinterpret_cast<MainEntry>(find_symbol(s.library, "mcn_main"));
    s.version_entry = reinterpret_cast<VersionEntry>(find_symbol(s.library, "tkvercn1"));
    if (s.main_entry == nullptr || s.version_entry == nullptr) {
        if (error) *error = "the module does not export mcn_main and tkvercn1";
        unload();
        return false;
    }
    s.image_base = image_base_of(reinterpret_cast<void const*>(s.main_entry));

    // The service vector: every entry records its calls; the error service's
    // own entry is the one at [SERVICE_ERROR][SERVICE_ERROR_ARG_COUNT].
    for (int service = 0; service < SERVICE_COUNT; ++service) {
        for (int count = 0; count < SERVICE_TABLE_SIZE; ++count) s.service_tables[service][count] = STRAY_ENTRIES[slot];
        s.service_directory[service] = s.service_tables[service];
        s.usage_flags[service] = 0;
    }
    s.service_tables[SERVICE_ERROR][SERVICE_ERROR_ARG_COUNT] = ERROR_ENTRIES[slot];
    s.allocator = {&allocate_entry, &s};

    std::memset(s.context, 0, sizeof s.context);
    write_at(s.context, CONTEXT_SERVICE_DIRECTORY, static_cast<void*>(s.service_directory));
    write_at(s.context, CONTEXT_USAGE_FLAGS, static_cast<void*>(s.usage_flags));
    write_at(s.context, CONTEXT_ALLOCATOR, static_cast<void*>(&s.allocator));

    s.image_block = s.main_entry(s.context, 0);
    if (s.image_block == nullptr) {
        if (error) *error = "mcn_main returned null";
        unload();
        return false;
    }
    void const* list = read_at<void const*>(s.image_block, IMAGE_MODULE_LIST);
    void const* record = list ? read_at<void const*>(list, 0) : nullptr;
    if (record == nullptr) {
        if (error) *error = "the module list holds no module record";
        unload();
        return false;
    }
    s.catalogue = read_at<CatalogueHandler>(record, RECORD_CATALOGUE);
    return true;
}

void Host::unload() {
    State& s = *state_;
    if (s.library) close_library(s.library);
    s.library = {};
    close_module_file(&s.file);
    s.file_path.clear();
    s.file_bytes.clear();
    if (s.slot >= 0) g_hosts[s.slot].store(nullptr);
    s.slot = -1;
    s.image_base = nullptr;
    s.main_entry = nullptr;
    s.version_entry = nullptr;
    s.image_block = nullptr;
    s.catalogue = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.functions_mutex);
        s.functions_cached = false;
        s.functions.clear();
    }
    std::lock_guard<std::mutex> lock(s.records_mutex);
    for (void* block : s.blocks) std::free(block);
    s.blocks.clear();
    s.allocations.clear();
    s.service_calls.clear();
    s.refuse = false;
}

std::string const& Host::file_path() const { return state_->file_path; }
std::string const& Host::file_bytes() const { return state_->file_bytes; }

void const* Host::image_block() const { return state_->image_block; }

void* Host::symbol(char const* name) const {
    return state_->library ? find_symbol(state_->library, name) : nullptr;
}

void* Host::context() const { return state_->library ? state_->context : nullptr; }

bool Host::points_into_module(void const* address) const {
    // The null test is needed because image_base_of returns null for an address in no image, such
    // as a heap block; with nothing loaded, null would equal null and the answer would be true.
    return state_->image_base != nullptr && image_base_of(address) == state_->image_base;
}

// Reads the module's blocks afresh and calls its version entry on each use. Texts are copied into
// strings, so they outlive the module; the raw pointer words in the result do not.
Identification Host::identification() const {
    State const& s = *state_;
    Identification id;
    if (s.image_block == nullptr) return id;

    void const* block = s.image_block;
    std::memcpy(id.image_bytes.data(), block, IMAGE_BLOCK_SIZE);
    id.tag = area_text(block, 0x00, 24);
    id.marker = read_at<std::uint32_t>(block, IMAGE_MARKER);
    id.block_version = read_at<std::uint32_t>(block, IMAGE_BLOCK_VERSION);
    id.short_version = area_text(block, IMAGE_SHORT_VERSION, 6);
    id.release = area_text(block, IMAGE_RELEASE, 20);
    id.build_date = area_text(block, IMAGE_BUILD_DATE, 30);
    id.legal_notice = pointed_text(read_at<char const*>(block, IMAGE_LEGAL_NOTICE));
    id.sequence = area_text(block, IMAGE_SEQUENCE, 8);

    void const* list = read_at<void const*>(block, IMAGE_MODULE_LIST);
    if (list != nullptr) {
        id.module_list_words[0] = read_at<std::uint64_t>(list, 0);
        // A zero first word is taken as the end of the list, so the word after it is read just
        // when the first is set.
        if (id.module_list_words[0] != 0) id.module_list_words[1] = read_at<std::uint64_t>(list, 8);
        void const* record = read_at<void const*>(list, 0);
        if (record != nullptr) {
            std::memcpy(id.module_record_bytes.data(), record, RECORD_SIZE);
            id.record_field_0 = read_at<std::uint16_t>(record, 0x00);
            id.record_field_2 = read_at<std::uint16_t>(record, 0x02);
            id.record_field_4 = read_at<std::uint32_t>(record, 0x04);
            id.record_field_8 = read_at<std::uint32_t>(record, 0x08);
            id.module_name = area_text(record, RECORD_NAME, 12);
            id.catalogue_handler = read_at<void*>(record, RECORD_CATALOGUE);
            id.record_field_20 = read_at<std::uint32_t>(record, 0x20);
            id.record_field_24 = read_at<std::uint32_t>(record, 0x24);
        }
    }

    // The caller's buffer starts out filled, so that every byte the module
    // leaves unwritten shows.
    std::uint64_t buffer[VERSION_RECORD_WORDS];
    std::memset(buffer, BLOCK_FILL, sizeof buffer);
    // The status is kept as returned, and the words are copied whatever it says.
    id.version_status = s.version_entry(buffer);
    for (std::size_t word = 0; word < VERSION_RECORD_WORDS; ++word) {
        id.version_words[word] = buffer[word];
        if (version_word_is_text(static_cast<int>(word)))
            id.version_texts[word] = pointed_text(reinterpret_cast<char const*>(buffer[word]));
    }
    return id;
}

// The answer points to memory the module provides, and what it points to depends on the query
// number; functions shows the layouts for 1 and 2.
void* Host::query(std::int32_t query) {
    return state_->catalogue ? state_->catalogue(query) : nullptr;
}

// Joins two parallel lists: query 1 gives the descriptors and query 2 the routines. Entry k of one
// belongs to entry k of the other, so the index must run over both together.
std::vector<Function> Host::functions() {
    std::vector<Function> list;
    void* descriptors = query(1);
    void* routines = query(2);
    if (descriptors == nullptr || routines == nullptr) return list;
    // The count is signed; zero or a negative number gives an empty list.
    const std::int32_t n = read_at<std::int32_t>(descriptors, 0);
    auto const* first = read_at<unsigned char const*>(descriptors, DESCRIPTOR_LIST_POINTER);
    for (std::int32_t k = 0; k < n && first != nullptr; ++k) {
        unsigned char const* d = first + DESCRIPTOR_SIZE * static_cast<std::size_t>(k);
        Function f;
        std::memcpy(f.descriptor_bytes.data(), d, DESCRIPTOR_SIZE);
        f.name = area_text(d, 0, 24);
        f.min_args = read_at<std::uint16_t>(d, DESCRIPTOR_MIN_ARGS);
        f.max_args = read_at<std::uint16_t>(d, DESCRIPTOR_MAX_ARGS);
        f.arg_types = read_at<std::uint32_t>(d, DESCRIPTOR_ARG_TYPES);
        // The routine list's first word is skipped, so routine k is word k + 1. For k = 2 the
        // routine is read at byte 24 and the descriptor at byte 80.
        f.routine = read_at<void*>(routines, 8 * (static_cast<std::size_t>(k) + 1));
        list.push_back(f);
    }
    return list;
}

// Returns a pointer into the cache, valid until unload: once filled, the list is not rebuilt
// before then. If a name occurs twice, the first entry wins.
Function const* Host::find(std::string const& name) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.functions_mutex);
    if (!s.functions_cached) {
        s.functions = functions();
        s.functions_cached = !s.functions.empty();
    }
    for (Function const& f : s.functions)
        if (f.name == name) return &f;
    return nullptr;
}

// Checks the name and the argument count before anything runs. An unknown name, or a count outside
// min_args to max_args inclusive, returns a default Call. The routine-level methods below skip
// these checks.
Call Host::call(std::string const& name, std::vector<double> const& args,
                std::vector<std::uint8_t> const& flags_before) {
    Function const* f = find(name);
    const int n = static_cast<int>(args.size());
    if (f == nullptr || n < f->min_args || n > f->max_args) return Call{};
    return call_routine(f->routine, args, flags_before);
}

// The frame size is rounded up to 16-byte units of two words each: 72 bytes give (72 + 15) / 16 =
// 5 units, so 10 words or 80 bytes.
Call Host::call_routine(void* routine, std::vector<double> const& args,
                        std::vector<std::uint8_t> const& flags_before) {
    // Sixteen-byte alignment, as a host's frame would have.
    std::vector<std::uint64_t> memory((frame_size(args.size()) + 15) / 16 * 2);
    return call_in_frame(routine, memory.data(), args, flags_before);
}

// Runs the routine in memory the caller supplies, which must hold frame_size(n) bytes, and
// value_memory, if given, n doubles. Afterwards it compares both with their contents before the
// call, to show whether the routine wrote where it should not.
Call Host::call_in_frame(void* routine, void* memory, std::vector<double> const& args,
                         std::vector<std::uint8_t> const& flags_before, double* value_memory) {
    const std::size_t n = args.size();
    const std::size_t size = frame_size(n);
    auto* const frame = static_cast<unsigned char*>(memory);

    std::vector<double> local_values;
    if (value_memory == nullptr) {
        // At least one element, so that the pointer is not null even without arguments.
        local_values.resize(n == 0 ? 1 : n);
        value_memory = local_values.data();
    }
    if (n != 0) std::memcpy(value_memory, args.data(), n * sizeof(double));

    // Filled before the fields are set, so the bytes that belong to no field carry a known pattern
    // and a stray write to them is noticed.
    std::memset(frame, FRAME_FILL, size);
    write_at(frame, FRAME_COUNT, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        // Arguments beyond the end of flags_before start with flag 0.
        frame[slot_offset(i) + SLOT_FLAGS] = i < flags_before.size() ? flags_before[i] : 0;
        // A slot holds the address of its value, not the value itself, so the value memory must
        // live through the call.
        write_at(frame, slot_offset(i) + SLOT_VALUE, static_cast<double const*>(value_memory + i));
    }
    // A snapshot taken after the last write of the host and before the call; the comparison below
    // depends on that moment.
    std::vector<unsigned char> written(frame, frame + size);

    // The pattern stays in place if the routine stores no result, which the caller can tell from
    // value_bits.
    double result = std::bit_cast<double>(RESULT_FILL_BITS);
    Call call;
    call.status = reinterpret_cast<EvaluationRoutine>(routine)(frame, &result);
    call.called = true;
    call.value = result;
    call.value_bits = std::bit_cast<std::uint64_t>(result);

    call.flags.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        call.flags[i] = frame[slot_offset(i) + SLOT_FLAGS];
        // The routine may change the flags, so its flags are copied into the snapshot. The
        // comparison that follows then covers the rest: count, value pointers and fill bytes.
        written[slot_offset(i) + SLOT_FLAGS] = frame[slot_offset(i) + SLOT_FLAGS];
    }
    call.frame_untouched = std::memcmp(written.data(), frame, size) == 0;
    // Compares bytes and not numbers: an untouched NaN counts as equal, and a change from 0.0 to
    // -0.0 is noticed.
    call.values_untouched = n == 0 || std::memcmp(value_memory, args.data(), n * sizeof(double)) == 0;
    return call;
}

// The lean form of call_in_frame: no heap memory, no snapshot, and the slots point straight at the
// caller's values. memory must hold frame_size(n) bytes and flags n bytes; the input flags are
// zero.
std::int32_t Host::evaluate_in_frame(void* routine, void* memory, double const* values, std::size_t n,
                                     double* result, std::uint8_t* flags) {
    auto* const frame = static_cast<unsigned char*>(memory);
    std::memset(frame, FRAME_FILL, frame_size(n));
    write_at(frame, FRAME_COUNT, static_cast<std::int32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        frame[slot_offset(i) + SLOT_FLAGS] = 0;
        write_at(frame, slot_offset(i) + SLOT_VALUE, values + i);
    }
    *result = std::bit_cast<double>(RESULT_FILL_BITS);
    const std::int32_t status = reinterpret_cast<EvaluationRoutine>(routine)(frame, result);
    for (std::size_t i = 0; i < n; ++i) flags[i] = frame[slot_offset(i) + SLOT_FLAGS];
    return status;
}

// count must lie between 0 and MAX_STACK_ARGS, the capacity of the frame and of flags. Exceptions
// are seen just while start_recording_exceptions is in effect.
FrameCall Host::call_on_stack(void* routine, double const* values, int count) {
    take_recorded_exceptions();  // nothing left over from an earlier call on this thread
    // Sixteen-byte aligned, as a host's frame is.
    alignas(16) unsigned char frame[frame_size(MAX_STACK_ARGS)];
    std::uint8_t flags[MAX_STACK_ARGS];
    FrameCall c;
    c.status = evaluate_in_frame(routine, frame, values, static_cast<std::size_t>(count), &c.value, flags);
    const auto raised = take_recorded_exceptions();
    if (!raised.empty()) {
        c.raised = true;
        // When several exceptions were raised, the first one's code is reported.
        c.code = raised.front().code;
    }
    // marked is the position, counted from 1, of the first argument whose lowest flag bit is set.
    // Flags 0, 1, 1 give 2; the loop stops there.
    for (int i = 0; i < count && c.marked == 0; ++i)
        if (flags[i] & 1u) c.marked = i + 1;
    return c;
}

void Host::set_allocator_refuses(bool refuses) {
    std::lock_guard<std::mutex> lock(state_->records_mutex);
    state_->refuse = refuses;
}

// Returns a copy made under the lock, so the caller can walk it while the module goes on
// allocating.
std::vector<Allocation> Host::allocations() const {
    std::lock_guard<std::mutex> lock(state_->records_mutex);
    return state_->allocations;
}

std::vector<ServiceCall> Host::service_calls() const {
    std::lock_guard<std::mutex> lock(state_->records_mutex);
    return state_->service_calls;
}

std::uint8_t Host::usage_flag(int service) const { return state_->usage_flag(service); }

// Forgets what was recorded between two checks but keeps the module loaded, along with its blocks,
// the refusal setting and the function list.
void Host::clear_records() {
    State& s = *state_;
    for (int service = 0; service < SERVICE_COUNT; ++service)
        std::atomic_ref<std::uint8_t>(s.usage_flags[service]).store(0, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(s.records_mutex);
    s.allocations.clear();
    s.service_calls.clear();
}

// ---- Exception recorder -----------------------------------------------------

namespace {

// Per thread, fixed size: the signal handler may not allocate.
struct ExceptionLog {
    RaisedException records[64];
    unsigned count;
    unsigned dropped;
};
// constinit guarantees that no initialiser has to run at first use, which may happen inside the
// signal handler.
thread_local constinit ExceptionLog t_exceptions{};

// Called from the handler on the thread that raised, so it writes that thread's log without a
// lock. The first 64 exceptions are kept; later ones just raise the dropped count.
void record_exception(std::uint32_t code, std::uint32_t flags, std::uint32_t arg_count) {
    ExceptionLog& log = t_exceptions;
    if (log.count < std::size(log.records))
        log.records[log.count++] = {code, flags, arg_count};
    else
        ++log.dropped;
}

std::mutex g_recorder_mutex;
// How many starts are still without their stop. The handler is process-wide, so it stays installed
// until this returns to 0.
int g_recorder_users = 0;

#if defined(_WIN32)
constexpr DWORD FLT_OVERFLOW_CODE = 0xC0000091u;
constexpr DWORD POW_DOMAIN_CODE = 0xE0000001u;
PVOID g_vectored_handler = nullptr;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD const* r = info->ExceptionRecord;
    // Other exceptions are passed on to the next handler, so real faults keep their usual
    // treatment.
    if (r->ExceptionCode != FLT_OVERFLOW_CODE && r->ExceptionCode != POW_DOMAIN_CODE)
        return EXCEPTION_CONTINUE_SEARCH;
    record_exception(r->ExceptionCode, r->ExceptionFlags, r->NumberParameters);
    // Resumes after the raise, so the module carries on to its return value.
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The first argument, 1, puts this handler ahead of the vectored handlers already registered.
void install_recorder() { g_vectored_handler = AddVectoredExceptionHandler(1, on_exception); }
void remove_recorder() {
    if (g_vectored_handler) RemoveVectoredExceptionHandler(g_vectored_handler);
    g_vectored_handler = nullptr;
}
#else
struct sigaction g_previous_action;

void on_sigfpe(int, siginfo_t* info, void*) {
    if (info->si_code != SI_QUEUE) {
        // A hardware fault: returning would run the faulting instruction
        // again. Fall back to the default action, which ends the process.
        signal(SIGFPE, SIG_DFL);
        return;
    }
    // The signal carries one integer, the code, so the flags and the argument count are recorded
    // as 0.
    record_exception(static_cast<std::uint32_t>(info->si_value.sival_int), 0, 0);
}

void install_recorder() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = on_sigfpe;
    // Without SA_SIGINFO the handler would not receive the siginfo_t it takes the code from.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, &g_previous_action);
}
// Puts back the action that was in force before the install, so a handler set by the surrounding
// program works again.
void remove_recorder() { sigaction(SIGFPE, &g_previous_action, nullptr); }
#endif

}  // namespace

// Calls nest: after two starts, the first stop leaves the handler in place and the second removes
// it.
void start_recording_exceptions() {
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    if (g_recorder_users++ == 0) install_recorder();
}

void stop_recording_exceptions() {
    std::lock_guard<std::mutex> lock(g_recorder_mutex);
    // A stop without a matching start is ignored, so the count cannot fall below 0.
    if (g_recorder_users > 0 && --g_recorder_users == 0) remove_recorder();
}

// Takes the calling thread's records, at most 64, and empties its log. Exceptions raised on
// another thread must be taken on that thread.
std::vector<RaisedException> take_recorded_exceptions() {
    ExceptionLog& log = t_exceptions;
    std::vector<RaisedException> taken(log.records, log.records + log.count);
    log.count = 0;
    log.dropped = 0;
    return taken;
}

}  // namespace refhost
